// Where the game's picture goes in the main window's client area: below the toolbar (y 80) or
// from the top in the play layout, fitted at 4:3 or scaled by a whole factor, centred.
#pragma once
#include <cstdint>

#include "launcher/geometry.h"

constexpr int32_t kPictureHeight = 224;

// The top of the picture area.
int32_t picture_area_top(uint32_t play_layout);
// The picture's rectangle for a client area and `integer_scale` (0 or outside 1..4: fit at 4:3;
// 1..4: the largest factor up to it that fits, else the source's own shape fitted). 0, the
// rectangle untouched, when the area has no height (the placeholder is drawn instead).
int picture_rect(int32_t client_width, int32_t client_height, uint32_t play_layout, uint32_t integer_scale,
                 uint32_t source_width, Rect32* out);
// The placeholder text's rectangle: (24, area top + 24) to (client width - 24, client bottom).
Rect32 placeholder_rect(int32_t client_width, int32_t client_height, uint32_t play_layout);
