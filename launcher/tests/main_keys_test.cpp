// The main window's key decisions: what the message loop forwards and what a key does, under
// each condition; the update_controls table; the toolbar places and the centring clamp.
#include <gtest/gtest.h>

#include "launcher/control_states.h"
#include "launcher/geometry.h"
#include "launcher/main_keys.h"

namespace {

// Checks the main window's decision functions against tables of inputs and expected results. A key
// case pairs a virtual-key code with one of the named states, and a state lists host, paused,
// focus, keyboard and the joypad bit bound to the key. The forwarding test asks whether the
// message loop hands a key on, the action test what a key going down then does, so both tables
// have to agree for the same key and state. The remaining tests compare control states and
// rectangles field by field.
constexpr uint16_t kBitB = 0x8000;

// The conditions a key meets, by name.
struct Condition {
  const char* name;
  MainKeyState state;
};
// host, paused, focus, keyboard, bit
const Condition kRunning = {"running", {1, 0, 1, 1, 0}};
// Differs from kRunning in the bit alone, so key 68 (D) is a game key under this state and an
// ordinary key under the other.
const Condition kRunningBound = {"running, bound", {1, 0, 1, 1, kBitB}};
const Condition kPaused = {"paused, bound", {1, 1, 1, 1, kBitB}};
const Condition kNoGame = {"no game, bound", {0, 1, 1, 1, kBitB}};
const Condition kNoFocus = {"no focus, bound", {1, 0, 0, 1, kBitB}};
// With keyboard at 0 a bound key is left to default handling, while 49 and 119 are still
// forwarded.
const Condition kGamepad = {"gamepad source, bound", {1, 0, 1, 0, kBitB}};

// Escape, F1 and F8 pass in the states tried here, even without a game, and F9 (120) does not.
// Keys 49 and 50 need a running game with the focus. Key 68 also needs its bit and the keyboard as
// source. Releasing 27 or 115 gives 0, but releasing 68 is forwarded, so the game sees a bound key
// go up as well.
TEST(MainKeys, TheLoopForwardsTheMainWindowsKeys) {
  struct Case {
    uint32_t key;
    uint32_t down;
    Condition condition;
    int forwarded;
  } cases[] = {
      {27, 1, kNoGame, 1},       {27, 1, kNoFocus, 1},       {27, 0, kRunning, 0},
      {112, 1, kNoGame, 1},      {119, 1, kGamepad, 1},      {120, 1, kRunning, 0},  // F9
      {115, 0, kRunning, 0},
      {49, 1, kRunning, 1},      {50, 1, kRunning, 1},       {49, 1, kPaused, 0},
      {49, 1, kNoGame, 0},       {50, 1, kNoFocus, 0},       {49, 1, kGamepad, 1},
      {68, 1, kRunningBound, 1}, {68, 0, kRunningBound, 1},  {68, 1, kRunning, 0},
      {68, 1, kPaused, 0},       {68, 0, kNoGame, 0},        {68, 1, kNoFocus, 0},
      {68, 0, kGamepad, 0},
  };
  for (const Case& c : cases) {
    // The argument order is down, then key, whereas main_key_down_action takes the key first. Both
    // are integers, so a swap would compile.
    EXPECT_EQ(main_keys_forwarded(c.down, c.key, &c.condition.state), c.forwarded)
        << "key " << c.key << (c.down ? " down, " : " up, ") << c.condition.name;
  }
  // A null state gives 0 even for Escape, which the first row forwards without a game.
  EXPECT_EQ(main_keys_forwarded(1, 27, nullptr), 0);
}

// Repeat matters for Escape, where a held key would otherwise toggle play and pause again and
// again; 115, 50 and 68 give the same action when repeated. F7 (118) starts a load while there is
// no game, and falls to default handling once one exists, paused or not.
TEST(MainKeys, WhatAKeyDoesInTheMainWindow) {
  struct Case {
    uint32_t key;
    uint32_t repeat;
    Condition condition;
    uint32_t action;
  } cases[] = {
      {27, 0, kNoGame, kMainKeyPlayPause},   {27, 1, kRunning, kMainKeyIgnored},
      {112, 0, kNoGame, kMainKeyWelcome},    {113, 0, kRunning, kMainKeySaveWindow},
      {114, 0, kPaused, kMainKeyLoadWindow}, {115, 1, kNoGame, kMainKeySettings},
      {116, 0, kGamepad, kMainKeyControls},  {117, 0, kNoFocus, kMainKeyAudio},
      {118, 0, kNoGame, kMainKeyRun},        {118, 0, kRunning, kMainKeyDefault},
      {118, 0, kPaused, kMainKeyDefault},    {119, 0, kRunning, kMainKeyCapture},
      {49, 0, kRunning, kMainKeySnapshotSave}, {50, 1, kRunning, kMainKeySnapshotLoad},
      {49, 0, kNoGame, kMainKeyDefault},     {50, 0, kPaused, kMainKeyDefault},
      {49, 0, kNoFocus, kMainKeyDefault},
      {68, 0, kRunningBound, kMainKeyPress}, {68, 1, kRunningBound, kMainKeyPress},
      {68, 0, kRunning, kMainKeyDefault},    {68, 0, kPaused, kMainKeyDefault},
      {68, 0, kNoGame, kMainKeyDefault},     {68, 0, kNoFocus, kMainKeyDefault},
      {68, 0, kGamepad, kMainKeyDefault},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(main_key_down_action(c.key, c.repeat, &c.condition.state), c.action)
        << "key " << c.key << (c.repeat ? " repeated, " : ", ") << c.condition.name;
  }
}

// The directions form the pairs 0x0800/0x0400 and 0x0200/0x0100. The argument is matched as a
// whole value: 0x0C00 holds both halves of a pair and still gives 0, as do the non-direction bits
// 0x8000 and 0x1000.
TEST(MainKeys, AFreshDirectionDropsItsOpposite) {
  const struct {
    uint16_t bit, opposite;
  } cases[] = {{0x0800, 0x0400}, {0x0400, 0x0800}, {0x0200, 0x0100}, {0x0100, 0x0200},
               {0x8000, 0},      {0x1000, 0},      {0x0C00, 0}};
  for (const auto& c : cases) EXPECT_EQ(joypad_opposite_bits(c.bit), c.opposite) << c.bit;
}

// In the inputs the first number is loading, the second a game and the third a path. Loading
// outranks the other two: both loading rows give the same column values, with or without a game.
TEST(ControlStates, IdleLoadingAndWithAGame) {
  struct Row {
    const char* what;
    ControlInputs in;
    // browse, says run, play, reset, tools, boxes, menu browse, menu run, menu reset/play, menu tools
    uint32_t expect[10];
  } rows[] = {
      {"idle, no path", {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 1, 1, 1, 0, 0, 1}},
      {"idle, a path", {0, 0, 1, 0, 0, 0}, {1, 1, 0, 0, 1, 1, 1, 1, 0, 1}},
      {"loading", {1, 0, 1, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"loading with a game", {1, 1, 1, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a game", {0, 1, 1, 0, 0, 0}, {0, 1, 1, 1, 1, 1, 0, 0, 1, 1}},
      {"a game, no path", {0, 1, 0, 0, 0, 0}, {0, 0, 1, 1, 1, 1, 0, 0, 1, 1}},
  };
  for (const Row& r : rows) {
    const ControlStates s = control_states(&r.in);
    // The order here must follow the column order of expect, since the loop compares by index. For
    // "a game", columns 0 and 7 are 0 (Browse and the Run menu item are off) while 2 and 3 are 1.
    const uint32_t got[10] = {s.browse_run, s.browse_run_says_run, s.play,      s.reset,     s.tool_buttons,
                              s.check_boxes, s.menu_browse,        s.menu_run,  s.menu_reset, s.menu_tools};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], r.expect[i]) << r.what << ", column " << i;
    EXPECT_EQ(s.controls, 1u) << r.what;
    EXPECT_EQ(s.menu_play, s.menu_reset) << r.what;
    EXPECT_EQ(s.menu_fps60, s.check_boxes) << r.what;
  }
}

TEST(ControlStates, CheckMarksMirrorTheSettingAndTheBoxes) {
  for (uint32_t bits = 0; bits < 8; ++bits) {
    // The loop tries loading on and off with the settings. The last two inputs are always
    // opposite, because ~bits >> 2 & 1 inverts bit 2: bits = 4 gives 1 and 0, bits = 0 gives 0 and
    // 1. Reading one box for the other therefore fails in every round.
    const ControlInputs in = {bits & 1, 0, 0, (bits >> 1) & 1, (bits >> 2) & 1, ~bits >> 2 & 1};
    const ControlStates s = control_states(&in);
    EXPECT_EQ(s.fps60_box_checked, in.fps60);
    EXPECT_EQ(s.menu_fps60_checked, in.fps60);
    EXPECT_EQ(s.menu_full_screen_checked, in.full_screen_box);
    EXPECT_EQ(s.menu_auto_run_checked, in.auto_run_box);
  }
}

// The Auto-Run box keeps its left edge at 798 and steps from 82 to 88 units between widths 820 and
// 821. The status line stretches with a margin of 12 on both sides, so 900 gives 900 - 24 = 876.
// Play stays at 106 to 178 at every width.
TEST(Geometry, TheLayoutAtClientWidths820And900) {
  const ToolbarControl* auto_run = toolbar_control(kIdAutoRun);
  const ToolbarControl* status = toolbar_control(kIdStatusLine);
  const ToolbarControl* play = toolbar_control(kIdPlay);
  ASSERT_TRUE(auto_run && status && play);
  const struct {
    int32_t width;
    int32_t auto_run_width, status_width;
  } cases[] = {{820, 82, 796}, {821, 88, 797}, {900, 88, 876}, {1008, 88, 984}};
  for (const auto& c : cases) {
    const Rect32 a = toolbar_place(auto_run, c.width);
    EXPECT_EQ(a.left, 798);
    EXPECT_EQ(a.top, 10);
    EXPECT_EQ(a.right - a.left, c.auto_run_width) << c.width;
    EXPECT_EQ(a.bottom - a.top, 26);
    const Rect32 s = toolbar_place(status, c.width);
    EXPECT_EQ(s.left, 12);
    EXPECT_EQ(s.right, c.width - 12) << c.width;
    EXPECT_EQ(s.right - s.left, c.status_width);
    const Rect32 p = toolbar_place(play, c.width);
    EXPECT_EQ(p.left, 106);
    EXPECT_EQ(p.right, 178);
  }
  EXPECT_EQ(toolbar_control(4242), nullptr);
}

// The position is the reference's edge plus half the size difference: 100 + (1024 - 400) / 2 =
// 412. Halving truncates toward zero, so (101 - 300) / 2 is -99, not -100. A null area skips the
// clamp. The right and bottom limits win over the left and top, which puts a 1500-wide window at
// 1280 - 1500 = -220.
TEST(Geometry, CentringKeepsTheWindowInsideTheWorkArea) {
  const Rect32 work = {0, 0, 1280, 1000};
  struct Case {
    const char* what;
    int32_t w, h;
    Rect32 reference;
    const Rect32* area;
    int32_t x, y;
  } cases[] = {
      {"centred on the owner", 400, 300, {100, 100, 1124, 920}, &work, 412, 360},
      {"odd difference truncates toward zero", 401, 301, {0, 0, 1024, 820}, &work, 311, 259},
      {"negative half truncates toward zero", 300, 300, {0, 0, 101, 101}, nullptr, -99, -99},
      {"pushed right of the left edge", 400, 300, {-500, 0, -100, 300}, &work, 0, 0},
      {"pulled left of the right edge", 400, 300, {1200, 700, 1400, 900}, &work, 880, 650},
      {"larger than the area: right and bottom win", 1500, 1200, {0, 0, 1280, 1000}, &work, -220, -200},
  };
  for (const Case& c : cases) {
    // The starting value 7 is no case's answer, so an output that was not written shows up.
    int32_t x = 7, y = 7;
    center_in_reference(c.w, c.h, &c.reference, c.area, &x, &y);
    EXPECT_EQ(x, c.x) << c.what;
    EXPECT_EQ(y, c.y) << c.what;
  }
}

// A window that is too large is cut to the area, here from 820 to 728 high; one that fits is moved
// and keeps its size. The third row moves left by 1100 - 1024 = 76, while its bottom edge of 700
// is within 728 and its top stays at 200.
TEST(Geometry, TheFirstWindowFitsTheWorkArea) {
  const Rect32 small = {0, 0, 1024, 728};  // a 1,024 x 768 screen over its taskbar
  const Rect32 shifted = {100, 0, 1380, 984};
  struct Case {
    const char* what;
    Rect32 window;
    const Rect32* area;
    Rect32 placed;
  } cases[] = {
      {"1,024 x 820 on 1,024 x 768", {26, 26, 1050, 846}, &small, {0, 0, 1024, 728}},
      {"already inside", {10, 20, 810, 620}, &small, {10, 20, 810, 620}},
      {"moved back over the right and bottom edges", {300, 200, 1100, 700}, &small, {224, 200, 1024, 700}},
      {"moved into an area that does not start at 0", {0, 0, 1024, 820}, &shifted, {100, 0, 1124, 820}},
      {"no work area known", {26, 26, 1050, 846}, nullptr, {26, 26, 1050, 846}},
  };
  for (const Case& c : cases) {
    const Rect32 r = fit_in_work_area(&c.window, c.area);
    EXPECT_EQ(r.left, c.placed.left) << c.what;
    EXPECT_EQ(r.top, c.placed.top) << c.what;
    EXPECT_EQ(r.right, c.placed.right) << c.what;
    EXPECT_EQ(r.bottom, c.placed.bottom) << c.what;
  }
}

}  // namespace
