// Start-up of the front end on a temporary program folder, and the main window it creates:
// class, title, sizes, the toolbar's controls and their layout.
#include <gtest/gtest.h>

#include "harness/window_harness.h"
#include "held_file.h"
#include "launcher/frontend.h"
#include "launcher/presentation.h"
#include "launcher/profile_store.h"
#include "launcher/text16.h"
#include "launcher/startup.h"

namespace {

using harness::control;
using harness::text_of;

// Runs the front end's start-up in a temporary program folder and checks the files, settings and
// windows it leaves behind. The StartUp tests call start() themselves, after putting files in the
// folder where the case needs them, then read controls by id and the launcher's globals. A test
// that starts more than once runs TearDown and SetUp in between. The MainWindow fixture does the
// start in its own SetUp, so its tests begin with an open window. Wide text is narrowed one unit
// to one char for messages and ini lines, so it has to be ASCII to survive.
std::string narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

class StartUp : public harness::FrontendTest {};

TEST_F(StartUp, AFirstStartWritesEveryDefaultAndAsksForTheImage) {
  ASSERT_EQ(start(), 1);
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "settings.ini"));
  const auto missing = harness::missing_settings_keys(path(L"settings.ini"));
  // The streamed message is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(missing.empty()) << narrow(missing.front());
  EXPECT_EQ(ini(L"General", L"WelcomeShown"), L"0");
  EXPECT_EQ(ini(L"Input", L"Action0"), L"38");
  EXPECT_EQ(ini(L"Audio", L"OutputSampleRate"), L"48000");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Data"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Rom")) << "made for the player's image";

  // The first-run Welcome window holds the rest of the start-up until it is closed.
  ASSERT_NE(g_welcome_window, nullptr);
  EXPECT_EQ(startup_pending, 1u);
  // Closing the window is what stores WelcomeShown=1 and lets the rest of the start run: the
  // prompt, the focus and startup_pending back at 0 are checked only after the messages are
  // pumped.
  harness::click_close_box(g_welcome_window);
  harness::pump();
  EXPECT_EQ(ini(L"General", L"WelcomeShown"), L"1");
  EXPECT_EQ(text_of(control(1007)), L"Browse for the required Vantorix ROM.");
  EXPECT_EQ(text_of(control(1001)), L"&Browse");
  EXPECT_EQ(GetFocus(), control(1001));
  EXPECT_EQ(startup_pending, 0u);
  EXPECT_EQ(text_of(control(1006)), L"");

  wchar_t current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  EXPECT_EQ(std::filesystem::path(current), dir.path());
}

TEST_F(StartUp, AnImageInTheRomFolderIsOfferedToRun) {
  write("Rom\\b.SFC", "b");
  write("Rom\\A.sfc", "a");
  // A folder whose name ends in .sfc and sorts ahead of both images. It must be passed over, which
  // leaves A.sfc as the first file by name although b.SFC was written earlier.
  std::filesystem::create_directories(dir.path() / "Rom" / "0.sfc");
  // With the Welcome already marked as shown, nothing holds up the start and the result can be
  // read straight after start().
  write("settings.ini", "[General]\r\nWelcomeShown=1\r\n");
  ASSERT_EQ(start(), 1);
  EXPECT_EQ(text_of(control(1006)), path(L"Rom\\A.sfc"));
  EXPECT_EQ(text_of(control(1001)), L"&Run");
  EXPECT_EQ(text_of(control(1007)), L"ROM found in the Rom folder. Choose Run to start.");
  EXPECT_EQ(GetFocus(), control(1001));
  EXPECT_EQ(rom_found_at_startup, 1u);
}

