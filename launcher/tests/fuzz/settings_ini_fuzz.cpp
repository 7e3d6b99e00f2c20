// settings.ini and the two legacy files of any contents, through the in-memory profile store:
// the start-up load (with the migration), then the save of what was loaded. The first byte
// picks which file the rest (INI text, one byte per unit) becomes: settings.ini, the legacy
// front-end file or the legacy audio file.
#include <string>

#include "launcher/audio_settings.h"
#include "launcher/frontend_settings.h"
#include "launcher/settings_startup.h"
#include "support/profile_double.h"

int fuzz_settings_ini(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::u16string kPaths[3] = {u"C:\\V\\settings.ini", u"C:\\V\\Launcher-Frontend.ini",
                                           u"C:\\V\\Launcher-Audio.ini"};
  ProfileDouble& store = ProfileDouble::get();
  store.reset();
  std::u16string text;
  for (size_t i = 1; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));
  store.seed(kPaths[data[0] % 3], text);
  FrontendSettings frontend;
  AudioSettings audio;
  settings_startup_load(&frontend, &audio, kPaths[0].c_str(), kPaths[1].c_str(), kPaths[2].c_str());
  settings_frontend_save(&frontend, kPaths[0].c_str());
  settings_audio_save(&audio, kPaths[0].c_str());
  settings_frontend_load(&frontend, kPaths[0].c_str());
  settings_audio_load(&audio, kPaths[0].c_str());
  return 0;
}
