#include "launcher/settings_startup.h"

#include <cstdlib>

#include "host/file_backup.h"
#include "launcher/profile_store.h"
#include "platform/clock.h"

namespace {

// Holds a legacy file's text when it exists; its report says what was found.
void open_legacy(const char16_t* path, SettingsLegacyReport* report) {
  report->found = profile_file_exists(path);
  report->read = report->found && profile_open_legacy(path, &report->decode);
}

// Copies a legacy file that was read aside, then removes it; a file that could not be read or
// copied stays where it is.
void retire_legacy(const char16_t* path, SettingsLegacyReport* report) {
  if (!report->read) return;
  if (!data_file_back_up(path, "migrated", platform_process_id(), platform_ticks_ms(), report->backup,
                         kSettingsPathCapacity)) {
    report->backup[0] = 0;
    return;
  }
  report->kept_aside = 1;
  profile_remove_file(path);
}

// The one-time migration of the legacy files into a new settings.ini.
int migrate(FrontendSettings* frontend, AudioSettings* audio, const char16_t* settings_path,
            const char16_t* legacy_frontend_path, const char16_t* legacy_audio_path, SettingsStartupReport* report) {
  SettingsLegacyReport& front = report->legacy[kLegacyFrontend];
  SettingsLegacyReport& sound = report->legacy[kLegacyAudio];
  open_legacy(legacy_frontend_path, &front);
  open_legacy(legacy_audio_path, &sound);
  settings_frontend_load(frontend, front.found ? legacy_frontend_path : settings_path);
  settings_audio_load(audio, sound.found ? legacy_audio_path : settings_path);
  if (!settings_path || !settings_path[0]) return 0;

  char16_t rom_path[kSettingsPathCapacity] = {};
  if (front.read) {
    profile_read_string(u"ROM", u"Path", u"", rom_path, kSettingsPathCapacity, legacy_frontend_path);
  }
  // One write of the whole file: a failure leaves no settings.ini, and the next start migrates
  // again.
  const int frontend_saved = settings_frontend_write(frontend, settings_path);
  const int audio_saved = settings_audio_write(audio, settings_path);
  const int path_saved = !rom_path[0] || profile_write_string(u"ROM", u"Path", rom_path, settings_path);
  const int flushed = profile_flush(settings_path);
  if (!frontend_saved || !audio_saved || !path_saved || !flushed || !profile_file_exists(settings_path)) return 0;
  retire_legacy(legacy_frontend_path, &front);
  retire_legacy(legacy_audio_path, &sound);
  report->migrated = 1;
  return 1;
}

// A damaged settings.ini read as far as it could be: copied aside, then written anew from the
// records; writes refused when the copy failed.
int keep_damaged_aside(const FrontendSettings* frontend, const AudioSettings* audio, const char16_t* path,
                       SettingsStartupReport* report) {
  if (!data_file_back_up(path, "damaged", platform_process_id(), platform_ticks_ms(), report->backup,
                         kSettingsPathCapacity)) {
    report->backup[0] = 0;
    profile_refuse_writes(path);
    return 0;
  }
  report->kept_aside = 1;
  const int frontend_saved = settings_frontend_write(frontend, path);
  const int audio_saved = settings_audio_write(audio, path);
  const int flushed = profile_flush(path);
  report->rewrite_too_large = profile_refused_size(path);
  return flushed && frontend_saved && audio_saved;
}

}  // namespace

void settings_file_read_free(SettingsFileRead* read) {
  if (!read) return;
  std::free(read->bytes);
  read->bytes = nullptr;
  read->size = 0;
}

int settings_startup_load(FrontendSettings* frontend, AudioSettings* audio, const char16_t* settings_path,
                          const SettingsFileRead* found, const char16_t* legacy_frontend_path,
                          const char16_t* legacy_audio_path, SettingsStartupReport* report) {
  SettingsStartupReport unasked;
  if (!report) report = &unasked;
  *report = {};
  const uint32_t state = found ? found->state : kSettingsFileMissing;
  if (state == kSettingsFileUnreadable || state == kSettingsFileTooLarge) {
    settings_frontend_defaults(frontend);
    settings_audio_defaults(audio);
    profile_refuse_writes(settings_path);
    return 0;
  }
  if (state == kSettingsFileReadable) {
    IniDecodeReport decode;
    if (!profile_open_bytes(settings_path, found->bytes, found->size, &decode)) {
      settings_frontend_defaults(frontend);
      settings_audio_defaults(audio);
      profile_refuse_writes(settings_path);
      return 0;
    }
    settings_frontend_load(frontend, settings_path);
    settings_audio_load(audio, settings_path);
    if (!decode.bad_lines) return 1;
    report->damage = decode.good_lines ? kSettingsLinesLeftOut : kSettingsNotText;
    report->decode = decode;
    return keep_damaged_aside(frontend, audio, settings_path, report);
  }
  profile_open_bytes(settings_path, nullptr, 0);
  return migrate(frontend, audio, settings_path, legacy_frontend_path, legacy_audio_path, report);
}