TEST_F(StartUp, AStoredPathIsUsedOnlyWhenItNamesAFile) {
  struct Case {
    const char* what;
    std::wstring stored;
    std::wstring chosen;
  } cases[] = {
      {"a file elsewhere", path(L"Elsewhere\\mine.sfc"), path(L"Elsewhere\\mine.sfc")},
      {"a folder", path(L"Elsewhere"), path(L"Rom\\A.sfc")},
      {"a missing file", path(L"Elsewhere\\gone.sfc"), path(L"Rom\\A.sfc")},
  };
  // Written once for all three rows, so the folder has to outlast the TearDown at the end of each
  // pass. A.sfc is there in each row, which shows that a stored path naming a real file wins over
  // the Rom folder.
  write("Rom\\A.sfc", "a");
  write("Elsewhere\\mine.sfc", "m");
  for (const Case& c : cases) {
    write("settings.ini", "[General]\r\nWelcomeShown=1\r\n[ROM]\r\nPath=" + narrow(c.stored) + "\r\n");
    ASSERT_EQ(start(), 1) << c.what;
    EXPECT_EQ(text_of(control(1006)), c.chosen) << c.what;
    EXPECT_EQ(text_of(control(1007)), L"ROM found in the Rom folder. Choose Run to start.") << c.what;
    // Ends this start and prepares the fixture for the next row. The last SetUp is paired with the
    // TearDown that the test framework runs itself.
    TearDown();
    SetUp();
  }
}

TEST_F(StartUp, AutoRunWithAnImageStartsLoadingAtOnce) {
  write("Rom\\A.sfc", "a");
  write("settings.ini", "[General]\r\nWelcomeShown=1\r\nAutoRunOnLoad=1\r\n");
  ASSERT_EQ(start(), 1);
  // The load ran at once: the one-byte image is refused.
  ASSERT_TRUE(harness::run_until([] { return rom_load_active() == 0 && !g_loader_thread; }, 10000));
  // The wait above ends only when no load is active and the loader thread is gone, so the refusal
  // has been reported by now and a second box would be counted too.
  ASSERT_EQ(harness::message_boxes().size(), 1u);
  EXPECT_EQ(harness::message_boxes()[0].text, L"The exact 524,288-byte Vantorix (USA) NTSC ROM is required.");
  EXPECT_EQ(text_of(control(1007)), L"The exact 524,288-byte Vantorix (USA) NTSC ROM is required.");
  // The toolbar check box and the menu item share the id 1022, and both have to show the stored
  // AutoRunOnLoad.
  EXPECT_EQ(harness::check_state(control(1022)), BST_CHECKED);
  EXPECT_EQ(harness::menu_state(1022) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
}

TEST_F(StartUp, AnUnreadableProgramFileKeepsTheDefaultsAndStillOpensTheWindow) {
  // The long name is 3 + 4,093 = 4,096 units. None of the three yields a program folder, so the
  // settings path stays empty as well and the start has nowhere to read or write settings.
  const std::wstring names[] = {L"", L"C:\\" + std::wstring(4093, L'x'), L"Launcher.exe"};  // empty, 4,096 units, no folder
  for (const std::wstring& name : names) {
    harness::set_module_file_name(name);
    ASSERT_EQ(start(), 1) << name.size();
    EXPECT_TRUE(IsWindowVisible(g_main_window));
    EXPECT_EQ(g_program_folder[0], L'\0');
    EXPECT_EQ(g_settings_path[0], L'\0');
    EXPECT_EQ(g_frontend_settings.ntsc_frame_lock, 1u);
    EXPECT_EQ(text_of(control(1007)), L"Browse for the required Vantorix ROM.");
    TearDown();
    SetUp();
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "settings.ini"));
}

// The values differ from the defaults, for example IntegerScale 3 against 0, so a test can tell
// whether the file was read. The same bytes serve later as the proof that nothing was written.
const char kPlayersSettings[] = "[General]\r\nWelcomeShown=1\r\nIntegerScale=3\r\nFullScreenOnPlay=1\r\n[Audio]\r\n"
                                "VolumePercent=20\r\n";

