// What the extra rivals' files share: the car table's helpers and the routines behind
// rival_step_hook.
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
#include "edition/game_ram.h"
#include "edition/rivals.h"

namespace rivals {

constexpr uint32_t kCars = 20;
constexpr uint32_t kNoRecord = kCars * game_ram::kCarRecordSize;  // 360: no record has the car number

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
inline uint32_t record_at(uint32_t offset, uint32_t field) { return game_ram::kCarTable + offset + field; }

inline int one_player_race(const StaticCore* core) { return rival_one_player_race(core); }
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
