// The screenshot writer and names: the BMP of the game frame and of an odd width byte by byte,
// the refused arguments, a file that cannot be created, a failed write that leaves nothing
// behind, and both names from a fixed local time.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/screenshot_file.h"
#include "platform/file_faults.h"
#include "testing/fault_table.h"
#include "testing/temp_dir.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

uint32_t u32_at(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint32_t u16_at(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
}

// A picture whose every pixel names its place: 0xFFRRGGBB with red = y, green = x, blue = x ^ y.
std::vector<uint32_t> picture(int width, int height, int stride_pixels) {
  std::vector<uint32_t> p(static_cast<size_t>(stride_pixels) * height, 0xDEADBEEF);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      p[static_cast<size_t>(y) * stride_pixels + x] = 0xFF000000u | (y & 0xFF) << 16 | (x & 0xFF) << 8 | ((x ^ y) & 0xFF);
    }
  }
  return p;
}

TEST(BmpWriter, TheGameFrameAndAnOddWidthFollowTheLayout) {
  struct Case {
    int width, height, stride_pixels;
    uint32_t row_size;
    size_t file_size;
  } cases[] = {
      {256, 224, 256, 768, 172086},
      {250, 3, 256, 752, 54 + 752 * 3},  // 750 bytes of pixels and two of padding
      {1, 2, 1, 4, 54 + 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    TempDir dir;
    const std::vector<uint32_t> pixels = picture(c.width, c.height, c.stride_pixels);
    const std::u16string path = dir.file16(u"shot.bmp");
    ASSERT_EQ(write_bmp24(path.c_str(), pixels.data(), c.width, c.height, c.stride_pixels * 4), 1);
    EXPECT_EQ(bmp24_row_size(c.width), c.row_size);
    const std::string b = read_file(dir.path() / "shot.bmp");
    ASSERT_EQ(b.size(), c.file_size);
    EXPECT_EQ(b.substr(0, 2), "BM");
    const uint32_t pixel_bytes = c.row_size * static_cast<uint32_t>(c.height);
    const std::pair<size_t, uint32_t> u32s[] = {{2, static_cast<uint32_t>(c.file_size)},
                                                {10, 54},
                                                {14, 40},
                                                {18, static_cast<uint32_t>(c.width)},
                                                {22, static_cast<uint32_t>(c.height)},
                                                {30, 0},
                                                {34, pixel_bytes},
                                                {38, 2835},
                                                {42, 2835},
                                                {46, 0},
                                                {50, 0}};
    for (const auto& [at, value] : u32s) EXPECT_EQ(u32_at(b, at), value) << "offset " << at;
    EXPECT_EQ(u16_at(b, 6), 0u);
    EXPECT_EQ(u16_at(b, 8), 0u);
    EXPECT_EQ(u16_at(b, 26), 1u) << "planes";
    EXPECT_EQ(u16_at(b, 28), 24u) << "bits";
    // Row r of the file is picture row height - 1 - r: blue, green, red, then zero padding.
    for (int r = 0; r < c.height; ++r) {
      const int y = c.height - 1 - r;
      const size_t row = 54 + static_cast<size_t>(r) * c.row_size;
      for (int x = 0; x < c.width; ++x) {
        const size_t at = row + static_cast<size_t>(x) * 3;
        ASSERT_EQ(static_cast<uint8_t>(b[at]), (x ^ y) & 0xFF) << "blue " << x << "," << y;
        ASSERT_EQ(static_cast<uint8_t>(b[at + 1]), x & 0xFF) << "green " << x << "," << y;
        ASSERT_EQ(static_cast<uint8_t>(b[at + 2]), y & 0xFF) << "red " << x << "," << y;
      }
      for (size_t at = row + static_cast<size_t>(c.width) * 3; at < row + c.row_size; ++at) {
        ASSERT_EQ(b[at], 0) << "padding of row " << r;
      }
    }
  }
}

TEST(BmpWriter, RefusedArgumentsAndAMissingFolderLeaveNoFile) {
  TempDir dir;
  const std::vector<uint32_t> pixels = picture(4, 4, 4);
  const std::u16string path = dir.file16(u"shot.bmp");
  struct Case {
    const char* what;
    const char16_t* path;
    const uint32_t* pixels;
    int width, height, stride;
  } cases[] = {
      {"no path", nullptr, pixels.data(), 4, 4, 16},
      {"no pixels", path.c_str(), nullptr, 4, 4, 16},
      {"width 0", path.c_str(), pixels.data(), 0, 4, 16},
      {"negative height", path.c_str(), pixels.data(), 4, -4, 16},
      {"stride 0", path.c_str(), pixels.data(), 4, 4, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write_bmp24(c.path, c.pixels, c.width, c.height, c.stride), 0) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "shot.bmp")) << c.what;
  }
  const std::u16string inside_missing = dir.file16(u"Screenshots/shot.bmp");
  EXPECT_EQ(write_bmp24(inside_missing.c_str(), pixels.data(), 4, 4, 16), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing is created";
}