TEST_F(StartUp, ASettingsFileHeldPastTheRetriesIsNeverOverwritten) {
  write("settings.ini", kPlayersSettings);
  HeldFile held(path(L"settings.ini"), kHoldUntilReleased);
  ASSERT_TRUE(held.holding());
  const ULONGLONG started = GetTickCount64();
  ASSERT_EQ(start(), 1);
  // The bound sits 100 ms under the two seconds of retries, which leaves room for the coarse steps
  // of the tick count.
  EXPECT_GE(GetTickCount64() - started, 1900u) << "tried again for two seconds";
  EXPECT_EQ(settings_unreadable, 1u);
  EXPECT_EQ(g_frontend_settings.integer_scale, 0u) << "the defaults";
  // The expected volume is taken from the defaults function and not written as a number, so a
  // changed default does not break this test.
  AudioSettings audio_defaults;
  settings_audio_defaults(&audio_defaults);
  EXPECT_EQ(g_audio_settings.volume_percent, audio_defaults.volume_percent);
  EXPECT_EQ(g_welcome_window, nullptr) << "the first-run window could not be marked as shown";
  EXPECT_EQ(startup_pending, 0u);
  EXPECT_EQ(text_of(control(1007)), L"settings.ini could not be read; settings will not be saved this time.");

  // Once the other program lets go, neither a changed setting nor the exit writes a key.
  held.release();
  // One choice switches full screen on because the run began from the defaults. Had the stored
  // FullScreenOnPlay=1 been read, the same choice would have switched it off.
  harness::choose_menu_item(1020);
  harness::choose_menu_item(1022);
  harness::pump();
  EXPECT_EQ(g_frontend_settings.full_screen_on_play, 1u) << "in force for this run";
  // The exit is a second occasion to save, so the window is closed before the file is compared
  // byte for byte.
  harness::click_close_box(g_main_window);
  harness::pump();
  EXPECT_EQ(read_file(dir.path() / "settings.ini"), kPlayersSettings);
}

TEST_F(StartUp, ASettingsFileLetGoWithinTheRetriesIsRead) {
  write("settings.ini", kPlayersSettings);
  // Held for 400 ms, well inside the two seconds of retries, so a later attempt succeeds and the
  // start goes on with the player's values and saving enabled.
  HeldFile held(path(L"settings.ini"), 400);
  ASSERT_TRUE(held.holding());
  ASSERT_EQ(start(), 1);
  EXPECT_EQ(settings_unreadable, 0u);
  EXPECT_EQ(g_frontend_settings.integer_scale, 3u);
  EXPECT_EQ(g_audio_settings.volume_percent, 20);
  EXPECT_EQ(text_of(control(1007)), L"Browse for the required Vantorix ROM.");
  harness::choose_menu_item(1022);
  harness::pump();
  EXPECT_EQ(ini(L"General", L"AutoRunOnLoad"), L"1") << "saved as usual";
}

// The check reads settings.ini up to the store's limit, the largest file it writes: a file of
// the limit exactly is read, one byte more is refused at once, said with its size, and kept.
TEST_F(StartUp, ASettingsFilePastTheLimitIsRefusedAtOnceWithItsSizeAndKept) {
  std::string big = kPlayersSettings;
  big += "[Notes]\r\n";
  while (big.size() + 92 <= kSettingsFileMaxBytes) big += "Line=" + std::string(85, 'x') + "\r\n";
  // Each filler line is 5 + 85 + 2 = 92 bytes, so the loop leaves less than 92 to fill. From 99
  // bytes, 11,396 lines reach 1,048,531 and leave 45: "End=" and the line end take 6, and 39 y's
  // the rest. The remainder must be at least 6, or the unsigned subtraction wraps; recheck this
  // when kPlayersSettings changes.
  big += "End=" + std::string(kSettingsFileMaxBytes - big.size() - 6, 'y') + "\r\n";
  ASSERT_EQ(big.size(), kSettingsFileMaxBytes);
  write("settings.ini", big);
  ASSERT_EQ(start(), 1);
  EXPECT_EQ(settings_unreadable, 0u) << "the limit itself is read";
  EXPECT_EQ(g_frontend_settings.integer_scale, 3u);
  TearDown();
  SetUp();

  big += "z";
  write("settings.ini", big);
  const ULONGLONG started = GetTickCount64();
  ASSERT_EQ(start(), 1);
  // A file that is too large will not shrink by waiting, so the refusal must come well before the
  // two seconds that a held file costs.
  EXPECT_LT(GetTickCount64() - started, 1500u) << "no retries";
  EXPECT_EQ(settings_unreadable, 1u);
  EXPECT_EQ(g_welcome_window, nullptr);
  EXPECT_EQ(text_of(control(1007)), L"settings.ini is 1,048,577 bytes, more than the 1,048,576 that a start reads; "
                                    L"settings will not be saved this time.");
  // The status line has to name the change, say that it holds for this run only and repeat the
  // reason, so the player learns at each change that it is not kept.
  harness::choose_menu_item(1020);
  harness::pump();
  EXPECT_EQ(text_of(control(1007)), L"Full screen when playing turned on for this run only. settings.ini is 1,048,577 "
                                    L"bytes, more than the 1,048,576 that a start reads; settings will not be saved "
                                    L"this time.");
  harness::click_close_box(g_main_window);
  harness::pump();
  EXPECT_EQ(read_file(dir.path() / "settings.ini"), big);
}

