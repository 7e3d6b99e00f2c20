#include "launcher/settings_startup.h"

#include <cstdlib>

#include "host/file_backup.h"
#include "launcher/profile_store.h"
#include "launcher/text16.h"
#include "platform/clock.h"

namespace {

// The one-time migration of the legacy files into a new settings.ini.
int migrate(FrontendSettings* frontend, AudioSettings* audio, const char16_t* settings_path,
            const char16_t* legacy_frontend_path, const char16_t* legacy_audio_path) {
  const int frontend_legacy = profile_file_exists(legacy_frontend_path);
  const int audio_legacy = profile_file_exists(legacy_audio_path);
  if (frontend_legacy) profile_open_legacy(legacy_frontend_path);
  if (audio_legacy) profile_open_legacy(legacy_audio_path);
  settings_frontend_load(frontend, frontend_legacy ? legacy_frontend_path : settings_path);
  settings_audio_load(audio, audio_legacy ? legacy_audio_path : settings_path);
  if (!settings_path || !settings_path[0]) return 0;

  char16_t rom_path[kSettingsPathCapacity] = {};
  if (legacy_frontend_path && legacy_frontend_path[0]) {
    profile_read_string(u"ROM", u"Path", u"", rom_path, kSettingsPathCapacity, legacy_frontend_path);
  }
  // One write of the whole file: a failure leaves no settings.ini, and the next start migrates
  // again.
  const int frontend_saved = settings_frontend_write(frontend, settings_path);
  const int audio_saved = settings_audio_write(audio, settings_path);
  const int path_saved = !rom_path[0] || profile_write_string(u"ROM", u"Path", rom_path, settings_path);
  const int flushed = profile_flush(settings_path);
  if (!frontend_saved || !audio_saved || !path_saved || !flushed || !profile_file_exists(settings_path)) return 0;
  profile_remove_file(legacy_frontend_path);
  profile_remove_file(legacy_audio_path);
  return 1;
}

// A damaged settings.ini read as far as it could be: copied aside, then written anew from the
// records; writes refused when the copy failed.
int keep_damaged_aside(const FrontendSettings* frontend, const AudioSettings* audio, const char16_t* path,
                       SettingsStartupReport* report) {
  char16_t backup[kSettingsPathCapacity];
  if (!data_file_back_up(path, "damaged", platform_process_id(), platform_ticks_ms(), backup, kSettingsPathCapacity)) {
    profile_refuse_writes(path);
    return 0;
  }
  if (report) {
    report->kept_aside = 1;
    text16_copy(report->backup, kSettingsPathCapacity, backup);
  }
  const int frontend_saved = settings_frontend_write(frontend, path);
  const int audio_saved = settings_audio_write(audio, path);
  return profile_flush(path) && frontend_saved && audio_saved;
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
  if (report) *report = {};
  const uint32_t state = found ? found->state : kSettingsFileMissing;
  if (state == kSettingsFileUnreadable) {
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
    if (decode.text && !decode.bad_lines) return 1;
    if (report) {
      report->damage = decode.text ? kSettingsLinesLeftOut : kSettingsNotText;
      report->decode = decode;
    }
    return keep_damaged_aside(frontend, audio, settings_path, report);
  }
  profile_open_bytes(settings_path, nullptr, 0);
  return migrate(frontend, audio, settings_path, legacy_frontend_path, legacy_audio_path);
}
