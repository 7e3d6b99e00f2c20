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

// Race-start hook of the game's code at 00:8186, before its JSL $078000: picks the race music
// and starts it. For one of the game's own songs it stores the song number (5, 4, 3 or 2) as the
// native race song and sets A to the number minus one; for imported music the byte becomes 0
// and A is kept. 0 after recording "Imported music transaction failed." when an engine refuses.
int music_career_pick(StaticCore* core);
