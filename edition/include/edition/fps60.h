// The 60 FPS mode: its flags, the scaling routines of the rivals' native code and the shard
// entries that reentry_dispatch calls for twelve pages.
#pragma once
#include <cstdint>

#include "core/cpu.h"
#include "core/edition_calls.h"
#include "core/static_core.h"
#include "edition/game_code.h"

// The flags as 0/1; 0 for no core (fps60_active: core/edition_calls.h).
int fps60_requested(const StaticCore* core);
// Records the request; it takes effect at once outside a race screen, else at 00:86C7.
void fps60_request(StaticCore* core, int value);
// When active differs from requested: clears the remainders and follows the request.
void fps60_apply_toggle(StaticCore* core);
// Clears the FpsRemainderBlock (race reset).
void fps60_clear_remainders(StaticCore* core);

// Scalings by step / 3 with carried remainders while the mode is in force; each returns its
// input (127; 600 and 1,280) when it does not apply. `kind` 0-3 selects the remainder slot; a
// kind of 4 or more leaves the value unscaled.
int32_t fps60_scale_signed(StaticCore* core, uint32_t kind, int32_t value);
uint32_t fps60_scale_unsigned(StaticCore* core, uint32_t kind, uint32_t value);
uint32_t fps60_scaled_127(StaticCore* core, uint32_t kind);
// The same by the kind of the car being run (the car at WRAM $0206).
uint32_t fps60_scale_for_car(StaticCore* core, uint32_t value);
// old + the signed-scaled change new - old, 16 bits.
int16_t fps60_scale_change_for_car(StaticCore* core, int16_t old_value, int16_t new_value);
uint32_t fps60_scale_for_car_b(StaticCore* core, uint32_t value);
// The per-loop steps of the lane bounds: 200 x step and (1,280 x step + remainder) / 3.
void fps60_car_step_values(StaticCore* core, uint32_t* step_600, uint32_t* step_1280);

// The entries of the twelve pages and their key test: core/edition_calls.h.
