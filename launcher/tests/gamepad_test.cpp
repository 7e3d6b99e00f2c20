// The gamepad layer over the model of the gamepad library (the native fake of sdl_api()).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_sdl_api.h"
#include "launcher/gamepad.h"

namespace {

// Runs the gamepad layer against a scripted model that records each library call in a log and in
// counters. A test adds pads and scripts buttons, axes or disconnections, starts the layer, then
// polls for joypad bits or captures a control. The fixture shares one state record and one binding
// table among these calls, and its teardown shuts the layer down and checks that each handle and
// list was given back. Scripted changes are seen through the layer's own calls, so the tests also
// cover when it notices a lost pad and when it looks for another.
constexpr char16_t kMapping[] = u"C:\\Vantorix\\gamecontrollerdb.txt";

class GamepadTest : public ::testing::Test {
 protected:
  // The model keeps its pads, scripts and counters between tests, so it is reset here. A zeroed
  // state counts as never started, which lets teardown shut down a layer that a test did not
  // initialise.
  void SetUp() override {
    standin_reset();
    fake_sdl_set_absent(0);
    std::memset(&pad, 0, sizeof pad);
  }
  // The shutdown has to come before the checks, because an open pad still holds its handle. The
  // model is reset last, since that would wipe the counters being checked.
  void TearDown() override {
    gamepad_shutdown(&pad);
    EXPECT_EQ(standin_open_handles(), 0);
    EXPECT_EQ(standin_record()->lists_given, standin_record()->lists_freed);
    EXPECT_EQ(standin_record()->bad_frees, 0);
    fake_sdl_set_absent(0);
    standin_reset();
  }
  int init() { return gamepad_init(&pad, kMapping); }
  std::string log() const { return standin_record()->log; }
  uint16_t poll() { return gamepad_poll_joypad(&pad, bindings); }
  // The capacity must be from 1 to 64. With 0 nothing is written, and the string built from the
  // filled array would find no terminator.
  std::u16string name_of(uint32_t code, size_t capacity = 64) {
    char16_t out[64];
    std::fill(std::begin(out), std::end(out), u'#');
    gamepad_control_name(&pad, code, out, capacity);
    return out;
  }

