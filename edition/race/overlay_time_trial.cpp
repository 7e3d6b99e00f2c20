// Time-trial timing: the split checks of each frame, the lap count the game sets, and the run's
// TimeTrialResult at its finish.
#include <cstring>

#include "edition/edition_state.h"
#include "edition/overlay.h"
#include "race_internal.h"

namespace {

using race::wram16;

// Times a time trial from the race clock and the car's distance along the track. Frame by frame,
// overlay_split_track first arms a timed lap and then stamps its two split points, with the lap's
// progress kept as single bits in tt_split_flags. At the end, overlay_time_trial_finish has
// build_run turn the stored lap and split times into a TimeTrialResult, then opens the results
// menu. The state lies in EditionMenuState, and the lap count must be set before the finish, or
// the run is not complete.
constexpr uint8_t kS1Passed = 0x01, kS2Passed = 0x02, kApproaching = 0x40, kTimedLap = 0x80;
constexpr uint8_t kResultsMenu = 10;

// The flags are replaced, not added to, so the approach and split marks of the earlier lap go with
// its frames.
void restart_lap(EditionMenuState& m, uint16_t frame, uint8_t flags) {
  m.tt_lap_start = frame;
  m.tt_s1_frame = m.tt_s2_frame = 0;
  m.tt_split_flags = flags;
}

// Before the first completed lap the car must reach the last third and then cross the line;
// after one, crossing into the first third starts the next timed lap.
void arm_timed_lap(EditionMenuState& m, uint16_t frame, uint32_t position, uint32_t third, uint32_t two_thirds) {
  if (m.tt_split_flags & kTimedLap) return;
  // Here the flag alone is set and tt_lap_start stays as it is. The approach stage is for the
  // start of the run.
  if (m.tt_laps_done != 0) {
    if (position < third) m.tt_split_flags |= kTimedLap;
  } else if (!(m.tt_split_flags & kApproaching)) {
    // With a length of 1000 the thirds are 333 and 666. A car that starts at 10 is not timed until
    // it has been at 666 or more and is then below 333 again.
    if (position >= two_thirds) m.tt_split_flags |= kApproaching;
  } else if (position < third) {
    restart_lap(m, frame, kTimedLap);
  }
}

void check_splits(EditionMenuState& m, uint16_t frame, uint32_t position, uint32_t third, uint32_t two_thirds) {
  if (!(m.tt_split_flags & kTimedLap)) return;
  if (!(m.tt_split_flags & kS1Passed) && position >= third) {
    m.tt_s1_frame = frame;
    m.tt_s2_frame = 0;
    m.tt_split_flags |= kS1Passed;
  }
  // The second split needs the first, so a jump from 300 to 700 stamps both with the same frame,
  // in order.
  if (!(m.tt_split_flags & kS2Passed) && (m.tt_split_flags & kS1Passed) && position >= two_thirds) {
    m.tt_s2_frame = frame;
    m.tt_split_flags |= kS2Passed;
  }
}

// Laps below the count, at most eight; 1 when every one counts and the run is complete.
int build_run(const EditionMenuState& m, TimeTrialResult* run) {
  // The clamp keeps the index inside the lap arrays. A larger count still fails the comparison at
  // the end.
  const uint32_t laps = m.tt_laps_done < kTimeTrialMaxLaps ? m.tt_laps_done : kTimeTrialMaxLaps;
  int all_count = 1;
  for (uint32_t i = 0; i < laps; ++i) {
    const uint32_t t = m.tt_lap_times[i], s1 = m.tt_s1_times[i], s2 = m.tt_s2_times[i], s3 = m.tt_s3_times[i];
    run->lap_times[i] = t;
    run->s1_times[i] = s1;
    run->s2_times[i] = s2;
    run->s3_times[i] = s3;
    // The sum is taken in 64 bits so that it cannot wrap into a match. 1800 = 600 + 590 + 610
    // counts; with 609 as the last sector it does not.
    const int counts = t && s1 && s2 && s3 && uint64_t{t} == uint64_t{s1} + s2 + s3;
    if (!counts) {
      all_count = 0;
      // The times of such a lap stay in the result but do not reach the total or the best sectors.
      continue;
    }
    run->total += t;
    // 0 means no best yet, which works because a counted sector is never 0 and the caller passes a
    // zeroed result.
    if (!run->best_s1 || s1 < run->best_s1) run->best_s1 = s1;
    if (!run->best_s2 || s2 < run->best_s2) run->best_s2 = s2;
    if (!run->best_s3 || s3 < run->best_s3) run->best_s3 = s3;
  }
  return all_count && m.tt_laps_done == m.tt_lap_count && m.tt_lap_count >= 1 &&
         m.tt_lap_count <= kTimeTrialMaxLaps && run->total != 0;
}

}  // namespace

