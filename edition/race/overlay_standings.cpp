// Race standings: each frame of a one-player race started from the edition menu, the progress
// of all 20 cars, the frame each reached each tenth of a lap, their last lap times and order.
#include <cstring>

#include "edition/edition_state.h"
#include "edition/overlay.h"
#include "edition/profile.h"
#include "race_internal.h"

namespace {

using race::kCars;
using race::wram16;
using race::wram8;

// Turns the car table, the finish order and the race clock into the checkpoint frames, lap times
// and order that the standings panel shows. Each call of overlay_standings_track checks that a
// race is being followed, resets if the clock fell back, scores every slot it can use and sorts
// last. The lap stored by the previous call is what reveals a new lap, so it is replaced only
// after the checkpoint has been noted.
constexpr uint8_t kNotFinished = 0xFF;
// It fits in 32 bits and lies far above a running car's best score, 65535 * 9 + 65534, so
// finishers lead even after their place is subtracted.
constexpr uint32_t kFinishedScore = 65535u * 65536u;
constexpr uint32_t kLastCheckpoint = kStandingsCheckpoints - 1;

int standings_followed(const StaticCore* core) {
  return !profile_bottom_view_hidden(core) && core->edition_race.race_prepared && !edition_time_trial_active(core) &&
         !edition_menu_open(core) && !edition_game_menu_active(core) && core->hdmaen == 0x7F &&
         !race::two_players(core) && wram16(core, game_ram::kTrackLength) >= 3;
}

// Car number of slot i, or kCars when the slot is skipped.
uint32_t slot_car(const StaticCore* core, uint32_t slot) {
  const uint32_t offset = game_ram::kCarRecordSize * slot;
  if (offset == wram16(core, game_ram::kSlot0Offset)) return 0;
  if (offset == wram16(core, game_ram::kSlot1Offset)) return 1;
  // The mask allows 0 to 31; the caller drops 20 and above.
  return wram8(core, game_ram::kCarTable + game_ram::kCarNumber + offset) & 0x1F;
}

void note_checkpoint(EditionRaceState& r, uint32_t car, uint32_t lap, uint32_t k, uint16_t frame) {
  // One is added so that a checkpoint reached at frame 0 differs from 0, not reached.
  const uint32_t reached = uint32_t{frame} + 1;
  if (r.standings_checkpoints[car][k] == 0) r.standings_checkpoints[car][k] = reached;
  // True only in the first call of a new lap. Lap 2 looks up checkpoint 0: reached at 71 and 11,
  // the lap took 60 frames.
  if (lap > r.standings_laps[car] && lap >= 2) {
    const uint32_t lap_start = r.standings_checkpoints[car][(lap - 2) * 10];
    if (lap_start) r.standings_lap_times[car] = reached - lap_start;
  }
  r.standings_checkpoint_index[car] = static_cast<uint16_t>(k);
}

// Leader first; a car moves only past cars with a strictly lower score.
void sort_order(EditionRaceState& r, const uint32_t score[kCars]) {
  // Starting in car order is what gives ties to the lower number.
  for (uint32_t i = 0; i < kCars; ++i) r.standings_order[i] = static_cast<uint8_t>(i);
  for (uint32_t i = 1; i < kCars; ++i) {
    const uint8_t car = r.standings_order[i];
    uint32_t j = i;
    for (; j > 0 && score[r.standings_order[j - 1]] < score[car]; --j) r.standings_order[j] = r.standings_order[j - 1];
    r.standings_order[j] = car;
  }
}

}  // namespace

void overlay_standings_reset(StaticCore* core) {
  if (!core) return;
  EditionRaceState& r = core->edition_race;
  for (uint32_t i = 0; i < kCars; ++i) r.standings_order[i] = static_cast<uint8_t>(i);
  std::memset(r.standings_laps, 0, sizeof r.standings_laps);
  std::memset(r.standings_checkpoint_index, 0, sizeof r.standings_checkpoint_index);
  r.standings_last_frame = 0;
  std::memset(r.standings_checkpoints, 0, sizeof r.standings_checkpoints);
  std::memset(r.standings_lap_times, 0, sizeof r.standings_lap_times);
}

void overlay_standings_track(StaticCore* core) {
  if (!core || !standings_followed(core)) return;
  EditionRaceState& r = core->edition_race;
  const uint16_t frame = wram16(core, game_ram::kRaceClock);
  // Any fall of the clock, a wrap past 65535 included, discards the old data.
  if (frame < r.standings_last_frame) overlay_standings_reset(core);
  r.standings_last_frame = frame;

  uint8_t finish[kCars];
  std::memset(finish, kNotFinished, sizeof finish);
  const uint32_t finished = wram16(core, game_ram::kFinishers);
  for (uint32_t j = 0; j < finished && j < kCars; ++j) {
    const uint8_t car = wram8(core, game_ram::kFinishOrder + j);
    if (car < kCars) finish[car] = static_cast<uint8_t>(j);
  }

  const uint32_t length = wram16(core, game_ram::kTrackLength);
  uint32_t score[kCars] = {};
  for (uint32_t slot = 0; slot < kCars; ++slot) {
    const uint32_t car = slot_car(core, slot);
    uint32_t position = wram16(core, game_ram::kCarTable + game_ram::kCarDistance + game_ram::kCarRecordSize * slot);
    const uint32_t car_lap = wram8(core, game_ram::kCarTable + game_ram::kCarLap + game_ram::kCarRecordSize * slot);
    // A skipped car keeps score 0 and sorts behind the scored ones. Length 0 also stops here,
    // before the division.
    if (car >= kCars || position >= length || car_lap > 9) continue;
    uint32_t lap = car_lap;
    if (finish[car] != kNotFinished) {
      score[car] = kFinishedScore - finish[car];
      // A finisher counts as being at the start of the next lap: after three laps, (4 - 1) * 10
      // gives checkpoint 30.
      lap = uint32_t{wram16(core, game_ram::kRaceLaps)} + 1;
      position = 0;
    } else {
      score[car] = length * car_lap + position;
    }
    if (lap != 0) {
      const uint32_t k = (lap - 1) * 10 + position * 10 / length;
      if (k <= kLastCheckpoint) note_checkpoint(r, car, lap, k, frame);
    }
    r.standings_laps[car] = static_cast<uint8_t>(lap);
  }
  sort_order(r, score);
}
