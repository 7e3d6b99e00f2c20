// The runner of the modal tool windows (Settings, Controller Bindings) and the state it hands
// to the window: the working copy of the settings, the target of Apply, and what the
// Controller Bindings window keeps between messages.
#pragma once
#include <windows.h>

#include <cstdint>

#include "launcher/bindings.h"
#include "launcher/controls_capture.h"
#include "launcher/frontend_settings.h"

// Sent by the runner to the tool window while a capture runs (SendMessageW).
constexpr UINT kMsgGamepadCaptureEscape = WM_APP + 41;  // Escape during a gamepad capture
constexpr UINT kMsgKeyCaptureEscape = WM_APP + 42;      // Escape during a keyboard capture
constexpr UINT kMsgKeyCaptureKey = WM_APP + 43;         // another key-down; wParam = the virtual key

// One row of the Controller Bindings window.
struct ControlsRowHandles {
  HWND name;  // the row's label
  HWND key_button;
  HWND gamepad_text;
  HWND change_button;
};

// The Controller Bindings window's controls (the Settings window keeps none).
struct ControlsHandles {
  HWND device;             // the input-device combo box
  HWND status;
  HWND assigned_header;    // "Assigned input" / "Current key - choose to change"
  HWND change_header;      // "Change assignment"
  HWND keyboard_group;     // "Changing keyboard keys"
  HWND keyboard_help;
  HWND gamepad_group;      // "Gamepad behavior"
  HWND gamepad_help;
  HWND standard_preset;
  HWND classic_preset;
  HWND gamepad_preset;
  ControlsRowHandles rows[kBindingCount];
};

// One run's record, on the runner's stack for the length of the run; the window's user data.
struct ToolWindowState {
  FrontendSettings working;   // the copy the window edits
  FrontendSettings* target;   // the caller's record, written by Apply
  int32_t applied;            // 1 once Apply copied the working copy back: the runner's result
  HWND owner;
  ControlsHandles controls;
  void* extra;                // the GamepadState for Controller Bindings, null for Settings
  ControlsCapture capture;    // gamepad row, waiting for release, keyboard row
  int32_t duplicate_row;      // the row whose duplicate Apply refused, highlighted until the next change; -1
};

// Runs one tool window modally over `settings`; 1 when applied, else 0 (also when it cannot
// be created). The window is gone when it returns. With `pause_text` a running game is paused
// while it is open; `applied`, when Apply was chosen, runs before the game resumes.
int run_modal_tool_window(HWND owner, HINSTANCE instance, const wchar_t* class_name, const wchar_t* title,
                          WNDPROC procedure, int width, int height, FrontendSettings* settings, void* extra,
                          const wchar_t* pause_text, void (*applied)());

// The state a tool window was created with (its user data), or null.
ToolWindowState* tool_window_state(HWND window);
// Stores the creation parameter of WM_NCCREATE as the window's user data.
void tool_window_store_state(HWND window, LPARAM create_param);
