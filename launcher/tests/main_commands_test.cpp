// The main window's menu, commands and keys, driven with real messages: the menu's texts and
// states, the settings commands, Tab navigation, the keys routed to the main window, the close
// deferred during a load, and the status line.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/window_harness.h"
#include "launcher/frontend.h"
#include "launcher/info_windows.h"
#include "launcher/main_window.h"
#include "launcher/startup.h"

namespace {

using harness::control;
using harness::menu_state;
using harness::pump;
using harness::text_of;

// Starts the launcher once per test with a settings file already in place. Derived fixtures add
// lines to that file through extra_settings.
class MainCommands : public harness::FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    // Has to be written before start. The extra lines land in the General section because it is
    // the last one, and each must bring its own line end.
    write("settings.ini", "[General]\r\nWelcomeShown=1\r\n" + extra_settings());
    ASSERT_EQ(start(), 1);
  }
  // Called from SetUp and not from a constructor, so a derived fixture's override takes effect.
  virtual std::string extra_settings() const { return ""; }
  bool grayed(UINT id) const { return (menu_state(id) & MF_GRAYED) != 0; }
  bool checked(UINT id) const { return (menu_state(id) & MF_CHECKED) != 0; }
  void install_host() {
    current_host = harness::host_from_synthetic_cartridge();
    ASSERT_NE(current_host, nullptr);
    // Needed because assigning current_host changes neither the buttons nor the menu by itself.
    update_controls();
  }
};

TEST_F(MainCommands, TheMenuTextsInOrder) {
  ASSERT_EQ(GetMenuItemCount(g_main_menu), 2);
  EXPECT_EQ(harness::menu_text(g_main_menu, 0), L"&File");
  EXPECT_EQ(harness::menu_text(g_main_menu, 1), L"&Settings");
  // Identifier 0 marks a separator. The part after the tab is the shortcut shown at the right of
  // the item.
  const std::vector<std::pair<UINT, std::wstring>> file = {
      {1019, L"&Browse ROM..."},          {1002, L"&Run\tF7"},
      {1003, L"&Play\tEscape"},           {1018, L"R&eset ROM"},
      {0, L""},                           {1024, L"Save Current Snapshot\t1"},
      {1025, L"Load Current Snapshot\t2"}, {1013, L"Save Snapshot...\tF2"},
      {1014, L"Load Snapshot...\tF3"},     {1021, L"Capture Game Frame\tF8"},
      {0, L""},                           {1010, L"E&xit\tAlt+F4"}};
  const std::vector<std::pair<UINT, std::wstring>> settings = {
      {1012, L"&Settings...\tF4"},
      {1004, L"&Controller Bindings...\tF5"},
      {1005, L"&Audio Settings...\tF6"},
      {1090, L"Prof&ile..."},
      {1091, L"&Leaderboard..."},
      {0, L""},
      {1020, L"Use &Full Screen When Playing"},
      {1092, L"Experimental &60 FPS"},
      {1022, L"Auto-&Run at Startup"},
      {0, L""},
      {1011, L"A&bout"}};
  for (int popup = 0; popup < 2; ++popup) {
    HMENU menu = GetSubMenu(g_main_menu, popup);
    const auto& items = popup == 0 ? file : settings;
    // Ends the test on a different count, because the loop below uses the expected list's size for
    // its positions.
    ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(items.size()));
    // Started anew for each popup: a letter must be unique within its own menu only. R, for
    // example, serves Run in File and Auto-Run in Settings.
    std::wstring letters;
    for (UINT i = 0; i < items.size(); ++i) {
      if (const wchar_t m = harness::mnemonic_of(harness::menu_text(menu, i))) {
        EXPECT_EQ(letters.find(m), std::wstring::npos) << popup << "/" << i << ": a letter claimed twice";
        letters += m;
      }
      if (items[i].first == 0) {
        EXPECT_TRUE(GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR) << popup << "/" << i;
        continue;
      }
      EXPECT_EQ(GetMenuItemID(menu, static_cast<int>(i)), items[i].first) << popup << "/" << i;
      EXPECT_EQ(harness::menu_text(menu, i), items[i].second) << popup << "/" << i;
    }
  }
}

