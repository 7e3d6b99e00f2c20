// Extra computer rivals: the per-instruction hook of the instruction step, and the entries the
// profile, the 60 FPS mode and the native rival runner share.
#pragma once
#include <cstdint>

#include "core/edition_calls.h"
#include "core/static_core.h"
#include "edition/edition_state.h"
#include "edition/game_code.h"
#include "edition/game_ram.h"

// The per-instruction hook and its idle tests: core/edition_calls.h.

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
