// The start-up load of settings.ini, with the one-time migration of the two legacy files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/audio_settings.h"
#include "launcher/frontend_settings.h"
#include "launcher/ini_text.h"
#include "launcher/profile_store.h"

// Capacity, in units, of the ROM Path value carried over from the legacy front-end file.
constexpr uint32_t kSettingsPathCapacity = 4096;

// What start-up finds at settings.ini. A file that stays held open by another program is
// unreadable; one larger than kSettingsFileMaxBytes is too large (`size` then says how large).
constexpr uint32_t kSettingsFileMissing = 0;
constexpr uint32_t kSettingsFileReadable = 1;
constexpr uint32_t kSettingsFileUnreadable = 2;
constexpr uint32_t kSettingsFileTooLarge = 3;

// settings.ini as the start-up check found it: its state and, when readable, its bytes (freed
// with settings_file_read_free).
struct SettingsFileRead {
  uint32_t state;
  uint8_t* bytes;
  size_t size;
};
void settings_file_read_free(SettingsFileRead* read);

// What start-up found wrong with a readable settings.ini (SettingsStartupReport::damage).
constexpr uint32_t kSettingsIntact = 0;
constexpr uint32_t kSettingsLinesLeftOut = 1;  // lines that did not decode are left out, the rest is in use
constexpr uint32_t kSettingsNotText = 2;       // no line decoded: the defaults are in use

// One legacy file met by the migration: whether it was there and could be read, what decoding
// found (the lines it could not carry over), and whether it was copied aside as `backup`
// ("<name>.migrated-<process id>-<milliseconds>.bak") before it was removed. A file that could
// not be read or copied is left in place.
struct SettingsLegacyReport {
  uint32_t found;
  uint32_t read;
  uint32_t kept_aside;
  IniDecodeReport decode;
  char16_t backup[kSettingsPathCapacity];
};
constexpr uint32_t kLegacyFrontend = 0;  // Launcher-Frontend.ini
constexpr uint32_t kLegacyAudio = 1;     // Launcher-Audio.ini

// What start-up found. A damaged settings.ini: what decoding found, and whether the file as it
// was is kept aside as `backup` ("settings.ini.damaged-<process id>-<milliseconds>.bak"). A
// damaged file that could not be copied is left as it is, and every write to it is refused for
// the run; one whose new text would pass kSettingsFileMaxBytes is not written anew
// (`rewrite_too_large`, the size it would have had). A migration: `migrated` once it wrote
// settings.ini, and what it met of the two legacy files.
struct SettingsStartupReport {
  uint32_t damage;
  uint32_t kept_aside;
  uint64_t rewrite_too_large;
  IniDecodeReport decode;
  char16_t backup[kSettingsPathCapacity];
  uint32_t migrated;
  SettingsLegacyReport legacy[2];
};

// The start-up load. A readable settings.ini: both records from the bytes the check read (the
// file is not opened again), nothing else touched. A missing one: both records from the legacy
// files that exist (defaults for a missing one), settings.ini written from them together with
// the legacy ROM Path, and only when that write succeeded and settings.ini exists is each legacy
// file that was read copied aside and then removed. An unreadable or too large one: both records
// at their defaults, the legacy files untouched, and every write to settings.ini refused from now
// on (profile_refuse_writes), so that the player's file is never replaced by the defaults.
// A readable file read in part or not as text at all is copied aside first and then written
// anew at once from the records (what could be read, the defaults for the rest), so the next
// start finds it whole; `report` (when given) says what was found.
// 1 when settings.ini held the settings or the migration completed; 0 when the migration could
// not write settings.ini (the legacy files are kept), the file was unreadable, or a damaged one
// could not be copied aside or written anew.
int settings_startup_load(FrontendSettings* frontend, AudioSettings* audio, const char16_t* settings_path,
                          const SettingsFileRead* found, const char16_t* legacy_frontend_path,
                          const char16_t* legacy_audio_path, SettingsStartupReport* report = nullptr);
