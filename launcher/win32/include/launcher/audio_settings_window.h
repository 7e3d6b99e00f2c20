// The Audio Settings window and the stop and restart of the sound output around it.
#pragma once
#include <windows.h>

// Runs the window modally and applies the result.
void open_audio_settings();
LRESULT CALLBACK audio_settings_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param);
// Closes the sound output, then drops the game's queued samples.
void launcher_audio_stop();
// Reopens the sound output; with `show_box` a failure is also shown in a message box. 1/0.
int launcher_audio_restart(int show_box);
