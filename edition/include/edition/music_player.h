// The edition's music player: race music, menu music, the MUSIC PLAYER row and its record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/edition_calls.h"
#include "core/static_core.h"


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

// The game's menu song (0F:8154 with sound command 1, cue_install, the time-trial menu):
// brings back the chosen menu music after race music.
void music_on_menu_song(StaticCore* core);
// A rally starts: initialises the playlists if needed and reshuffles the rally lane.
void music_rally_shuffle(StaticCore* core);
// The MUSIC PLAYER row: +1 Right, -1 Left (next or previous row), 0 confirm (stop or play).
void music_player_step(StaticCore* core, int step);
// Label of the selected music-player row (never null).
const char* music_track_label(const StaticCore* core);
