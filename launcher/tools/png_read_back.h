// A reader of the PNG files that png_write makes (8-bit RGB, no filter, stored deflate blocks),
// for tests: every rule it checks is a test expectation, so a broken file fails the test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "png_write.h"

namespace png_read {

inline uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Reads a PNG as the writer produces it; fails the test on any broken rule.
inline std::vector<uint32_t> read_back(const std::vector<uint8_t>& png, uint32_t* width, uint32_t* height, int* blocks) {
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

}  // namespace png_read
