// How every window of the front end looks: each control inside its window, its text with room
// to spare in the control, and the labels and check boxes on the window's own background.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/audio_settings_window.h"
#include "launcher/controls_window.h"
#include "launcher/info_windows.h"
#include "launcher/leaderboard_window.h"
#include "launcher/main_window.h"
#include "launcher/profile_window.h"
#include "launcher/settings_window.h"
#include "launcher/snapshot_window.h"
#include "tool_window_fixture.h"

namespace {

using Faults = std::vector<std::string>;

// Runs the checks from inside a window's own modal loop: a script is queued first, then the call
// that opens the window blocks until the script has closed it again.
class WindowLook : public ToolWindowTest {
 protected:
  // Opens the window of `window_class` with `open`, checks it (after `arrange`, when given) and
  // closes it with Escape.
  void check_modal(const wchar_t* window_class, const char* name, const std::function<void()>& open,
                   const std::function<void(HWND)>& arrange = nullptr) {
    SCOPED_TRACE(name);
    HWND tool = nullptr;
    ModalScript s = script(window_class);
    // The condition also stores the handle it finds, so the next step can use `tool` without a
    // second lookup.
    s.until("the window", [&] { return (tool = FindWindowW(window_class, nullptr)) != nullptr; });
    s.then([&] {
      // Must come before the picture and the check, so that both see the rearranged window.
      if (arrange) arrange(tool);
      picture(tool, name);
      // Comparing with an empty list prints the faults themselves on failure. EXPECT lets the step
      // go on to Escape; without that key the window would stay open and `open` would not return.
      EXPECT_EQ(harness::look_faults(tool), Faults{});
      key(VK_ESCAPE);
    });
    // Has to precede `open`, which does not come back while the window is up.
    s.start();
    open();
    EXPECT_TRUE(s.finished());
  }
};

TEST_F(WindowLook, EveryWindowHasRoomForItsTextsOnItsOwnBackground) {
  // The flag starts at 0 so that command 1092 below still brings up the notice.
  start_with("Experimental60FPSNoticeShown=0\r\n");
  EXPECT_EQ(harness::look_faults(g_main_window), Faults{}) << "the main window";

  check_modal(kSettingsWindowClass, "look-settings", [this] { press(VK_F4); });
  check_modal(kControlsWindowClass, "look-controls-keyboard", [this] { press(VK_F5); });
  // Same class as the keyboard check; choosing entry 1 in control 3300 switches the layout before
  // it is judged.
  check_modal(kControlsWindowClass, "look-controls-gamepad", [this] { press(VK_F5); },
              [](HWND tool) { choose(tool, 3300, 1); });
  check_modal(kAudioSettingsClass, "look-audio-settings", [this] { press(VK_F6); });
  check_modal(kLeaderboardClass, "look-leaderboard", [this] { choose(1091); });
  check_modal(kProfileClass, "look-profile", [this] { choose(1090); });
  check_modal(L"VantorixExperimental60FPSNotice", "look-fps60-notice", [this] { choose(1092); });

  current_host = harness::host_from_synthetic_cartridge();
  ASSERT_NE(current_host, nullptr);
  // Refreshes the controls for the new host before F2 and F3 are pressed.
  update_controls();
  check_modal(kSnapshotWindowClass, "look-save-snapshot", [this] { press(VK_F2); });
  check_modal(kSnapshotWindowClass, "look-load-snapshot", [this] { press(VK_F3); });

  choose(1011);  // About
  // This window is not modal: `choose` returns with it open, so it is checked directly, without a
  // script.
  ASSERT_NE(g_info_window, nullptr);
  picture(g_info_window, "look-information");
  EXPECT_EQ(harness::look_faults(g_info_window), Faults{}) << "the Information window";
  MINMAXINFO limits = {};
  SendMessageW(g_info_window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, 360);
  EXPECT_EQ(limits.ptMinTrackSize.y, 240);
  // Asks for 100 x 80, below both limits, so the window must end up at 360 x 240. SWP_NOMOVE makes
  // the two zeros for the position irrelevant.
  SetWindowPos(g_info_window, nullptr, 0, 0, 100, 80, SWP_NOMOVE | SWP_NOZORDER);
  RECT shrunk = {};
  GetWindowRect(g_info_window, &shrunk);
  EXPECT_EQ(shrunk.right - shrunk.left, 360) << "no smaller than its minimum";
  EXPECT_EQ(shrunk.bottom - shrunk.top, 240);
  EXPECT_EQ(harness::look_faults(g_info_window), Faults{}) << "the Information window at its smallest";

  press(VK_F1);
  ASSERT_NE(g_welcome_window, nullptr);
  picture(g_welcome_window, "look-welcome");
  EXPECT_EQ(harness::look_faults(g_welcome_window), Faults{}) << "the Welcome window";
  press(VK_ESCAPE);
}

}  // namespace
