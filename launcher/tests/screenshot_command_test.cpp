// The Capture Game Frame key (F8) and menu command (1021) on a game from the synthetic
// cartridge: the game frame from the launcher (key or menu) and from maximised play (the key:
// play hides the menu), the whole client area in borderless play, and the failures without a
// game or with a Screenshots folder that cannot be created.
#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "game_window_fixture.h"
#include "launcher/picture_area.h"
#include "launcher/presentation.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Reads four bytes, lowest first. Each goes through uint8_t because a plain char may be negative
// and would spread its sign over the higher bits; the top byte is widened to unsigned before the
// shift so that it cannot reach an int's sign bit.
uint32_t u32_at(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// Pixel (x, y) from the top of a 24-bit bottom-up BMP, as 0xRRGGBB.
uint32_t bmp_pixel(const std::string& b, int x, int y) {
  const int width = static_cast<int>(u32_at(b, 18)), height = static_cast<int>(u32_at(b, 22));
  // Rows are padded to a multiple of four bytes: a width of 250 has 750 bytes of pixels and takes
  // 752, while 256 needs exactly 768.
  const size_t row = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  // The bottom row is stored first, so with a height of 224 the top row, y = 0, is row 223 of the
  // file. Pixels begin after 54 bytes of headers.
  const size_t at = 54 + static_cast<size_t>(height - 1 - y) * row + static_cast<size_t>(x) * 3;
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at]);
}

class ScreenshotCommand : public GameWindowTest {
 protected:
  // A missing folder counts as no pictures. Directory order is unspecified, so the callers first
  // make sure that there is exactly one file.
  std::vector<fs::path> shots() const {
    std::vector<fs::path> files;
    const fs::path folder = dir.path() / "Screenshots";
    if (!fs::is_directory(folder)) return files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    return files;
  }
  std::wstring status() const { return harness::text_of(harness::control(1007)); }
  // "Screenshot saved at frame N: PATH" with the frame and the file's path.
  static std::wstring saved_text(const wchar_t* prefix, uint32_t frame, const fs::path& file) {
    return std::wstring(prefix) + std::to_wstring(frame) + L": " + file.wstring();
  }
  // Escape to the launcher, then F8 or the menu's command; the saved frame checked.
  void capture_in_the_launcher(bool from_menu);
};

TEST_F(ScreenshotCommand, F8OrTheMenuInTheLauncherSavesTheGameFrameAsItIs) {
  for (const bool from_menu : {false, true}) {
    SCOPED_TRACE(from_menu ? "the menu" : "F8");
    if (from_menu) {
      // The test framework calls SetUp before the test and TearDown after it, so calling them here
      // in the opposite order keeps them paired and gives the second round a fresh window and
      // game.
      TearDown();
      SetUp();
      fs::remove_all(dir.path() / "Screenshots");  // the same folder: the key's picture goes
    }
    // A failed ASSERT inside the helper leaves the helper alone, so the loop still goes on to the
    // next round.
    capture_in_the_launcher(from_menu);
  }
}

void ScreenshotCommand::capture_in_the_launcher(bool from_menu) {
  start_with();
  load_and_play();
  harness::press_keys({VK_ESCAPE});
  harness::pump();
  // The pause is what makes the comparison below exact: with no frame running, the number and the
  // pixels copied now are still those at the capture.
  ASSERT_EQ(game_paused, 1u);
  const uint32_t frame = static_cast<uint32_t>(host_frame_number(current_host));
  std::vector<uint32_t> expected(host_framebuffer(current_host), host_framebuffer(current_host) + 256 * 224);
  if (from_menu) {
    harness::choose_menu_item(1021);
    harness::pump();
  } else {
    press(VK_F8);
  }

  const std::vector<fs::path> files = shots();
  ASSERT_EQ(files.size(), 1u) << status();
  wchar_t prefix[64];
  swprintf(prefix, 64, L"vantorix-frame-%08u-", frame);
  const std::wstring name = files[0].filename().wstring();
  // Finding the prefix at position 0 means that the name starts with it. The date and time that
  // follow vary, so the next check compares the length against a sample name.
  EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
  EXPECT_EQ(name.size(), std::wstring(L"vantorix-frame-00000000-20260101-000000-000.bmp").size()) << name;
  EXPECT_EQ(status(), saved_text(L"Screenshot saved at frame ", frame, dir.path() / "Screenshots" / name));

  const std::string b = read_file(files[0]);
  // 54 bytes of headers and 224 rows of 768 bytes.
  ASSERT_EQ(b.size(), 172086u);
  EXPECT_EQ(u32_at(b, 18), 256u);
  EXPECT_EQ(u32_at(b, 22), 224u);
  int wrong = 0;
  for (int y = 0; y < 224; ++y) {
    // Mismatches are counted, so a bad picture gives one failure instead of up to 57,344. The mask
    // drops the framebuffer's top byte, which a 24-bit file has no place for.
    for (int x = 0; x < 256; ++x) wrong += bmp_pixel(b, x, y) != (expected[static_cast<size_t>(y) * 256 + x] & 0xFFFFFF);
  }
  EXPECT_EQ(wrong, 0);
  // Two black pictures would also match, so the middle must have a colour.
  EXPECT_NE(bmp_pixel(b, 128, 112), 0u) << "the scripted backdrop";
  EXPECT_EQ(host_frame_number(current_host), frame) << "no frame ran";
}

