// The extra rivals' per-instruction hook: its checks in their order, the race reset and the
// slot-1 car's model.
#include <cstring>

#include "edition/fps60.h"
#include "edition/game_ram.h"
#include "edition/rivals.h"
#include "rivals_internal.h"

using namespace rivals;

namespace {

// 00:A569: the race's rival state is cleared; the disable flag, the reserved byte and the
// saved slot-1 choice are kept, so that the choice saved before the first forced race is the
// one the restore puts back.
void race_reset(StaticCore* core) {
  fps60_clear_remainders(core);
  RivalState& s = core->edition_rivals;
  const uint64_t disabled = s.disabled;
  const uint8_t reserved = s.reserved_95d, saved = s.slot1_choice_saved;
  const uint16_t choice = s.saved_slot1_choice;
  uint8_t* start = reinterpret_cast<uint8_t*>(&s.setups);
  std::memset(start, 0, sizeof s - size_t(start - reinterpret_cast<uint8_t*>(&s)));
  s.disabled = disabled;
  s.reserved_95d = reserved;
  s.slot1_choice_saved = saved;
  s.saved_slot1_choice = choice;
}

// 00:C61E: the slot-1 car takes the lowest model that is not the player's.
void force_slot1_model(StaticCore* core) {
  RivalState& s = core->edition_rivals;
  if (!s.slot1_choice_saved) {
    s.saved_slot1_choice = wram16(core, game_ram::kPlayer2Car);
    s.slot1_choice_saved = 1;
  }
  set8(core, game_ram::kPlayer2Car + 1, 0);
  set8(core, game_ram::kPlayer2Car, (wram8(core, game_ram::kPlayer1Car) & 3) == 0 ? 1 : 0);
}

// 00:A175 in time trial: no car ramps or moves by the computer-car code.
void zero_car_speeds(StaticCore* core) {
  for (uint32_t o = 0; o < kNoRecord; o += game_ram::kCarRecordSize)
    std::memset(&core->wram[record_at(o, game_ram::kCarHalfSpeed)], 0, 6);
}

// The bank-05 points of every one-player race; 1 when `pc` was one of them.
int slot1_car_points(StaticCore* core, uint32_t pc) {
  const uint8_t m = wram8(core, game_ram::kPlayer2Car) & 3;
  switch (pc) {
    case game_code::kRivalRaceSetup:
      ++core->edition_rivals.setup_passes;
      if (!core->edition_rivals.race_flag) rivals_race_setup(core);
      if (rivals_enabled(core)) rivals_loop(core);
      return 1;
    case game_code::kRivalModelBytes:
      set8(core, game_ram::kSlot1ModelBytes, core->rom[0x17DB + m]);
      set8(core, game_ram::kSlot1ModelBytes + 1, core->rom[0x17DC + m]);
      return 1;
    case game_code::kRivalModelRow:
      core->y = uint16_t(core->y + (m << 4));
      return 1;
    case game_code::kRivalShadowGear:
    case game_code::kRivalShadowSpeed:
    case game_code::kRivalShadowSteering:
    case game_code::kRivalShadowLane:
      rival_shadow_check(core, pc);
      return 1;
    default:
      return 0;
  }
}

void move_pc(StaticCore* core, uint16_t pc) { core->pc = pc; }

// The race hooks (race flag set); the drawing hooks for every other pc.
void race_hooks(StaticCore* core, uint32_t pc) {
  const int enabled = rivals_enabled(core);
  const uint32_t x = core->x;
  switch (pc) {
    case game_code::kRivalPitStops:
      if (enabled)
        for (RivalRecord& r : core->edition_rivals.rivals)
          if (r.state < 0) rival_pit_stop(core, r);
      return;
    case game_code::kRivalRampSkip:
      if (enabled && x >= game_ram::kCarRecordSize && rival_at(core, x - game_ram::kCarRecordSize))
        move_pc(core, 0xA1B5);
      return;
    case game_code::kRivalLoopSkip0:
    case game_code::kRivalLoopSkip1:
      if (enabled && rival_at(core, x)) move_pc(core, pc == game_code::kRivalLoopSkip0 ? 0xACD6 : 0xAE53);
      return;
    case game_code::kRivalBumpFromBehind:
      if (enabled && x >= game_ram::kCarRecordSize)
        if (RivalRecord* r = rival_at(core, x)) rival_bumped_from_behind(core, *r, x);
      return;
    case game_code::kRivalPitSkip0:
    case game_code::kRivalPitSkip1:
      if (!enabled) return;
      if (RivalRecord* r = rival_at(core, x); r && r->in_pits)
        move_pc(core, pc == game_code::kRivalPitSkip0 ? 0xE5A4 : 0xE783);
      return;
    case game_code::kRivalBumpedBySlot0:
    case game_code::kRivalBumpedBySlot1:
      if (!enabled) return;
      if (RivalRecord* r = rival_at(core, x)) {
        rival_bumped_by_slot(core, *r, x, pc == game_code::kRivalBumpedBySlot0 ? 0 : 1);
        move_pc(core, pc == game_code::kRivalBumpedBySlot0 ? 0xE943 : 0xE99E);
      }
      return;
    default:
      car_sprites_hook(core, pc);
      return;
  }
}

}  // namespace

[[gnu::noinline]] void rivals::rival_step_checks(StaticCore* core, uint32_t pc) {
  RivalState& s = core->edition_rivals;
  if (pc == game_code::kRivalRaceReset) {
    race_reset(core);
    return;
  }
  const int one_player = one_player_race(core);
  if (pc == game_code::kRivalSlot1Model && one_player) force_slot1_model(core);
  if (pc == game_code::kRivalTimeTrialSpeeds && edition_time_trial_active(core)) zero_car_speeds(core);
  if (!one_player) {
    s.race_flag = 0;
    s.live_list.count = 0;
    return;
  }
  if (!rival_hook_pc_named(pc)) return;
  if ((pc >> 16) == 0x05 && slot1_car_points(core, pc)) return;
  if (!s.race_flag) return;
  race_hooks(core, pc);
}

const uint8_t rival_step_hook_always = 0;

void rival_step_hook(StaticCore* core, uint32_t pc) {
  if (rival_step_hook_idle(core, pc)) return;
  rival_step_checks(core, pc);
}