// A first start over a settings.ini whose UTF-16 would pass the limit (a comment block in UTF-8):
// closing the Welcome cannot store that it was seen, and the status line says why.
TEST_F(StartUp, AWelcomeThatCannotBeStoredSaysTheSizeTheFileWouldHave) {
  // There is no WelcomeShown key here, so the Welcome opens. The loop ends at 600,019 bytes, which
  // is under the limit and can be read, but two bytes a character make over 1,200,000 when the
  // file is stored as UTF-16.
  std::string notes = "[General]\r\nIntegerScale=3\r\n";
  while (notes.size() < 600000) notes += "; " + std::string(70, '-') + "\r\n";
  write("settings.ini", notes);
  ASSERT_EQ(start(), 1);
  ASSERT_NE(g_welcome_window, nullptr);
  harness::click_close_box(g_welcome_window);
  harness::pump();
  // The size comes from the store's own record of the refused write, so the expected message need
  // not repeat how the new file is encoded.
  const uint64_t refused = profile_refused_size(utf16(g_settings_path));
  ASSERT_GT(refused, kSettingsFileMaxBytes);
  char16_t size[32];
  text16_format_count(size, 32, refused);
  EXPECT_EQ(text_of(control(1007)), L"Welcome closed, but its one-time setting could not be saved; it will appear again "
                                    L"next launch. settings.ini would be " + std::wstring(wide(size)) +
                                    L" bytes, more than the 1,048,576 that a start reads, so it was not written.");
  // A refused write must leave the old file as it was, still in UTF-8.
  EXPECT_EQ(read_file(dir.path() / "settings.ini"), notes);
}

TEST_F(StartUp, TheFirstWindowIsFittedIntoTheWorkArea) {
  // On this display 1,024 x 820 fits; a window larger than the work area, as 1,024 x 820 is on a
  // 1,024 x 768 screen, is cut to it and moved inside.
  write("settings.ini", "[General]\r\nWelcomeShown=1\r\n");
  ASSERT_EQ(start(), 1);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(g_main_window, MONITOR_DEFAULTTONEAREST), &monitor));
  const RECT work = monitor.rcWork;
  RECT r = {};
  GetWindowRect(g_main_window, &r);
  EXPECT_TRUE(r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom);

  // Makes the window 120 wider and 40 taller than the work area and shifts it by 100 and 150, so
  // that both the size and the position need correcting.
  SetWindowPos(g_main_window, nullptr, work.left + 100, work.top + 150, work.right - work.left + 120,
               work.bottom - work.top + 40, SWP_NOZORDER | SWP_NOACTIVATE);
  place_inside_work_area(g_main_window);
  GetWindowRect(g_main_window, &r);
  EXPECT_EQ(r.left, work.left);
  EXPECT_EQ(r.top, work.top);
  EXPECT_EQ(r.right, work.right);
  EXPECT_EQ(r.bottom, work.bottom);
}

