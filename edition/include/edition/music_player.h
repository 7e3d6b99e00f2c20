// The edition's music player.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// Filters joypad word 1 before every frame; the game sees the result.
uint16_t music_pad_filter(StaticCore* core, uint16_t pad);
