// The Controller Bindings window: the input device, a key and a gamepad control for each of
// the twelve SNES controls, and the default layouts.
#pragma once
#include <windows.h>

#include "launcher/frontend_settings.h"
#include "launcher/gamepad.h"
#include "launcher/tool_window.h"

constexpr wchar_t kControlsWindowClass[] = L"VantorixControls";

// Runs the window modally over `settings`; 1 when applied. `pause_text` and `applied` as for
// run_modal_tool_window.
int run_controls_window(HWND owner, HINSTANCE instance, FrontendSettings* settings, GamepadState* gamepad,
                        const wchar_t* pause_text = nullptr, void (*applied)() = nullptr);
LRESULT CALLBACK controls_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param);
// Shows, hides, enables and labels the controls for the chosen device and the capture in
// progress; writes the status text when no capture runs.
void controls_refresh(ToolWindowState* state);
// The name of a virtual key as the keyboard layout gives it, else "VK %u".
void controls_key_name(uint32_t key, wchar_t* out, size_t capacity);
