// The Controller Bindings window's rules without the Windows API: the row names, the keyboard
// presets, the reserved keys, the duplicate search, the status texts and the capture of a key
// or a gamepad control as a small state machine that the window procedure drives.
#pragma once
#include <cstddef>
#include <cstdint>

#include "launcher/bindings.h"

// Bounds of the window's texts, in UTF-16 units with the terminator.
constexpr size_t kControlsNameSize = 192;        // a key button's text, a gamepad control's name
constexpr size_t kControlsKeyNameSize = 96;      // a key name in the status text
constexpr size_t kControlsStatusSize = 384;      // the status text when no capture runs

// The row's name as the window shows it ("D-pad Up" ... "Select Button"), "Unknown" outside 0..11.
const char16_t* controls_row_name(int32_t row);

// Writes the Standard (classic 0) or Classic (classic 1) keyboard layout into the twelve keys.
// Nothing for null.
void controls_apply_preset(uint32_t* actions, int32_t classic);

// 1 for the keys of the front end's shortcuts: Escape, F1 to F8, and the digits 1 and 2.
int controls_key_reserved(uint32_t key);

// The first pair of equal entries in the order (0,1), (0,2) ... (0,11), (1,2) ... (10,11):
// 1 with the pair's rows, 0 when all twelve differ (or for null).
int controls_first_duplicate(const uint32_t* values, int32_t* first, int32_t* later);

// 1 for the keys whose scan code is an extended one (E0): the navigation keys (arrows, Insert,
// Delete, Home, End, Page Up, Page Down), Num Lock, the keypad's divide key and the Windows and
// menu keys. Their names need the extended bit, or they read as keypad keys ("Num Del") or as
// another key (Num Lock as "Pause").
int controls_key_is_extended(uint32_t key);

// "VK %u" of a key code, for keys without a name; cut to the capacity and terminated.
void controls_key_code_text(uint32_t key, char16_t* out, size_t capacity);

// The status text when no capture runs: which device is chosen and whether a gamepad is
// connected (with its display name). Cut to kControlsStatusSize and the capacity.
void controls_idle_status(uint32_t gamepad_mode, uint32_t connected, const char16_t* gamepad_name, char16_t* out,
                          size_t capacity);

// The status texts of a capture.
constexpr uint32_t kCaptureStatusNone = 0;              // the status text stays
constexpr uint32_t kCaptureStatusKeyPress = 1;          // "Press the new keyboard key for %s. ..."
constexpr uint32_t kCaptureStatusKeyReserved = 2;       // "That key is reserved ..."
constexpr uint32_t kCaptureStatusKeyAssigned = 3;       // "%s is now assigned to %s. ..." (key name)
constexpr uint32_t kCaptureStatusKeyCancelled = 4;      // "Keyboard assignment capture cancelled."
constexpr uint32_t kCaptureStatusPadConnectFirst = 5;   // "Connect a gamepad before ..."
constexpr uint32_t kCaptureStatusPadRelease = 6;        // "Release all gamepad controls, ..."
constexpr uint32_t kCaptureStatusPadPress = 7;          // "Press the new gamepad control for %s. ..."
constexpr uint32_t kCaptureStatusPadAssigned = 8;       // "%s is now assigned to %s. ..." (control name)
constexpr uint32_t kCaptureStatusPadDisconnected = 9;   // "Gamepad disconnected. ..."
constexpr uint32_t kCaptureStatusPadCancelled = 10;     // "Gamepad assignment capture cancelled."

// Writes a capture status text with the row's name and, for the two assigned texts, the
// assigned input's name (cut to kControlsKeyNameSize or kControlsNameSize first). Each text is
// cut to its own bound (256 or 320 units for the texts with a row name) and to the capacity.
// An empty text for kCaptureStatusNone or an unknown status.
void controls_capture_status(uint32_t status, int32_t row, const char16_t* input_name, char16_t* out,
                             size_t capacity);

// The capture in progress, as the tool window's state holds it.
struct ControlsCapture {
  int32_t gamepad_row;          // row of the gamepad capture, -1 when none
  int32_t waiting_for_release;  // the gamepad capture waits for every control to be released
  int32_t keyboard_row;         // row of the keyboard capture, -1 when none
};

// What the window does after an event of the capture.
constexpr uint32_t kCaptureFocusNone = 0;
constexpr uint32_t kCaptureFocusKeyButton = 1;     // the key button of focus_row
constexpr uint32_t kCaptureFocusChangeButton = 2;  // the Change button of focus_row

constexpr uint32_t kCaptureAssignNone = 0;
constexpr uint32_t kCaptureAssignKey = 1;      // Action[row] = value
constexpr uint32_t kCaptureAssignGamepad = 2;  // GamepadAction[row] = value

constexpr uint32_t kCaptureTimerNone = 0;
constexpr uint32_t kCaptureTimerStart = 1;  // window timer 1, every 16 ms
constexpr uint32_t kCaptureTimerStop = 2;

struct CaptureStep {
  uint32_t started;  // a capture began: the window disables the controls of its kind
  uint32_t ended;    // the capture ended: Apply enabled again, the controls refreshed
  uint32_t assign;   // kCaptureAssign*
  int32_t row;       // the capture's row: the one assigned and named in the status text
  uint32_t value;    // the key or the gamepad control code assigned
  uint32_t status;   // kCaptureStatus*
  uint32_t focus;    // kCaptureFocus*
  int32_t focus_row;
  uint32_t timer;    // kCaptureTimer*
};

// Puts the record in its idle state (both rows -1, not waiting). Nothing for null.
void capture_reset(ControlsCapture* capture);
// 1 while a capture of either kind runs.
int capture_active(const ControlsCapture* capture);

// Each event fills `step` (zeroed first; rows -1 when unused) and returns 1 when the window has
// something to do, 0 when the event is ignored: a start while a capture runs or for a row
// outside 0..11, a key or an Escape without a capture of its kind, a tick without a gamepad
// capture.
//
// A key button click: the keyboard capture of `row` starts.
int capture_start_keyboard(ControlsCapture* capture, int32_t row, CaptureStep* step);
// A Change button click: without a connected gamepad only the connect-first text; else the
// gamepad capture of `row` starts waiting for release, with the timer.
int capture_start_gamepad(ControlsCapture* capture, int32_t row, uint32_t connected, CaptureStep* step);
// A key-down during a keyboard capture: a reserved key keeps the capture with its text; a code
// outside 1..254 is ignored (the capture keeps waiting); any other key is assigned.
int capture_key(ControlsCapture* capture, uint32_t key, CaptureStep* step);
// Escape during a keyboard capture: cancelled, the focus back on the row's key button.
int capture_key_escape(ControlsCapture* capture, CaptureStep* step);
// Escape during a gamepad capture: cancelled, the focus on row 0's Change button.
int capture_gamepad_escape(ControlsCapture* capture, CaptureStep* step);
// A timer tick during a gamepad capture with the first active control code (0 when none) and
// whether the gamepad is still connected: a disconnection cancels; while waiting a zero code
// ends the wait; afterwards a non-zero code is assigned.
int capture_tick(ControlsCapture* capture, uint32_t code, uint32_t connected, CaptureStep* step);
