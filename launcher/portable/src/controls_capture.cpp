/*
 * Holds the rules of the controls window: key presets, reserved and duplicate keys, status texts,
 * and the capture of a new key or gamepad control. A capture is a small state machine in
 * ControlsCapture, where at most one of the two rows is set by the start functions. Each event
 * function clears the CaptureStep, moves the state on and describes there what the window should
 * do: status text, timer, focus and the value to assign. A result of 1 means the step has
 * something to act on, and 0 means there is nothing to do.
 */
#include "launcher/controls_capture.h"

#include "launcher/text16.h"

namespace {

const char16_t* const kRowNames[kBindingCount] = {
    u"D-pad Up", u"D-pad Down", u"D-pad Left", u"D-pad Right", u"B Button",     u"A Button",
    u"Y Button", u"X Button",   u"L Button",   u"R Button",    u"Start Button", u"Select Button",
};

// Rows 0 to 11: Up, Down, Left, Right, B, A, Y, X, L, R, Start, Select.
const uint32_t kStandardKeys[kBindingCount] = {38, 40, 37, 39, 68, 70, 65, 83, 69, 82, 71, 84};
// Differs from the standard keys in four rows: B and A use Z and X, Start uses Enter and Select
// uses Space.
const uint32_t kClassicKeys[kBindingCount] = {38, 40, 37, 39, 90, 88, 65, 83, 69, 82, 13, 32};

constexpr size_t kRowTextSize = 256;       // texts that name the row only
constexpr size_t kAssignedTextSize = 320;  // texts with a second name, and the press text

int row_valid(int32_t row) { return row >= 0 && row < static_cast<int32_t>(kBindingCount); }

size_t smaller(size_t a, size_t b) { return a < b ? a : b; }

// `before` + `middle` + `after` within the capacity.
void join3(char16_t* out, size_t capacity, const char16_t* before, const char16_t* middle, const char16_t* after) {
  text16_copy(out, capacity, before);
  text16_append(out, capacity, middle);
  text16_append(out, capacity, after);
}

void clear_step(CaptureStep* step) {
  *step = CaptureStep{};
  // Row 0 is a real row, so -1 has to stand for no row.
  step->row = -1;
  step->focus_row = -1;
}

}  // namespace

const char16_t* controls_row_name(int32_t row) { return row_valid(row) ? kRowNames[row] : u"Unknown"; }

void controls_apply_preset(uint32_t* actions, int32_t classic) {
  if (!actions) return;
  const uint32_t* keys = classic ? kClassicKeys : kStandardKeys;
  // The array must have room for kBindingCount entries; all of them are overwritten.
  for (uint32_t i = 0; i < kBindingCount; ++i) actions[i] = keys[i];
}

// Escape, the 1 and 2 keys, and F1 to F8. capture_key refuses these and goes on waiting.
int controls_key_reserved(uint32_t key) { return key == 27 || key == 49 || key == 50 || (key >= 112 && key <= 119); }

// Windows marks these keys as extended, which tells the arrows, for example, from the keypad keys
// that share their scan codes.
int controls_key_is_extended(uint32_t key) {
  switch (key) {
    case 0x21: case 0x22: case 0x23: case 0x24:  // Page Up, Page Down, End, Home
    case 0x25: case 0x26: case 0x27: case 0x28:  // the arrows
    case 0x2D: case 0x2E:                        // Insert, Delete
    case 0x5B: case 0x5C: case 0x5D:             // the Windows keys, the menu key
    case 0x6F:                                   // the keypad's divide
    case 0x90:                                   // Num Lock
      return 1;
    default:
      return 0;
  }
}

// Finds the earliest row that has a twin, then its nearest twin. For values 5, 7, 7, 5 that is
// rows 0 and 3, not 1 and 2. Either result pointer may be null, and both stay untouched when all
// values differ.
int controls_first_duplicate(const uint32_t* values, int32_t* first, int32_t* later) {
  if (!values) return 0;
  for (uint32_t i = 0; i < kBindingCount; ++i) {
    for (uint32_t j = i + 1; j < kBindingCount; ++j) {
      if (values[i] != values[j]) continue;
      if (first) *first = static_cast<int32_t>(i);
      if (later) *later = static_cast<int32_t>(j);
      return 1;
    }
  }
  return 0;
}

