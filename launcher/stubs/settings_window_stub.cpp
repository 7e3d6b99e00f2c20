// Stand-in for the Settings window and the tool-window runner: nothing opens or applies.
#include "launcher/settings_window.h"

int run_modal_tool_window(HWND, HINSTANCE, const wchar_t*, const wchar_t*, WNDPROC, int, int, FrontendSettings*,
                          void*) {
  return 0;
}

int run_settings_window(HWND, HINSTANCE, FrontendSettings*) { return 0; }
