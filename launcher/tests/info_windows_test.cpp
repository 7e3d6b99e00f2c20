// The Information and Welcome windows and the Experimental 60 FPS notice, driven with real
// messages: classes, styles, controls and their places, fonts, the raise of an open window,
// the ways to close each, the focus given back, WelcomeShown, the pause and resume of a game,
// the start-up continuation, and the notice's modal loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "harness/window_harness.h"
#include "host/game_host.h"
#include "launcher/frontend.h"
#include "launcher/info_texts.h"
#include "launcher/info_windows.h"
#include "launcher/main_window.h"
#include "launcher/presentation.h"
#include "launcher/startup.h"
#include "testing/fake_surfaces.h"

namespace {

using harness::control;
using harness::pump;
using harness::text_of;

constexpr UINT kCmdAboutId = 1011;
constexpr wchar_t kNoticeClass[] = L"VantorixExperimental60FPSNotice";
// Used as a mask: these bits must all be set, and further style bits do not matter.
constexpr DWORD kTextBoxStyle = WS_VSCROLL | WS_TABSTOP | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE;

// Copies unit by unit, which is enough because wchar_t is a 16-bit UTF-16 unit on Windows.
std::wstring w(const char16_t* text) { return std::wstring(text, text + std::char_traits<char16_t>::length(text)); }

// The size with frame and caption, the one a window is created with. Control places are checked
// against client_of instead.
SIZE outer_size(HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  return {r.right - r.left, r.bottom - r.top};
}

// A client rectangle starts at 0, 0, so the callers use right and bottom as the width and height.
RECT client_of(HWND window) {
  RECT r = {};
  GetClientRect(window, &r);
  return r;
}

bool same_rect(const RECT& r, int x, int y, int width, int height) {
  return r.left == x && r.top == y && r.right - r.left == width && r.bottom - r.top == height;
}

// Saves a picture when VANTORIX_SHOTS names a folder and otherwise does nothing. No check depends
// on it.
void save_shot(HWND window, const char* name) {
  if (const char* folder = std::getenv("VANTORIX_SHOTS")) {
    harness::save_png(harness::capture_client(window), std::string(folder) + "/" + name);
  }
}

// Finds the box by its class. Call it while Welcome is open: with a null parent FindWindowExW
// would search the desktop's children instead.
HWND welcome_text_box() { return FindWindowExW(g_welcome_window, nullptr, L"EDIT", nullptr); }

// A control that was given no font answers WM_GETFONT with null. The result then stays all zero,
// and the height and weight checks fail on it.
LOGFONTW font_of(HWND control) {
  LOGFONTW font = {};
  HFONT handle = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  if (handle) GetObjectW(handle, sizeof font, &font);
  return font;
}

// WM_ENABLE seen by the main window, recorded through its procedure.
std::vector<int> g_enables;
// The procedure that record_enables replaced. It must be set before the recorder gets a message,
// since each message is passed on to it.
WNDPROC g_main_proc = nullptr;
LRESULT CALLBACK recording_main_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  if (message == WM_ENABLE) g_enables.push_back(word ? 1 : 0);
  // A procedure got from SetWindowLongPtrW has to be called through CallWindowProcW, as the value
  // may be a handle and not a plain function address.
  return CallWindowProcW(g_main_proc, window, message, word, param);
}

// The shared steps of these tests. Each test starts the front end itself, because settings.ini has
// to be in place, or absent for a first run, before start() reads it.
class InfoWindows : public harness::FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    fake_surfaces_reset();
    fake_case(kFakeRomWide, fake_key(1, 1, 1, 0x00, 0x8000), fake_spin, 4);
    // The list is global and would otherwise carry the values of an earlier test.
    g_enables.clear();
  }
  // The settings text decides how the start goes: with WelcomeShown=1 there is no first-run
  // Welcome window, and the main window is free for the test.
  void start_with(const std::string& settings) {
    write("settings.ini", settings);
    ASSERT_EQ(start(), 1);
  }
  // Takes the menu path a user takes. The pump delivers what the choice queued, so the window
  // exists afterwards.
  void open_about() {
    harness::choose_menu_item(kCmdAboutId);
    pump();
    ASSERT_NE(g_info_window, nullptr);
  }
  // Puts a game in place and starts play. The last check fixes the starting state: a game_paused
  // of 1 seen later then comes from what the test did.
  void install_running_game() {
    current_host = harness::host_from_synthetic_cartridge();
    ASSERT_NE(current_host, nullptr);
    enter_play_mode();
    ASSERT_EQ(game_paused, 0u);
  }
  // Needs an existing main window and records from this call on. Where it is called decides which
  // WM_ENABLE messages are seen.
  void record_enables() {
    g_main_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(g_main_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_main_proc)));
  }
};

