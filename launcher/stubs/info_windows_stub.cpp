// Stand-in for the Information, Welcome and 60 FPS notice windows: nothing opens. The Welcome
// window lets a pending start-up continue as its closing would.
#include "launcher/info_windows.h"

#include "launcher/frontend.h"
#include "launcher/startup.h"

void open_info_window(const wchar_t*, const wchar_t*, int, int) {}

LRESULT CALLBACK info_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  return DefWindowProcW(window, message, word, param);
}

void open_welcome_window(int) {
  if (!startup_pending) return;
  if (!g_main_window || !PostMessageW(g_main_window, kMsgStartupContinue, 0, 0)) startup_continue();
}

LRESULT CALLBACK welcome_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  return DefWindowProcW(window, message, word, param);
}

int show_fps60_notice() { return 0; }
