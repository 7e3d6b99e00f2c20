// The Settings window and the modal runner, driven from inside the runner's loop: the window
// and its controls, Apply and the ways of closing without it, the owner's Full screen box, a
// second opening, the focus given back, and a quit message during the run.
#include <gtest/gtest.h>

#include "launcher/main_window.h"
#include "launcher/settings_window.h"
#include "tool_window_fixture.h"

namespace {

using harness::text_of;

// Fixture for tests that must act while the Settings window is open. Opening it blocks until the
// window closes, so each test queues its steps in a ModalScript first and the steps then run
// inside the runner's loop. Expectations after run() see the state once the window has gone.
class SettingsWindow : public ToolWindowTest {
 protected:
  ModalScript open_script() {
    // The condition also stores the handle it finds, so steps added later can use tool. They must
    // read it when they run, not when they are queued, because the window does not exist yet at
    // that point.
    ModalScript s = script(kSettingsWindowClass);
    s.until("the Settings window", [this] { return (tool = FindWindowW(kSettingsWindowClass, nullptr)) != nullptr; });
    return s;
  }
  // F4 from the main window with the script running inside; the quit code or -1.
  int run(ModalScript& s) {
    // The script has to be running before the key press, since press() does not come back until
    // the window is closed, and a step of the script is what closes it.
    s.start();
    const int quit = press(VK_F4);
    // Without this, steps that never ran would take their expectations with them and the test
    // could still pass.
    EXPECT_TRUE(s.finished());
    EXPECT_FALSE(IsWindow(tool)) << "the window is gone when the runner returns";
    return quit;
  }
  HWND tool = nullptr;
};

TEST_F(SettingsWindow, TheWindowAndItsControls) {
  start_with("IntegerScale=3\r\nPauseOnFocusLoss=1\r\nShowFpsCounter=1\r\n");
  // One row per child window, in the order children() returns them. A kind of 0 or a bottom of 0
  // means that value is not compared. The combo box row leaves its bottom at 0.
  struct Control {
    const wchar_t* window_class;
    DWORD kind;  // BS_/CBS_ kind bits
    int id;
    const wchar_t* text;
    RECT place;
    bool tab_stop;
  };
  const Control table[] = {
      {L"Button", BS_GROUPBOX, 0, L"General", {14, 12, 526, 124}, false},
      {L"Button", BS_AUTOCHECKBOX, 3103, L"Start a valid ROM automatically when the launcher opens", {32, 42, 487, 66}, true},
      {L"Button", BS_AUTOCHECKBOX, 3102, L"Pause the game when the app loses keyboard focus", {32, 76, 487, 100}, true},
      {L"Button", BS_GROUPBOX, 0, L"Display", {14, 134, 526, 306}, false},
      {L"Static", 0, 0, L"Game image scale:", {32, 166, 182, 188}, false},
      {L"ComboBox", CBS_DROPDOWNLIST, 3101, L"", {190, 162, 370, 0}, true},
      {L"Button", BS_AUTOCHECKBOX, 3110, L"Use full screen when Play starts", {32, 202, 352, 226}, true},
      {L"Button", BS_AUTOCHECKBOX, 3111, L"Show live FPS counter in the game title bar", {32, 234, 422, 258}, true},
      {L"Button", BS_AUTOCHECKBOX, 3112, L"Lock game speed to natural NTSC (60.0988 FPS)", {32, 266, 442, 290}, true},
      {L"Button", BS_DEFPUSHBUTTON, 3108, L"Apply", {350, 324, 430, 354}, true},
      {L"Button", BS_PUSHBUTTON, 3109, L"Close", {440, 324, 520, 354}, true},
  };
  RECT main_rect = {};
  GetWindowRect(g_main_window, &main_rect);
  ModalScript s = open_script();
  s.then([&] {
    EXPECT_EQ(text_of(tool), L"Vantorix Settings");
    EXPECT_EQ(GetWindow(tool, GW_OWNER), g_main_window);
    EXPECT_FALSE(IsWindowEnabled(g_main_window)) << "the owner is disabled during the run";
    const LONG style = harness::style_of(tool), ex = harness::ex_style_of(tool);
    // WS_CAPTION is made of two style bits, so the masked value is compared with the whole mask; a
    // test for nonzero would accept just one of them.
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_VISIBLE), WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD | WS_POPUP), 0);
    EXPECT_EQ(ex & (WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT), WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT);
    RECT r = {};
    GetWindowRect(tool, &r);
    EXPECT_EQ(r.right - r.left, 560);
    EXPECT_EQ(r.bottom - r.top, 414);
    // Half of the spare width goes on each side: an owner at left 100 and 1000 wide gives 100 +
    // (1000 - 560) / 2 = 320.
    EXPECT_EQ(r.left, main_rect.left + (main_rect.right - main_rect.left - 560) / 2) << "centred on the owner";
    EXPECT_EQ(r.top, main_rect.top + (main_rect.bottom - main_rect.top - 414) / 2);
    EXPECT_EQ(GetFocus(), item(tool, 3103)) << "the first tab stop";

