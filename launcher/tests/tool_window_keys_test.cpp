// The keys of every tool window: the Alt+letter keys typed as the keyboard sends them (each
// window's mnemonics are unique, a label's letter moves the focus to the control after it, a
// button's letter presses it), Enter on the default or the focused push button, and F1 to F8
// from the Information and Welcome windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "launcher/audio_settings_window.h"
#include "launcher/controls_capture.h"
#include "launcher/controls_window.h"
#include "launcher/leaderboard_window.h"
#include "launcher/main_window.h"
#include "launcher/modal_loops.h"
#include "launcher/presentation.h"
#include "launcher/profile_window.h"
#include "launcher/settings_window.h"
#include "launcher/snapshot_window.h"
#include "launcher/info_windows.h"
#include "testing/fake_surfaces.h"
#include "tool_window_fixture.h"

namespace {

using harness::mnemonics;
using harness::text_of;

class ToolWindowKeys : public ToolWindowTest {
 protected:
  // A script for the window of `window_class` that first waits for it and checks its letters.
  ModalScript open_script(const wchar_t* window_class, const wchar_t* letters) {
    ModalScript s = script(window_class);
    s.until("the window", [this, window_class] { return (tool = FindWindowW(window_class, nullptr)) != nullptr; });
    s.then([this, letters] { EXPECT_EQ(mnemonics(tool), letters); });
    return s;
  }
  // Adds Alt+key to the script, then waits for the focus on the control `id`.
  void alt_focuses(ModalScript& s, UINT key, int id) {
    s.then([key] { harness::type_alt_key(key); });
    s.until(std::string("Alt+") + static_cast<char>(key) + " focuses " + std::to_string(id),
            [this, id] { return GetFocus() == GetDlgItem(tool, id); });
  }
  // Adds Alt+key as the script's last step: the window must close then.
  static void alt_closes(ModalScript& s, UINT key) {
    s.then([key] { harness::type_alt_key(key); });
  }
  // A game at power-on; a snapshot of it loads where a surface holds its first instruction.
  void install_host() {
    fake_surfaces_reset();
    fake_case(kFakeRomWide, fake_key(1, 1, 1, 0x00, 0x8000), fake_spin, 4);
    current_host = harness::host_from_synthetic_cartridge();
    ASSERT_NE(current_host, nullptr);
    update_controls();
  }
  bool checked(int id) const { return SendMessageW(GetDlgItem(tool, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

  HWND tool = nullptr;
};

TEST_F(ToolWindowKeys, SettingsAndControllerBindings) {
  start_with();
  ModalScript settings = open_script(kSettingsWindowClass, L"");
  settings.then([] { key(VK_ESCAPE); });
  settings.start();
  press(VK_F4);
  EXPECT_TRUE(settings.finished());

  ModalScript controls = open_script(kControlsWindowClass, L"I");
  controls.then([this] { SetFocus(GetDlgItem(tool, 3305)); });
  alt_focuses(controls, 'I', 3300);
  controls.then([] { key(VK_ESCAPE); });
  controls.start();
  press(VK_F5);
  EXPECT_TRUE(controls.finished());
}

TEST_F(ToolWindowKeys, AudioSettings) {
  start_with();
  ModalScript s = open_script(kAudioSettingsClass, L"ADVRSXFP");
  const struct {
    UINT key;
    int id;
  } labels[] = {{'D', kAudioIdDevice},    {'V', kAudioIdVolume}, {'R', kAudioIdRate},
                {'S', kAudioIdResampler}, {'F', kAudioIdResumeFade}, {'P', kAudioIdSafety}};
  for (const auto& l : labels) alt_focuses(s, l.key, l.id);
  s.then([this] {
    DWORD from = 0, to = 0;
    SendMessageW(GetDlgItem(tool, kAudioIdSafety), EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                 reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(to - from, static_cast<DWORD>(GetWindowTextLengthW(GetDlgItem(tool, kAudioIdSafety))))
        << "the edit's text is selected";
  });
  // The check boxes toggle.
  bool enabled = false, latency = false;
  s.then([&] {
    enabled = checked(kAudioIdEnable);
    latency = checked(kAudioIdLatencyEnable);
  });
  alt_focuses(s, 'A', kAudioIdEnable);
  alt_focuses(s, 'X', kAudioIdLatencyEnable);
  s.then([&] {
    EXPECT_NE(checked(kAudioIdEnable), enabled);
    EXPECT_NE(checked(kAudioIdLatencyEnable), latency);
    EXPECT_EQ(harness::enabled(GetDlgItem(tool, kAudioIdLatency)), !latency) << "the list follows its box";
    key(VK_ESCAPE);
  });
  s.start();
  press(VK_F6);
  EXPECT_TRUE(s.finished());
}

TEST_F(ToolWindowKeys, SaveSnapshot) {
  start_with();
  install_host();
  // Close, then slot 3: each closes the window, the slot's button after saving it.
  for (const auto& [letter, saved] : {std::pair<UINT, bool>{'C', false}, {'3', true}}) {
    ModalScript s = open_script(kSnapshotWindowClass, L"12345C");
    alt_closes(s, letter);
    s.start();
    press(VK_F2);
    EXPECT_TRUE(s.finished()) << static_cast<char>(letter);
    EXPECT_EQ(std::filesystem::exists(dir.path() / "Saves" / "snapshot-slot-3.scsnap"), saved)
        << static_cast<char>(letter);
  }
}

TEST_F(ToolWindowKeys, Leaderboard) {
  start_with();
  ModalScript s = open_script(kLeaderboardClass, L"TAGC");
  alt_focuses(s, 'A', kLeaderboardCarId);
  alt_focuses(s, 'G', kLeaderboardGearboxId);
  alt_focuses(s, 'T', kLeaderboardTrackId);
  alt_closes(s, 'C');
  s.start();
  choose(1091);
  EXPECT_TRUE(s.finished());
}

TEST_F(ToolWindowKeys, Profile) {
  start_with();
  ModalScript s = open_script(kProfileClass, L"MNCAUOS");
  alt_focuses(s, 'N', kProfileNameId);
  alt_focuses(s, 'C', kProfileCarId);
  alt_focuses(s, 'O', kProfileControlsId);
  alt_focuses(s, 'M', kProfileModeId);
  alt_focuses(s, 'A', kProfileAutomaticId);
  s.then([this] { EXPECT_TRUE(checked(kProfileAutomaticId)); });
  alt_focuses(s, 'U', kProfileManualId);
  s.then([this] { EXPECT_TRUE(checked(kProfileManualId) && !checked(kProfileAutomaticId)); });
  alt_closes(s, 'S');
  s.start();
  choose(1090);
  EXPECT_TRUE(s.finished());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "Data" / "player-settings.dat")) << "Save saved";
}

TEST_F(ToolWindowKeys, InformationWelcomeAndTheNotice) {
  start_with("Experimental60FPS=0\r\n");
  for (const auto& [command, window] : {std::pair<WPARAM, HWND*>{1011, &g_info_window}, {0, &g_welcome_window}}) {
    if (command) choose(command);
    else press(VK_F1);
    HWND open = *window;
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(mnemonics(open), L"C");
    SetForegroundWindow(open);
    harness::type_alt_key('C');
    EXPECT_TRUE(harness::run_until([open] { return !IsWindow(open); }, 3000)) << command;
  }
  ModalScript notice = open_script(L"VantorixExperimental60FPSNotice", L"");
  notice.then([] { key(VK_ESCAPE); });
  notice.start();
  choose(1092);
  EXPECT_TRUE(notice.finished());
}

// What Enter does at one stop of the Tab walk: the window closes and leaves the status line
// reading `status` (empty: the text it read before the window opened; null: not checked), and
// `closed` checks the rest; or, with `open`, the window stays open until `open` holds, and
// `escapes` presses of Escape close it then. `change`, once the window is open and before the
// Tabs, changes a value as a player does, which Enter then keeps or drops.
struct Enter {
  const wchar_t* status;  // null: not checked
  std::function<void(const std::string& where)> closed;
  std::function<bool(HWND tool)> open;
  int escapes = 1;
  std::function<void(HWND tool)> change = nullptr;
};

// One tool window walked with Tab: its settings and what else it needs, the player's way of
// opening it (the input is sent, then delivered), what Enter does on any control but a push
// button, and on each push button.
struct Walk {
  const char* what;
  std::string settings;
  const wchar_t* window_class;
  std::function<void()> before_start, after_start;  // null: nothing
  std::function<void()> open;
  Enter by_default;
  std::map<int, Enter> buttons;
  bool fresh_start_each;  // the window opens once per start
  // Check boxes that Space ticks (or clears) before Enter, each with its key of section General:
  // Enter's default button must save the new value.
  std::map<int, const wchar_t*> ticked = {};
};

bool push_button(HWND control) {
  const LONG type = harness::style_of(control) & BS_TYPEMASK;
  return _wcsicmp(harness::class_of(control).c_str(), L"Button") == 0 &&
         (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

// The controls Tab can stop at: visible and enabled, with a tab stop.
std::set<int> tab_stops(HWND window) {
  std::set<int> ids;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (IsWindowVisible(c) && IsWindowEnabled(c) && (harness::style_of(c) & WS_TABSTOP)) ids.insert(GetDlgCtrlID(c));
  }
  return ids;
}

std::wstring row_name(int r) { return wide(controls_row_name(r)); }

// The Tab walk of every tool window: Tab as the keyboard sends it from the window's first focus
// until each control in turn, then Enter there. Enter on a control that is not a push button
// presses the window's default button, on a push button that button, however the Tabs before
// have restyled the buttons. Closing without applying leaves settings.ini byte for byte as it
// was; a box ticked before Enter is saved.
TEST_F(ToolWindowKeys, TabToEveryControlThenEnterPressesItsButtonOrTheDefault) {
  std::string ini_before;  // settings.ini as it was before the window opened at this stop
  const auto unchanged = [&](const std::string& where) {
    EXPECT_EQ(read_file(dir.path() / "settings.ini"), ini_before) << where << ": settings.ini as it was";
  };
  const std::string classic_b = "[Input]\r\nAction4=81\r\n";  // Q for B: each preset changes it
  auto capture = [](int row) {
    Enter e;
    e.open = [row](HWND tool) { return text_of(GetDlgItem(tool, 3200 + row)) == L"Press a key..."; };
    e.escapes = 2;  // the capture, then the window
    return e;
  };
  auto pad_capture = [](int row) {
    Enter e;
    e.open = [row](HWND tool) {
      return text_of(GetDlgItem(tool, 3306)) ==
             L"Release all gamepad controls, then press the control for " + row_name(row) + L". Escape cancels.";
    };
    e.escapes = 2;
    return e;
  };
  auto key_preset = [](uint32_t b_key) {
    Enter e;
    e.open = [b_key](HWND tool) { return tool_window_state(tool)->working.action[4] == b_key; };
    return e;
  };

  // A click on a control before the Tabs; Close and Cancel then drop the change it made.
  const auto clicking = [](int id) { return [id](HWND tool) { harness::click_now(GetDlgItem(tool, id)); }; };
  std::map<int, Enter> keyboard_buttons = {
      {3301, key_preset('D')},
      {3302, key_preset('Z')},
      {3304, {L"Control settings changed and saved.", nullptr, nullptr}},
      {3305, {L"", unchanged, nullptr, 1, clicking(3302)}},  // the Classic keys dropped
  };
  std::map<int, Enter> gamepad_buttons = {
      {3303, {nullptr, nullptr,
              [](HWND tool) { return tool_window_state(tool)->working.gamepad_action[0] == 1; }}},
      {3304, {L"Control settings changed and saved.", nullptr, nullptr}},
      {3305, {L"", unchanged, nullptr, 1, clicking(3303)}},  // the gamepad layout dropped
  };
  for (int r = 0; r < 12; ++r) {
    keyboard_buttons[3200 + r] = capture(r);
    gamepad_buttons[3400 + r] = pad_capture(r);
  }
  Enter audio_restore;
  audio_restore.open = [](HWND tool) { return selection(GetDlgItem(tool, kAudioIdVolume)) == 50; };
  const Enter profile_saved = {
      L"Career and Rally profile saved with Manual gearbox. It will be loaded when the ROM starts.", unchanged,
      nullptr};
  auto slot_saved = [this](int slot) {
    return Enter{nullptr, [this, slot](const std::string& where) {
                   EXPECT_TRUE(std::filesystem::exists(dir.path() / "Saves" /
                                                       ("snapshot-slot-" + std::to_string(slot) + ".scsnap")))
                       << where;
                   EXPECT_EQ(g_frontend_settings.snapshot_slot, static_cast<uint32_t>(slot)) << where;
                 },
                 nullptr};
  };
  auto slot_loaded = [](int slot) {
    return Enter{nullptr, [slot](const std::string& where) {
                   EXPECT_EQ(loaded_snapshot_slot, slot) << where;
                   EXPECT_EQ(game_paused, 0u) << where << ": a load plays on";
                 },
                 nullptr};
  };
  std::map<int, Enter> save_buttons, load_buttons;
  for (int slot = 1; slot <= 5; ++slot) {
    save_buttons[kSnapshotSlotButtonId + slot - 1] = slot_saved(slot);
    load_buttons[kSnapshotSlotButtonId + slot - 1] = slot_loaded(slot);
  }
  save_buttons[kSnapshotCloseId] = {L"Snapshot window closed. The game remains paused.",
                                    [](const std::string& where) { EXPECT_EQ(game_paused, 1u) << where; }, nullptr};
  load_buttons[kSnapshotCloseId] = {nullptr, [](const std::string& where) {
                                      EXPECT_EQ(game_paused, 0u) << where << ": the window paused the game";
                                    },
                                    nullptr};
  const auto game = [this] { install_host(); };
  // Every slot saved, and the game playing: the window pauses it.
  const auto game_with_slots = [this] {
    install_host();
    for (int slot = 1; slot <= 5; ++slot) ASSERT_EQ(save_snapshot_slot(slot), 1);
    enter_play_mode();
  };

  const Walk walks[] = {
      {"Settings", "", kSettingsWindowClass, nullptr, nullptr, [] { harness::press_keys({VK_F4}); },
       {L"Settings changed and saved.", nullptr, nullptr},
       {{3108, {L"Settings changed and saved.", nullptr, nullptr}},
        {3109, {L"", unchanged, nullptr, 1, clicking(3111)}}},  // the FPS counter's box dropped
       false,
       {{3103, L"AutoRunOnLoad"}, {3102, L"PauseOnFocusLoss"}, {3110, L"FullScreenOnPlay"},
        {3111, L"ShowFpsCounter"}, {3112, L"NtscFrameLock"}}},
      {"Controller Bindings, keyboard", classic_b, kControlsWindowClass, nullptr, nullptr,
       [] { harness::press_keys({VK_F5}); }, {L"Control settings changed and saved.", nullptr, nullptr},
       keyboard_buttons, false},
      {"Controller Bindings, gamepad", "[Input]\r\nSource=1\r\nGamepadAction0=5\r\n", kControlsWindowClass,
       [] { ASSERT_EQ(standin::add_pad(7, "Test Pad"), 1); }, nullptr, [] { harness::press_keys({VK_F5}); },
       {L"Control settings changed and saved.", nullptr, nullptr}, gamepad_buttons, false},
      {"Audio Settings", "[Audio]\r\nVolumePercent=20\r\n", kAudioSettingsClass, nullptr, nullptr,
       [] { harness::press_keys({VK_F6}); },
       {L"Audio settings saved. They will be used when the game starts.", nullptr, nullptr},
       {{kAudioIdOk, {L"Audio settings saved. They will be used when the game starts.", nullptr, nullptr}},
        {kAudioIdCancel, {L"", unchanged, nullptr, 1, clicking(kAudioIdEnable)}},
        {kAudioIdDefaults, audio_restore}},
       false},
      {"Profile", "", kProfileClass, nullptr, nullptr, [] { harness::type_alt_key('I'); }, profile_saved,
       {{1, profile_saved}, {2, {L"", unchanged, nullptr}}}, false},
      {"Leaderboard", "", kLeaderboardClass, nullptr, nullptr, [] { harness::type_alt_key('L'); }, {L"", unchanged, nullptr},
       {{2, {L"", unchanged, nullptr}}}, false},
      {"Save Snapshot", "", kSnapshotWindowClass, nullptr, game, [] { harness::press_keys({VK_F2}); },
       {nullptr, nullptr, nullptr}, save_buttons, false},
      {"Load Snapshot", "", kSnapshotWindowClass, nullptr, game_with_slots, [] { harness::press_keys({VK_F3}); },
       {nullptr, nullptr, nullptr}, load_buttons, false},
      {"the 60 FPS notice", "Experimental60FPS=0\r\nExperimental60FPSNoticeShown=0\r\n",
       L"VantorixExperimental60FPSNotice", nullptr, nullptr, [] { harness::click(harness::control(1092)); },
       {nullptr, nullptr, nullptr},
       {{IDOK, {L"Experimental 60 FPS enabled.",
                [](const std::string& where) { EXPECT_EQ(g_frontend_settings.experimental_60fps, 1u) << where; },
                nullptr}}},
       true},
  };

  for (const Walk& w : walks) {
    const auto restart = [&] {
      TearDown();
      SetUp();
      if (w.before_start) w.before_start();
      start_with(w.settings);
      if (w.after_start) w.after_start();
    };
    restart();
    if (HasFatalFailure()) return;

    // The walk: the first focus, then Tab until it comes back.
    std::vector<int> order;
    std::set<int> stops, push_buttons;
    {
      ModalScript s = script(w.window_class);
      s.until("the window", [&] { return (tool = FindWindowW(w.window_class, nullptr)) != nullptr; });
      s.then([&] {
        stops = tab_stops(tool);
        for (int id : stops) {
          if (push_button(GetDlgItem(tool, id))) push_buttons.insert(id);
        }
        order.push_back(GetDlgCtrlID(GetFocus()));
        key(VK_TAB);
      });
      s.until("the focus back at the first stop", [&] {
        const int id = GetDlgCtrlID(GetFocus());
        if (id == order.front() || order.size() > 64) return true;
        order.push_back(id);
        key(VK_TAB);
        return false;
      });
      s.then([] { key(VK_ESCAPE); });
      s.start();
      w.open();
      deliver();
      ASSERT_TRUE(s.finished()) << w.what;
    }
    EXPECT_EQ(std::set<int>(order.begin(), order.end()), stops) << w.what << ": Tab reaches every control";
    EXPECT_EQ(order.size(), stops.size()) << w.what << ": once each";

    for (const int target : order) {
      const std::string where = std::string(w.what) + ", control " + std::to_string(target);
      const Enter* e = &w.by_default;
      if (push_buttons.count(target)) {
        const auto button = w.buttons.find(target);
        if (button == w.buttons.end()) {
          ADD_FAILURE() << where << ": a push button without its outcome";
          continue;
        }
        e = &button->second;
      }
      if (w.fresh_start_each) restart();
      // A text of its own, so that the outcome of the stop before does not pass for this one's.
      const std::wstring status_before = L"Before the walk's stop at " + std::to_wstring(target);
      set_status(status_before.c_str());
      ini_before = read_file(dir.path() / "settings.ini");
      const auto box = w.ticked.find(target);
      const bool ticks = box != w.ticked.end();
      bool was_checked = false;
      int tabs = 0;
      ModalScript s = script(w.window_class);
      s.until("the window", [&] { return (tool = FindWindowW(w.window_class, nullptr)) != nullptr; });
      if (e->change) s.then([&] { e->change(tool); });
      s.until("the focus on " + where, [&] {
        if (GetDlgCtrlID(GetFocus()) == target) return true;
        if (++tabs <= 64) key(VK_TAB);
        return false;
      });
      if (ticks) {
        s.then([&] {
          was_checked = checked(target);
          key(VK_SPACE);
        });
        s.until("the box ticked at " + where, [&] { return checked(target) != was_checked; });
      }
      s.then([&] {
        // Where the default frame is before Enter, to look at.
        if (std::getenv("VANTORIX_PICTURE_DIR")) picture(tool, ("walk-" + where).c_str());
        key(VK_RETURN);
      });
      if (e->open) {
        s.until("the window open after Enter at " + where, [&] { return IsWindow(tool) && e->open(tool); });
        s.then([&] {
          for (int i = 0; i < e->escapes; ++i) key(VK_ESCAPE);
        });
      }
      s.start();
      w.open();
      deliver();
      ASSERT_TRUE(s.finished()) << where;
      EXPECT_FALSE(IsWindow(tool)) << where;
      if (e->open) continue;
      if (e->status) {
        EXPECT_EQ(text_of(harness::control(1007)), *e->status ? std::wstring(e->status) : status_before) << where;
      }
      if (e->closed) e->closed(where);
      if (ticks) {
        EXPECT_EQ(ini(L"General", box->second), was_checked ? L"0" : L"1") << where << ": the ticked box saved";
      }
    }
  }
}

TEST_F(ToolWindowKeys, EnterPressesTheDefaultOrTheFocusedButton) {
  start_with();
  const struct {
    const char* what;
    UINT opens;
    const wchar_t* window_class;
    const wchar_t* letters;
    int focus;  // 0: where the window puts it
    const wchar_t* status;
  } cases[] = {
      {"Settings: Apply", VK_F4, kSettingsWindowClass, L"", 0, L"Settings changed and saved."},
      {"Controller Bindings: Apply", VK_F5, kControlsWindowClass, L"I", 0, L"Control settings changed and saved."},
      {"Audio Settings: Cancel with the focus", VK_F6, kAudioSettingsClass, L"ADVRSXFP", kAudioIdCancel,
       L"Control settings changed and saved."},  // nothing applied
      {"Audio Settings: OK from a list", VK_F6, kAudioSettingsClass, L"ADVRSXFP", kAudioIdRate,
       L"Audio settings saved. They will be used when the game starts."},
  };
  for (const auto& c : cases) {
    ModalScript s = open_script(c.window_class, c.letters);
    s.then([&] {
      if (c.focus) SetFocus(GetDlgItem(tool, c.focus));
      key(VK_RETURN);
    });
    s.start();
    press(c.opens);
    EXPECT_TRUE(s.finished()) << c.what;
    EXPECT_EQ(text_of(harness::control(1007)), c.status) << c.what;
  }
}

bool dropped(HWND combo) { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }

// The selection of every combo box of the window, in child order.
std::vector<int> selections(HWND window) {
  std::vector<int> list;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (_wcsicmp(harness::class_of(c).c_str(), L"ComboBox") == 0) {
      list.push_back(static_cast<int>(SendMessageW(c, CB_GETCURSEL, 0, 0)));
    }
  }
  return list;
}

// Escape while a combo box shows its list closes the list alone, as in any dialog box; the
// window stays open with its values as they were, and the next Escape closes it.
TEST_F(ToolWindowKeys, EscapeClosesADroppedListFirstThenTheWindow) {
  enum Drop { kClick, kF4, kAltDown };
  const struct {
    const char* what;
    const wchar_t* window_class;
    std::function<void()> open;
    int combo;
    Drop drop;
  } cases[] = {
      {"Settings: image scale", kSettingsWindowClass, [] { harness::press_keys({VK_F4}); }, 3101, kF4},
      {"Settings: image scale, clicked", kSettingsWindowClass, [] { harness::press_keys({VK_F4}); }, 3101, kClick},
      {"Controller Bindings: input device", kControlsWindowClass, [] { harness::press_keys({VK_F5}); }, 3300, kAltDown},
      {"Audio Settings: sample rate", kAudioSettingsClass, [] { harness::press_keys({VK_F6}); }, kAudioIdRate, kF4},
      {"Audio Settings: resampler", kAudioSettingsClass, [] { harness::press_keys({VK_F6}); }, kAudioIdResampler,
       kClick},
      {"Profile: controls", kProfileClass, [] { harness::type_alt_key('I'); }, kProfileControlsId, kAltDown},
      {"Profile: car", kProfileClass, [] { harness::type_alt_key('I'); }, kProfileCarId, kClick},
      {"Leaderboard: track", kLeaderboardClass, [] { harness::type_alt_key('L'); }, kLeaderboardTrackId, kF4},
      {"Leaderboard: gearbox", kLeaderboardClass, [] { harness::type_alt_key('L'); }, kLeaderboardGearboxId, kClick},
  };
  start_with();
  for (const auto& c : cases) {
    const std::wstring status_before = L"Before " + std::wstring(c.what, c.what + strlen(c.what));
    set_status(status_before.c_str());
    std::vector<int> before;
    bool open_after_first = false;
    int tabs = 0;
    ModalScript s = script(c.window_class);
    s.until("the window", [&] { return (tool = FindWindowW(c.window_class, nullptr)) != nullptr; });
    s.then([&] { before = selections(tool); });
    if (c.drop == kClick) {
      s.then([&] { harness::click_now(GetDlgItem(tool, c.combo)); });
    } else {
      s.until("the focus on the box", [&] {
        if (GetFocus() == GetDlgItem(tool, c.combo)) return true;
        if (++tabs <= 64) key(VK_TAB);
        return false;
      });
      s.then([&] {
        if (c.drop == kF4) key(VK_F4);
        else harness::press_keys({VK_MENU, VK_DOWN});
      });
    }
    s.until("the list dropped", [&] { return dropped(GetDlgItem(tool, c.combo)); });
    s.then([&] {
      // The screen, where the list shows over the window.
      if (const char* folder = std::getenv("VANTORIX_PICTURE_DIR")) {
        harness::save_png(harness::capture_screen_of(tool), std::string(folder) + "/dropped-" + c.what + ".png");
      }
      key(VK_ESCAPE);
    });
    s.until("the list closed", [&] { return !IsWindow(tool) || !dropped(GetDlgItem(tool, c.combo)); });
    s.then([&] {
      open_after_first = IsWindow(tool);
      if (open_after_first) {
        EXPECT_EQ(selections(tool), before) << c.what << ": the values stay";
      }
      key(VK_ESCAPE);
    });
    s.start();
    c.open();
    deliver();
    EXPECT_TRUE(open_after_first) << c.what << ": the first Escape closes the list alone";
    EXPECT_FALSE(IsWindow(tool)) << c.what << ": the second Escape closes the window";
    EXPECT_EQ(text_of(harness::control(1007)), status_before) << c.what << ": nothing applied";
  }
}

TEST_F(ToolWindowKeys, EnterOnTheHighlightedSlotSavesAndLoads) {
  start_with("SnapshotSlot=4\r\n");
  install_host();
  ModalScript save = open_script(kSnapshotWindowClass, L"12345C");
  save.then([this] {
    EXPECT_EQ(GetFocus(), GetDlgItem(tool, kSnapshotSlotButtonId + 3)) << "the current slot";
  });
  save.then([this] {
    SetFocus(GetDlgItem(tool, kSnapshotSlotButtonId + 1));
    key(VK_RETURN);
  });
  save.start();
  press(VK_F2);
  EXPECT_TRUE(save.finished());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "Saves" / "snapshot-slot-2.scsnap"));
  EXPECT_EQ(g_frontend_settings.snapshot_slot, 2u);

