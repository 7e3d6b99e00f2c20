// The start-up load of settings.ini, with the one-time migration of the two legacy files.
#pragma once

#include "launcher/audio_settings.h"
#include "launcher/frontend_settings.h"

// Capacity, in units, of the ROM Path value carried over from the legacy front-end file.
constexpr uint32_t kSettingsPathCapacity = 4096;

// What start-up finds at settings.ini. A file that stays held open by another program, or that
// is larger than kSettingsFileMaxBytes, is unreadable.
constexpr uint32_t kSettingsFileMissing = 0;
constexpr uint32_t kSettingsFileReadable = 1;
constexpr uint32_t kSettingsFileUnreadable = 2;
constexpr uint64_t kSettingsFileMaxBytes = 1048576;
// The status line after a start with an unreadable settings.ini.
constexpr char16_t kSettingsUnreadableText[] = u"settings.ini could not be read; settings will not be saved this time.";

// When settings.ini exists, loads both records from it and touches nothing else. Otherwise
// loads them from the legacy files that exist (defaults for a missing one), writes settings.ini
// from them together with the legacy ROM Path, flushes it, and only when every value was
// written and settings.ini exists removes Launcher-Frontend.ini and Launcher-Audio.ini.
// 1 when settings.ini held the settings already or the migration completed; 0 when the
// migration could not write settings.ini (the legacy files are kept).
int settings_startup_load(FrontendSettings* frontend, AudioSettings* audio, const char16_t* settings_path,
                          const char16_t* legacy_frontend_path, const char16_t* legacy_audio_path);

// The start-up with a settings.ini that exists but could not be read: both records at their
// defaults, the legacy files untouched, and every write to settings.ini refused from now on
// (profile_refuse_writes), so that the player's file is never replaced by the defaults.
void settings_startup_unreadable(FrontendSettings* frontend, AudioSettings* audio, const char16_t* settings_path);