    const std::vector<HWND> list = children(tool);
    // A failed ASSERT leaves only this lambda. Escape is sent from a step of its own, so the
    // window still closes and the runner still returns.
    ASSERT_EQ(list.size(), std::size(table));
    for (size_t i = 0; i < list.size(); ++i) {
      const Control& c = table[i];
      HWND h = list[i];
      EXPECT_EQ(harness::class_of(h), c.window_class) << i;
      EXPECT_EQ(GetDlgCtrlID(h), c.id) << i;
      // A drop-down list reports its selected entry as its text, so the combo box is checked
      // through its entries and selection further down.
      if (c.id != 3101) {
        EXPECT_EQ(text_of(h), c.text) << i;
      }
      const LONG st = harness::style_of(h);
      if (c.kind) {
        // The low four bits hold the button kind, and for the combo box they cover the CBS_ kind
        // as well.
        EXPECT_EQ(static_cast<DWORD>(st) & 0xF, c.kind) << i;
      }
      EXPECT_EQ((st & WS_TABSTOP) != 0, c.tab_stop) << i;
      EXPECT_TRUE(harness::visible(h)) << i;
      EXPECT_EQ(SendMessageW(h, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT))) << i;
      const RECT p = harness::rect_in_parent(h);
      EXPECT_EQ(p.left, c.place.left) << i;
      EXPECT_EQ(p.top, c.place.top) << i;
      EXPECT_EQ(p.right, c.place.right) << i;
      if (c.place.bottom) {
        EXPECT_EQ(p.bottom, c.place.bottom) << i;
      }
    }
    HWND scale = item(tool, 3101);
    const wchar_t* entries[] = {L"Automatic (fit window)", L"1x integer scale", L"2x integer scale", L"3x integer scale",
                                L"4x integer scale"};
    ASSERT_EQ(SendMessageW(scale, CB_GETCOUNT, 0, 0), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(entry(scale, i), entries[i]) << i;
    // Entry 0 is the automatic fit, so the index equals the stored scale: IntegerScale=3 selects
    // index 3, "3x integer scale".
    EXPECT_EQ(selection(scale), 3);
    // Pairs of control id and expected state. 3102 and 3111 are set by the ini text above; the
    // other three are absent from it and show the defaults, of which only 3112 is on.
    const std::pair<int, int> checks[] = {{3103, 0}, {3102, 1}, {3110, 0}, {3111, 1}, {3112, 1}};
    for (const auto& [id, on] : checks) EXPECT_EQ(harness::check_state(item(tool, id)), on ? BST_CHECKED : BST_UNCHECKED) << id;

    // What was painted: the group boxes and texts over the window colour, nothing below the buttons.
    const harness::Picture p = picture(tool, "settings-window");
    ASSERT_GT(p.width, 500);
    EXPECT_GT(painted(p, {14, 12, 526, 30}, window_colour()), 50) << "the General group box";
    EXPECT_GT(painted(p, {32, 202, 352, 226}, window_colour()), 50) << "a check box";
    // The buttons end at 354, so the strip from 362 down must show the bare window colour.
    EXPECT_EQ(painted(p, {0, 362, p.width, p.height}, window_colour()), 0) << "below the buttons";
  });
  s.then([&] { key(VK_ESCAPE); });
  EXPECT_EQ(run(s), -1);
  EXPECT_TRUE(IsWindowEnabled(g_main_window));
}

