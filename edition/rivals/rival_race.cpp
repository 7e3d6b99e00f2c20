// The extra rivals' race: the set-up at the first pass of 05:E3CB and the rivals' loop.
#include <cstring>

#include "edition/game_ram.h"
#include "edition/rivals.h"
#include "rivals_internal.h"

namespace rivals {

namespace {

int offset_is_free(const StaticCore* core, uint32_t o) {
  return o != wram16(core, game_ram::kSlot0Offset) && o != wram16(core, game_ram::kSlot1Offset);
}

// The first record of `car` that is not a player-physics car's; 360 when none.
uint32_t rival_record_offset(const StaticCore* core, uint8_t car) {
  // The low five bits of the number byte are the car, so 0xE2 matches car 2. Records of the two
  // player-physics slots are passed over even if their number matches.
  for (uint32_t o = 0; o < kNoRecord; o += game_ram::kCarRecordSize)
    if (offset_is_free(core, o) && (wram8(core, record_at(o, game_ram::kCarNumber)) & 0x1F) == car) return o;
  return kNoRecord;
}

}  // namespace

void rivals_race_setup(StaticCore* core) {
  RivalState& s = core->edition_rivals;
  s.setups = 1;
  s.saved_1f06 = wram16(core, game_ram::kRace);
  s.saved_1f04 = wram16(core, game_ram::kPlayers);
  s.models[0] = wram8(core, game_ram::kPlayer1Car) & 3;
  // The choice is saved once and then kept, because kPlayer2Car holds a forced model after the
  // first set-up. Saving again would lose the player's own choice.
  if (!s.slot1_choice_saved) {
    const PlayerSetupBlock& staged = core->edition_menu.career[1];
    s.saved_slot1_choice = core->edition_menu.staging_initialised ? uint16_t(staged.car | staged.zero << 8)
                                                                  : wram16(core, game_ram::kPlayer2Car);
  }
  // The remaining models follow in ascending order: player model 2 gives 2, 0, 1, 3. Index 1 goes
  // to the slot-1 car, 2 and 3 to the rivals.
  for (uint8_t model = 0, next = 1; model < 4; ++model)
    if (model != s.models[0]) s.models[next++] = model;
  for (uint8_t car = 2; car <= 3; ++car) {
    const uint32_t o = rival_record_offset(core, car);
    RivalRecord& r = s.rivals[car - 2];
    r = RivalRecord{};
    r.car = car;
    r.model = s.models[car];
    r.fuel = kFullFuel;
    r.finish_place = 0xFFFF;
    r.upper_bound = 0x1800;
    r.lower_bound = int16_t(0xE800);
    // The record counts laps from 1 and the rival from 0, so a lap byte of 0 becomes 0xFFFF.
    r.laps = uint16_t(wram8(core, record_at(o, game_ram::kCarLap)) - 1);
    // The low byte is the fraction, and the word after it is the whole distance.
    r.position = wram8(core, record_at(o, game_ram::kCarPosition)) |
                 uint32_t(wram16(core, record_at(o, game_ram::kCarPosition + 1))) << 8;
    r.lateral = int16_t(wram16(core, record_at(o, game_ram::kCarLateral)));
  }
  car_sprites_load(core);
  s.slot1_choice_saved = 1;
  set8(core, game_ram::kPlayer2Car, s.models[1]);
  set8(core, game_ram::kPlayer2Car + 1, 0);
  const uint8_t slot1 = s.models[1] & 3;
  std::memcpy(&core->vram[0x5000], s.sprite_tiles[slot1], 3936);
  // Colours take two bytes, so colour 144 starts at byte 288, and 32 bytes fill one 16-colour
  // palette.
  std::memcpy(&core->cgram[2 * 144], s.palettes[slot1], 32);
  s.race_flag = 1;
}

// Returns 0 as soon as a run fails, leaving that rival's record unwritten and any later rival
// untouched. A rival in the pits is not moved here, but its record is still written.
int rivals_loop(StaticCore* core) {
  for (RivalRecord& r : core->edition_rivals.rivals) {
    const uint32_t o = car_table_offset(core, r.car);
    if (o == kNoRecord) continue;
    ++r.motion_runs;
    r.flags &= uint16_t(~kFlagBumped);
    if (!r.in_pits) {
      // Read before the run and the record write, since the finish test needs the lap the rival
      // was on when it reached the line.
      const uint8_t lap_byte = wram8(core, record_at(o, game_ram::kCarLap));
      if (!rival_native_run(core, &r, o)) return 0;
      rival_collide_ahead(core, r, o);
      rival_lap_update(core, r, lap_byte);
    }
    rival_write_car_record(core, r, o);
  }
  return 1;
}

}  // namespace rivals
