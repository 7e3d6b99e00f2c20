// The PNG writer: the two checksums on their published values, and a picture read back by an
// independent reader of chunks and stored blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "png_write.h"

namespace {

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

TEST(PngWrite, ChecksumsMatchTheirPublishedValues) {
  const std::string digits = "123456789";
  EXPECT_EQ(png_crc32(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xCBF43926u);
  EXPECT_EQ(png_adler32(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0x091E01DEu);
  // Continuing a CRC over a split input gives the CRC of the whole.
  const uint8_t* d = reinterpret_cast<const uint8_t*>(digits.data());
  EXPECT_EQ(png_crc32(d + 4, 5, png_crc32(d, 4)), 0xCBF43926u);
}

// Reads a PNG as the writer produces it; fails the test on any broken rule.
std::vector<uint32_t> read_back(const std::vector<uint8_t>& png, uint32_t* width, uint32_t* height, int* blocks) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_GE(png.size(), 8u);
  EXPECT_EQ(std::memcmp(png.data(), kSignature, 8), 0);
  std::vector<uint8_t> zlib;
  std::vector<std::string> order;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = be32(&png[at]);
    const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
    EXPECT_LE(at + 12 + length, png.size());
    EXPECT_EQ(png_crc32(&png[at + 4], 4 + length), be32(&png[at + 8 + length])) << type;
    const uint8_t* data = &png[at + 8];
    if (type == "IHDR") {
      *width = be32(data);
      *height = be32(data + 4);
      EXPECT_EQ(std::vector<uint8_t>(data + 8, data + 13), (std::vector<uint8_t>{8, 2, 0, 0, 0}));
    }
    if (type == "IDAT") zlib.insert(zlib.end(), data, data + length);
    order.push_back(type);
    at += 12 + length;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_EQ((zlib[0] * 256 + zlib[1]) % 31, 0);  // the zlib header check
  std::vector<uint8_t> raw;
  size_t at = 2;
  *blocks = 0;
  for (int last = 0; !last;) {
    last = zlib[at] & 1;
    EXPECT_EQ(zlib[at] >> 1, 0);  // stored
    const uint32_t len = zlib[at + 1] | zlib[at + 2] << 8;
    const uint32_t nlen = zlib[at + 3] | zlib[at + 4] << 8;
    EXPECT_EQ(len ^ 0xFFFF, nlen);
    raw.insert(raw.end(), zlib.begin() + at + 5, zlib.begin() + at + 5 + len);
    at += 5 + len;
    ++*blocks;
  }
  EXPECT_EQ(png_adler32(raw.data(), raw.size()), be32(&zlib[at]));
  EXPECT_EQ(at + 4, zlib.size());
  std::vector<uint32_t> pixels;
  const size_t row = 1 + 3 * size_t(*width);
  EXPECT_EQ(raw.size(), row * *height);
  for (uint32_t y = 0; y < *height; ++y) {
    EXPECT_EQ(raw[y * row], 0);
    for (uint32_t x = 0; x < *width; ++x) {
      const uint8_t* p = &raw[y * row + 1 + 3 * x];
      pixels.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  }
  return pixels;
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
    const std::vector<uint32_t> back = read_back(png_encode(picture.data(), c.width, c.height, c.stride), &w, &h, &blocks);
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