  ModalScript load = open_script(kSnapshotWindowClass, L"12345C");
  load.then([this] { EXPECT_EQ(GetFocus(), GetDlgItem(tool, kSnapshotSlotButtonId + 1)); });
  load.then([] { key(VK_RETURN); });
  load.start();
  press(VK_F3);
  EXPECT_TRUE(load.finished());
  EXPECT_EQ(loaded_snapshot_slot, 2);
  EXPECT_EQ(game_paused, 0u) << "a load through the window plays on";

  // The Close button is the default elsewhere: nothing more is saved.
  ModalScript close = open_script(kSnapshotWindowClass, L"12345C");
  close.then([this] {
    SetFocus(GetDlgItem(tool, kSnapshotCloseId));
    key(VK_RETURN);
  });
  close.start();
  press(VK_F2);
  EXPECT_TRUE(close.finished());
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "Saves")) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

// A hook of this thread (SetWindowsHookExW) while the object lives.
class ThreadHook {
 public:
  ThreadHook(int type, HOOKPROC procedure) : hook_(SetWindowsHookExW(type, procedure, nullptr, GetCurrentThreadId())) {
    EXPECT_NE(hook_, nullptr);
  }
  ~ThreadHook() {
    if (hook_) UnhookWindowsHookEx(hook_);
  }
  ThreadHook(const ThreadHook&) = delete;
  ThreadHook& operator=(const ThreadHook&) = delete;

