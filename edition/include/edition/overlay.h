// Race overlay: standings, time-trial timing and the text panels drawn into the picture.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// Draws the overlay panels into the finished frame-buffer row `line`.
void overlay_draw_line(StaticCore* core, uint32_t line);
// Once after every completed frame, in this order.
void overlay_split_track(StaticCore* core);
void overlay_standings_track(StaticCore* core);
