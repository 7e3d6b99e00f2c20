// Screenshot files: the two file names (frame number and local time) and the 24-bit BMP writer.
// The BMP is little-endian: a 54-byte header (2835 pixels per metre, positive height), then the
// rows bottom-up, each width x 3 bytes of blue, green, red padded with zeros to a multiple of 4.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr uint32_t kBmpHeaderSize = 54;

// The local date and time a screenshot is named with.
struct ScreenshotTime {
  uint32_t year, month, day, hour, minute, second, millisecond;
};

// Bytes of one BMP row: width x 3 rounded up to a multiple of 4.
uint32_t bmp24_row_size(int32_t width);

// Writes the value as four little-endian bytes; 1 when all four were written.
int write_u32_le(FILE* file, uint32_t value);

// Writes a top-down buffer of 32-bit pixels 0x??RRGGBB (rows `stride` bytes apart) as a 24-bit
// BMP at the UTF-16 path, through "<path>.writing" moved over it when whole. 1 on success; on a
// failed write, close or replace the temporary is deleted and a file already at the path stays.
int write_bmp24(const char16_t* path, const uint32_t* pixels, int32_t width, int32_t height, int32_t stride);

// "<folder>\vantorix-frame-%08u-%04u%02u%02u-%02u%02u%02u-%03u.bmp", cut to `capacity` - 1 units
// and terminated. The units written.
size_t screenshot_frame_name(char16_t* out, size_t capacity, const char16_t* folder, uint32_t frame,
                             const ScreenshotTime* time);
// "<folder>\vantorix-fullscreen-%dx%d-frame-%08u-%04u%02u%02u-%02u%02u%02u-%03u.bmp", the same way.
size_t screenshot_fullscreen_name(char16_t* out, size_t capacity, const char16_t* folder, int32_t width,
                                  int32_t height, uint32_t frame, const ScreenshotTime* time);