TEST_F(StartUp, AClassThatCannotBeRegisteredEndsTheStartWithNoWindow) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kWelcomeWindowClass;
  // A class name can be registered only once for a module, so taking this one first makes the
  // start's own registration fail. The start must then return 0 before it has created the main
  // window or settings.ini.
  ASSERT_NE(RegisterClassExW(&wc), 0);
  EXPECT_EQ(start(), 0);
  EXPECT_EQ(g_main_window, nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "settings.ini"));
}

// Gives each test a main window that is already open. The base SetUp runs first, and
// WelcomeShown=1 keeps the Welcome from holding the start; if the ASSERT fails, the test body is
// not run.
class MainWindow : public harness::FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    write("settings.ini", "[General]\r\nWelcomeShown=1\r\n");
    ASSERT_EQ(start(), 1);
  }
};

TEST_F(MainWindow, ClassTitleStylesAndSizes) {
  EXPECT_EQ(harness::class_of(g_main_window), L"VantorixStaticRecompWindow");
  EXPECT_EQ(text_of(g_main_window), L"Launcher");
  // The constant combines several style bits, so the masked value is compared with the whole of
  // it; a plain truth test would pass with one bit set.
  EXPECT_EQ(harness::style_of(g_main_window) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
  EXPECT_TRUE(harness::ex_style_of(g_main_window) & WS_EX_CONTROLPARENT);
  RECT r;
  GetWindowRect(g_main_window, &r);
  EXPECT_EQ(r.right - r.left, 1024);
  EXPECT_EQ(r.bottom - r.top, 820);
  EXPECT_EQ(GetMenu(g_main_window), g_main_menu);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"VantorixStaticRecompWindow", &wc));
  // Without redraw styles or a background brush, Windows neither repaints the whole client area on
  // a resize nor fills it. The window has to do both itself.
  EXPECT_EQ(wc.style, 0u);
  EXPECT_EQ(wc.hbrBackground, nullptr);

  MINMAXINFO info = {};
  // The structure starts zeroed and is sent directly, so the two minimum sizes can only come from
  // the window's own answer.
  SendMessageW(g_main_window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 1020);
  EXPECT_EQ(info.ptMinTrackSize.y, 580);

  for (const wchar_t* name : {L"VantorixStaticRecompAudioSettings", L"VantorixStaticRecompSnapshotWindow",
                              L"VantorixStaticRecompInformationWindow", L"VantorixGettingStartedWindow"}) {
    WNDCLASSEXW other = {};
    other.cbSize = sizeof other;
    EXPECT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), name, &other)) << narrow(name);
    EXPECT_EQ(other.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)) << narrow(name);
  }
}

struct ToolbarRow {
  int id;
  const wchar_t* window_class;
  const wchar_t* text;
  LONG style;  // the type bits and WS_VISIBLE / WS_TABSTOP
  RECT place;  // the status line's right edge follows the client width
};

// The order of the rows matters: it is the expected order among the sibling windows, which is also
// the Tab order. The 0 in the row of 1007 is filled in by the test from the client width.
const ToolbarRow kToolbar[] = {
    {1001, L"Button", L"&Browse", BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, {8, 8, 100, 38}},
    {1003, L"Button", L"&Play", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, {106, 8, 178, 38}},
    {1018, L"Button", L"R&eset", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, {184, 8, 250, 38}},
    {1005, L"Button", L"&Audio", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, {256, 8, 322, 38}},
    {1090, L"Button", L"Prof&ile", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, {328, 8, 400, 38}},
    {1091, L"Button", L"&Leaderboard", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, {406, 8, 510, 38}},
    {1012, L"Button", L"Se&ttings", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, {516, 8, 598, 38}},
    {1004, L"Button", L"&Controls", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, {604, 8, 666, 38}},
    {1020, L"Button", L"F&ull screen", BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, {676, 10, 788, 36}},
    {1022, L"Button", L"Aut&o-Run", BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, {798, 10, 886, 36}},
    {1092, L"Button", L"60 FPS", BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, {894, 10, 988, 36}},
    {1006, L"Edit", L"", ES_AUTOHSCROLL, {0, 0, 1, 1}},
    {1007, L"Static", L"Browse for the required Vantorix ROM.", SS_NOPREFIX | WS_VISIBLE, {12, 48, 0, 72}},
};