TEST_F(InfoWindows, AboutShowsTheInformationWindowWithItsControlsInPlace) {
  start_with("[General]\r\nWelcomeShown=1\r\n");
  open_about();
  HWND info = g_info_window;
  EXPECT_EQ(harness::class_of(info), L"VantorixStaticRecompInformationWindow");
  EXPECT_EQ(text_of(info), L"About Vantorix");
  const LONG style = harness::style_of(info);
  // Compares the masked bits with the full mask, because WS_CAPTION consists of two bits and a
  // nonzero test would pass with one of them.
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME),
            static_cast<LONG>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME));
  EXPECT_EQ(harness::ex_style_of(info) & (WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT),
            WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT);
  EXPECT_EQ(GetWindow(info, GW_OWNER), g_main_window);
  EXPECT_EQ(outer_size(info).cx, 520);
  EXPECT_EQ(outer_size(info).cy, 320);
  EXPECT_TRUE(harness::visible(info));
  // Information leaves its owner usable, whereas Welcome and the 60 FPS notice disable it.
  EXPECT_TRUE(harness::enabled(g_main_window)) << "modeless";

  HWND text = GetDlgItem(info, 5300);
  HWND close = GetDlgItem(info, 5301);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(close, nullptr);
  // Window class names ignore case, so the comparison does too.
  EXPECT_EQ(_wcsicmp(harness::class_of(text).c_str(), L"Edit"), 0);
  EXPECT_EQ(harness::style_of(text) & kTextBoxStyle, static_cast<LONG>(kTextBoxStyle));
  EXPECT_TRUE(harness::ex_style_of(text) & WS_EX_CLIENTEDGE);
  EXPECT_EQ(text_of(text), w(kAboutText));
  EXPECT_EQ(text_of(close), L"&Close");
  // The button type is a number in the low style bits and not a set of flags, so it is masked out
  // and compared as a whole.
  EXPECT_EQ(harness::style_of(close) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetFocus(), text);

  // The first pass keeps the size the window opened with, and the second resizes it, so one set of
  // formulas covers both the first layout and the one after a size change. The text ends 62 above
  // the client bottom and the button starts at 48, which leaves a gap of 14.
  for (SIZE size : {outer_size(info), SIZE{700, 451}}) {
    SetWindowPos(info, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    const RECT c = client_of(info);
    EXPECT_TRUE(same_rect(harness::rect_in_parent(text), 16, 16, c.right - 32, c.bottom - 78)) << size.cx;
    EXPECT_TRUE(same_rect(harness::rect_in_parent(close), c.right / 2 - 58, c.bottom - 48, 116, 32)) << size.cx;
  }
  save_shot(info, "information-about.png");

  harness::press_keys({VK_TAB});
  pump();
  EXPECT_EQ(GetFocus(), close) << "Tab goes to Close";
  // The text box and Close are the two stops, so a second Tab comes round to the text.
  harness::press_keys({VK_TAB});
  pump();
  EXPECT_EQ(GetFocus(), text);
}

