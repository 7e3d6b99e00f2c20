// A minimal PNG writer for pictures of windows: 8-bit RGB, no filtering, the image data in
// stored (uncompressed) deflate blocks, with the CRC-32 and Adler-32 checks the format needs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// CRC-32 (the polynomial of PNG chunks) over `size` bytes, continuing from `crc`.
uint32_t png_crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
// Adler-32 of the zlib stream over `size` bytes.
uint32_t png_adler32(const uint8_t* data, size_t size);

// The PNG file of `width` x `height` pixels 0x??RRGGBB (the top byte ignored), rows from the
// top, `stride` pixels apart. Empty for a zero size.
std::vector<uint8_t> png_encode(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t stride);
// Writes the PNG file; 1 on success.
int png_write_file(const char* utf8_path, const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t stride);