TEST_F(MainCommands, GreyedItemsAndButtonsWhileIdleLoadingAndWithAGame) {
  // These are the items whose state changes; the loop in check over the other identifiers expects
  // those to stay available in all three states, even during a load.
  const UINT greyable[] = {1019, 1002, 1003, 1018, 1005, 1090, 1092};
  const int buttons[] = {1001, 1003, 1018, 1005, 1090, 1091, 1012, 1004, 1020, 1022, 1092};
  struct State {
    const char* what;
    std::vector<UINT> enabled_items;
    std::vector<int> enabled_buttons;
  };
  // Without a path there is nothing to run and without a game nothing to play or reset, so 1002,
  // 1003 and 1018 are off.
  const State idle = {"idle", {1019, 1005, 1090, 1092}, {1001, 1005, 1090, 1091, 1012, 1004, 1020, 1022, 1092}};
  // During a load only the button 1004 stays on. Menu items such as 1091 and 1012 remain available
  // although their buttons are disabled.
  const State loading = {"loading", {}, {1004}};
  const State game = {"with a game", {1003, 1018, 1005, 1090, 1092},
                      {1003, 1018, 1005, 1090, 1091, 1012, 1004, 1020, 1022, 1092}};
  // Tests both directions: an identifier listed in the state must be on, and one left out must be
  // off.
  auto check = [&](const State& s) {
    for (UINT id : greyable) {
      const bool on = std::find(s.enabled_items.begin(), s.enabled_items.end(), id) != s.enabled_items.end();
      EXPECT_EQ(grayed(id), !on) << s.what << ": menu " << id;
    }
    for (UINT id : {1024u, 1025u, 1013u, 1014u, 1021u, 1010u, 1012u, 1004u, 1091u, 1020u, 1022u, 1011u}) {
      EXPECT_FALSE(grayed(id)) << s.what << ": menu " << id;
    }
    for (int id : buttons) {
      const bool on = std::find(s.enabled_buttons.begin(), s.enabled_buttons.end(), id) != s.enabled_buttons.end();
      EXPECT_EQ(harness::enabled(control(id)), on) << s.what << ": button " << id;
    }
  };
  check(idle);
  EXPECT_EQ(text_of(control(1001)), L"&Browse");

  // Only marks a load as running, without starting one; the controls follow at update_controls.
  rom_load_set(1);
  update_controls();
  check(loading);
  rom_load_set(0);

  // A path in the box is enough to turn the button 1001 from Browse to Run and to free the menu's
  // Run.
  SetWindowTextW(control(1006), path(L"Rom\\A.sfc").c_str());
  update_controls();
  EXPECT_FALSE(grayed(1002)) << "Run with a path";
  EXPECT_EQ(text_of(control(1001)), L"&Run");

  install_host();
  // The path is still in the box, but with a game installed 1001 and 1002 are off all the same.
  check(game);
  EXPECT_EQ(text_of(control(1003)), L"&Play");

  // Check marks: 60 FPS from the setting, the other two from their boxes.
  EXPECT_FALSE(checked(1092) || checked(1020) || checked(1022));
  // Set directly in the settings, past the command and its notice, to show that update_controls
  // carries the value to both the menu and the box.
  g_frontend_settings.experimental_60fps = 1;
  harness::click_now(control(1020));
  update_controls();
  EXPECT_TRUE(checked(1092));
  EXPECT_EQ(harness::check_state(control(1092)), BST_CHECKED);
  EXPECT_TRUE(checked(1020));
  EXPECT_FALSE(checked(1022));
}