TEST_F(ScreenshotCommand, F8WhileMaximisedPlaySavesTheFrameAndKeepsTheSoundPlaying) {
  start_with();
  load_and_play();
  ASSERT_EQ(game_paused, 0u);
  ASSERT_EQ(borderless_active, 0u);
  // A machine may have no sound device, so whether the output opened is noted here and the resume
  // is checked only if it did.
  const int sound_open = audio_out_is_open(&g_audio_output);
  press(VK_F8);
  const std::vector<fs::path> files = shots();
  ASSERT_EQ(files.size(), 1u) << status();
  EXPECT_EQ(files[0].filename().wstring().rfind(L"vantorix-frame-", 0), 0u);
  EXPECT_EQ(fs::file_size(files[0]), 172086u) << "the game frame, not the window";
  EXPECT_EQ(status().rfind(L"Screenshot saved at frame ", 0), 0u) << status();
  EXPECT_EQ(game_paused, 0u) << "the game keeps playing";
  if (sound_open) {
    EXPECT_EQ(g_audio_output.paused, 0u) << "the sound paused for the capture is resumed";
  }
  // The pause flag alone would not prove that the game runs on, so the frame number has to move by
  // more than three.
  const uint64_t before = host_frame_number(current_host);
  EXPECT_TRUE(harness::run_until([&] { return host_frame_number(current_host) > before + 3; }, 3000));
}

TEST_F(ScreenshotCommand, F8InBorderlessPlaySavesTheWholeClientArea) {
  start_with("FullScreenOnPlay=1\r\n");
  load_and_play();
  ASSERT_EQ(borderless_active, 1u);
  RECT client;
  GetClientRect(g_main_window, &client);
  // The file size, the name and the pixel positions below are worked out for this client size.
  ASSERT_EQ(client.right, 1280);
  ASSERT_EQ(client.bottom, 1024);
  // The middle pixel of the 256 by 224 frame serves as the expected colour at the corners too,
  // which relies on a backdrop of one colour.
  const uint32_t colour = host_framebuffer(current_host)[112 * 256 + 128] & 0xFFFFFF;
  // Read before the key, since the game is running and may have moved on by the time the status is
  // compared.
  const uint64_t frame_before = host_frame_number(current_host);
  press(VK_F8);

  const std::vector<fs::path> files = shots();
  ASSERT_EQ(files.size(), 1u) << status();
  const std::wstring name = files[0].filename().wstring();
  EXPECT_EQ(name.rfind(L"vantorix-fullscreen-1280x1024-frame-", 0), 0u) << name;
  EXPECT_EQ(status().rfind(L"Fullscreen screenshot saved at frame ", 0), 0u) << status();
  EXPECT_NE(status().find(files[0].wstring()), std::wstring::npos) << status();
  const uint32_t frame = static_cast<uint32_t>(frame_before);
  EXPECT_EQ(status(), saved_text(L"Fullscreen screenshot saved at frame ", frame, files[0])) << "frame at the command";

  const std::string b = read_file(files[0]);
  ASSERT_EQ(b.size(), 54u + 1280u * 3u * 1024u) << "rows of 3,840 bytes, no padding";
  EXPECT_EQ(u32_at(b, 18), 1280u);
  EXPECT_EQ(u32_at(b, 22), 1024u);
  Rect32 r;
  // Asks the same layout function for the picture's place, with the current scale setting, so the
  // test does not fix the margins itself.
  ASSERT_EQ(picture_rect(1280, 1024, 1, g_frontend_settings.integer_scale, 256, &r), 1);
  EXPECT_EQ(bmp_pixel(b, (r.left + r.right) / 2, (r.top + r.bottom) / 2), colour) << "the picture's middle";
  // The corners are sampled slightly inside the edges.
  EXPECT_EQ(bmp_pixel(b, r.left + 1, r.top + 1), colour) << "its top left corner";
  EXPECT_EQ(bmp_pixel(b, r.right - 2, r.bottom - 2), colour) << "its bottom right corner";
  // Depending on the scale the picture may reach an edge, so a margin is checked only where it is
  // at least two pixels wide.
  if (r.top >= 2) {
    EXPECT_EQ(bmp_pixel(b, 640, r.top - 2), 0u) << "black above the picture";
  }
  if (r.left >= 2) {
    EXPECT_EQ(bmp_pixel(b, r.left - 2, 512), 0u) << "black beside the picture";
  }
}

TEST_F(ScreenshotCommand, WithoutAGameOrAFolderNothingIsSaved) {
  // Starts without a game, so the command has to give up before it creates the folder.
  start_with("", false);
  press(VK_F8);
  EXPECT_EQ(status(), L"Unable to save the current game-frame screenshot.");
  EXPECT_FALSE(fs::exists(dir.path() / "Screenshots")) << "no folder without a game";

  // A file where the folder should be: the folder cannot be created.
  write("Screenshots", "not a folder");
  // A game is now present, which leaves the folder as the only obstacle. The message is the same
  // as without a game, and the file in the way must keep its contents.
  current_host = harness::host_from_synthetic_cartridge();
  ASSERT_NE(current_host, nullptr);
  game_window::status_texts().clear();
  press(VK_F8);
  EXPECT_EQ(status(), L"Unable to save the current game-frame screenshot.");
  EXPECT_EQ(read_file(dir.path() / "Screenshots"), "not a folder");
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "Screenshots"));
}

}  // namespace