  GamepadState pad;
  // Setup does not fill this table: a test calls gamepad_default_bindings before its first poll.
  uint32_t bindings[kBindingCount];
};

// Comparing bytes shows that the handle, name, countdown and started flag were all cleared, not
// just the flag that makes the calls inert.
bool all_zero(const GamepadState& s) {
  static const GamepadState zero = {};
  return std::memcmp(&s, &zero, sizeof s) == 0;
}

TEST_F(GamepadTest, InitStartsTheLayerInOrderAndOpensTheFirstPad) {
  standin_add_pad(7, "Arcade Stick");
  ASSERT_EQ(init(), 1);
  // The mapping file is read before a pad is opened, so that its entries can apply to that pad.
  // The list of ids is freed last, after the pad has been opened and named.
  EXPECT_EQ(log(), "SetHint InitSubSystem SetGamepadEventsEnabled AddGamepadMappingsFromFile UpdateGamepads "
                   "GetGamepads OpenGamepad GetGamepadName free");
  const StandinRecord& r = *standin_record();
  EXPECT_STREQ(r.hint_name, "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
  EXPECT_STREQ(r.hint_value, "0");
  // 0x2000 is the library's gamepad subsystem flag; the same value must be passed again at
  // shutdown.
  EXPECT_EQ(r.init_flags, 0x2000u);
  EXPECT_EQ(r.events_enabled, 0);
  EXPECT_STREQ(r.mapping_path, "C:\\Vantorix\\gamecontrollerdb.txt");
  EXPECT_EQ(pad.initialised, 1u);
  EXPECT_EQ(pad.countdown, 60);
  EXPECT_EQ(gamepad_connected(&pad), 1);
  EXPECT_EQ(std::u16string(gamepad_display_name(&pad)), u"Arcade Stick");
}

TEST_F(GamepadTest, InitWithoutPadsOrWithoutAList) {
  ASSERT_EQ(init(), 1);
  EXPECT_EQ(pad.pad, nullptr);
  EXPECT_EQ(pad.countdown, 60);
  EXPECT_EQ(std::u16string(gamepad_display_name(&pad)), u"No gamepad connected");
  gamepad_shutdown(&pad);

  standin_add_pad(1, "Pad");
  standin_fail_list(1);
  // A failed listing does not fail the start. The layer runs without a pad, and a later attempt
  // can still open one.
  ASSERT_EQ(init(), 1);
  EXPECT_EQ(pad.pad, nullptr);
  EXPECT_EQ(gamepad_open_first(&pad), 0);
  standin_fail_list(0);
  EXPECT_EQ(gamepad_open_first(&pad), 1);
  EXPECT_EQ(gamepad_connected(&pad), 1);
}

// Every operation of a layer that did not start does nothing and calls nothing.
void expect_inert(GamepadState& pad, uint32_t* bindings) {
  gamepad_default_bindings(bindings);
  // The held button would give a non-zero poll if any call got through to the model. The log is
  // cleared after this setup, so the empty log at the end speaks for the layer alone.
  standin_script_button(0, 1, SDL_GAMEPAD_BUTTON_SOUTH, 1);
  standin_clear_log();
  EXPECT_EQ(gamepad_poll_joypad(&pad, bindings), 0);
  EXPECT_EQ(gamepad_capture_control(&pad), 0u);
  EXPECT_EQ(gamepad_open_first(&pad), 0);
  EXPECT_EQ(gamepad_connected(&pad), 0);
  EXPECT_EQ(std::u16string(gamepad_display_name(&pad)), u"No gamepad connected");
  char16_t name[64];
  gamepad_control_name(&pad, 10, name, 64);
  EXPECT_EQ(std::u16string(name), u"East / right face button");
  gamepad_shutdown(&pad);
  EXPECT_EQ(std::string(standin_record()->log), "");
  EXPECT_TRUE(all_zero(pad));
}

TEST_F(GamepadTest, AFailedStartLeavesEveryCallInert) {
  standin_add_pad(1, "Pad");
  standin_set_label(1, SDL_GAMEPAD_BUTTON_EAST, 2);
  standin_fail_init(1);
  // Garbage in the state shows that a failed start clears the record itself and does not depend on
  // what the caller left there.
  std::memset(&pad, 0xEE, sizeof pad);
  EXPECT_EQ(init(), 0);
  EXPECT_TRUE(all_zero(pad));
  EXPECT_EQ(log(), "SetHint InitSubSystem");
  expect_inert(pad, bindings);
  // A subsystem that did not start must not be stopped, so the shutdown makes no quit call.
  EXPECT_EQ(standin_record()->quit_calls, 0);
}

TEST_F(GamepadTest, WithoutTheLibraryTheLayerIsInert) {
  standin_add_pad(1, "Pad");
  fake_sdl_set_absent(1);
  std::memset(&pad, 0xEE, sizeof pad);
  EXPECT_EQ(init(), 0);
  EXPECT_TRUE(all_zero(pad));
  expect_inert(pad, bindings);
  // With the library absent, not even the subsystem start is attempted.
  EXPECT_EQ(standin_record()->init_calls, 0);
  EXPECT_EQ(gamepad_init(nullptr, kMapping), 0);
}

// The UTF-8 form has to fit in 1040 bytes with its terminator, so 1039 bytes pass and 1040 do not.
// The letter ä takes two bytes: 1037 + 2 is passed on, 1038 + 2 is not. A path that is empty, too
// long or not convertible only skips the mapping file, and the layer still starts.
TEST_F(GamepadTest, MappingPathIsPassedAsUtf8WhenItFits) {
  struct Case {
    const char* name;
    std::u16string path;
    int passed;
  } cases[] = {
      {"empty", u"", 0},
      {"non-ASCII", u"C:\\Spiele\\Pädchen\\gamecontrollerdb.txt", 1},
      {"1,039 bytes", std::u16string(1039, u'a'), 1},
      {"1,040 bytes", std::u16string(1040, u'a'), 0},
      {"1,038 bytes ending in a two-byte unit", std::u16string(1037, u'a') + u"ä", 1},
      {"1,040 bytes ending in a two-byte unit", std::u16string(1038, u'a') + u"ä", 0},
      {"a lone surrogate", u"C:\\\xD800.txt", 0},
  };
  for (const Case& c : cases) {
    standin_reset();
    ASSERT_EQ(gamepad_init(&pad, c.path.c_str()), 1) << c.name;
    EXPECT_EQ(standin_record()->mapping_calls, c.passed) << c.name;
    gamepad_shutdown(&pad);
  }
  standin_reset();
  gamepad_init(&pad, u"C:\\Spiele\\Pädchen\\db.txt");
  // The literal is split because a hex escape takes in every hex digit that follows, and the d and
  // c of the name would become part of it.
  EXPECT_STREQ(standin_record()->mapping_path, "C:\\Spiele\\P\xC3\xA4" "dchen\\db.txt");
  gamepad_shutdown(&pad);
  standin_reset();
  ASSERT_EQ(gamepad_init(&pad, nullptr), 1);
  EXPECT_EQ(standin_record()->mapping_calls, 0);
}

// The threshold is 16384 in both directions and a value equal to it is not active. Each half of an
// axis has its own code: LEFTX at 32767 leaves code 7 idle and activates 8. The captured column
// does not depend on the bindings, so the capture reports 8 even where the poll asked for 7.
TEST_F(GamepadTest, AxesCountOnlyStrictlyBeyondTheThreshold) {
  struct Case {
    int32_t axis, value;
    uint32_t code;
    int active;
    uint32_t captured;  // the first active code of all twenty
  } cases[] = {
      {SDL_GAMEPAD_AXIS_LEFTX, -16384, 7, 0, 0},        {SDL_GAMEPAD_AXIS_LEFTX, -16385, 7, 1, 7},
      {SDL_GAMEPAD_AXIS_LEFTX, 16385, 8, 1, 8},         {SDL_GAMEPAD_AXIS_LEFTX, 16384, 8, 0, 0},
      {SDL_GAMEPAD_AXIS_LEFTX, 32767, 7, 0, 8},         {SDL_GAMEPAD_AXIS_LEFTY, -32768, 5, 1, 5},
      {SDL_GAMEPAD_AXIS_LEFTY, 16385, 6, 1, 6},         {SDL_GAMEPAD_AXIS_LEFTY, 16385, 5, 0, 6},
      {SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 16384, 15, 0, 0}, {SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 16385, 15, 1, 15},
      {SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 16385, 16, 1, 16}, {SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 16385, 15, 0, 16},
  };
  standin_add_pad(1, "Pad");
  ASSERT_EQ(init(), 1);
  gamepad_default_bindings(bindings);
  for (const Case& c : cases) {
    standin_script_axis(0, 1, c.axis, c.value);
    // Only B is rebound. The other default bindings use buttons, so a moved axis can set no bit
    // but 0x8000.
    bindings[4] = c.code;  // B
    EXPECT_EQ(poll(), c.active ? 0x8000 : 0) << c.axis << " " << c.value << " code " << c.code;
    EXPECT_EQ(gamepad_capture_control(&pad), c.captured) << c.axis << " " << c.value;
    // Back to rest, or this axis would still be active in the next case.
    standin_script_axis(0, 1, c.axis, 0);
  }
}

TEST_F(GamepadTest, DefaultBindingsGiveTheSnesLayout) {
  struct Case {
    int32_t button;
    uint16_t bit;
  } cases[] = {
      {SDL_GAMEPAD_BUTTON_DPAD_UP, 0x0800},   {SDL_GAMEPAD_BUTTON_DPAD_DOWN, 0x0400},
      {SDL_GAMEPAD_BUTTON_DPAD_LEFT, 0x0200}, {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, 0x0100},
      {SDL_GAMEPAD_BUTTON_SOUTH, 0x8000},     {SDL_GAMEPAD_BUTTON_EAST, 0x0080},
      {SDL_GAMEPAD_BUTTON_WEST, 0x4000},      {SDL_GAMEPAD_BUTTON_NORTH, 0x0040},
      {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, 0x0020}, {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, 0x0010},
      {SDL_GAMEPAD_BUTTON_START, 0x1000},     {SDL_GAMEPAD_BUTTON_BACK, 0x2000},
      {SDL_GAMEPAD_BUTTON_LEFT_STICK, 0},     {SDL_GAMEPAD_BUTTON_RIGHT_STICK, 0},
  };
  standin_add_pad(1, "Pad");
  ASSERT_EQ(init(), 1);
  gamepad_default_bindings(bindings);
  for (const Case& c : cases) {
    standin_script_button(0, 1, c.button, 1);
    EXPECT_EQ(poll(), c.bit) << c.button;
    standin_script_button(0, 1, c.button, 0);
  }
  // The left stick at full deflection gives no direction bits, because the defaults bind
  // directions to the D-pad alone.
  standin_script_axis(0, 1, SDL_GAMEPAD_AXIS_LEFTX, -32768);
  standin_script_axis(0, 1, SDL_GAMEPAD_AXIS_LEFTY, 32767);
  EXPECT_EQ(poll(), 0);
  gamepad_default_bindings(nullptr);
}

TEST_F(GamepadTest, BindingsMayShareAControlAndOppositesAreNotFiltered) {
  standin_add_pad(1, "Pad");
  ASSERT_EQ(init(), 1);
  gamepad_default_bindings(bindings);
  bindings[5] = 9;  // A on south too
  standin_script_button(0, 1, SDL_GAMEPAD_BUTTON_SOUTH, 1);
  standin_script_button(0, 1, SDL_GAMEPAD_BUTTON_DPAD_UP, 1);
  standin_script_button(0, 1, SDL_GAMEPAD_BUTTON_DPAD_DOWN, 1);
  // South gives both B and A, and up and down appear together: 0x8000 + 0x0080 + 0x0800 + 0x0400 =
  // 0x8C80. The layer passes opposite directions on unchanged.
  EXPECT_EQ(poll(), 0x8000 | 0x0080 | 0x0800 | 0x0400);
  bindings[0] = 0;  // an unknown code is never active
  bindings[1] = 21;
  EXPECT_EQ(poll(), 0x8000 | 0x0080);
  EXPECT_EQ(gamepad_poll_joypad(&pad, nullptr), 0);
  EXPECT_EQ(gamepad_poll_joypad(nullptr, bindings), 0);
}

// The poll that finds the pad gone counts as the first of 60. The pad is back one update later,
// yet it stays closed until the countdown runs out, and the poll that reopens it already reads its
// held button.
TEST_F(GamepadTest, AnUnpluggedPadIsLookedForAgainOnThe60thPoll) {
  standin_add_pad(1, "Pad");
  ASSERT_EQ(init(), 1);
  gamepad_default_bindings(bindings);
  standin_script_button(0, 1, SDL_GAMEPAD_BUTTON_SOUTH, 1);
  ASSERT_EQ(poll(), 0x8000);
  // A poll makes one update call, so the next update number is the next poll and scripted changes
  // can be placed by it.
  const int32_t next = standin_record()->update_calls + 1;
  standin_script_connected(next, 1, 0);      // gone at the next poll
  standin_script_connected(next + 1, 1, 1);  // and back at once
  EXPECT_EQ(poll(), 0);                      // poll 1 finds it gone
  EXPECT_EQ(gamepad_connected(&pad), 0);
  EXPECT_EQ(pad.name[0], 0);
  EXPECT_EQ(std::u16string(gamepad_display_name(&pad)), u"No gamepad connected");
  EXPECT_EQ(standin_record()->closed, 1);
  for (int n = 2; n <= 59; ++n) ASSERT_EQ(poll(), 0) << "poll " << n;
  EXPECT_EQ(standin_record()->opened, 1);
  EXPECT_EQ(poll(), 0x8000);  // poll 60 reopens it
  EXPECT_EQ(standin_record()->opened, 2);
  EXPECT_EQ(pad.countdown, 60);
  EXPECT_EQ(std::u16string(gamepad_display_name(&pad)), u"Pad");
}

// The countdown starts again at 60 after an attempt that found nothing, so the device list is
// asked for once in 60 polls and not on each one. A pad added just after the attempt is therefore
// seen 60 polls later.
TEST_F(GamepadTest, AFailedAttemptWaitsAnother60Polls) {
  ASSERT_EQ(init(), 1);
  gamepad_default_bindings(bindings);
  for (int n = 1; n <= 59; ++n) ASSERT_EQ(poll(), 0);
  EXPECT_EQ(standin_record()->lists_given, 1);  // only the one of gamepad_init
  EXPECT_EQ(poll(), 0);                         // poll 60: one attempt, nothing there
  EXPECT_EQ(standin_record()->lists_given, 2);
  EXPECT_EQ(pad.countdown, 60);
  standin_add_pad(4, "Late pad");
  standin_script_button(0, 4, SDL_GAMEPAD_BUTTON_START, 1);
  for (int n = 1; n <= 59; ++n) ASSERT_EQ(poll(), 0);
  EXPECT_EQ(poll(), 0x1000);
}

TEST_F(GamepadTest, AnIdThatFailsToOpenIsSkipped) {
  standin_add_pad(3, "First pad");
  standin_add_pad(5, "Second pad");
  standin_fail_open(3);
  ASSERT_EQ(init(), 1);
  EXPECT_EQ(std::u16string(gamepad_display_name(&pad)), u"Second pad");
  // Only the successful open is counted: id 3 was tried and passed over, and the search went on to
  // id 5.
  EXPECT_EQ(standin_record()->opened, 1);
  EXPECT_EQ(standin_record()->opened_ids[0], 5u);
}

// A name must fit in 160 units with its terminator. One that is too long is replaced by the
// generic name, not cut, so no pair can be split: 157 units plus a pair make 159 and fit, 158 plus
// a pair do not. Empty, missing and malformed names get the same replacement.
TEST_F(GamepadTest, PadNames) {
  struct Case {
    const char* name;
    const char* utf8;
    std::u16string shown;
  } cases[] = {
      {"non-ASCII", "Manette \xC3\xA9tendue \xE2\x98\x85 \xF0\x9F\x8E\xAE", u"Manette étendue ★ \U0001F3AE"},
      {"empty", "", u"Connected gamepad"},
      {"none", nullptr, u"Connected gamepad"},
      {"invalid", "Pad \xC3(", u"Connected gamepad"},
      {"overlong form", "Pad \xC0\xAF", u"Connected gamepad"},
      {"159 units", nullptr, std::u16string(159, u'n')},
      {"160 units", nullptr, u"Connected gamepad"},
      {"157 units and a pair", nullptr, std::u16string(157, u'n') + u"\U0001F3AE"},
      {"158 units and a pair", nullptr, u"Connected gamepad"},
  };
  for (const Case& c : cases) {
    std::string utf8 = c.utf8 ? c.utf8 : "";
    const std::string name = c.name;
    // The long names are built here because their table entries hold no text; only the case called
    // none really reports a missing name.
    if (name == "159 units") utf8 = std::string(159, 'n');
    if (name == "160 units") utf8 = std::string(160, 'n');
    if (name == "157 units and a pair") utf8 = std::string(157, 'n') + "\xF0\x9F\x8E\xAE";
    if (name == "158 units and a pair") utf8 = std::string(158, 'n') + "\xF0\x9F\x8E\xAE";
    standin_reset();
    standin_add_pad(1, name == "none" ? nullptr : utf8.c_str());
    ASSERT_EQ(init(), 1);
    EXPECT_EQ(std::u16string(gamepad_display_name(&pad)), c.shown) << c.name;
    EXPECT_EQ(pad.name[kGamepadNameSize - 1], 0) << c.name;
    // The pad must be closed before the next round resets the model that owns it.
    gamepad_shutdown(&pad);
  }
}

// A label is added in brackets only for the four face buttons and only if its number is known: 2
// is B, 5 is Cross and 8 is Triangle, while 9 lies past the last label. Codes outside 1 to 20 get
// the text for an unknown control.
TEST_F(GamepadTest, ControlNames) {
  standin_add_pad(1, "Pad");
  standin_set_label(1, SDL_GAMEPAD_BUTTON_EAST, 2);
  standin_set_label(1, SDL_GAMEPAD_BUTTON_SOUTH, 5);
  standin_set_label(1, SDL_GAMEPAD_BUTTON_NORTH, 8);
  standin_set_label(1, SDL_GAMEPAD_BUTTON_WEST, 9);  // no such label
  standin_set_label(1, SDL_GAMEPAD_BUTTON_DPAD_UP, 1);  // only face buttons are labelled
  ASSERT_EQ(init(), 1);
  struct Case {
    uint32_t code;
    std::u16string name;
  } cases[] = {
      {10, u"East / right face button (B)"},   {9, u"South / bottom face button (Cross)"},
      {12, u"North / top face button (Triangle)"}, {11, u"West / left face button"},
      {1, u"D-pad Up"},                        {5, u"Left Stick Up"},
      {16, u"Right trigger"},                  {20, u"Right stick button"},
      {0, u"Unknown gamepad control"},         {21, u"Unknown gamepad control"},
  };
  for (const Case& c : cases) EXPECT_EQ(name_of(c.code), c.name) << c.code;
  EXPECT_EQ(name_of(10, 5), u"East");
  // Capacity 27 holds 26 characters and the terminator, so the cut falls just inside the bracket.
  // Capacity 1 leaves only the terminator, and capacity 0 writes nothing at all.
  EXPECT_EQ(name_of(10, 27), u"East / right face button (");
  EXPECT_EQ(name_of(10, 1), u"");
  gamepad_control_name(&pad, 10, nullptr, 10);
  char16_t untouched[2] = {u'#', 0};
  gamepad_control_name(&pad, 10, untouched, 0);
  EXPECT_EQ(untouched[0], u'#');

  gamepad_shutdown(&pad);  // no pad: no label
  EXPECT_EQ(name_of(10), u"East / right face button");
  char16_t out[64];
  gamepad_control_name(nullptr, 9, out, 64);
  EXPECT_EQ(std::u16string(out), u"South / bottom face button");
}

// Three controls are held at once, with codes 6, 9 and 17. The lowest code wins whatever the order
// of pressing; releasing them one by one uncovers the next, and 0 means that none is active.
TEST_F(GamepadTest, CaptureGivesTheFirstActiveCodeInOrder) {
  standin_add_pad(1, "Pad");
  ASSERT_EQ(init(), 1);
  standin_script_button(0, 1, SDL_GAMEPAD_BUTTON_START, 1);
  standin_script_button(0, 1, SDL_GAMEPAD_BUTTON_SOUTH, 1);
  standin_script_axis(0, 1, SDL_GAMEPAD_AXIS_LEFTY, 20000);
  EXPECT_EQ(gamepad_capture_control(&pad), 6u);
  standin_script_axis(0, 1, SDL_GAMEPAD_AXIS_LEFTY, 0);
  EXPECT_EQ(gamepad_capture_control(&pad), 9u);
  standin_script_button(0, 1, SDL_GAMEPAD_BUTTON_SOUTH, 0);
  EXPECT_EQ(gamepad_capture_control(&pad), 17u);
  standin_script_button(0, 1, SDL_GAMEPAD_BUTTON_START, 0);
  EXPECT_EQ(gamepad_capture_control(&pad), 0u);
  EXPECT_EQ(gamepad_capture_control(nullptr), 0u);
}

TEST_F(GamepadTest, CaptureOpensAPadAtOnceWithoutTheCountdown) {
  ASSERT_EQ(init(), 1);
  gamepad_default_bindings(bindings);
  poll();
  // The single poll without a pad used up one count. It must still be 59 after the capture, which
  // opens a pad directly and leaves the polling rhythm alone.
  EXPECT_EQ(pad.countdown, 59);
  standin_add_pad(2, "Pad");
  standin_script_button(0, 2, SDL_GAMEPAD_BUTTON_RIGHT_STICK, 1);
  EXPECT_EQ(gamepad_capture_control(&pad), 20u);
  EXPECT_EQ(pad.countdown, 59);
  EXPECT_EQ(gamepad_connected(&pad), 1);

  standin_script_connected(0, 2, 0);
  EXPECT_EQ(gamepad_capture_control(&pad), 0u);  // dropped, and no other pad to open
  EXPECT_EQ(pad.pad, nullptr);
}

TEST_F(GamepadTest, OpenFirstKeepsAnOpenPad) {
  EXPECT_EQ(gamepad_open_first(&pad), 0);  // never started
  standin_add_pad(1, "Pad");
  ASSERT_EQ(init(), 1);
  // Clearing the log after the start shows that a second open with a pad in place returns 1
  // without listing or opening anything.
  standin_clear_log();
  EXPECT_EQ(gamepad_open_first(&pad), 1);
  EXPECT_EQ(log(), "");
  EXPECT_EQ(gamepad_open_first(nullptr), 0);
}

TEST_F(GamepadTest, ShutdownClosesThePadAndStopsTheSubsystem) {
  standin_add_pad(1, "Pad");
  ASSERT_EQ(init(), 1);
  standin_clear_log();
  gamepad_shutdown(&pad);
  // The pad is closed while its subsystem is still running, and the state is zeroed afterwards,
  // which is what makes a second shutdown do nothing.
  EXPECT_EQ(log(), "CloseGamepad QuitSubSystem");
  EXPECT_EQ(standin_record()->quit_flags, 0x2000u);
  EXPECT_EQ(standin_open_handles(), 0);
  EXPECT_TRUE(all_zero(pad));
  gamepad_shutdown(&pad);  // a second shutdown calls nothing
  EXPECT_EQ(log(), "CloseGamepad QuitSubSystem");
  gamepad_shutdown(nullptr);
}

}  // namespace
