// Race overlay: standings, time-trial timing and the text panels drawn into the picture.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// Draws the overlay panels into the finished frame-buffer row `line`.
void overlay_draw_line(StaticCore* core, uint32_t line);
// Once after every completed frame, in this order.
void overlay_split_track(StaticCore* core);
void overlay_standings_track(StaticCore* core);

// Race-reset hook (00:A569): standings order 0-19, checkpoint times and gaps cleared.
void overlay_standings_reset(StaticCore* core);
// Lap-count hook (00:BF40, after the game stored `laps` at $1E56): while a time trial runs its
// lap count becomes `laps` when that is 1-8, else 0; nothing happens otherwise.
void overlay_time_trial_set_laps(StaticCore* core, uint16_t laps);
