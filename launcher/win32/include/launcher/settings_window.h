// The Settings window: display and behaviour options of FrontendSettings.
#pragma once
#include <windows.h>

#include "launcher/frontend_settings.h"
#include "launcher/tool_window.h"

constexpr wchar_t kSettingsWindowClass[] = L"VantorixFrontendSettings";

// The Settings window, run modally; 1 when applied. `pause_text` and `applied` as for
// run_modal_tool_window.
int run_settings_window(HWND owner, HINSTANCE instance, FrontendSettings* settings, const wchar_t* pause_text = nullptr,
                        void (*applied)() = nullptr);
LRESULT CALLBACK settings_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param);
