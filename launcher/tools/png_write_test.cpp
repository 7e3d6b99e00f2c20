// The PNG writer: the two checksums on their published values, and a picture read back by an
// independent reader of chunks and stored blocks (png_read_back.h).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "png_read_back.h"
#include "png_write.h"

namespace {

TEST(PngWrite, ChecksumsMatchTheirPublishedValues) {
  const std::string digits = "123456789";
  EXPECT_EQ(png_crc32(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xCBF43926u);
  EXPECT_EQ(png_adler32(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0x091E01DEu);
  // Continuing a CRC over a split input gives the CRC of the whole.
  const uint8_t* d = reinterpret_cast<const uint8_t*>(digits.data());
  EXPECT_EQ(png_crc32(d + 4, 5, png_crc32(d, 4)), 0xCBF43926u);
}

TEST(PngWrite, APictureReadsBackPixelForPixel) {
  struct Case {
    uint32_t width, height, stride;
    int blocks;
  } cases[] = {{1, 1, 1, 1}, {3, 2, 5, 1}, {200, 120, 200, 2}};
  for (const Case& c : cases) {
    std::vector<uint32_t> picture(size_t(c.stride) * c.height);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = 0xAB000000u | uint32_t(i * 2654435761u >> 8);
    uint32_t w = 0, h = 0;
    int blocks = 0;
    const std::vector<uint32_t> back = png_read::read_back(png_encode(picture.data(), c.width, c.height, c.stride), &w, &h, &blocks);
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);
    EXPECT_EQ(blocks, c.blocks) << c.width;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) ASSERT_EQ(back[y * w + x], picture[y * c.stride + x] & 0xFFFFFFu) << x << "," << y;
  }
  EXPECT_TRUE(png_encode(nullptr, 1, 1, 1).empty());
  const uint32_t one = 0;
  EXPECT_TRUE(png_encode(&one, 0, 1, 1).empty());
}

}  // namespace
