// The Controller Bindings window.
#pragma once
#include <windows.h>

#include "launcher/frontend_settings.h"
#include "launcher/gamepad.h"

// Runs the window modally over `settings`; 1 when applied.
int run_controls_window(HWND owner, HINSTANCE instance, FrontendSettings* settings, GamepadState* gamepad);
