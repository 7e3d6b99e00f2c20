// The harness itself: an action scheduled with after() runs inside another modal loop and can
// answer it, and a capture shows what the main window painted.
#include <gtest/gtest.h>

#include <cstdlib>

#include "harness/window_harness.h"
#include "launcher/frontend.h"

namespace {

TEST(Harness, AnActionRunsInsideAModalLoopAndCanAnswerIt) {
  bool ran = false;
  harness::after(100, [&] {
    ran = true;
    HWND box = FindWindowW(nullptr, L"Harness modal");
    ASSERT_NE(box, nullptr);
    PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(MessageBoxW(nullptr, L"Closed by the harness.", L"Harness modal", MB_OKCANCEL), IDCANCEL);
  EXPECT_TRUE(ran);
}

class Picture : public harness::FrontendTest {};

TEST_F(Picture, TheLauncherWindowShowsItsToolbarOverABlackPictureArea) {
  write("settings.ini", "[General]\r\nWelcomeShown=1\r\n");
  ASSERT_EQ(start(), 1);
  SetForegroundWindow(g_main_window);
  harness::pump();
  const harness::Picture p = harness::capture_client(g_main_window);
  ASSERT_GT(p.width, 1000);
  ASSERT_GT(p.height, 600);
  if (const char* folder = std::getenv("VANTORIX_PICTURE_DIR")) {
    EXPECT_TRUE(harness::save_png(p, std::string(folder) + "/launcher-client.png"));
  }
  // The picture area below the toolbar is black, with the white hint line near its top.
  int white = 0;
  for (int y = 80; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.at(x, y);
      if (y >= 104 && y < 150 && c == 0xFFFFFF) ++white;
      else if (c != 0 && c != 0xFFFFFF && (y < 104 || y >= 150)) ADD_FAILURE() << "not black at " << x << "," << y;
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(white, 100) << "the hint text";
  // The controls draw themselves over the black strip behind the toolbar.
  EXPECT_EQ(p.at(4, 4), 0u);
  EXPECT_NE(p.at(600, 60), 0u) << "the status line's background";
  int dark_on_button = 0;
  for (int y = 8; y < 38; ++y)
    for (int x = 8; x < 100; ++x) dark_on_button += p.at(x, y) < 0x404040 ? 1 : 0;
  EXPECT_GT(dark_on_button, 20) << "the Browse button's border and text";
}

}  // namespace