TEST_F(MainCommands, FullScreenFromTheMenuFlipsTheBoxAndAClickFlipsItOnce) {
  // A menu command leaves the box as it was, so the handler has to flip it.
  harness::choose_menu_item(1020);
  pump();
  EXPECT_EQ(harness::check_state(control(1020)), BST_CHECKED);
  EXPECT_TRUE(checked(1020));
  EXPECT_EQ(ini(L"General", L"FullScreenOnPlay"), L"1");

  // A clicked check box has already flipped itself. A handler that flipped it again, as for the
  // menu, would leave it checked.
  harness::click_now(control(1020));
  pump();
  EXPECT_EQ(harness::check_state(control(1020)), BST_UNCHECKED);
  EXPECT_FALSE(checked(1020));
  EXPECT_EQ(ini(L"General", L"FullScreenOnPlay"), L"0");
}

TEST_F(MainCommands, AutoRunReportsItsNewStateAndItsCheckMarkFollows) {
  harness::choose_menu_item(1022);
  pump();
  EXPECT_EQ(harness::check_state(control(1022)), BST_CHECKED);
  EXPECT_TRUE(checked(1022));
  EXPECT_EQ(ini(L"General", L"AutoRunOnLoad"), L"1");
  // Control 1007 is the status line; the text names the new state, so it must be made after the
  // flip.
  EXPECT_EQ(text_of(control(1007)), L"Auto-Run enabled for the next launch.");
  harness::click_now(control(1022));
  pump();
  EXPECT_FALSE(checked(1022));
  EXPECT_EQ(ini(L"General", L"AutoRunOnLoad"), L"0");
  EXPECT_EQ(text_of(control(1007)), L"Auto-Run disabled. Adjacent ROMs will load and wait for Play.");
}

// A window class of the notice's name whose windows refuse to be created.
LRESULT CALLBACK refuse_creation(HWND window, UINT message, WPARAM word, LPARAM param) {
  // Answering FALSE here makes CreateWindowExW fail and return null, which is how the test brings
  // about a notice that cannot open.
  if (message == WM_NCCREATE) return FALSE;
  return DefWindowProcW(window, message, word, param);
}

TEST_F(MainCommands, Fps60TheFirstTimeWithoutANoticeChangesNothing) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = refuse_creation;
  wc.hInstance = GetModuleHandleW(nullptr);
  // Taken before the launcher first needs the notice, so the window it asks for under this name
  // gets refuse_creation as its procedure.
  wc.lpszClassName = L"VantorixExperimental60FPSNotice";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  // Null stands for the menu route, the control for a click on the box. Both must end in the same
  // unchanged state.
  for (HWND from : {static_cast<HWND>(nullptr), control(1092)}) {
    if (from) {
      harness::click_now(from);  // the box flips itself, then is put back
    } else {
      harness::choose_menu_item(1092);
    }
    pump();
    EXPECT_EQ(text_of(control(1007)), L"The Experimental 60 FPS notice could not be opened.");
    EXPECT_EQ(g_frontend_settings.experimental_60fps, 0u);
    // The notice must not count as shown after failing to open, or the next attempt would switch
    // the mode on without it.
    EXPECT_EQ(g_frontend_settings.experimental_60fps_notice_shown, 0u);
    EXPECT_EQ(harness::check_state(control(1092)), BST_UNCHECKED);
    EXPECT_FALSE(checked(1092));
    EXPECT_EQ(ini(L"General", L"Experimental60FPS"), L"<missing>") << "nothing written";
  }
}

class Fps60AfterTheNotice : public MainCommands {
  // With the notice recorded as shown, the command switches the mode at once, which leaves the
  // toggle itself to be tested.
  std::string extra_settings() const override { return "Experimental60FPSNoticeShown=1\r\n"; }
};

TEST_F(Fps60AfterTheNotice, TheMenuAndTheBoxSwitchTheModeAndSaveIt) {
  harness::choose_menu_item(1092);
  pump();
  EXPECT_EQ(text_of(control(1007)), L"Experimental 60 FPS enabled.");
  EXPECT_EQ(ini(L"General", L"Experimental60FPS"), L"1");
  EXPECT_TRUE(checked(1092));
  EXPECT_EQ(harness::check_state(control(1092)), BST_CHECKED);
  harness::click_now(control(1092));
  pump();
  EXPECT_EQ(text_of(control(1007)), L"Experimental 60 FPS disabled.");
  EXPECT_EQ(ini(L"General", L"Experimental60FPS"), L"0");
  EXPECT_EQ(harness::check_state(control(1092)), BST_UNCHECKED);
}

