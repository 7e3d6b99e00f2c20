// Stand-in for the Audio Settings window: nothing opens and the sound output is never reopened;
// stopping closes it and drops the game's queued samples.
#include "launcher/audio_settings_window.h"

#include "host/game_host.h"
#include "launcher/frontend.h"

void open_audio_settings() {}

LRESULT CALLBACK audio_settings_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  return DefWindowProcW(window, message, word, param);
}

void launcher_audio_stop() {
  audio_out_close(&g_audio_output);
  if (current_host) host_audio_flush(current_host);
}

int launcher_audio_restart(int) { return 0; }
