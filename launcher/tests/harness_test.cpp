// The harness itself: an action scheduled with after() runs inside another modal loop and can
// answer it, and a capture shows what the main window painted.
#include <gtest/gtest.h>

#include <algorithm>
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
    harness::click(GetDlgItem(box, IDCANCEL));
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
  // The picture area below the toolbar is black, with the white hint line near its top. The
  // hint is anti-aliased in whatever face stands in for the GUI font, so its pixels are judged
  // by brightness, not by exact white.
  const auto lit = [](uint32_t c, uint32_t floor) {
    return (c >> 16 & 0xFF) >= floor && (c >> 8 & 0xFF) >= floor && (c & 0xFF) >= floor;
  };
  int bright = 0, left = p.width, right = 0;
  for (int y = 80; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.at(x, y);
      const bool hint_band = y >= 104 && y < 150;
      if (!hint_band && c != 0) ADD_FAILURE() << "not black at " << x << "," << y;
      if (hint_band && lit(c, 0xC0)) ++bright;
      if (hint_band && lit(c, 0x80)) {
        left = std::min(left, x);
        right = std::max(right, x + 1);
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(bright, 100) << "the hint text";
  // ... in the GUI font: its lines as wide as that font draws them.
  HDC dc = GetDC(g_main_window);
  const HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  RECT text = {24, 104, p.width - 24, p.height};
  DrawTextW(dc, L"Browse for the exact Vantorix (USA) NTSC ROM and choose Run.", -1, &text, DT_WORDBREAK | DT_CALCRECT);
  SelectObject(dc, old_font);
  ReleaseDC(g_main_window, dc);
  EXPECT_NEAR(left, 24, 3);
  EXPECT_NEAR(right, text.right, 8) << "the hint's width in the GUI font";
  // The toolbar's band and its labels are in the system's button face colour.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const uint32_t button_face = static_cast<uint32_t>(GetRValue(face)) << 16 | GetGValue(face) << 8 | GetBValue(face);
  for (const POINT at : {POINT{4, 4}, POINT{1010, 20}, POINT{4, 76}, POINT{1000, 60}}) {
    EXPECT_EQ(p.at(at.x, at.y), button_face) << at.x << "," << at.y;
  }
  int dark_on_button = 0;
  for (int y = 8; y < 38; ++y)
    for (int x = 8; x < 100; ++x) dark_on_button += p.at(x, y) < 0x404040 ? 1 : 0;
  EXPECT_GT(dark_on_button, 20) << "the Browse button's border and text";
}

}  // namespace