TEST_F(InfoWindows, ASecondOpenRaisesTheFirstWithItsOldCaptionAndTextAndAboutReplacesIt) {
  start_with("[General]\r\nWelcomeShown=1\r\n");
  static const wchar_t kFirst[] = L"first text";
  open_info_window(L"First", kFirst, 400, 300);
  HWND first = g_info_window;
  ASSERT_NE(first, nullptr);
  // Minimised first, so that the IsIconic check below proves that the second call restored the
  // window.
  ShowWindow(first, SW_MINIMIZE);
  open_info_window(L"Second", L"second text", 600, 500);
  // The second call hands over a new caption, text and size, and none of them is used: the window
  // that is already open comes forward as it was.
  EXPECT_EQ(g_info_window, first);
  EXPECT_FALSE(IsIconic(first)) << "restored";
  EXPECT_EQ(text_of(first), L"First");
  EXPECT_EQ(text_of(GetDlgItem(first, 5300)), L"first text");
  EXPECT_EQ(outer_size(first).cx, 400);
  EXPECT_EQ(harness::windows_of_class(L"VantorixStaticRecompInformationWindow"), 1);

  // The About command does not take that path. The window already open is destroyed and a new one
  // is made, or the text of another message would remain under About.
  open_about();
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(text_of(g_info_window), L"About Vantorix");
  EXPECT_EQ(text_of(GetDlgItem(g_info_window, 5300)), w(kAboutText));
}

