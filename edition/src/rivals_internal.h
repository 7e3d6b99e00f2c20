// What the extra rivals' files share: the game's variables they use, the car table, and the
// routines behind rival_step_hook.
//
// Files: rival_hook.cpp (the hook's checks in order, the race reset, the slot-1 car's model),
// rival_cars.cpp (car numbers, car records, the restore of the slot-1 choice; nothing in it
// reaches the native runner), rival_race.cpp (set-up, the rivals' loop), rival_contacts.cpp
// (collisions and bumps), rival_laps.cpp (laps, finishing places, the pit stop),
// car_sprites.cpp (tiles and palettes, the list-tracking hooks, the sprite lists, the native
// car drawing and the OAM substitution).
#pragma once
#include <cstdint>

#include "core/static_core.h"
#include "edition/edition_state.h"

namespace rivals {

constexpr uint32_t kCars = 20;
constexpr uint32_t kRecordSize = 18;
constexpr uint32_t kNoRecord = kCars * kRecordSize;  // 360: no record has the car number
constexpr uint32_t kCarTable = 0x0212;

// The game's work-RAM variables.
constexpr uint32_t kTrackLength = 0x0200;
constexpr uint32_t kSlot0Offset = 0x0204, kSlot1Offset = 0x0206;
constexpr uint32_t kSlot0Shielded = 0x0040, kSlot1Shielded = 0x0053;
constexpr uint32_t kRaceLaps = 0x1E56;
constexpr uint32_t kSlot0Speed = 0x1E5A, kSlot1Speed = 0x1E5C;
constexpr uint32_t kSlot0LateralVelocity = 0x1E7E, kSlot1LateralVelocity = 0x1E80;
constexpr uint32_t kSlot0Lateral = 0x1E8A, kSlot1Lateral = 0x1E8C;
constexpr uint32_t kSlot0Distance = 0x1ED7, kSlot1Distance = 0x1EDA;
constexpr uint32_t kRaceClock = 0x1EAE;
constexpr uint32_t kFinishers = 0x1EB0;
constexpr uint32_t kPitZone = 0x1EF0;
constexpr uint32_t kPlayers = 0x1F04;
constexpr uint32_t kRaceNumber = 0x1F06;
constexpr uint32_t kFinishOrder = 0x1F12;
constexpr uint32_t kFinishTimes = 0x1F26;
constexpr uint32_t kPlayerCar = 0x1F8F;
constexpr uint32_t kSlot1Choice = 0x1FAC;
constexpr uint32_t kLaneBounds = 0x7002;

// Record fields, by offset from the record's start.
constexpr uint32_t kFieldCar = 0, kFieldLateral = 2, kFieldStep = 4, kFieldPosition = 6, kFieldLap = 9;
constexpr uint32_t kFieldHalfSpeed = 10, kFieldRampStep = 12, kFieldRampCount = 14, kFieldRampZero = 15;

constexpr uint16_t kFullFuel = 0xA7FF;
constexpr uint16_t kFlagOutOfFuel = 0x20, kFlagBumped = 0x80;

inline uint8_t wram8(const StaticCore* core, uint32_t address) { return core->wram[address & 0x1FFFF]; }
inline uint16_t wram16(const StaticCore* core, uint32_t address) {
  return uint16_t(core->wram[address & 0x1FFFF] | core->wram[(address + 1) & 0x1FFFF] << 8);
}
inline void set8(StaticCore* core, uint32_t address, uint8_t value) { core->wram[address & 0x1FFFF] = value; }
inline void set16(StaticCore* core, uint32_t address, uint16_t value) {
  core->wram[address & 0x1FFFF] = uint8_t(value);
  core->wram[(address + 1) & 0x1FFFF] = uint8_t(value >> 8);
}
inline uint32_t record_at(uint32_t offset, uint32_t field) { return kCarTable + offset + field; }

inline int one_player_race(const StaticCore* core) {
  return !edition_time_trial_active(core) && core->wram[kPlayers] == 0 && core->wram[kPlayers + 1] == 0;
}
inline int rivals_enabled(const StaticCore* core) { return core->edition_rivals.disabled == 0; }
inline uint16_t distance_of(const RivalRecord& r) { return uint16_t(r.position >> 8); }
inline void set_distance(RivalRecord& r, uint16_t distance) {
  r.position = (r.position & 0xFF) | uint32_t(distance) << 8;
}

// Car number of the record at `offset` (any offset; the read stays inside work RAM).
uint8_t car_number_at(const StaticCore* core, uint32_t offset);
// First record offset whose car number is `car`; 360 when none.
uint32_t car_table_offset(const StaticCore* core, uint32_t car);
// The rival whose car-table record is at `offset`, or null when it is not a rival car.
RivalRecord* rival_at(StaticCore* core, uint32_t offset);

// 05:E3CB while the race flag is clear: the race's models, rivals, tiles and palettes.
void rivals_race_setup(StaticCore* core);
// 05:E3CB with the race flag set and the rivals enabled: each rival's motion run, collision
// check, lap and car record; 0 when a run failed the core.
int rivals_loop(StaticCore* core);
void rival_write_car_record(StaticCore* core, const RivalRecord& rival, uint32_t offset);

void rival_collide_ahead(StaticCore* core, RivalRecord& rival, uint32_t offset);
// 00:A2C4: the computer car at `offset` - 18 runs into the rival at `offset`.
void rival_bumped_from_behind(StaticCore* core, RivalRecord& rival, uint32_t offset);
// 05:E8E9 (slot 0) and 05:E944 (slot 1): the player-physics car runs into the rival at `offset`.
void rival_bumped_by_slot(StaticCore* core, RivalRecord& rival, uint32_t offset, uint32_t slot);
// The computer car at `offset` takes `speed` and ramps back to its own.
void computer_car_slowed(StaticCore* core, uint32_t offset, int16_t speed);

// `lap_byte`: the record's lap byte before this loop's write.
void rival_lap_update(StaticCore* core, RivalRecord& rival, uint8_t lap_byte);
void rival_pit_stop(StaticCore* core, RivalRecord& rival);
uint16_t rival_refuel_target(const StaticCore* core, const RivalRecord& rival, uint32_t factor);

// Tiles of the four models and overlay palettes 0-21 from the image.
void car_sprites_load(StaticCore* core);
// The list-tracking, slot and drawing hooks; 1 when `pc` was one of them.
int car_sprites_hook(StaticCore* core, uint32_t pc);

// rival_step_hook's checks without its early return for the pcs and states they leave alone.
void rival_step_checks(StaticCore* core, uint32_t pc);

}  // namespace rivals
