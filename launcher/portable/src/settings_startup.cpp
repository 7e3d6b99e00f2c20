#include "launcher/settings_startup.h"

#include "launcher/profile_store.h"

int settings_startup_load(FrontendSettings* frontend, AudioSettings* audio, const char16_t* settings_path,
                          const char16_t* legacy_frontend_path, const char16_t* legacy_audio_path) {
  if (profile_file_exists(settings_path)) {
    settings_frontend_load(frontend, settings_path);
    settings_audio_load(audio, settings_path);
    return 1;
  }
  const int frontend_legacy = profile_file_exists(legacy_frontend_path);
  settings_frontend_load(frontend, frontend_legacy ? legacy_frontend_path : settings_path);
  settings_audio_load(audio, profile_file_exists(legacy_audio_path) ? legacy_audio_path : settings_path);
  if (!settings_path || !settings_path[0]) return 0;

  char16_t rom_path[kSettingsPathCapacity] = {};
  if (legacy_frontend_path && legacy_frontend_path[0]) {
    profile_read_string(u"ROM", u"Path", u"", rom_path, kSettingsPathCapacity, legacy_frontend_path);
  }

  const int frontend_saved = settings_frontend_save(frontend, settings_path);
  const int audio_saved = settings_audio_save(audio, settings_path);
  const int path_saved = !rom_path[0] || profile_write_string(u"ROM", u"Path", rom_path, settings_path);
  profile_flush(settings_path);
  if (!frontend_saved || !audio_saved || !path_saved || !profile_file_exists(settings_path)) return 0;
  profile_remove_file(legacy_frontend_path);
  profile_remove_file(legacy_audio_path);
  return 1;
}

void settings_startup_unreadable(FrontendSettings* frontend, AudioSettings* audio, const char16_t* settings_path) {
  settings_frontend_defaults(frontend);
  settings_audio_defaults(audio);
  profile_refuse_writes(settings_path);
}
