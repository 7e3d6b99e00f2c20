// Extra computer rivals: the per-instruction hook of the instruction step, and the entries the
// profile, the 60 FPS mode and the native rival runner share.
#pragma once
#include <cstdint>

#include "core/static_core.h"
#include "edition/edition_state.h"
#include "edition/game_ram.h"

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

// Every pc that one of the hook's checks names (the three above, the bank-05 points, the race
// hooks, the overlay car sprites' tracking and drawing hooks); at any other pc the checks do
// nothing beyond ending the race state outside a one-player race.
inline constexpr uint32_t kRivalHookPcs[] = {
    kRivalRaceResetPc, kRivalSlot1ModelPc, kRivalTimeTrialSpeedsPc,
    0x05E3CB, 0x05ED92, 0x05EE05, 0x05EDDE, 0x05F002, 0x05F17D, 0x05F395,
    0x009222, 0x00A17C, 0x00ACA1, 0x00AE1E, 0x00A2C4, 0x05E4AA, 0x05E689, 0x05E8E9, 0x05E944,
    0x00AD25, 0x00AF6A, 0x00AE9C, 0x00B035, 0x7E2DA0, 0x7E30DD, 0x7E2349, 0x7E2686,
    0x7E2D98, 0x7E30D5, 0x7E3042, 0x7E3086, 0x7E2341, 0x7E267E, 0x7E25EB, 0x7E262F,
    0x0180D3, 0x018373, 0x0185E4, 0x018890, 0x018202, 0x018217, 0x01838A, 0x01871F, 0x018734, 0x0188A7,
    0x018000, 0x018568, 0x018A87, 0x018C5C, 0x018E33, 0x019008};

// Bit (pc & 0xFFFF) is set for the low 16 bits of every pc of kRivalHookPcs.
struct RivalHookPcBits {
  uint8_t bits[8192] = {};
  constexpr RivalHookPcBits() {
    for (uint32_t pc : kRivalHookPcs) bits[(pc & 0xFFFF) >> 3] = uint8_t(bits[(pc & 0xFFFF) >> 3] | 1u << (pc & 7));
  }
};
inline constexpr RivalHookPcBits kRivalHookPcBits;

// 0 when no pc of kRivalHookPcs has the low 16 bits of `pc` (so none is `pc`).
inline int rival_hook_pc_named(uint32_t pc) { return kRivalHookPcBits.bits[(pc & 0xFFFF) >> 3] >> (pc & 7) & 1; }

// 1 in a one-player race: time trial not active and the game's player count zero.
inline int rival_one_player_race(const StaticCore* core) {
  return !edition_time_trial_active(core) && core->wram[game_ram::kPlayers] == 0 &&
         core->wram[game_ram::kPlayers + 1] == 0;
}

// 1 when rival_step_hook changes nothing at a pc no check names: in a one-player race or with no
// race state to end (unless the hook acts at every pc).
inline int rival_step_hook_idle_unnamed(const StaticCore* core) {
  if (rival_step_hook_always) return 0;
  if (!core->edition_rivals.race_flag && !core->edition_rivals.live_list.count) return 1;
  return rival_one_player_race(core);
}

// 1 when rival_step_hook(core, pc) would change nothing, so the step may leave the call out: at
// a pc no check names, in a one-player race or with no race state to end.
inline int rival_step_hook_idle(const StaticCore* core, uint32_t pc) {
  return !rival_hook_pc_named(pc) && rival_step_hook_idle_unnamed(core);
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
