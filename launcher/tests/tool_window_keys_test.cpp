// The keys of every tool window: the Alt+letter keys typed as the keyboard sends them (each
// window's mnemonics are unique, a label's letter moves the focus to the control after it, a
// button's letter presses it), Enter on the default or the focused push button, and F1 to F8
// from the Information and Welcome windows.
#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/audio_settings_window.h"
#include "launcher/controls_window.h"
#include "launcher/leaderboard_window.h"
#include "launcher/main_window.h"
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
  SendMessageW(g_main_window, WM_COMMAND, 1091, 0);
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
  SendMessageW(g_main_window, WM_COMMAND, 1090, 0);
  EXPECT_TRUE(s.finished());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "Data" / "player-settings.dat")) << "Save saved";
}

TEST_F(ToolWindowKeys, InformationWelcomeAndTheNotice) {
  start_with("Experimental60FPS=0\r\n");
  for (const auto& [command, window] : {std::pair<WPARAM, HWND*>{1011, &g_info_window}, {0, &g_welcome_window}}) {
    if (command) SendMessageW(g_main_window, WM_COMMAND, command, 0);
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
  SendMessageW(g_main_window, WM_COMMAND, 1092, 0);
  EXPECT_TRUE(notice.finished());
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

TEST_F(ToolWindowKeys, FunctionKeysReachTheMainWindowFromTheInformationAndWelcomeWindows) {
  start_with();
  SendMessageW(g_main_window, WM_COMMAND, 1011, 0);  // About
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
