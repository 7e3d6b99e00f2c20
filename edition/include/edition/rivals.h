// Extra computer rivals: the per-instruction hook of the instruction step, and the entries the
// profile, the 60 FPS mode and the native rival runner share.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// Called before every instruction with PB << 16 | PC; may move PC and Y, or fail the core.
void rival_step_hook(StaticCore* core, uint32_t pc);

// 1 when the hook is called at every instruction whatever the state (the recording double of
// the core's tests); 0 for the game's hook.
extern const uint8_t rival_step_hook_always;

// The pcs the hook's checks act on outside a race, all in bank 00.
inline constexpr uint32_t kRivalRaceResetPc = 0x00A569;
inline constexpr uint32_t kRivalSlot1ModelPc = 0x00C61E;
inline constexpr uint32_t kRivalTimeTrialSpeedsPc = 0x00A175;
static_assert((kRivalRaceResetPc | kRivalSlot1ModelPc | kRivalTimeTrialSpeedsPc) >> 16 == 0);

// 1 when rival_step_hook(core, pc) would change nothing, so the step may leave the call out:
// outside a race, at a pc none of its checks names (the clears of the two-player case would
// store the zeros already there).
inline int rival_step_hook_idle(const StaticCore* core, uint32_t pc) {
  if (rival_step_hook_always || core->edition_rivals.race_flag || core->edition_rivals.live_list.count) return 0;
  const uint32_t bank = pc >> 16;
  return bank == 0x00 ? pc != kRivalRaceResetPc && pc != kRivalSlot1ModelPc && pc != kRivalTimeTrialSpeedsPc
                      : bank != 0x05;
}

// The edition menu swaps the player set-up: puts the slot-1 car's saved choice back ($1FAC)
// and stops the race's rival state.
void rival_restore_player_car(StaticCore* core);

// Runs the game's slot-1 car-motion code for one rival (car-table `offset`) on a copy of the
// machine and takes the results back; 0 after failing the core.
int rival_native_run(StaticCore* core, RivalRecord* rival, uint32_t offset);

// 1 when the car-table record at `offset` is one of the extra rivals of a one-player race.
int rival_is_extra_car(const StaticCore* core, uint32_t offset);

// The shadow checks of the slot-1 car at their four check points (05:EDDE, 05:F002, 05:F17D,
// 05:F395); nothing at any other pc.
void rival_shadow_check(StaticCore* core, uint32_t pc);