TEST_F(MainCommands, TabAndShiftTabCycleThroughTheEnabledToolbarControls) {
  // The idle state's enabled buttons from left to right in Tab order. 1003 and 1018 are disabled
  // without a game, so Tab passes over them.
  const int order[] = {1001, 1005, 1090, 1091, 1012, 1004, 1020, 1022, 1092};
  ASSERT_EQ(GetFocus(), control(1001));
  // Runs one step past the last control to see the wrap: with nine entries, step 9 gives 9 % 9 =
  // 0, back at 1001.
  for (size_t i = 1; i <= std::size(order); ++i) {
    harness::press_keys({VK_TAB});
    pump();
    EXPECT_EQ(GetFocus(), control(order[i % std::size(order)])) << "Tab " << i;
  }
  // Counts backwards from 1001: step 1 gives (9 - 1) % 9 = 8, which is 1092, and step 9 returns to
  // 1001.
  for (size_t i = 1; i <= std::size(order); ++i) {
    harness::press_keys({VK_SHIFT, VK_TAB});
    pump();
    EXPECT_EQ(GetFocus(), control(order[(std::size(order) - i) % std::size(order)])) << "Shift+Tab " << i;
  }
}

TEST_F(MainCommands, EscapeReachesTheMainWindowFromAButtonAndIgnoresAutoRepeat) {
  install_host();
  ASSERT_EQ(game_paused, 1u);
  SetForegroundWindow(g_main_window);
  SetFocus(control(1004));
  harness::key_down(VK_ESCAPE);
  MSG down = {};
  // Taken from the queue by hand instead of through pump, so that the message can be inspected
  // here and sent again below as a repeat.
  ASSERT_TRUE(PeekMessageW(&down, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(down.hwnd, control(1004));
  EXPECT_EQ(down.wParam, static_cast<WPARAM>(VK_ESCAPE));
  // Bit 30 tells whether the key was already down before this message; it is what separates a
  // first press from an auto-repeat.
  EXPECT_EQ(down.lParam & (1 << 30), 0) << "a first press";
  route_queued_message(&down);
  EXPECT_EQ(game_paused, 0u) << "Play";
  // The keyboard's repeat of the held key: the same key-down with its previous-state bit set,
  // routed from the button the first one came to.
  MSG repeat = down;
  repeat.lParam |= 1 << 30;
  route_queued_message(&repeat);
  // Were the repeat obeyed, holding Escape would switch between Play and Pause for as long as the
  // key is down.
  EXPECT_EQ(game_paused, 0u) << "auto-repeat ignored";
  harness::key_up(VK_ESCAPE);
  pump();
  // A release followed by a new press counts again, so ignoring the repeat has not blocked the
  // key.
  harness::press_keys({VK_ESCAPE});
  pump();
  EXPECT_EQ(game_paused, 1u) << "Pause";
}

// With the focus on no window the active window gets its keys in the system form (as
// WM_SYSKEYDOWN); Escape and the function keys still do their work.
TEST_F(MainCommands, EscapeAndTheFunctionKeysWorkWithTheFocusOnNoWindow) {
  install_host();
  SetForegroundWindow(g_main_window);
  SetFocus(nullptr);
  harness::press_keys({VK_ESCAPE});
  pump();
  EXPECT_EQ(game_paused, 0u) << "Play";
  // Taken away again before each key, so that the test does not depend on where the previous
  // command left the focus.
  SetFocus(nullptr);
  harness::press_keys({VK_ESCAPE});
  pump();
  EXPECT_EQ(game_paused, 1u) << "Pause";
  SetFocus(nullptr);
  harness::press_keys({VK_F1});
  pump();
  ASSERT_NE(g_welcome_window, nullptr) << "F1 opens the Welcome window";
  EXPECT_TRUE(harness::visible(g_welcome_window));
  // The Welcome window is a separate window that F1 opened; it is removed here so that it does not
  // outlast the test.
  DestroyWindow(g_welcome_window);
  pump();
}

TEST_F(MainCommands, ABoundKeyReachesTheGameWhileAButtonHasTheFocus) {
  install_host();
  // Set directly instead of through enter_play_mode, which hides the toolbar: the button has to
  // stay on screen to hold the focus.
  game_paused = 0;
  SetForegroundWindow(g_main_window);
  SetFocus(control(1004));
  ASSERT_TRUE(main_window_has_focus());
  harness::key_down('D');  // bound to B by default
  pump();
  EXPECT_EQ(g_keypad.held, 0x8000);
  // held follows the key, while latched keeps the press after the release, so a tap that begins
  // and ends between two reads is not lost.
  EXPECT_EQ(g_keypad.latched, 0x8000);
  harness::key_up('D');
  pump();
  EXPECT_EQ(g_keypad.held, 0);
  EXPECT_EQ(g_keypad.latched, 0x8000);

  // Both taps are over before the check, so only latched can show them: B and Down give 0x8400,
  // without Up's bit.
  harness::press_keys({VK_UP});
  harness::press_keys({VK_DOWN});
  pump();
  EXPECT_EQ(g_keypad.latched, 0x8000 | 0x0400) << "Down drops the latched Up";
  EXPECT_EQ(GetFocus(), control(1004)) << "the arrows move no focus";

  game_paused = 1;
  // Empties both fields first, so that anything found in held would have to come from the press
  // made while paused.
  keypad_clear(&g_keypad);
  harness::key_down('D');
  pump();
  EXPECT_EQ(g_keypad.held, 0) << "paused";
  harness::key_up('D');
  pump();
}

TEST_F(MainCommands, CloseDuringALoadWaitsAndCloseOtherwiseWritesTheSettings) {
  rom_load_set(1);
  harness::click_close_box(g_main_window);
  // pump returns true once it meets the quit message, so false means that the loop goes on.
  EXPECT_FALSE(pump());
  EXPECT_TRUE(IsWindow(g_main_window));
  // The request is only remembered: closing stays 0 and the window lives on until the load has
  // stopped.
  EXPECT_EQ(close_pending, 1u);
  EXPECT_EQ(closing, 0u);
  EXPECT_EQ(text_of(control(1007)), L"Stopping the ROM load, then closing...");
  EXPECT_FALSE(harness::enabled(control(1001)));
  rom_load_set(0);
  // This brings the buttons back but does not carry out the remembered close, so the test can go
  // on using the window and close it itself below.
  update_controls();  // as the load's end does

  // The boxes are the source of their settings at exit: checked by clicks, then written again
  // at exit over a settings.ini that has gone meanwhile.
  harness::click_now(control(1022));
  harness::click_now(control(1020));
  // With the file gone, whatever is read after the close must have been written during it and not
  // by the two clicks.
  std::filesystem::remove(path(L"settings.ini"));
  harness::click_close_box(g_main_window);
  EXPECT_TRUE(pump()) << "the loop's quit message";
  EXPECT_EQ(g_main_window, nullptr);
  EXPECT_EQ(ini(L"General", L"AutoRunOnLoad"), L"1");
  EXPECT_EQ(ini(L"General", L"FullScreenOnPlay"), L"1");
  // The exit writes a complete file, not just the two values changed here.
  EXPECT_TRUE(harness::missing_settings_keys(path(L"settings.ini")).empty());
}

TEST_F(MainCommands, ExitFromTheMenuClosesTheWindow) {
  install_host();
  harness::choose_menu_item(1010);
  EXPECT_TRUE(pump());
  // The window owns the installed game at exit: it destroys it and resets the pointer, so a test
  // must not free it as well.
  EXPECT_EQ(current_host, nullptr) << "destroyed with the window";
}

std::vector<std::pair<DWORD, HWND>> g_events;
// Keeps only events about a window's client area as a whole. An out-of-context hook is called from
// the message loop, so the list fills only while messages are pumped.
void CALLBACK record_event(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
  if (object == OBJID_CLIENT && child == CHILDID_SELF) g_events.emplace_back(event, window);
}

TEST_F(MainCommands, TheStatusLineShowsAndAnnouncesEachText) {
  // Limited to this process, so other programs' value changes do not enter the list; thread 0
  // takes in all of its threads.
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, record_event,
                                       GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  struct Case {
    const char* utf8;
    std::wstring shown;
  } cases[] = {
      {"Ready.", L"Ready."},
      {"Caf\xC3\xA9 \xE2\x82\xAC", L"Caf\u00E9 \u20AC"},
      {"broken \xC3", L""},
      {nullptr, L""},
      {"", L""},
  };
  // A text that is not valid UTF-8, here a lead byte without its continuation, is dropped whole,
  // and null counts as empty.
  for (const Case& c : cases) {
    // Gives each case a different text to replace, so the empty ones are a real change too.
    set_status_utf8("x");
    pump();  // its announcement arrives here
    g_events.clear();
    set_status_utf8(c.utf8);
    pump();
    EXPECT_EQ(text_of(control(1007)), c.shown) << (c.utf8 ? c.utf8 : "null");
    // Exactly one announcement for each call, from the status control, even when the new text is
    // empty.
    EXPECT_EQ(g_events, (std::vector<std::pair<DWORD, HWND>>{{EVENT_OBJECT_VALUECHANGE, control(1007)}}));
  }
  // 511 characters is the longest text shown. One more empties the line instead of being cut to
  // fit.
  const std::string fits(511, 'a'), too_long(512, 'a');
  set_status_utf8(fits.c_str());
  EXPECT_EQ(text_of(control(1007)).size(), 511u);
  set_status_utf8(too_long.c_str());
  EXPECT_EQ(text_of(control(1007)), L"");
  UnhookWinEvent(hook);
}

// What the main window got from its keys: the toolbar's commands (taken here, so that no tool
// window opens) and the popups its menu bar opened (closed again at once).
std::vector<UINT> g_toolbar_commands;
std::vector<HMENU> g_popups;
int g_menu_loops = 0;
// The window's own procedure, saved when the recorder takes its place; messages not kept back are
// passed on to it.
WNDPROC g_main_proc = nullptr;
LRESULT CALLBACK recording_main_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  // A command from a control carries its window handle in the last parameter, one from the menu
  // carries 0. Only the former are kept back, so menu commands still work.
  if (message == WM_COMMAND && param) {
    g_toolbar_commands.push_back(LOWORD(word));
    return 0;
  }
  if (message == WM_ENTERMENULOOP) {
    ++g_menu_loops;
    // An open menu runs a loop of its own and would hold up the test. The call is delayed so that
    // it arrives once that loop is running.
    harness::after(1, [] { EndMenu(); });
  }
  // The high word is nonzero for the window's system menu, which is not counted here.
  if (message == WM_INITMENUPOPUP && !HIWORD(param)) g_popups.push_back(reinterpret_cast<HMENU>(word));
  return CallWindowProcW(g_main_proc, window, message, word, param);
}

class MainMnemonics : public MainCommands {
 protected:
  void SetUp() override {
    MainCommands::SetUp();
    SetWindowTextW(control(1006), path(L"Rom\\A.sfc").c_str());
    update_controls();
    // Replaced only after the launcher is up, and the records are emptied below, so that nothing
    // from the start is counted.
    g_main_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(g_main_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_main_proc)));
    SetForegroundWindow(g_main_window);
    g_toolbar_commands.clear();
    g_popups.clear();
    g_menu_loops = 0;
  }
  // Types the key (with Alt or without) with the focus on `focus`, then runs the loop a while.
  void type(UINT key, int focus, bool alt = true) {
    SetFocus(control(focus));
    if (alt) harness::type_alt_key(key);
    else harness::press_keys({key});
    // The condition never comes true, so the loop runs for the full 150 ms, which leaves time for
    // the delayed EndMenu.
    harness::run_until([] { return false; }, 150);
  }
};