// `out` must hold nine characters. A null core, a failed read or another character gives a space,
// so the name keeps its width of eight.
void overlay_read_player_name(StaticCore* core, char* out) {
  if (!out) return;
  for (uint32_t i = 0; i < 8; ++i) {
    uint8_t c = 0;
    const int read = core && bus_read8(core, game_ram::kBank | (game_ram::kPlayer1Name + i), &c);
    const int kept = read && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
    out[i] = kept ? static_cast<char>(c) : ' ';
  }
  out[8] = '\0';
}

void overlay_split_track(StaticCore* core) {
  if (!core || !edition_time_trial_active(core)) return;
  EditionMenuState& m = core->edition_menu;
  const uint16_t frame = wram16(core, game_ram::kRaceClock);
  // A clock that runs backwards before the first completed lap, say from 500 to 3, means a new
  // start, so the stamps and flags are dropped.
  if (m.tt_laps_done == 0 && frame < m.tt_last_frame) restart_lap(m, frame, 0);
  m.tt_last_frame = frame;
  const uint32_t length = wram16(core, game_ram::kTrackLength), position = wram16(core, game_ram::kSlot0Distance);
  // Below 3 the first third would be 0, and no position could be less than it to start a lap.
  if (length < 3 || position > length) return;
  const uint32_t third = length / 3, two_thirds = 2 * length / 3;
  arm_timed_lap(m, frame, position, third, two_thirds);
  check_splits(m, frame, position, third, two_thirds);
}

void overlay_time_trial_set_laps(StaticCore* core, uint16_t laps) {
  if (!core || !edition_time_trial_active(core)) return;
  // The range is checked before the cast: 259 is stored as 0, not as 3. build_run refuses a count
  // of 0.
  core->edition_menu.tt_lap_count = laps >= 1 && laps <= kTimeTrialMaxLaps ? static_cast<uint8_t>(laps) : 0;
}

int overlay_time_trial_active(StaticCore* core) { return core && edition_time_trial_active(core) ? 1 : 0; }

// Returns 1 when a trial was ended, even if its run does not count; 0 means that none was active.
int overlay_time_trial_finish(StaticCore* core) {
  if (!core || !edition_time_trial_active(core)) return 0;
  EditionMenuState& m = core->edition_menu;
  TimeTrialResult run = {};
  char name[9];
  overlay_read_player_name(core, name);
  std::memcpy(run.name, name, sizeof run.name);
  run.car = race::wram8(core, game_ram::kPlayer1Car) & 3;
  run.gearbox = wram16(core, game_ram::kPlayer1Shift) || wram16(core, game_ram::kPlayer1Shift2) ? 1 : 0;
  run.track = m.tt_track;
  run.lap_count = m.tt_lap_count;
  run.laps_done = m.tt_laps_done;
  if (build_run(m, &run)) {
    run.flags = kTimeTrialPresent | kTimeTrialComplete;
    m.tt_result = run;
    m.tt_finished = m.tt_pending = 1;
  } else {
    // An incomplete run also replaces the stored result, so an earlier one cannot pass for this
    // run's.
    m.tt_result = TimeTrialResult{};
    m.tt_finished = m.tt_pending = 0;
  }
  m.leaderboard_track = m.tt_track;
  m.tt_run_finished = 1;
  m.tt_active = 0;
  race::menu_close_and_reopen_at(core, kResultsMenu, 0);
  return 1;
}