void controls_key_code_text(uint32_t key, char16_t* out, size_t capacity) {
  char16_t digits[kText16NumberSize];
  size_t n = 0;
  // Digits come out lowest first, so 254 is gathered as 4, 5, 2 and turned round below. The loop
  // body runs at least once, which gives key 0 its digit.
  do {
    digits[n++] = static_cast<char16_t>(u'0' + key % 10);
    key /= 10;
  } while (key);
  char16_t number[kText16NumberSize];
  for (size_t i = 0; i < n; ++i) number[i] = digits[n - 1 - i];
  number[n] = 0;
  join3(out, capacity, u"VK ", number, u"");
}

void controls_idle_status(uint32_t gamepad_mode, uint32_t connected, const char16_t* gamepad_name, char16_t* out,
                          size_t capacity) {
  capacity = smaller(capacity, kControlsStatusSize);
  // The gamepad's name is used only in the two connected cases.
  if (connected && gamepad_mode) {
    join3(out, capacity, u"Gamepad selected: ", gamepad_name, u". Keyboard shortcuts remain available.");
  } else if (connected) {
    join3(out, capacity, u"Keyboard selected. ", gamepad_name, u" is connected and can be selected above.");
  } else if (gamepad_mode) {
    text16_copy(out, capacity, u"Gamepad selected, but none is connected. Gameplay uses the keyboard until one connects.");
  } else {
    text16_copy(out, capacity, u"Keyboard selected. No gamepad is currently connected.");
  }
}

void controls_capture_status(uint32_t status, int32_t row, const char16_t* input_name, char16_t* out,
                             size_t capacity) {
  const char16_t* row_name = controls_row_name(row);
  char16_t name[kControlsNameSize];
  // The name is cut before it is joined, with a separate limit for key names, so a long one leaves
  // room for the words after it.
  text16_copy(name, status == kCaptureStatusKeyAssigned ? kControlsKeyNameSize : kControlsNameSize, input_name);
  switch (status) {
    case kCaptureStatusKeyPress:
      join3(out, smaller(capacity, kRowTextSize), u"Press the new keyboard key for ", row_name, u". Escape cancels.");
      return;
    case kCaptureStatusKeyReserved:
      text16_copy(out, capacity,
                  u"That key is reserved for a launcher shortcut. Press a different key, or Escape to cancel.");
      return;
    case kCaptureStatusKeyAssigned:
    case kCaptureStatusPadAssigned:
      join3(out, smaller(capacity, kAssignedTextSize), row_name, u" is now assigned to ", name);
      text16_append(out, smaller(capacity, kAssignedTextSize), u". Choose Apply to save.");
      return;
    case kCaptureStatusKeyCancelled: text16_copy(out, capacity, u"Keyboard assignment capture cancelled."); return;
    case kCaptureStatusPadConnectFirst:
      text16_copy(out, capacity, u"Connect a gamepad before changing a gamepad assignment.");
      return;
    case kCaptureStatusPadRelease:
      join3(out, smaller(capacity, kRowTextSize), u"Release all gamepad controls, then press the control for ",
            row_name, u". Escape cancels.");
      return;
    case kCaptureStatusPadPress:
      join3(out, smaller(capacity, kAssignedTextSize), u"Press the new gamepad control for ", row_name,
            u". Escape cancels.");
      return;
    case kCaptureStatusPadDisconnected:
      text16_copy(out, capacity, u"Gamepad disconnected. Capture cancelled; keyboard gameplay remains available.");
      return;
    case kCaptureStatusPadCancelled: text16_copy(out, capacity, u"Gamepad assignment capture cancelled."); return;
  }
  // A status without a text of its own empties the output instead of leaving an old message.
  text16_copy(out, capacity, u"");
}

void capture_reset(ControlsCapture* capture) {
  if (!capture) return;
  // Both rows at -1 mean that no capture is running. Zeroed memory would instead look like a
  // capture of row 0.
  capture->gamepad_row = -1;
  capture->waiting_for_release = 0;
  capture->keyboard_row = -1;
}

int capture_active(const ControlsCapture* capture) {
  return capture && (capture->gamepad_row >= 0 || capture->keyboard_row >= 0) ? 1 : 0;
}

int capture_start_keyboard(ControlsCapture* capture, int32_t row, CaptureStep* step) {
  if (!capture || !step) return 0;
  clear_step(step);
  // A running capture of either sort blocks a new one; the caller then gets 0 and a cleared step.
  if (capture_active(capture) || !row_valid(row)) return 0;
  capture->keyboard_row = row;
  step->started = 1;
  step->row = row;
  step->status = kCaptureStatusKeyPress;
  step->focus = kCaptureFocusKeyButton;
  step->focus_row = row;
  return 1;
}

