/*
 * Builds run records that keep the store's validity rules, so a test can break one rule at a time.
 * Lap times, the total and the best splits are all derived from the given splits, and the one-lap
 * form passes through the same code.
 */
#include "time_trial_fixtures.h"

#include <cstring>

TimeTrialResult make_run(uint8_t track, uint8_t car, uint8_t gearbox, const std::vector<Splits>& laps,
                         const char* name, uint32_t run_number) {
  TimeTrialResult r = {};
  // This copies the full field width, so the name must be padded with spaces to that length.
  std::memcpy(r.name, name, sizeof r.name);
  r.car = car;
  r.gearbox = gearbox;
  r.track = track;
  r.lap_count = r.laps_done = static_cast<uint8_t>(laps.size());
  r.flags = kTimeTrialPresent | kTimeTrialComplete;
  r.best_s1 = r.best_s2 = r.best_s3 = 0xFFFFFFFFu;
  for (size_t i = 0; i < laps.size(); ++i) {
    r.s1_times[i] = laps[i][0];
    r.s2_times[i] = laps[i][1];
    r.s3_times[i] = laps[i][2];
    r.lap_times[i] = laps[i][0] + laps[i][1] + laps[i][2];
    r.total += r.lap_times[i];
    if (laps[i][0] < r.best_s1) r.best_s1 = laps[i][0];
    if (laps[i][1] < r.best_s2) r.best_s2 = laps[i][1];
    if (laps[i][2] < r.best_s3) r.best_s3 = laps[i][2];
  }
  r.run_number = run_number;
  return r;
}

TimeTrialResult make_lap_run(uint8_t track, uint8_t car, uint8_t gearbox, uint32_t total, uint32_t run_number) {
  // The last split takes the remainder: 500 becomes 166, 166 and 168.
  const uint32_t third = total / 3;
  return make_run(track, car, gearbox, {{third, third, total - 2 * third}}, "ACE     ", run_number);
}

bool same_bytes(const TimeTrialResult& a, const TimeTrialResult& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
