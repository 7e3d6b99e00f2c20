// The profile-store seam: every read and write of settings.ini and the legacy INI files goes
// through one table of operations that behave as the Windows profile functions do.
//
// The program links the Win32 table (GetPrivateProfileIntW, GetPrivateProfileStringW,
// WritePrivateProfileStringW and platform/ for the two file operations); native tests link an
// in-memory double. Section and key names match without case, as in the profile functions.
#pragma once
#include <cstdint>

struct ProfileStore {
  // The key's integer as the profile functions parse it; `fallback` when the key is missing.
  int32_t (*read_int)(const char16_t* section, const char16_t* key, int32_t fallback, const char16_t* path);
  // Copies the key's text, or `fallback` when it is missing, into `out` (cut to `capacity` - 1
  // units, terminated). Returns the units copied.
  uint32_t (*read_string)(const char16_t* section, const char16_t* key, const char16_t* fallback,
                          char16_t* out, uint32_t capacity, const char16_t* path);
  // Stores the key's text; a null value deletes the key. 1 on success.
  int (*write_string)(const char16_t* section, const char16_t* key, const char16_t* value, const char16_t* path);
  // Writes the cached file to disk (the all-null write). Its result means nothing.
  int (*flush)(const char16_t* path);
  // 1 when something exists at the path.
  int (*file_exists)(const char16_t* path);
  // Removes the file; 1 when it was removed.
  int (*remove_file)(const char16_t* path);
};

// Link-time seam: the table the settings code uses. Null means no store (reads give their
// fallbacks, writes fail).
const ProfileStore* profile_store();

// The operations of profile_store(), null-safe; a refused path's writes and flushes fail.
int32_t profile_read_int(const char16_t* section, const char16_t* key, int32_t fallback, const char16_t* path);
uint32_t profile_read_string(const char16_t* section, const char16_t* key, const char16_t* fallback,
                             char16_t* out, uint32_t capacity, const char16_t* path);
int profile_write_string(const char16_t* section, const char16_t* key, const char16_t* value, const char16_t* path);
// Writes "%d" of `value` (formatted into a 32-character buffer).
int profile_write_int(const char16_t* section, const char16_t* key, int32_t value, const char16_t* path);
int profile_delete_key(const char16_t* section, const char16_t* key, const char16_t* path);
int profile_flush(const char16_t* path);
// Refuses every write and flush to `path` from now on (its start-up read failed, and a write
// would put defaults over the player's settings); null or empty lifts the refusal.
void profile_refuse_writes(const char16_t* path);
// 1 while writes to `path` are refused.
int profile_writes_refused(const char16_t* path);
int profile_file_exists(const char16_t* path);
int profile_remove_file(const char16_t* path);