 private:
  HHOOK hook_;
};

// The key-downs the thread's loops take from the queue for the main window (WH_GETMESSAGE).
std::vector<WPARAM> g_main_window_keys;
LRESULT CALLBACK note_main_window_key(int code, WPARAM word, LPARAM param) {
  const MSG* msg = reinterpret_cast<const MSG*>(param);
  if (code == HC_ACTION && word == PM_REMOVE && msg->hwnd == g_main_window &&
      (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) {
    g_main_window_keys.push_back(msg->wParam);
  }
  return CallNextHookEx(nullptr, code, word, param);
}

// Top-level windows the thread would make, refused and counted (WH_CBT).
int g_refused_windows = 0;
LRESULT CALLBACK refuse_window(int code, WPARAM word, LPARAM param) {
  if (code == HCBT_CREATEWND && !(reinterpret_cast<CBT_CREATEWNDW*>(param)->lpcs->style & WS_CHILD)) {
    ++g_refused_windows;
    return 1;
  }
  return CallNextHookEx(nullptr, code, word, param);
}

// Another program gives the main window the foreground while Controller Bindings is open over
// the paused game: F5, F4, Escape and 1 reach the main window, which runs none of their
// commands. One tool window stays open, the game stays paused, nothing is written.
TEST_F(ToolWindowKeys, KeysThatReachTheMainWindowUnderAModalWindowRunNoCommand) {
  start_with();
  install_host();
  enter_play_mode();
  ASSERT_EQ(game_paused, 0u);
  const std::string settings = read_file(dir.path() / "settings.ini");
  g_main_window_keys.clear();
  const ThreadHook keys(WH_GETMESSAGE, note_main_window_key);
  ModalScript s = open_script(kControlsWindowClass, L"I");
  for (const UINT k : {UINT{VK_F5}, UINT{VK_F4}, UINT{VK_ESCAPE}, UINT{'1'}}) {
    s.then([] { SetForegroundWindow(g_main_window); });
    s.until("the main window in the foreground",
            [] { return GetForegroundWindow() == g_main_window && GetFocus() == g_main_window; });
    s.then([k] { key(k); });
    s.until("the key taken by the main window", [k] {
      return std::count(g_main_window_keys.begin(), g_main_window_keys.end(), static_cast<WPARAM>(k)) > 0;
    });
    s.then([k] {
      const std::string what = "after key " + std::to_string(k);
      EXPECT_EQ(harness::windows_of_class(kControlsWindowClass), 1) << what;
      EXPECT_EQ(harness::windows_of_class(kSettingsWindowClass), 0) << what;
      EXPECT_EQ(game_paused, 1u) << what;
      EXPECT_EQ(text_of(harness::control(1007)), L"Paused while Controller Bindings is open.") << what;
      // Whatever opened is closed, so that the script goes on.
      while (HWND settings_window = FindWindowW(kSettingsWindowClass, nullptr)) DestroyWindow(settings_window);
    });
  }
  s.then([this] {
    SetForegroundWindow(tool);
    SetFocus(tool);
    key(VK_ESCAPE);
  });
  s.start();
  press(VK_F5);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(read_file(dir.path() / "settings.ini"), settings) << "settings.ini as it was";
  const auto saves = dir.path() / "Saves";
  EXPECT_TRUE(!std::filesystem::exists(saves) || std::filesystem::is_empty(saves)) << "no snapshot saved";
  EXPECT_EQ(game_paused, 0u) << "the game plays on when the window closes";
}

// The same while a message box's or the open-file dialog's loop runs (the platform's own, which
// count themselves as the runner does; its loop is the test's here): the main window's keys,
// its menu and its toolbar run nothing, playing or paused.
TEST_F(ToolWindowKeys, UnderABoxTheMainWindowRunsNoCommand) {
  start_with();
  install_host();
  enter_play_mode();
  const std::string settings = read_file(dir.path() / "settings.ini");
  const ModalLoop box;
  g_refused_windows = 0;
  const ThreadHook refused(WH_CBT, refuse_window);  // a window the input opens would run its loop
  for (const UINT k : {UINT{VK_F5}, UINT{VK_F4}, UINT{VK_ESCAPE}, UINT{'1'}}) {
    press(k);
    EXPECT_EQ(game_paused, 0u) << "key " << k << ": the game plays on";
  }
  enter_launcher_mode(L"Paused for the menu.");
  choose(kIdSettings);
  harness::click(harness::control(kIdControls));
  deliver();
  press(VK_ESCAPE);
  EXPECT_EQ(game_paused, 1u) << "Escape leaves the paused game paused";
  EXPECT_EQ(g_refused_windows, 0) << "windows opened by the main window's input";
  EXPECT_EQ(read_file(dir.path() / "settings.ini"), settings) << "settings.ini as it was";
  const auto saves = dir.path() / "Saves";
  EXPECT_TRUE(!std::filesystem::exists(saves) || std::filesystem::is_empty(saves)) << "no snapshot saved";
}

TEST_F(ToolWindowKeys, FunctionKeysReachTheMainWindowFromTheInformationAndWelcomeWindows) {
  start_with();
  choose(1011);  // About
  ASSERT_NE(g_info_window, nullptr);
  HWND info_text = GetDlgItem(g_info_window, 5300);
  ASSERT_EQ(GetFocus(), info_text);
  ModalScript settings = open_script(kSettingsWindowClass, L"");
  settings.then([] { key(VK_ESCAPE); });
  settings.start();
  press(VK_F4);
  EXPECT_TRUE(settings.finished()) << "F4 from the Information window";
  EXPECT_EQ(GetFocus(), info_text) << "the focus goes back where it was";

  press(VK_F1);
  ASSERT_NE(g_welcome_window, nullptr) << "F1 from the Information window";
  HWND welcome = g_welcome_window;
  HWND welcome_text = GetFocus();
  ASSERT_TRUE(IsChild(welcome, welcome_text));
  for (const auto& [fkey, window_class] :
       {std::pair<UINT, const wchar_t*>{VK_F5, kControlsWindowClass}, {VK_F6, kAudioSettingsClass}}) {
    ModalScript s = open_script(window_class, window_class == kControlsWindowClass ? L"I" : L"ADVRSXFP");
    s.then([] { key(VK_ESCAPE); });
    s.start();
    press(fkey);
    EXPECT_TRUE(s.finished()) << "from the Welcome window: " << fkey;
    EXPECT_TRUE(IsWindow(welcome));
    EXPECT_EQ(GetFocus(), welcome_text);
    EXPECT_FALSE(IsWindowEnabled(g_main_window)) << "the Welcome window keeps it disabled";
  }
  press(VK_ESCAPE);
  EXPECT_FALSE(IsWindow(welcome));
}

}  // namespace