#ifndef _WIN32
// The file size limit makes the writes fail after the file was created.
TEST(BmpWriter, AFailedWriteDeletesThePartialFile) {
  TempDir dir;
  const std::vector<uint32_t> pixels = picture(256, 224, 256);
  const std::u16string path = dir.file16(u"shot.bmp");
  struct rlimit old = {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 10000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int result = write_bmp24(path.c_str(), pixels.data(), 256, 224, 1024);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "shot.bmp"));
}
#endif

// Every file operation of the writer failed in turn: it fails, a file already at the path stays
// byte for byte, nothing else is left in the folder, and the next write succeeds.
TEST(BmpWriter, EveryFailurePointKeepsTheOldFile) {
  TempDir dir;
  const std::vector<uint32_t> pixels = picture(5, 3, 6);
  const std::u16string path = dir.file16(u"shot.bmp");
  const std::filesystem::path file = dir.path() / "shot.bmp";
  const std::string old_file(200, 'o');
  ASSERT_TRUE(write_file(file, old_file));
  std::string new_file;
  const std::vector<FaultPoint> points = fault_points_of([&] {
    EXPECT_EQ(write_bmp24(path.c_str(), pixels.data(), 5, 3, 24), 1);
    new_file = read_file(file);
  });
  ASSERT_EQ(new_file.size(), 54u + 3 * 16);
  // Open, the header's fields and the three rows, the close's flush, the replace.
  ASSERT_GT(points.size(), 6u);
  for (const FaultPoint& fault : points) {
    SCOPED_TRACE(fault_label(fault));
    ASSERT_TRUE(write_file(file, old_file));
    with_fault(fault, [&] { EXPECT_EQ(write_bmp24(path.c_str(), pixels.data(), 5, 3, 24), 0); });
    EXPECT_EQ(read_file(file), old_file);
    EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{"shot.bmp"});
    EXPECT_EQ(write_bmp24(path.c_str(), pixels.data(), 5, 3, 24), 1);
    EXPECT_EQ(read_file(file), new_file);
  }
}

TEST(ScreenshotNames, BothNamesCarryTheFrameAndTheLocalTime) {
  const ScreenshotTime t = {2026, 3, 7, 9, 5, 4, 12};
  char16_t out[4096];
  const std::u16string folder = u"C:\\Games\\Vantorix\\Screenshots";
  const size_t n = screenshot_frame_name(out, 4096, folder.c_str(), 42, &t);
  EXPECT_EQ(std::u16string(out), folder + u"\\vantorix-frame-00000042-20260307-090504-012.bmp");
  EXPECT_EQ(n, std::u16string(out).size());
  screenshot_fullscreen_name(out, 4096, folder.c_str(), 1920, 1080, 42, &t);
  EXPECT_EQ(std::u16string(out), folder + u"\\vantorix-fullscreen-1920x1080-frame-00000042-20260307-090504-012.bmp");

  // Cut to the capacity, always terminated.
  char16_t small[12];
  EXPECT_EQ(screenshot_frame_name(small, 12, u"C:\\S", 42, &t), 11u);
  EXPECT_EQ(std::u16string(small), u"C:\\S\\vantor");
}

}  // namespace