TEST_F(MainWindow, TheThirteenToolbarControls) {
  RECT client;
  GetClientRect(g_main_window, &client);
  HWND previous = nullptr;
  for (const ToolbarRow& row : kToolbar) {
    HWND c = control(row.id);
    ASSERT_NE(c, nullptr) << row.id;
    // Windows treats class names without regard to case, so the comparison does too.
    EXPECT_EQ(_wcsicmp(harness::class_of(c).c_str(), row.window_class), 0) << row.id;
    EXPECT_EQ(text_of(c), row.text) << row.id;
    const LONG style = harness::style_of(c);
    // Only a button keeps its type in these low bits; in the edit and static styles they mean
    // other things, so they are left out there.
    const LONG type = row.window_class[0] == L'B' ? (style & BS_TYPEMASK) : 0;
    EXPECT_EQ(type | (style & (WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | SS_NOPREFIX)), row.style) << row.id;
    EXPECT_TRUE(style & WS_CHILD) << row.id;
    RECT place = row.place;
    // The status line ends 12 pixels short of the client's right edge.
    if (row.id == 1007) place.right = client.right - 12;
    const RECT actual = harness::rect_in_parent(c);
    EXPECT_TRUE(EqualRect(&place, &actual)) << row.id << ": " << actual.left << "," << actual.top << ","
                                            << actual.right << "," << actual.bottom;
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0)), GetStockObject(DEFAULT_GUI_FONT)) << row.id;
    // Created in table order: each follows the previous one among the main window's children.
    if (previous) {
      // GW_HWNDNEXT gives the sibling just below in the window order, so a control inserted
      // between two rows fails here even if each row is right by itself.
      EXPECT_EQ(GetWindow(previous, GW_HWNDNEXT), c) << row.id;
    }
    previous = c;
  }
  EXPECT_EQ(harness::check_state(control(1020)), BST_UNCHECKED);
  EXPECT_EQ(harness::check_state(control(1022)), BST_UNCHECKED);
}

TEST_F(MainWindow, TheLayoutFollowsTheClientWidth) {
  const struct {
    int width;
    // The status line ends at the width less 12: 820 gives 808 and 900 gives 888. Auto-Run starts
    // at 798 and shrinks only from 886 to 880, even though a client of 820 ends before that.
    int auto_run_right, status_right;
  } cases[] = {{820, 880, 808}, {900, 886, 888}};
  for (const auto& c : cases) {
    // Sending WM_SIZE runs the layout without resizing the window, so widths below the 1,020
    // minimum can be tried.
    SendMessageW(g_main_window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width, 700));
    EXPECT_EQ(harness::rect_in_parent(control(1022)).right, c.auto_run_right) << c.width;
    EXPECT_EQ(harness::rect_in_parent(control(1007)).right, c.status_right) << c.width;
    EXPECT_EQ(harness::rect_in_parent(control(1092)).left, 894) << c.width;
    const RECT field = harness::rect_in_parent(control(1006));
    EXPECT_EQ(field.right - field.left, 1) << c.width;
    EXPECT_FALSE(harness::visible(control(1006)));
  }

  // Nothing moves in the play layout; the client area is still repainted.
  play_layout_active = 1;
  // Clears any pending repaint, so the update area read below can only come from the WM_SIZE that
  // follows.
  ValidateRect(g_main_window, nullptr);
  SendMessageW(g_main_window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(1000, 700));
  // Still the places from the 900 pass; a layout at 1,000 would have moved this edge to 988.
  EXPECT_EQ(harness::rect_in_parent(control(1007)).right, 888);
  EXPECT_EQ(harness::rect_in_parent(control(1022)).right, 886);
  RECT update, client;
  GetClientRect(g_main_window, &client);
  ASSERT_TRUE(GetUpdateRect(g_main_window, &update, FALSE));
  EXPECT_TRUE(EqualRect(&update, &client));
  // The flag is a global of the launcher, so it is put back before the window is torn down and
  // other tests start.
  play_layout_active = 0;
}

}  // namespace
