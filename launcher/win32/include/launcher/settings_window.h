// The Settings window and the runner of the modal tool windows.
#pragma once
#include <windows.h>

#include "launcher/frontend_settings.h"

// Runs one tool window modally over `settings`; 1 when applied, else 0 (also when it cannot
// be created).
int run_modal_tool_window(HWND owner, HINSTANCE instance, const wchar_t* class_name, const wchar_t* title,
                          WNDPROC procedure, int width, int height, FrontendSettings* settings, void* extra);
// The Settings window; 1 when applied.
int run_settings_window(HWND owner, HINSTANCE instance, FrontendSettings* settings);