TEST_F(SettingsWindow, OnlyApplyChangesTheSettings) {
  struct Case {
    const char* what;
    // The window is passed in as an argument because this table is built before any window is
    // open.
    std::function<void(HWND)> close;
    bool applied;
  } cases[] = {
      {"Escape", [](HWND) { key(VK_ESCAPE); }, false},
      {"Close", [](HWND w) { click(w, 3109); }, false},
      {"the caption's close box", [](HWND w) { harness::click_close_box(w); }, false},
      {"Apply", [](HWND w) { click(w, 3108); }, true},
  };
  for (const Case& c : cases) {
    start_with();
    // Starting from a missing key lets the later checks tell a written file from an untouched one.
    ASSERT_EQ(ini(L"General", L"IntegerScale"), L"<missing>") << "settings.ini is not written at start";
    const FrontendSettings before = g_frontend_settings;
    set_status(L"before");
    ModalScript s = open_script();
    s.then([&] {
      choose(tool, 3101, 2);
      // Each click flips a box from its default, so 3103, 3102, 3110 and 3111 go on and 3112 goes
      // off. With the scale at 2, every control differs from its starting value.
      for (int id : {3103, 3102, 3110, 3111, 3112}) click(tool, id);
    });
    s.then([&] { c.close(tool); });
    run(s);
    FrontendSettings expected = before;
    if (c.applied) {
      expected.integer_scale = 2;
      expected.auto_run_on_load = expected.pause_on_focus_loss = expected.full_screen_on_play = 1;
      expected.show_fps_counter = 1;
      expected.ntsc_frame_lock = 0;
    }
    // Comparing the whole record also catches a change to a field that has no control here.
    EXPECT_EQ(memcmp(&g_frontend_settings, &expected, sizeof expected), 0) << c.what;
    EXPECT_EQ(text_of(harness::control(1007)), c.applied ? L"Settings changed and saved." : L"before") << c.what;
    EXPECT_EQ(ini(L"General", L"IntegerScale"), c.applied ? L"2" : L"<missing>") << c.what;
    EXPECT_EQ(ini(L"General", L"NtscFrameLock"), c.applied ? L"0" : L"<missing>") << c.what;
    EXPECT_EQ(harness::check_state(harness::control(1022)), c.applied ? BST_CHECKED : BST_UNCHECKED) << c.what << ": Auto-Run";
    EXPECT_EQ(harness::check_state(harness::control(1020)), c.applied ? BST_CHECKED : BST_UNCHECKED) << c.what << ": Full screen";
    // Each case needs a fresh main window and no settings.ini. The SetUp() after the last case
    // pairs with the TearDown() that the test framework calls itself.
    TearDown();
    SetUp();
  }
}

TEST_F(SettingsWindow, ApplyWithoutAChangeStillAppliesAndASecondOpeningWorks) {
  start_with("IntegerScale=4\r\n");
  for (int opening = 0; opening < 2; ++opening) {
    // Resetting the status text each time proves that the second Apply reported again, rather than
    // leaving the first message in place.
    set_status(L"before");
    ModalScript s = open_script();
    s.then([&] { click(tool, 3108); });
    run(s);
    EXPECT_EQ(text_of(harness::control(1007)), L"Settings changed and saved.") << opening;
    EXPECT_EQ(g_frontend_settings.integer_scale, 4u) << opening;
  }
}

