// player-settings.dat and music-state.dat: one 96-byte record each.
//
// Files are opened by UTF-8 path (converted strictly to UTF-16 first) and replaced atomically
// through "%s.tmp" (flushed and committed; the temporary is left behind when a step fails).
// These routines need no running game; the Profile window uses them directly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "edition/player_records.h"

// The four control presets Type A to Type D: accelerate, brake, shift up, shift down, nitro,
// steer left, steer right, eighth word.
extern const uint16_t control_presets[4][8];

// FNV-1a (32 bits) over bytes 16-95 of a 96-byte record.
uint32_t player_record_hash(const void* record);

// Opens a file in binary mode ("rb" or "wb"), without a stream buffer (a record is read or
// written with one call); null when the path is not valid UTF-8 or too long.
FILE* player_data_fopen(const char* utf8_path, int for_writing);

// Replaces the file with `size` bytes through "%s.tmp"; the old file stays on any failure.
int player_data_write_atomic(const char* utf8_path, const void* data, size_t size);
int player_settings_write_file(const char* utf8_path, const PlayerProfileRecord* record);

// The validator of a profile record of version 1-8 (the edition's profile reads with it too,
// so a record it refuses is refused by the next start). player_settings_check also says why
// (the first failed rule) into `reason`, when given.
int player_settings_valid(const void* record, size_t size);
int player_settings_check(const void* record, size_t size, char* reason, size_t capacity);
// The validator of a music record, the edition's music player's too; the check says why.
int music_state_valid(const void* record, size_t size);
int music_state_check(const void* record, size_t size, char* reason, size_t capacity);

// What can be read of a profile file that its check refused: the default record with each of
// the file's three set-up blocks that is whole and valid, and the file's player count and
// option bits when they suit its version; nothing of it without the magic "VXPS".
void player_settings_salvage(const uint8_t* bytes, size_t count, PlayerProfileRecord* out);
// 1 for a summary that a slot takes: car 0-3, control type 0-3, gearbox 0/1, terminator 0 and a
// name (up to its first NUL, at most 8) of spaces, '0'-'9' and 'A'-'Z'.
int player_profile_summary_valid(const PlayerProfileSummary* summary);

// The record written when no file exists: version 8, Type A controls, "PLAYER 1" in both slots.
void player_settings_default(PlayerProfileRecord* record);

// Reads and validates player-settings.dat; a missing file gives the default record.
int player_settings_load(const char* utf8_path, PlayerProfileRecord* record);

// Slot 0 (Career and Rally) or 1 (Time Trial) of the file.
int player_settings_get_profile_slot(const char* utf8_path, uint32_t slot, PlayerProfileSummary* summary);
// Writes a slot into the file (raising a record of version 1-4 to version 5).
int player_settings_set_profile_slot(const char* utf8_path, uint32_t slot, const PlayerProfileSummary* summary);

// Copies a damaged player file to "<path>.damaged-<process id>-<milliseconds>.bak" (never over
// an existing file, committed); 1 with the copy's UTF-8 path in `backup`.
int player_data_back_up(const char* utf8_path, char* backup, size_t capacity);

// music-state.dat beside player-settings.dat: the folder part of `player_path` (up to and
// including the last '/' or '\') followed by "music-state.dat". 0 when it would not fit.
int player_music_state_path(const char* player_path, char* out, size_t capacity);
