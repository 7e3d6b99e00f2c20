// The shadow checks: the native ports run beside the translated code on the real slot-1 car,
// their results compared with the game's and counted (nothing reads the counters).
#include <cstring>

#include "edition/game_code.h"
#include "edition/game_ram.h"
#include "edition/rivals.h"
#include "rival_runner_internal.h"

namespace {

uint16_t word(const StaticCore* core, uint32_t address) {
  return uint16_t(core->wram[address] | core->wram[address + 1] << 8);
}

// The scratch record cleared, car number 1, and what both ports start from.
RivalRecord& fresh_scratch(StaticCore* core) {
  RivalRecord& r = core->edition_rivals.shadow;
  std::memset(&r, 0, sizeof r);
  r.car = 1;
  r.speed = int16_t(word(core, game_ram::kSlot1Speed));
  r.fuel = word(core, game_ram::kSlot1Fuel);
  r.position = uint32_t(word(core, game_ram::kSlot1Distance)) << 8;
  r.laps = word(core, game_ram::kSlot1Laps);
  return r;
}

// Four comparisons per check point, at most one mismatch.
void count(StaticCore* core, int differs) {
  core->edition_rivals.shadow_checks += 4;
  if (differs) ++core->edition_rivals.shadow_mismatches;
}

}  // namespace

void rival_shadow_check(StaticCore* core, uint32_t pc) {
  if (!core) return;
  const RivalRecord& s = core->edition_rivals.shadow;
  switch (pc) {
    case game_code::kRivalShadowGear: {
      RivalRecord& r = fresh_scratch(core);
      r.model = core->wram[game_ram::kPlayer2Car] & 3;
      r.gear = word(core, game_ram::kSlot1Gear);
      native_gear_speed(core, &r, 1);
      break;
    }
    case game_code::kRivalShadowSpeed:
      count(core, uint16_t(s.speed) != word(core, game_ram::kSlot1Speed) ||
                      s.fuel != word(core, game_ram::kSlot1Fuel) || s.gear != word(core, game_ram::kSlot1Gear) ||
                      uint16_t(s.engine_output) != word(core, game_ram::kSlot1EngineOutput));
      break;
    case game_code::kRivalShadowSteering: {
      RivalRecord& r = fresh_scratch(core);
      r.lateral = int16_t(word(core, game_ram::kSlot1Lateral));
      r.upper_bound = int16_t(word(core, game_ram::kSlot1UpperBound));
      r.lower_bound = int16_t(word(core, game_ram::kSlot1LowerBound));
      r.passing_below = core->wram[game_ram::kSlot1PassingBelow];
      native_steering(core, &r, word(core, game_ram::kSlot1Offset));
      break;
    }
    case game_code::kRivalShadowLane:
      count(core, uint16_t(s.lateral_velocity) != word(core, game_ram::kSlot1LateralVelocity) ||
                      uint16_t(s.upper_bound) != word(core, game_ram::kSlot1UpperBound) ||
                      uint16_t(s.lower_bound) != word(core, game_ram::kSlot1LowerBound) ||
                      (s.passing_below != 0) != (core->wram[game_ram::kSlot1PassingBelow] != 0));
      break;
    default:
      break;
  }
}
