// Race overlay: standings, time-trial timing and the text panels drawn into the picture.
#pragma once
#include <cstdint>

#include "core/edition_calls.h"
#include "core/static_core.h"


// Race-reset hook (00:A569): standings order 0-19, checkpoint times and gaps cleared.
void overlay_standings_reset(StaticCore* core);
// Lap-count hook (00:BF40, after the game stored `laps` at $1E56): while a time trial runs its
// lap count becomes `laps` when that is 1-8, else 0; nothing happens otherwise.
void overlay_time_trial_set_laps(StaticCore* core, uint16_t laps);

// The edition menu starts a race: standings are followed; the font is captured.
void overlay_race_prepare(StaticCore* core);
// The edition menu starts a time trial on its track; returns 1.
int overlay_time_trial_start(StaticCore* core);
// 0F:84AC: ends a running time trial (its result is held for the host, the menu re-opens at
// RESULTS); 1 when one was running, else 0.
int overlay_time_trial_finish(StaticCore* core);
// 0F:888A: 1 while a time trial runs.
int overlay_time_trial_active(StaticCore* core);
// 05:E823, after the game incremented player 1's lap counter $1E76 to `lap`: times the lap.
void overlay_lap_complete(StaticCore* core, uint16_t lap);
// Row `line` of the text whose glyphs (8 x 8, the captured font) start at column `x` and line
// `top`; nothing outside top..top + 7.
void overlay_draw_text(StaticCore* core, uint32_t line, uint32_t x, uint32_t top, const char* text);