// Presses the key with the focus on `target` and delivers its key-down through the front end's
// routing at once. The focus is checked before the queue is read again: the virtual display's
// own focus events would race with it.
void route_key_now(HWND target, UINT key) {
  SetFocus(target);
  harness::press_keys({key});
  MSG msg;
  // Takes just the key-down meant for the target. If the focus had gone elsewhere the message
  // would not match, nothing would be routed, and the caller's check that the window closed would
  // fail.
  if (PeekMessageW(&msg, target, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) route_queued_message(&msg);
}

TEST_F(InfoWindows, EscapeCloseAndTheCloseBoxGiveTheFocusBack) {
  start_with("[General]\r\nWelcomeShown=1\r\n");
  // The lambdas capture nothing, so they convert to plain function pointers. Each gets the window
  // of its own round.
  struct Way {
    const char* name;
    void (*close)(HWND info);
  } ways[] = {
      {"Escape in the text box", [](HWND info) { route_key_now(GetDlgItem(info, 5300), VK_ESCAPE); }},
      {"Escape on Close", [](HWND info) { route_key_now(GetDlgItem(info, 5301), VK_ESCAPE); }},
      {"Close", [](HWND info) { harness::click_now(GetDlgItem(info, 5301)); }},
      {"the close box", [](HWND info) { harness::click_close_box(info); }},
  };
  HWND settings_button = control(1012);
  for (const Way& way : ways) {
    // The focus starts on a known button, which is the one that must have it again after each way
    // of closing.
    focus_with_event(settings_button);
    open_about();
    HWND info = g_info_window;
    // Shows that the window really took the focus. Without this, the check after closing could
    // pass although nothing was given back.
    ASSERT_NE(GetFocus(), settings_button);
    way.close(info);
    // These checks come before the pump on purpose: closing destroys the window, clears
    // g_info_window and returns the focus at once, without waiting for queued messages.
    EXPECT_FALSE(IsWindow(info)) << way.name;
    EXPECT_EQ(g_info_window, nullptr) << way.name;
    EXPECT_EQ(GetFocus(), settings_button) << way.name;
    // Drains what is left, such as the key-up, before the next round.
    pump();
  }
}

TEST_F(InfoWindows, TheFirstRunWelcomeWindowWaitsForItsCloseThenStoresWelcomeShownAndContinues) {
  ASSERT_EQ(start(), 1);  // no settings.ini: the first run
  HWND welcome = g_welcome_window;
  ASSERT_NE(welcome, nullptr);
  EXPECT_EQ(harness::class_of(welcome), L"VantorixGettingStartedWindow");
  EXPECT_EQ(text_of(welcome), L"Welcome");
  EXPECT_EQ(GetWindow(welcome, GW_OWNER), g_main_window);
  EXPECT_EQ(harness::ex_style_of(welcome) & (WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT),
            WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT);
  // Welcome holds the main window disabled, yet start() has already returned: the rest of the
  // start-up waits for a posted message and not inside a nested loop.
  EXPECT_FALSE(harness::enabled(g_main_window));
  EXPECT_EQ(startup_pending, 1u) << "the start-up waits";
  EXPECT_EQ(ini(L"General", L"WelcomeShown"), L"0");

  // The expected size comes from the real monitor, so the test does not depend on one resolution.
  // A work area of 800 by 600 gives 768 by 568, and a large one gives 820 by 720.
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(g_main_window, MONITOR_DEFAULTTONEAREST), &monitor);
  const LONG work_w = monitor.rcWork.right - monitor.rcWork.left, work_h = monitor.rcWork.bottom - monitor.rcWork.top;
  EXPECT_EQ(outer_size(welcome).cx, std::min<LONG>(820, work_w - 32));
  EXPECT_EQ(outer_size(welcome).cy, std::min<LONG>(720, work_h - 32));

  HWND title = FindWindowExW(welcome, nullptr, L"STATIC", nullptr);
  HWND text = welcome_text_box();
  HWND close = GetDlgItem(welcome, 5400);
  ASSERT_TRUE(title && text && close);
  EXPECT_EQ(text_of(title), L"Welcome");
  EXPECT_EQ(text_of(text), w(kWelcomeText));
  EXPECT_EQ(harness::style_of(text) & kTextBoxStyle, static_cast<LONG>(kTextBoxStyle));
  EXPECT_EQ(text_of(close), L"&Close");
  EXPECT_EQ(harness::style_of(close) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetFocus(), text);
  // Both start at 1, so the zeros below show that the control answered. A selection would have
  // differing ends.
  DWORD from = 1, to = 1;
  SendMessageW(text, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 0u) << "nothing selected";
  const RECT c = client_of(welcome);
  EXPECT_TRUE(same_rect(harness::rect_in_parent(title), 24, 16, c.right - 48, 34));
  EXPECT_TRUE(same_rect(harness::rect_in_parent(text), 20, 56, c.right - 40, c.bottom - 126));
  // The same places as in the layout test, but taken from the real client area, which shows that
  // the window applies the computed layout.
  EXPECT_TRUE(same_rect(harness::rect_in_parent(close), (c.right - 120) / 2, c.bottom - 48, 120, 34));

  HDC dc = GetDC(welcome);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(welcome, dc);
  const LOGFONTW title_font = font_of(title), body_font = font_of(text);
  // A negative lfHeight asks for the character height in pixels, which is points times dpi over
  // 72. MulDiv rounds to the nearest: 19 points at 96 dpi are 25.33 and give 25, and 10 points are
  // 13.33 and give 13.
  EXPECT_EQ(title_font.lfHeight, -MulDiv(19, dpi, 72));
  EXPECT_EQ(body_font.lfHeight, -MulDiv(10, dpi, 72));
  // The literal pixel values hold at 96 dpi alone; at other settings just the formula above is
  // checked.
  if (dpi == 96) {
    EXPECT_EQ(title_font.lfHeight, -25);
    EXPECT_EQ(body_font.lfHeight, -13);
  }
  EXPECT_EQ(title_font.lfWeight, 600);
  EXPECT_EQ(body_font.lfWeight, 400);
  EXPECT_EQ(std::wstring(title_font.lfFaceName), L"Segoe UI");
  // Close uses the body size and not that of the title.
  EXPECT_EQ(font_of(close).lfHeight, body_font.lfHeight);
  save_shot(welcome, "welcome.png");

  harness::press_keys({VK_TAB});
  pump();
  EXPECT_EQ(GetFocus(), close);
  harness::press_keys({VK_TAB});
  pump();
  EXPECT_EQ(GetFocus(), text);

  // Enter acts as Close; the continuation is posted once.
  harness::press_keys({VK_RETURN});
  MSG msg;
  // Enter is taken from the queue by hand. A pump here would also deliver the continuation that
  // the close posts, and it could no longer be counted.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  route_queued_message(&msg);
  EXPECT_FALSE(IsWindow(welcome));
  EXPECT_EQ(g_welcome_window, nullptr);
  int continuations = 0;
  // The filter takes the continuation message and leaves the others queued. Dispatching inside the
  // loop runs the waiting start-up step, and would also count a second message if that step posted
  // one.
  while (PeekMessageW(&msg, g_main_window, kMsgStartupContinue, kMsgStartupContinue, PM_REMOVE)) {
    ++continuations;
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(continuations, 1);
  // From here on the checks need the dispatch above: the continuation ends the pending start-up,
  // and its status line and the focus on control 1001 follow from it.
  EXPECT_EQ(startup_pending, 0u);
  EXPECT_TRUE(harness::enabled(g_main_window));
  EXPECT_EQ(ini(L"General", L"WelcomeShown"), L"1");
  EXPECT_EQ(g_frontend_settings.welcome_shown, 1u);
  EXPECT_EQ(text_of(control(1007)), L"Browse for the required Vantorix ROM.");
  EXPECT_EQ(GetFocus(), control(1001));
}

TEST_F(InfoWindows, AnUnwritableSettingsFileLeavesWelcomeShownZeroAndWarns) {
  ASSERT_EQ(start(), 1);
  ASSERT_NE(g_welcome_window, nullptr);
  // settings.ini becomes a folder: the write fails.
  std::filesystem::remove(dir.path() / "settings.ini");
  // A folder of the same name keeps any file from being created or opened for writing at that
  // path.
  std::filesystem::create_directories(dir.path() / "settings.ini");
  HWND welcome = g_welcome_window;
  harness::click_close_box(welcome);
  // Delivers the posted continuation, which writes the failure to the status line and clears the
  // flag.
  pump();
  EXPECT_FALSE(IsWindow(welcome));
  // The value in memory stays 0 like the one on disk, so both agree that Welcome is still due at
  // the next launch.
  EXPECT_EQ(g_frontend_settings.welcome_shown, 0u);
  EXPECT_EQ(startup_pending, 0u);
  EXPECT_EQ(welcome_save_failed, 0u) << "reported and cleared by the continuation";
  EXPECT_EQ(text_of(control(1007)),
            L"Welcome closed, but its one-time setting could not be saved; it will appear again next launch.");
  EXPECT_TRUE(harness::enabled(g_main_window));
  std::filesystem::remove(dir.path() / "settings.ini");
}

TEST_F(InfoWindows, F1OpensWelcomeWithoutChangingWelcomeShownRaisesItAndClosesTheInformationWindow) {
  start_with("[General]\r\nWelcomeShown=1\r\n");
  // As if the first-run value were still 0.
  g_frontend_settings.welcome_shown = 0;
  // Memory and file are both set to 0. If opening or closing Welcome through F1 stored a 1 in
  // either place, the checks at the end would see it.
  WritePrivateProfileStringW(L"General", L"WelcomeShown", L"0", path(L"settings.ini").c_str());
  open_about();
  HWND info = g_info_window;

  harness::press_keys({VK_F1});
  pump();
  HWND welcome = g_welcome_window;
  ASSERT_NE(welcome, nullptr);
  EXPECT_FALSE(IsWindow(info)) << "the Information window closes";
  EXPECT_EQ(g_info_window, nullptr);
  EXPECT_FALSE(harness::enabled(g_main_window));

  // Moves the focus away from the text box first, so that finding it there after the second F1
  // proves that raising the window sets it.
  SetFocus(GetDlgItem(welcome, 5400));
  harness::press_keys({VK_F1});
  pump();
  EXPECT_EQ(g_welcome_window, welcome) << "raised, not opened again";
  EXPECT_EQ(harness::windows_of_class(L"VantorixGettingStartedWindow"), 1);
  EXPECT_EQ(GetFocus(), welcome_text_box());

  harness::press_keys({VK_ESCAPE});
  pump();
  EXPECT_FALSE(IsWindow(welcome));
  // Closing enables the main window again just as after a first run. The difference lies in
  // WelcomeShown, which the F1 path leaves alone.
  EXPECT_TRUE(harness::enabled(g_main_window));
  EXPECT_EQ(g_frontend_settings.welcome_shown, 0u);
  EXPECT_EQ(ini(L"General", L"WelcomeShown"), L"0");
}

TEST_F(InfoWindows, WelcomePausesARunningGameAndItsCloseResumesIt) {
  start_with("[General]\r\nWelcomeShown=1\r\n");
  install_running_game();
  open_welcome_window(0);
  ASSERT_NE(g_welcome_window, nullptr);
  // Opening Welcome pauses the game and leaves the play layout, and both must be undone when it
  // closes.
  EXPECT_EQ(game_paused, 1u);
  EXPECT_EQ(play_layout_active, 0u);
  EXPECT_EQ(text_of(control(1007)), L"Paused while Welcome is open.");
  EXPECT_FALSE(harness::enabled(g_main_window));

  harness::click_now(GetDlgItem(g_welcome_window, 5400));
  pump();
  EXPECT_EQ(g_welcome_window, nullptr);
  EXPECT_EQ(game_paused, 0u) << "resumed";
  EXPECT_EQ(play_layout_active, 1u);
  EXPECT_TRUE(harness::enabled(g_main_window));

  // A paused game stays paused.
  enter_launcher_mode(nullptr);
  open_welcome_window(0);
  harness::click_now(GetDlgItem(g_welcome_window, 5400));
  pump();
  // The resume depends on what opening found. enter_launcher_mode had already paused this game
  // before Welcome opened, so closing must not start it.
  EXPECT_EQ(game_paused, 1u);
}

TEST_F(InfoWindows, ClosingTheMainWindowWhileWelcomeIsOpenNeitherEnablesNorResumes) {
  start_with("[General]\r\nWelcomeShown=1\r\n");
  install_running_game();
  open_welcome_window(0);
  ASSERT_NE(g_welcome_window, nullptr);
  // Installed after Welcome opened, so the disabling that goes with opening is not in the list.
  // What it holds comes from the closing.
  record_enables();
  HWND welcome = g_welcome_window;
  // A close from outside, as the task list or another program asks it: the disabled main
  // window's close box takes no click.
  SendMessageW(g_main_window, WM_CLOSE, 0, 0);
  // SendMessageW returns after the close has been handled, so Welcome and the main window are gone
  // here without a pump.
  EXPECT_FALSE(IsWindow(welcome));
  EXPECT_EQ(g_main_window, nullptr);
  EXPECT_EQ(closing, 1u);
  EXPECT_EQ(game_paused, 1u) << "not resumed";
  // No WM_ENABLE at all is as good as a disabling one; just an enabling 1 would fail.
  for (int enabled : g_enables) EXPECT_EQ(enabled, 0) << "never re-enabled";
}

TEST_F(InfoWindows, TheNoticeIsCentredModalAndClosedByEnterOrEscape) {
  start_with("[General]\r\nWelcomeShown=1\r\n");
  // A fixed place large enough for the notice. At 1000 by 760 the offsets are (1000 - 456) / 2 =
  // 272 and (760 - 178) / 2 = 291, so the notice lies at 312, 321.
  SetWindowPos(g_main_window, nullptr, 40, 30, 1000, 760, SWP_NOZORDER);
  struct Way {
    const char* name;
    UINT key;
  } ways[] = {{"Enter", VK_RETURN}, {"Escape", VK_ESCAPE}};
  for (const Way& way : ways) {
    bool checked = false;
    // show_fps60_notice does not return until the notice is closed, so the checks have to run
    // inside its message loop. They are queued before the call, with a delay that gives the window
    // time to appear.
    harness::after(150, [&] {
      HWND notice = FindWindowW(kNoticeClass, nullptr);
      ASSERT_NE(notice, nullptr) << way.name;
      checked = true;
      EXPECT_FALSE(harness::enabled(g_main_window)) << "disabled while it runs";
      EXPECT_EQ(text_of(notice), L"Experimental 60 FPS");
      EXPECT_EQ(GetWindow(notice, GW_OWNER), g_main_window);
      EXPECT_TRUE(harness::ex_style_of(notice) & WS_EX_DLGMODALFRAME);
      EXPECT_EQ(harness::style_of(notice) & WS_THICKFRAME, 0);
      RECT r;
      GetWindowRect(notice, &r);
      RECT m;
      GetWindowRect(g_main_window, &m);
      // Computed from the main window's present rectangle and not from the numbers asked for
      // above, in case the system placed it differently.
      EXPECT_TRUE(same_rect(r, m.left + (m.right - m.left - 456) / 2, m.top + (m.bottom - m.top - 178) / 2, 456, 178))
          << r.left << "," << r.top << " " << r.right << "," << r.bottom << " main " << m.left << "," << m.top << " "
          << m.right << "," << m.bottom;
      HWND text = FindWindowExW(notice, nullptr, L"STATIC", nullptr);
      // The id is 1, IDOK, the default command that Enter gives in dialog handling.
      HWND close = GetDlgItem(notice, 1);
      ASSERT_TRUE(text && close);
      EXPECT_EQ(text_of(text), w(kFps60NoticeText));
      EXPECT_TRUE(harness::style_of(text) & SS_CENTER);
      EXPECT_TRUE(same_rect(harness::rect_in_parent(text), 20, 22, 400, 58));
      EXPECT_EQ(text_of(close), L"Close");
      // The button shares its centre with the text above it: 20 + 400 / 2 and 180 + 80 / 2 are
      // both 220.
      EXPECT_TRUE(same_rect(harness::rect_in_parent(close), 180, 104, 80, 28));
      EXPECT_EQ(GetFocus(), close);
      if (way.key == VK_RETURN) save_shot(notice, "fps60-notice.png");
      // The key is queued here and handled by the notice's loop after this callback has returned.
      harness::press_keys({way.key});
      // A key that never arrives fails the test instead of leaving the notice's loop running.
      harness::after(3000, [notice] {
        // The normal case: the key has closed the notice long before, and there is nothing left to
        // do.
        if (!IsWindow(notice)) return;
        ADD_FAILURE() << "the key left the notice open";
        DestroyWindow(notice);
      });
    });
    EXPECT_TRUE(harness::enabled(g_main_window));
    EXPECT_EQ(show_fps60_notice(), 1) << way.name;
    // The checks sit in a callback. Without this flag, the test would pass even if they had never
    // run or had stopped at the missing window.
    EXPECT_TRUE(checked) << way.name;
    EXPECT_EQ(FindWindowW(kNoticeClass, nullptr), nullptr) << way.name;
    EXPECT_TRUE(harness::enabled(g_main_window)) << way.name;
  }
}

TEST_F(InfoWindows, TheFirstSwitchToSixtyFpsShowsTheNoticeOnceAndAQuitIsPostedAgain) {
  start_with("[General]\r\nWelcomeShown=1\r\n");
  int shown = 0;
  // Queued before the menu choice, because choosing the command leads into the notice's modal
  // loop, and something inside that loop has to close it.
  harness::after(150, [&] {
    ++shown;
    if (HWND notice = FindWindowW(kNoticeClass, nullptr)) harness::click(GetDlgItem(notice, IDOK));
  });
  harness::choose_menu_item(1092);
  pump();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(g_frontend_settings.experimental_60fps, 1u);
  // The notice is marked as shown in memory and in the file, so it is not repeated in this run or
  // the next.
  EXPECT_EQ(g_frontend_settings.experimental_60fps_notice_shown, 1u);
  EXPECT_EQ(ini(L"General", L"Experimental60FPSNoticeShown"), L"1");
  EXPECT_EQ(text_of(control(1007)), L"Experimental 60 FPS enabled.");

  // Off and on again: no notice.
  harness::choose_menu_item(1092);
  pump();
  harness::choose_menu_item(1092);
  pump();
  EXPECT_EQ(g_frontend_settings.experimental_60fps, 1u);
  EXPECT_EQ(FindWindowW(kNoticeClass, nullptr), nullptr);

  // The quit arrives while the notice's own loop is reading messages. That loop must end, destroy
  // the window and post the quit again, or the outer loop would never learn of it.
  harness::after(100, [] { PostQuitMessage(7); });
  EXPECT_EQ(show_fps60_notice(), 1);
  EXPECT_EQ(FindWindowW(kNoticeClass, nullptr), nullptr) << "destroyed";
  EXPECT_TRUE(harness::enabled(g_main_window));
  MSG msg;
  // Removes the quit from the queue as well, so it cannot end a message loop that runs later on
  // this thread.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  // The exit code has to survive the second posting.
  EXPECT_EQ(msg.wParam, 7u);
}

}  // namespace