TEST_F(SettingsWindow, ApplySetsTheOwnersFullScreenBoxBeforeTheRunnerReturns) {
  start_with("FullScreenOnPlay=1\r\n");
  ASSERT_EQ(harness::check_state(harness::control(1020)), BST_CHECKED);
  // The runner is called directly with this local copy instead of through F4, which separates what
  // it writes to the caller's record from what happens to the global one.
  FrontendSettings settings = g_frontend_settings;
  ModalScript s = open_script();
  s.then([&] {
    click(tool, 3110);
    EXPECT_EQ(harness::check_state(harness::control(1020)), BST_CHECKED) << "not before Apply";
    click(tool, 3108);
  });
  s.start();
  EXPECT_EQ(run_settings_window(g_main_window, g_instance, &settings), 1);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(harness::check_state(harness::control(1020)), BST_UNCHECKED);
  EXPECT_EQ(settings.full_screen_on_play, 0u);
  EXPECT_EQ(g_frontend_settings.full_screen_on_play, 1u) << "only the caller's record changes";
}

// A global, because a WinEvent callback receives no user pointer through which it could reach the
// test.
std::vector<HWND> g_focus_events;
void CALLBACK record_focus(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
  if (object == OBJID_CLIENT && child == CHILDID_SELF) g_focus_events.push_back(window);
}

TEST_F(SettingsWindow, TheFocusGoesBackToItsControlOrToTheOwner) {
  start_with();
  // An out-of-context hook delivers its events through this thread's message loop, so the list
  // needs no lock, but messages must be pumped before it is read.
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, record_focus,
                                       GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  // The first pass leaves the focused control alive and expects the focus back on it. The second
  // destroys it during the run, so the focus must fall to the owner.
  for (bool destroyed : {false, true}) {
    HWND holder = CreateWindowExW(0, L"BUTTON", L"holder", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 200, 80, 24,
                                  g_main_window, nullptr, g_instance, nullptr);
    SetFocus(destroyed ? holder : harness::control(1012));
    ModalScript s = open_script();
    s.then([&] {
      if (destroyed) DestroyWindow(holder);
      key(VK_ESCAPE);
    });
    run(s);
    harness::pump();  // the focus events arrive
    HWND expected = destroyed ? g_main_window : harness::control(1012);
    EXPECT_EQ(GetFocus(), expected) << destroyed;
    EXPECT_EQ(GetForegroundWindow(), g_main_window) << destroyed;
    EXPECT_EQ(GetActiveWindow(), g_main_window) << destroyed;
    ASSERT_FALSE(g_focus_events.empty()) << destroyed;
    // The last event is compared as well as GetFocus(), so the final focus change announced to
    // listeners must name the same window.
    EXPECT_EQ(g_focus_events.back(), expected) << destroyed;
    // In the other pass the script has already destroyed the holder.
    if (!destroyed) DestroyWindow(holder);
    g_focus_events.clear();
  }
  UnhookWinEvent(hook);
}

TEST_F(SettingsWindow, AQuitMessageEndsTheRunAndIsPostedAgain) {
  start_with();
  ModalScript s = open_script();
  s.then([&] {
    click(tool, 3103);  // a change that must be discarded
    // The runner's own loop receives this quit. It must close the window and post the quit again,
    // so that the code 7 reaches the caller of press().
    PostQuitMessage(7);
  });
  EXPECT_EQ(run(s), 7);
  EXPECT_EQ(FindWindowW(kSettingsWindowClass, nullptr), nullptr);
  EXPECT_TRUE(IsWindowEnabled(g_main_window));
  EXPECT_EQ(GetFocus(), harness::control(1001));
  // Box 3103 was ticked before the quit, so a 0 here shows that ending this way does not apply the
  // change.
  EXPECT_EQ(g_frontend_settings.auto_run_on_load, 0u);
}

}  // namespace
