// settings.ini and the legacy INI files, each read once into memory (launcher/ini_text.h): from
// the bytes the start-up check read (profile_open_bytes) or, at its first use, from the disk.
// Every key comes from that text, so a file that another program takes later never gives the
// defaults. Writes change the text; profile_flush writes the whole file, when its text changed,
// through the durable replace ("<path>.tmp", committed and moved over the file), so the file on
// disk is always either the old one or the new one. A failed flush keeps the changes for the
// next one. No file larger than kSettingsFileMaxBytes is read, and none is written: a flush
// that would pass it is refused, so the next start always reads what was written. Section and
// key names match without case.
#pragma once
#include <cstddef>
#include <cstdint>

#include "launcher/ini_text.h"

// The largest file the store reads and writes (and start-up reads settings.ini up to).
constexpr uint64_t kSettingsFileMaxBytes = 1048576;

// Holds `bytes` (null or empty: no file) as the text of the file at `path`, replacing what was
// held for it; `report` (when given) says what decoding found. A text that left lines out counts
// as changed, so the next flush writes it. 0 when out of memory or the path is too long.
int profile_open_bytes(const char16_t* path, const uint8_t* bytes, size_t size, IniDecodeReport* report = nullptr);
// Reads a legacy INI file from the disk and holds its text (ini_text_decode_legacy), replacing
// what was held for it; `report` (when given) says what decoding found. 0 when it could not be
// read.
int profile_open_legacy(const char16_t* path, IniDecodeReport* report = nullptr);
// Forgets every file (their next use reads the disk again) and lifts the refusal.
void profile_close_all();

// The key's integer (ini_text_to_int); `fallback` when the key is missing or empty.
int32_t profile_read_int(const char16_t* section, const char16_t* key, int32_t fallback, const char16_t* path);
// Copies the key's text, or `fallback` when it is missing, into `out` (cut to `capacity` - 1
// units, terminated). Returns the units copied.
uint32_t profile_read_string(const char16_t* section, const char16_t* key, const char16_t* fallback,
                             char16_t* out, uint32_t capacity, const char16_t* path);
// Changes the key in the held text; a null value deletes it. 0 when writes to the path are
// refused, the file could not be read, or memory ran out.
int profile_write_string(const char16_t* section, const char16_t* key, const char16_t* value, const char16_t* path);
// Writes "%d" of `value`.
int profile_write_int(const char16_t* section, const char16_t* key, int32_t value, const char16_t* path);
int profile_delete_key(const char16_t* section, const char16_t* key, const char16_t* path);
// Writes the file when its text changed; 1 when the disk holds the text (written now, or
// nothing changed), 0 when refused or the write failed.
int profile_flush(const char16_t* path);
// The size the file would have had when its last flush was refused for passing
// kSettingsFileMaxBytes; 0 when it was not.
uint64_t profile_refused_size(const char16_t* path);

// Refuses every write and flush to `path` from now on (its start-up read failed, and a write
// would put defaults over the player's settings); null or empty lifts the refusal.
void profile_refuse_writes(const char16_t* path);
// 1 while writes to `path` are refused.
int profile_writes_refused(const char16_t* path);

// 1 when something exists at the path.
int profile_file_exists(const char16_t* path);
// Removes the file (and forgets its text); 1 when it was removed.
int profile_remove_file(const char16_t* path);