TEST_F(MainMnemonics, EveryLetterOfTheWindowIsClaimedOnce) {
  std::wstring letters = harness::mnemonics(g_main_window);
  for (UINT i = 0; i < 2; ++i) letters += harness::mnemonic_of(harness::menu_text(g_main_menu, i));
  // The toolbar's ten letters in order, then F and S of the menu bar, with none repeated. R stands
  // for Run, because SetUp put a path in the box.
  EXPECT_EQ(letters, L"RPEAILTCUOFS");
  SetWindowTextW(control(1006), L"");
  update_controls();
  EXPECT_EQ(harness::mnemonic_of(text_of(control(1001))), L'B') << "the button's other label";
}

TEST_F(MainMnemonics, AltFAndAltSOpenTheirMenusAndChangeNothing) {
  const struct {
    UINT key;
    int popup;
  } cases[] = {{'F', 0}, {'S', 1}};
  for (const auto& c : cases) {
    g_popups.clear();
    type(c.key, 1001);
    // One popup and the right one: the list would also show a second menu opened on the way.
    EXPECT_EQ(g_popups, std::vector<HMENU>{GetSubMenu(g_main_menu, c.popup)}) << static_cast<char>(c.key);
    EXPECT_TRUE(g_toolbar_commands.empty()) << static_cast<char>(c.key);
  }
  EXPECT_EQ(g_menu_loops, 2);
  g_popups.clear();
  // Unlike Alt with a letter, F10 enters the menu loop without opening a popup, so the loop count
  // rises and the list stays empty.
  type(VK_F10, 1001, false);
  EXPECT_EQ(g_menu_loops, 3) << "F10 selects the menu bar";
  EXPECT_EQ(g_popups.size(), 0u);
  EXPECT_EQ(harness::check_state(control(1020)), BST_UNCHECKED);
  EXPECT_EQ(ini(L"General", L"FullScreenOnPlay"), L"<missing>") << "nothing written";
}

