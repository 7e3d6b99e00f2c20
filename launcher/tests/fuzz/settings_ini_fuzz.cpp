// settings.ini of any bytes: the text read in its encoding (and as a legacy file) and read back
// whole from what the program would write of it, both records loaded from it (as the start-up
// loads them from the checked bytes), and every key the program writes set and read back in
// memory; the file is never written.
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/audio_settings.h"
#include "launcher/frontend_settings.h"
#include "launcher/ini_text.h"
#include "launcher/profile_store.h"

int fuzz_settings_ini(const uint8_t* data, size_t size) {
  static const char16_t kPath[] = u"C:\\V\\settings.ini";
  profile_close_all();
  if (!profile_open_bytes(kPath, data, size)) return 0;
  FrontendSettings frontend;
  AudioSettings audio;
  settings_frontend_load(&frontend, kPath);
  settings_audio_load(&audio, kPath);
  profile_close_all();

  IniText text;
  ini_text_init(&text);
  if (!ini_text_decode_legacy(&text, data, size)) return 0;
  IniDecodeReport report;
  if (!ini_text_decode(&text, data, size, &report)) return 0;
  // What decoded is written as the next start reads it: every unit, no line left out.
  uint8_t* file = nullptr;
  size_t file_size = 0;
  if (ini_text_encode(&text, &file, &file_size)) {
    IniText again;
    ini_text_init(&again);
    IniDecodeReport reread;
    if (ini_text_decode(&again, file, file_size, &reread) &&
        (reread.bad_lines || again.length != text.length ||
         (text.length && std::memcmp(again.units, text.units, text.length * sizeof(char16_t)) != 0)))
      std::abort();
    ini_text_free(&again);
    std::free(file);
  }
  static const char16_t* const kKeys[][2] = {{u"General", u"IntegerScale"}, {u"Input", u"Action3"},
                                             {u"Audio", u"DeviceName"}, {u"ROM", u"Path"}};
  for (const auto& k : kKeys) {
    if (!ini_text_set(&text, k[0], k[1], u"42", nullptr)) break;
    size_t begin = 0, end = 0;
    if (!ini_text_find(&text, k[0], k[1], &begin, &end) || end - begin != 2 ||
        std::memcmp(text.units + begin, u"42", 4) != 0)
      std::abort();  // a key just set must read back
  }
  uint8_t* bytes = nullptr;
  size_t written = 0;
  if (ini_text_encode(&text, &bytes, &written)) std::free(bytes);
  ini_text_free(&text);
  return 0;
}
