// The Controller Bindings window's portable rules: presets, reserved keys, the duplicate
// search, the status texts with their bounds, and the capture state machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/controls_capture.h"

namespace {

// Fills the buffer with '?' before the call, so the returned text is right only if
// controls_capture_status writes its own terminator within `capacity`. The string is read up to
// the first zero unit, and a small `capacity` therefore shows where a text is cut.
std::u16string status(uint32_t which, int32_t row, const char16_t* name = u"", size_t capacity = 1024) {
  std::vector<char16_t> out(capacity, u'?');
  controls_capture_status(which, row, name, out.data(), capacity);
  return out.data();
}

// Works like status() for the text shown outside a capture. Both `gamepad_mode` and `connected`
// are passed as 0 or 1, and the four combinations each give a different sentence.
std::u16string idle(uint32_t gamepad_mode, uint32_t connected, const char16_t* name, size_t capacity = 1024) {
  std::vector<char16_t> out(capacity, u'?');
  controls_idle_status(gamepad_mode, connected, name, out.data(), capacity);
  return out.data();
}

TEST(ControlsPresets, StandardIsTheSettingsDefaultAndClassicChangesFourKeys) {
  uint32_t keys[kBindingCount] = {};
  controls_apply_preset(keys, 0);
  // Compared with the binding table and not with literal numbers, so a changed default key needs
  // no change here.
  for (uint32_t i = 0; i < kBindingCount; ++i) EXPECT_EQ(keys[i], kJoypadBindings[i].default_key) << i;

  controls_apply_preset(keys, 1);
  // Virtual key codes in row order: the four arrows, Z, X, A, S, E, R, Enter and Space. The preset
  // is applied over the standard keys in the same array, so the rows for B, A, Start and Select
  // must really be rewritten.
  const uint32_t classic[kBindingCount] = {38, 40, 37, 39, 90, 88, 65, 83, 69, 82, 13, 32};
  for (uint32_t i = 0; i < kBindingCount; ++i) EXPECT_EQ(keys[i], classic[i]) << i;
  // There is no output to compare; the call only has to return.
  controls_apply_preset(nullptr, 1);  // nothing happens
}

TEST(ControlsPresets, RowNamesAndReservedKeys) {
  // The row index is the key to everything else in these tests: row 4 is B and row 5 is A, row 6
  // is Y and row 7 is X. Changing the order here means changing the row numbers in the other cases
  // too.
  const char16_t* names[] = {u"D-pad Up", u"D-pad Down", u"D-pad Left", u"D-pad Right", u"B Button",     u"A Button",
                             u"Y Button", u"X Button",   u"L Button",   u"R Button",    u"Start Button", u"Select Button"};
  for (int32_t r = 0; r < 12; ++r) EXPECT_EQ(std::u16string(controls_row_name(r)), names[r]);
  // -1 and 12 lie just outside the valid rows 0..11.
  EXPECT_EQ(std::u16string(controls_row_name(-1)), u"Unknown");
  EXPECT_EQ(std::u16string(controls_row_name(12)), u"Unknown");

  // Escape, the digits 1 and 2 of the main keyboard, and F1, F4 and F8.
  for (uint32_t key : {27u, 49u, 50u, 112u, 115u, 119u}) EXPECT_EQ(controls_key_reserved(key), 1) << key;
  // Mostly neighbours of the reserved codes: 48 and 51 are the digits 0 and 3, 111 and 120 lie on
  // either side of F1..F8. Code 97 is the keypad's 1, which stays free although the main
  // keyboard's 1 is reserved.
  for (uint32_t key : {0u, 9u, 13u, 48u, 51u, 97u, 111u, 120u, 255u}) EXPECT_EQ(controls_key_reserved(key), 0) << key;
}

TEST(ControlsPresets, ExtendedKeysForTheirNames) {
  // Page Up, Page Down, End, Home, the arrows, Insert, Delete, the Windows and menu keys, the
  // keypad's divide, Num Lock.
  for (uint32_t key : {0x21u, 0x22u, 0x23u, 0x24u, 0x25u, 0x28u, 0x2Du, 0x2Eu, 0x5Bu, 0x5Du, 0x6Fu, 0x90u}) {
    // The flag matters for the key's name: Insert and keypad 0, for example, share a scan code and
    // differ only in the extended bit.
    EXPECT_EQ(controls_key_is_extended(key), 1) << key;
  }
  // Letters, Enter, Space, the keypad's digits and decimal point, Pause, Scroll Lock, the shift keys.
  for (uint32_t key : {0x41u, 0x0Du, 0x20u, 0x60u, 0x67u, 0x6Eu, 0x13u, 0x91u, 0x10u, 0x2Fu}) {
    // 0x2F directly follows Delete (0x2E), so it catches a range that runs one code too far.
    EXPECT_EQ(controls_key_is_extended(key), 0) << key;
  }
}

TEST(ControlsDuplicates, TheFirstPairInRowOrder) {
  struct Case {
    const char* what;
    // Rows count from 0 but the starting values count from 1, so row r begins with r + 1. The
    // change {5, 5} gives row 5 the value that row 4 already has, which makes the pair (4,5).
    std::vector<std::pair<int, uint32_t>> changes;  // row, value over 1..12
    // `found` is the return value; `first` and `later` are the two rows of the pair, with the
    // lower row first.
    int found, first, later;
  } cases[] = {
      {"all different", {}, 0, -1, -1},
      {"B equal to A", {{5, 5}}, 1, 4, 5},
      {"the last two", {{11, 11}}, 1, 10, 11},
      {"the first and the last", {{11, 1}}, 1, 0, 11},
      {"(0,9) comes before (1,2)", {{2, 2}, {9, 1}}, 1, 0, 9},
      {"(1,2) before (3,4)", {{2, 2}, {4, 4}}, 1, 1, 2},
  };
  for (const Case& c : cases) {
    uint32_t values[kBindingCount];
    // Each case starts again from twelve different values, so the only duplicates are those its
    // changes make.
    for (uint32_t i = 0; i < kBindingCount; ++i) values[i] = i + 1;
    // With {2, 2} and {9, 1} there are two pairs, (1,2) and (0,9). The expected answer is (0,9):
    // the pair with the lowest first row wins, even though the other pair is complete sooner when
    // reading down the rows.
    for (const auto& [row, value] : c.changes) values[row] = value;
    // Set to -1 beforehand, so the case without a duplicate passes whether the search leaves the
    // outputs alone or writes -1 itself.
    int32_t first = -1, later = -1;
    EXPECT_EQ(controls_first_duplicate(values, &first, &later), c.found) << c.what;
    EXPECT_EQ(first, c.first) << c.what;
    EXPECT_EQ(later, c.later) << c.what;
  }
  // Null values count as no duplicate, and the output pointers may be null as well in that call.
  EXPECT_EQ(controls_first_duplicate(nullptr, nullptr, nullptr), 0);
}

TEST(ControlsTexts, KeyCodesWithoutANameAndTheIdleStatus) {
  char16_t out[16];
  // The last code is the largest 32-bit value. Its text has 13 units, which fits the buffer of 16
  // with the terminator.
  const std::pair<uint32_t, std::u16string> codes[] = {{0, u"VK 0"}, {7, u"VK 7"}, {232, u"VK 232"},
                                                       {4294967295u, u"VK 4294967295"}};
  for (const auto& [code, text] : codes) {
    controls_key_code_text(code, out, 16);
    EXPECT_EQ(std::u16string(out), text);
  }
  // A capacity of 5 leaves room for four units and the terminator, so "VK 232" becomes "VK 2".
  controls_key_code_text(232, out, 5);
  EXPECT_EQ(std::u16string(out), u"VK 2");

  EXPECT_EQ(idle(1, 1, u"Pad X"), u"Gamepad selected: Pad X. Keyboard shortcuts remain available.");
  EXPECT_EQ(idle(0, 1, u"Pad X"), u"Keyboard selected. Pad X is connected and can be selected above.");
  // Without a pad the name passed in does not appear in the sentence; the text depends on the mode
  // alone.
  EXPECT_EQ(idle(1, 0, u"No gamepad connected"),
            u"Gamepad selected, but none is connected. Gameplay uses the keyboard until one connects.");
  EXPECT_EQ(idle(0, 0, u"No gamepad connected"), u"Keyboard selected. No gamepad is currently connected.");
  const std::u16string long_name(500, u'n');
  // The helper's buffer holds 1024 units, so this limit is the function's own and not the
  // caller's.
  EXPECT_EQ(idle(1, 1, long_name.c_str()).size(), 383u) << "cut to 384 units with the terminator";
  // Here the caller's capacity is the smaller limit: nine units and the terminator.
  EXPECT_EQ(idle(1, 1, u"Pad X", 10), u"Gamepad s");
}

TEST(ControlsTexts, CaptureStatusTextsAndTheirBounds) {
  // `row` and `name` are given in every case, but only some texts use them. The last two cases
  // expect an empty text, both for the "none" status and for a number that is no status at all.
  struct Case {
    uint32_t which;
    int32_t row;
    const char16_t* name;
    std::u16string text;
  } cases[] = {
      {kCaptureStatusKeyPress, 4, u"", u"Press the new keyboard key for B Button. Escape cancels."},
      {kCaptureStatusKeyReserved, 4, u"",
       u"That key is reserved for a launcher shortcut. Press a different key, or Escape to cancel."},
      {kCaptureStatusKeyAssigned, 5, u"Tab", u"A Button is now assigned to Tab. Choose Apply to save."},
      {kCaptureStatusKeyCancelled, 5, u"", u"Keyboard assignment capture cancelled."},
      {kCaptureStatusPadConnectFirst, 0, u"", u"Connect a gamepad before changing a gamepad assignment."},
      {kCaptureStatusPadRelease, 10, u"",
       u"Release all gamepad controls, then press the control for Start Button. Escape cancels."},
      {kCaptureStatusPadPress, 11, u"", u"Press the new gamepad control for Select Button. Escape cancels."},
      {kCaptureStatusPadAssigned, 0, u"Left shoulder",
       u"D-pad Up is now assigned to Left shoulder. Choose Apply to save."},
      {kCaptureStatusPadDisconnected, 0, u"",
       u"Gamepad disconnected. Capture cancelled; keyboard gameplay remains available."},
      {kCaptureStatusPadCancelled, 3, u"", u"Gamepad assignment capture cancelled."},
      {kCaptureStatusNone, 3, u"", u""},
      {99, 3, u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(status(c.which, c.row, c.name), c.text) << c.which;

  // A key name is cut to 95 units, a control name to 191.
  const std::u16string long_name(400, u'k');
  // The end of the sentence is still there after the cut, so the limit applies to the name before
  // it is put into the sentence and not to the finished text.
  const std::u16string key = status(kCaptureStatusKeyAssigned, 5, long_name.c_str());
  EXPECT_EQ(key, u"A Button is now assigned to " + std::u16string(95, u'k') + u". Choose Apply to save.");
  const std::u16string pad = status(kCaptureStatusPadAssigned, 5, long_name.c_str());
  EXPECT_EQ(pad, u"A Button is now assigned to " + std::u16string(191, u'k') + u". Choose Apply to save.");
  EXPECT_EQ(status(kCaptureStatusKeyPress, 0, u"", 6), u"Press");
}

// The capture as a sequence of events; each row is the event, its inputs and what comes out.
enum Event { kStartKey, kStartPad, kKey, kKeyEscape, kPadEscape, kTick };
// What one event must return and write to its CaptureStep. `value` counts only when `assign` is
// not zero, and a `focus_row` of -1 goes with events that leave the focus alone.
struct Expect {
  int handled;
  uint32_t started, ended, assign, value, status, focus;
  int32_t focus_row;
  uint32_t timer;
};
// One line of a scripted capture. `after` lists gamepad_row, waiting_for_release and keyboard_row
// in that order, so {2, 1, -1} is a gamepad capture on row 2 that waits for release and {-1, 0, 4}
// is a keyboard capture on row 4.
struct EventRow {
  const char* what;
  Event event;
  uint32_t arg;        // row, key or control code
  uint32_t connected;  // for kStartPad and kTick
  Expect out;
  ControlsCapture after;
};

// Plays all rows on one capture that is reset only at the start. Each row therefore relies on the
// state the one before it left, and inserting or removing a row can change what the later ones
// must expect.
void run(const std::vector<EventRow>& rows) {
  ControlsCapture capture;
  capture_reset(&capture);
  for (const EventRow& r : rows) {
    // The step's fields are compared after ignored events too, so they must hold the "nothing to
    // do" values even when the call returns 0.
    CaptureStep step;
    int handled = 0;
    switch (r.event) {
      case kStartKey: handled = capture_start_keyboard(&capture, static_cast<int32_t>(r.arg), &step); break;
      case kStartPad: handled = capture_start_gamepad(&capture, static_cast<int32_t>(r.arg), r.connected, &step); break;
      case kKey: handled = capture_key(&capture, r.arg, &step); break;
      case kKeyEscape: handled = capture_key_escape(&capture, &step); break;
      case kPadEscape: handled = capture_gamepad_escape(&capture, &step); break;
      // For a tick, `arg` is the code of the gamepad control pressed at that moment, with 0 for
      // none.
      case kTick: handled = capture_tick(&capture, r.arg, r.connected, &step); break;
    }
    EXPECT_EQ(handled, r.out.handled) << r.what;
    EXPECT_EQ(step.started, r.out.started) << r.what;
    EXPECT_EQ(step.ended, r.out.ended) << r.what;
    EXPECT_EQ(step.assign, r.out.assign) << r.what;
    if (r.out.assign) {
      EXPECT_EQ(step.value, r.out.value) << r.what;
    }
    EXPECT_EQ(step.status, r.out.status) << r.what;
    EXPECT_EQ(step.focus, r.out.focus) << r.what;
    EXPECT_EQ(step.focus_row, r.out.focus_row) << r.what;
    EXPECT_EQ(step.timer, r.out.timer) << r.what;
    EXPECT_EQ(capture.gamepad_row, r.after.gamepad_row) << r.what;
    EXPECT_EQ(capture.waiting_for_release, r.after.waiting_for_release) << r.what;
    EXPECT_EQ(capture.keyboard_row, r.after.keyboard_row) << r.what;
    // A capture counts as active when either row is set; the two are never both set in the
    // expected states.
    EXPECT_EQ(capture_active(&capture), r.after.gamepad_row >= 0 || r.after.keyboard_row >= 0) << r.what;
  }
}

constexpr ControlsCapture kIdle = {-1, 0, -1};
// An event that does not apply returns 0 and asks for no status, focus or timer change.
constexpr Expect kIgnored = {0, 0, 0, 0, 0, kCaptureStatusNone, kCaptureFocusNone, -1, kCaptureTimerNone};

// A running capture on row 4 ignores a second start, a gamepad start and a tick. A reserved key
// such as F5 (116) is handled with a message but keeps the capture running, while codes 0 and 255
// are not handled at all. Tab (9) ends it with an assignment and returns the focus to row 4. Code
// 254 is the highest one accepted here.
TEST(ControlsCaptureMachine, AKeyboardCapture) {
  run({
      {"a key without a capture", kKey, 65, 0, kIgnored, kIdle},
      {"Escape without a capture", kKeyEscape, 0, 0, kIgnored, kIdle},
      {"a row outside 0..11", kStartKey, 12, 0, kIgnored, kIdle},
      {"start on B", kStartKey, 4, 0, {1, 1, 0, 0, 0, kCaptureStatusKeyPress, kCaptureFocusKeyButton, 4, 0}, {-1, 0, 4}},
      {"a second start is ignored", kStartKey, 5, 0, kIgnored, {-1, 0, 4}},
      {"a gamepad start is ignored", kStartPad, 5, 1, kIgnored, {-1, 0, 4}},
      {"a tick is ignored", kTick, 3, 1, kIgnored, {-1, 0, 4}},
      {"F5 is reserved", kKey, 116, 0, {1, 0, 0, 0, 0, kCaptureStatusKeyReserved, 0, -1, 0}, {-1, 0, 4}},
      {"'1' is reserved", kKey, 49, 0, {1, 0, 0, 0, 0, kCaptureStatusKeyReserved, 0, -1, 0}, {-1, 0, 4}},
      {"code 0 keeps waiting", kKey, 0, 0, kIgnored, {-1, 0, 4}},
      {"code 255 keeps waiting", kKey, 255, 0, kIgnored, {-1, 0, 4}},
      {"Tab is assigned", kKey, 9, 0,
       {1, 0, 1, kCaptureAssignKey, 9, kCaptureStatusKeyAssigned, kCaptureFocusKeyButton, 4, 0}, kIdle},
      {"start on Select", kStartKey, 11, 0, {1, 1, 0, 0, 0, kCaptureStatusKeyPress, kCaptureFocusKeyButton, 11, 0},
       {-1, 0, 11}},
      {"Escape cancels", kKeyEscape, 0, 0, {1, 0, 1, 0, 0, kCaptureStatusKeyCancelled, kCaptureFocusKeyButton, 11, 0},
       kIdle},
      {"code 254 is a key", kStartKey, 0, 0, {1, 1, 0, 0, 0, kCaptureStatusKeyPress, kCaptureFocusKeyButton, 0, 0},
       {-1, 0, 0}},
      {"assigned", kKey, 254, 0,
       {1, 0, 1, kCaptureAssignKey, 254, kCaptureStatusKeyAssigned, kCaptureFocusKeyButton, 0, 0}, kIdle},
  });
}

// A capture has two phases. After the start on row 2 it waits for release, so code 9 is ignored;
// code 0 then moves it to the second phase, where code 13 is assigned and stops the timer. Losing
// the pad ends either phase, and in the last row it wins over code 10 arriving in the same tick.
// Escape puts the focus on row 0, not on the captured row.
TEST(ControlsCaptureMachine, AGamepadCapture) {
  run({
      {"a tick without a capture", kTick, 9, 1, kIgnored, kIdle},
      {"Escape without a capture", kPadEscape, 0, 0, kIgnored, kIdle},
      {"Change without a pad", kStartPad, 2, 0, {1, 0, 0, 0, 0, kCaptureStatusPadConnectFirst, 0, -1, 0}, kIdle},
      {"start on Left, a control held", kStartPad, 2, 1,
       {1, 1, 0, 0, 0, kCaptureStatusPadRelease, 0, -1, kCaptureTimerStart}, {2, 1, -1}},
      {"a keyboard start is ignored", kStartKey, 3, 0, kIgnored, {2, 1, -1}},
      {"held: keeps waiting", kTick, 9, 1, kIgnored, {2, 1, -1}},
      {"released", kTick, 0, 1, {1, 0, 0, 0, 0, kCaptureStatusPadPress, 0, -1, 0}, {2, 0, -1}},
      {"nothing pressed", kTick, 0, 1, kIgnored, {2, 0, -1}},
      {"the new control is taken", kTick, 13, 1,
       {1, 0, 1, kCaptureAssignGamepad, 13, kCaptureStatusPadAssigned, kCaptureFocusChangeButton, 2, kCaptureTimerStop},
       kIdle},
      {"start on R", kStartPad, 9, 1, {1, 1, 0, 0, 0, kCaptureStatusPadRelease, 0, -1, kCaptureTimerStart}, {9, 1, -1}},
      {"Escape focuses row 0", kPadEscape, 0, 0,
       {1, 0, 1, 0, 0, kCaptureStatusPadCancelled, kCaptureFocusChangeButton, 0, kCaptureTimerStop}, kIdle},
      {"start on A", kStartPad, 5, 1, {1, 1, 0, 0, 0, kCaptureStatusPadRelease, 0, -1, kCaptureTimerStart}, {5, 1, -1}},
      {"unplugged while waiting", kTick, 0, 0, {1, 0, 1, 0, 0, kCaptureStatusPadDisconnected, 0, -1, kCaptureTimerStop},
       kIdle},
      {"start on A again", kStartPad, 5, 1, {1, 1, 0, 0, 0, kCaptureStatusPadRelease, 0, -1, kCaptureTimerStart},
       {5, 1, -1}},
      {"released", kTick, 0, 1, {1, 0, 0, 0, 0, kCaptureStatusPadPress, 0, -1, 0}, {5, 0, -1}},
      {"unplugged with a code left over", kTick, 10, 0,
       {1, 0, 1, 0, 0, kCaptureStatusPadDisconnected, 0, -1, kCaptureTimerStop}, kIdle},
  });
}

}  // namespace