int capture_start_gamepad(ControlsCapture* capture, int32_t row, uint32_t connected, CaptureStep* step) {
  if (!capture || !step) return 0;
  clear_step(step);
  if (capture_active(capture) || !row_valid(row)) return 0;
  step->row = row;
  // Returns 1 so that the message is shown, but `started` stays 0 and no capture begins.
  if (!connected) {
    step->status = kCaptureStatusPadConnectFirst;
    return 1;
  }
  capture->gamepad_row = row;
  // A control already held down when the capture starts must be let go first, or it would be
  // assigned at once.
  capture->waiting_for_release = 1;
  step->started = 1;
  step->status = kCaptureStatusPadRelease;
  step->timer = kCaptureTimerStart;
  return 1;
}

int capture_key(ControlsCapture* capture, uint32_t key, CaptureStep* step) {
  if (!capture || !step) return 0;
  clear_step(step);
  const int32_t row = capture->keyboard_row;
  if (!row_valid(row)) return 0;
  step->row = row;
  // The row stays set here, so the user can press another key without starting again.
  if (controls_key_reserved(key)) {
    step->status = kCaptureStatusKeyReserved;
    return 1;
  }
  // The settings load refuses such a code, so the capture waits for a key it keeps.
  if (key < 1 || key > 254) return 0;
  // The local copy of the row keeps the step's data after the capture has ended.
  capture->keyboard_row = -1;
  step->ended = 1;
  step->assign = kCaptureAssignKey;
  step->value = key;
  step->status = kCaptureStatusKeyAssigned;
  step->focus = kCaptureFocusKeyButton;
  step->focus_row = row;
  return 1;
}

// Escape needs its own entry for cancelling, since capture_key would only report it as reserved
// and go on waiting.
int capture_key_escape(ControlsCapture* capture, CaptureStep* step) {
  if (!capture || !step) return 0;
  clear_step(step);
  const int32_t row = capture->keyboard_row;
  if (!row_valid(row)) return 0;
  capture->keyboard_row = -1;
  step->ended = 1;
  step->row = row;
  step->status = kCaptureStatusKeyCancelled;
  step->focus = kCaptureFocusKeyButton;
  step->focus_row = row;
  return 1;
}

int capture_gamepad_escape(ControlsCapture* capture, CaptureStep* step) {
  if (!capture || !step) return 0;
  clear_step(step);
  const int32_t row = capture->gamepad_row;
  // Without a gamepad capture there is nothing to cancel, and a keyboard capture is left running.
  if (!row_valid(row)) return 0;
  capture->gamepad_row = -1;
  capture->waiting_for_release = 0;
  step->ended = 1;
  step->row = row;
  step->timer = kCaptureTimerStop;
  step->status = kCaptureStatusPadCancelled;
  step->focus = kCaptureFocusChangeButton;
  step->focus_row = 0;
  return 1;
}

// Takes one reading of the gamepad, where code 0 means nothing is pressed. After a start, readings
// of 5, 0, 0, 5 give no step, the request to press, no step, and then the assignment of 5.
int capture_tick(ControlsCapture* capture, uint32_t code, uint32_t connected, CaptureStep* step) {
  if (!capture || !step) return 0;
  clear_step(step);
  const int32_t row = capture->gamepad_row;
  if (!row_valid(row)) return 0;
  step->row = row;
  // Tested before the code, because a reading of 0 from a lost gamepad would otherwise pass for a
  // release.
  if (!connected) {
    capture->gamepad_row = -1;
    capture->waiting_for_release = 0;
    step->ended = 1;
    step->timer = kCaptureTimerStop;
    step->status = kCaptureStatusPadDisconnected;
    return 1;
  }
  if (capture->waiting_for_release) {
    // Something is still held, so the release has not happened yet.
    if (code != 0) return 0;
    capture->waiting_for_release = 0;
    step->status = kCaptureStatusPadPress;
    return 1;
  }
  if (code == 0) return 0;
  capture->gamepad_row = -1;
  step->ended = 1;
  step->assign = kCaptureAssignGamepad;
  step->value = code;
  step->timer = kCaptureTimerStop;
  step->status = kCaptureStatusPadAssigned;
  step->focus = kCaptureFocusChangeButton;
  step->focus_row = row;
  return 1;
}
