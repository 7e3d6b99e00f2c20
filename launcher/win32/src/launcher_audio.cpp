// The sound output around a game: closed when a load starts, before a new game is installed and
// when the main window goes; reopened from the process settings after a load, a reset and the
// Audio Settings window's OK.
#include "host/game_host.h"
#include "launcher/audio_settings_window.h"
#include "launcher/frontend.h"
#include "launcher/launcher_seams.h"
#include "launcher/main_window.h"
#include "launcher/text16.h"

namespace {

constexpr uint32_t kErrorSize = 512;

wchar_t g_failure[kErrorSize] = {};

}  // namespace

const wchar_t* launcher_audio_failure() { return g_failure; }

void launcher_audio_stop() {
  audio_out_close(&g_audio_output);
  if (current_host) host_audio_flush(current_host);
}

int launcher_audio_restart(int show_box) {
  audio_out_close(&g_audio_output);
  if (!current_host) return 1;
  host_audio_flush(current_host);
  g_failure[0] = 0;
  if (!g_audio_settings.enabled) return 1;
  char16_t error[kErrorSize] = {};
  if (audio_out_open(&g_audio_output, &g_audio_settings, g_main_window, error, kErrorSize)) return 1;
  const wchar_t* text = error[0] ? wide(error) : L"Unable to start audio output.";
  text16_copy(utf16(g_failure), kErrorSize, utf16(text));
  set_status(text);
  if (show_box) launcher_message_box(g_main_window, text, L"Audio Settings", MB_OK | MB_ICONWARNING);
  return 0;
}
