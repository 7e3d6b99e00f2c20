// The edition's music player.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/static_core.h"

// Filters joypad word 1 before every frame; the game sees the result.
uint16_t music_pad_filter(StaticCore* core, uint16_t pad);

// The 96-byte MusicPlayerRecord of the current playlists (initialising them first); 0 when
// `out` is null or `capacity` is below 96.
int music_record_write(StaticCore* core, uint8_t* out, size_t capacity);
// Validates a record and applies its playlists; 0 (nothing changed) unless `size` is 96.
int music_record_read(StaticCore* core, const uint8_t* data, size_t size);
// Seeds the three playlists from `seed` unless they are already initialised.
void music_playlists_seed(StaticCore* core, uint32_t seed);