TEST_F(MainMnemonics, EachToolbarLetterWithAltPressesItsControlAndAPlainLetterNone) {
  struct Case {
    UINT key;
    std::vector<UINT> commands;  // none while the control is disabled
  };
  // P and E belong to 1003 and 1018, which are disabled without a game, so their letters must send
  // nothing.
  const Case without_game[] = {{'R', {1001}}, {'P', {}},     {'E', {}},     {'A', {1005}}, {'I', {1090}},
                               {'L', {1091}}, {'T', {1012}}, {'C', {1004}}, {'U', {1020}}, {'O', {1022}}};
  // With a game 1001 is disabled, so neither of its two letters, B or R, may send a command.
  const Case with_game[] = {{'B', {}}, {'R', {}}, {'P', {1003}}, {'E', {1018}}};
  for (const Case& c : without_game) {
    g_toolbar_commands.clear();
    type(c.key, 1004);
    EXPECT_EQ(g_toolbar_commands, c.commands) << static_cast<char>(c.key);
  }
  install_host();
  for (const Case& c : with_game) {
    g_toolbar_commands.clear();
    type(c.key, 1004);
    EXPECT_EQ(g_toolbar_commands, c.commands) << "with a game: " << static_cast<char>(c.key);
  }
  // No toolbar letter was passed on to the menu bar.
  EXPECT_TRUE(g_popups.empty());
  // Paused, the game keys E (L) and A (Y) press nothing.
  g_toolbar_commands.clear();
  // Typed without Alt while a button has the focus, where a dialog's key handling would otherwise
  // take a plain letter as a mnemonic.
  for (UINT key : {'E', 'A', 'P'}) type(key, 1003, false);
  EXPECT_TRUE(g_toolbar_commands.empty());
}

}  // namespace
