// Player profile options that change the picture.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// 1 when lines 108-223 are blanked instead of rendered (bottom screen hidden in a race).
int profile_bottom_blank_active(const StaticCore* core);
// 1 when the converted picture shows the upper race view centred.
int profile_center_view_active(const StaticCore* core);
// Byte `offset` (0-151) of the game's racer-name list, with the edition's racer names.
uint8_t racer_name_rom_byte(uint32_t offset);
