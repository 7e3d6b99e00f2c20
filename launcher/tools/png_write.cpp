/*
 * Turns 32-bit pixels into a complete PNG in memory and then writes it to disk in one go. The
 * pixels become filtered rows, the rows become a zlib stream of stored blocks, and that stream
 * becomes the single IDAT chunk between header and end. Adler-32 covers the rows before they are
 * split into blocks, while a CRC-32 closes each chunk. An empty result stands for unusable input,
 * and the file function then stops before it opens anything.
 */
#include "png_write.h"

#include <cstdio>

#include "platform/files.h"

namespace {

// The largest length that a stored block's 16-bit field can hold.
constexpr size_t kStoredBlockMax = 65535;

// Highest byte first, as PNG and the Adler-32 trailer need it: 258 becomes 00 00 01 02.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  // Taken after the length field, because the chunk's CRC covers the type and data but not the
  // length.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, png_crc32(out.data() + start, out.size() - start));
}

}  // namespace

uint32_t png_crc32(const uint8_t* data, size_t size, uint32_t crc) {
  static uint32_t table[256];
  static const bool ready = [] {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return true;
  }();
  (void)ready;
  // Undoes the final inversion of an earlier call, so a returned value can be passed in to
  // continue; the default 0 starts from all ones.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t png_adler32(const uint8_t* data, size_t size) {
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < size; ++i) {
    // Reducing at each step keeps both sums below 65521, so they cannot overflow and each fits its
    // 16-bit half of the result.
    a = (a + data[i]) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

std::vector<uint8_t> png_encode(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t stride) {
  if (!pixels || width == 0 || height == 0) return {};
  // Each row: filter type 0, then R, G, B.
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(height) * (1 + 3 * static_cast<size_t>(width)));
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * stride + x];
      raw.push_back(static_cast<uint8_t>(p >> 16));
      raw.push_back(static_cast<uint8_t>(p >> 8));
      raw.push_back(static_cast<uint8_t>(p));
    }
  }
  std::vector<uint8_t> zlib = {0x78, 0x01};
  // A 200 x 120 picture has 120 rows of 601 bytes, 72120 in all, which gives blocks of 65535 and
  // 6585 bytes.
  for (size_t at = 0; at < raw.size(); at += kStoredBlockMax) {
    const size_t length = raw.size() - at < kStoredBlockMax ? raw.size() - at : kStoredBlockMax;
    zlib.push_back(at + length == raw.size() ? 1 : 0);  // BFINAL, BTYPE 00
    // Length and its complement go low byte first, unlike put32: a length of 4 is 04 00 FB FF.
    zlib.push_back(static_cast<uint8_t>(length));
    zlib.push_back(static_cast<uint8_t>(length >> 8));
    zlib.push_back(static_cast<uint8_t>(~length));
    zlib.push_back(static_cast<uint8_t>(~length >> 8));
    zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                raw.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  put32(zlib, png_adler32(raw.data(), raw.size()));

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put32(header, width);
  put32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", zlib);
  put_chunk(png, "IEND", {});
  return png;
}

int png_write_file(const char* utf8_path, const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t stride) {
  const std::vector<uint8_t> png = png_encode(pixels, width, height, stride);
  if (png.empty()) return 0;
  FILE* f = platform_fopen_utf8(utf8_path, "wb");
  if (!f) return 0;
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose runs first, so the file is closed even after a short write, and a failed final flush
  // counts as failure.
  return std::fclose(f) == 0 && written ? 1 : 0;
}
