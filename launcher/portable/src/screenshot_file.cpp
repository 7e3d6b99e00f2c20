// Screenshot files: names and the 24-bit BMP writer. Files go through platform/ (UTF-16 open,
// remove), so the writer behaves the same in both builds.
#include "launcher/screenshot_file.h"

#include <cstdlib>
#include <cstring>

#include "launcher/text16.h"
#include "platform/files.h"

namespace {

constexpr uint32_t kInfoHeaderSize = 40;
// About 72 pixels per inch: 2835 * 0.0254 = 72.009.
constexpr uint32_t kPixelsPerMetre = 2835;

int write_u16_le(FILE* file, uint32_t value) {
  // The low byte goes first, as BMP requires on any machine: 24 is written as 24, 0.
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return platform_file_write(file, bytes, 2);
}

// Once one write fails, `ok` stays 0 and the && chains skip the rest. The order of the fields is
// the file format itself.
int write_header(FILE* f, uint32_t width, uint32_t height, uint32_t pixel_bytes) {
  int ok = platform_file_write(f, "BM", 2);
  // The size of the whole file, headers included; the same header size alone, two fields later, is
  // where the pixels begin.
  ok = ok && write_u32_le(f, kBmpHeaderSize + pixel_bytes);
  ok = ok && write_u16_le(f, 0) && write_u16_le(f, 0);
  ok = ok && write_u32_le(f, kBmpHeaderSize);
  ok = ok && write_u32_le(f, kInfoHeaderSize);
  // A positive height tells readers that the bottom row comes first, which write_rows relies on.
  ok = ok && write_u32_le(f, width) && write_u32_le(f, height);
  // One colour plane, 24 bits per pixel.
  ok = ok && write_u16_le(f, 1) && write_u16_le(f, 24);
  ok = ok && write_u32_le(f, 0);  // no compression
  ok = ok && write_u32_le(f, pixel_bytes);
  ok = ok && write_u32_le(f, kPixelsPerMetre) && write_u32_le(f, kPixelsPerMetre);
  ok = ok && write_u32_le(f, 0) && write_u32_le(f, 0);  // colours used, important colours
  return ok;
}

// Bottom row first; each row built in `row` (row size bytes, the padding already zero).
int write_rows(FILE* f, const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t stride, uint8_t* row,
               uint32_t row_size) {
  const uint8_t* base = reinterpret_cast<const uint8_t*>(pixels);
  // The test comes before the decrement, so y runs from height - 1 down to 0 without the unsigned
  // value wrapping inside the loop.
  for (uint32_t y = height; y-- > 0;) {
    const uint8_t* source = base + static_cast<size_t>(y) * stride;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t p;
      // Copying the bytes works even when the stride leaves a row unaligned for a 32-bit read.
      std::memcpy(&p, source + static_cast<size_t>(x) * 4, 4);
      // BMP stores blue, green, red. On a little-endian or big-endian machine alike, the pixel
      // value 0x00112233 becomes 33 22 11, and its top byte is dropped.
      row[x * 3] = static_cast<uint8_t>(p);
      row[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(p >> 16);
    }
    if (!platform_file_write(f, row, row_size)) return 0;
  }
  return 1;
}

// Folder, a backslash and the ASCII name, bounded like every front-end path.
size_t join_name(char16_t* out, size_t capacity, const char16_t* folder, const char* name) {
  if (!out || capacity == 0) return 0;
  char16_t tail[160];
  size_t n = 0;
  // Widening unit by unit is right for ASCII names alone. The buffer is as long as the callers'
  // name buffers, so their names are not cut here.
  for (; name[n] && n + 1 < sizeof tail / sizeof tail[0]; ++n) tail[n] = static_cast<char16_t>(name[n]);
  tail[n] = 0;
  text16_copy(out, capacity, folder);
  text16_append(out, capacity, u"\\");
  return text16_append(out, capacity, tail);
}

}  // namespace

uint32_t bmp24_row_size(int32_t width) {
  if (width <= 0) return 0;
  // Rounds up to a multiple of 4: width 5 gives 15 + 3 = 18, then 16, and width 4 stays at 12. The
  // product needs 64 bits, since three times a large width passes 32.
  return static_cast<uint32_t>((static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3});
}

int write_u32_le(FILE* file, uint32_t value) {
  if (!file) return 0;
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return platform_file_write(file, bytes, 4);
}

// The stride is in bytes and must cover at least 4 * width, with height rows readable behind
// `pixels`. Returns 1 once the finished file stands at `path`.
int write_bmp24(const char16_t* path, const uint32_t* pixels, int32_t width, int32_t height, int32_t stride) {
  if (!path || !pixels || width <= 0 || height <= 0 || stride <= 0) return 0;
  // The file's size must fit the header's 32-bit field.
  const uint64_t wide_row = (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3};
  const uint64_t pixel_bytes = wide_row * static_cast<uint32_t>(height);
  if (pixel_bytes > UINT32_MAX - kBmpHeaderSize) return 0;
  const uint32_t row_size = static_cast<uint32_t>(wide_row);
  // calloc zeroes the padding at the row's end, and write_rows does not touch those bytes again.
  uint8_t* row = static_cast<uint8_t*>(std::calloc(row_size, 1));
  if (!row) return 0;
  // Written beside the path and moved over it when whole, so a file already there is never cut.
  char16_t temp[kPlatformPathMax + 16];
  const size_t length = text16_copy(temp, sizeof temp / sizeof temp[0], path);
  // ".writing" is 8 units long, so any other result means the name was cut. Opening a cut name
  // could hit a different file.
  const bool named = length < kPlatformPathMax && text16_append(temp, sizeof temp / sizeof temp[0], u".writing") == length + 8;
  FILE* f = named ? platform_fopen_utf16(temp, "wb") : nullptr;
  if (!f) {
    std::free(row);
    return 0;
  }
  int ok = write_header(f, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                        static_cast<uint32_t>(pixel_bytes));
  ok = ok && write_rows(f, pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                        static_cast<uint32_t>(stride), row, row_size);
  std::free(row);
  // Buffered data may reach the disk only at the close, so a failed close counts as a failed
  // write. It also has to come before the move.
  if (!platform_file_close(f)) ok = 0;
  ok = ok && platform_replace_utf16(temp, path);
  // Covers a failure in writing, closing or moving, so no partial file is left beside the path.
  if (!ok) platform_remove_utf16(temp);
  return ok;
}

// The zero-padded fields keep names of one kind at a steady width: frame 42 is written as
// 00000042. Without a time it returns 0 and leaves `out` untouched.
size_t screenshot_frame_name(char16_t* out, size_t capacity, const char16_t* folder, uint32_t frame,
                             const ScreenshotTime* t) {
  if (!t) return 0;
  char name[160];
  std::snprintf(name, sizeof name, "vantorix-frame-%08u-%04u%02u%02u-%02u%02u%02u-%03u.bmp", frame, t->year, t->month,
                t->day, t->hour, t->minute, t->second, t->millisecond);
  return join_name(out, capacity, folder, name);
}

// The size comes before the frame number, so names sort by resolution text first, and the prefix
// keeps them apart from the plain frame shots.
size_t screenshot_fullscreen_name(char16_t* out, size_t capacity, const char16_t* folder, int32_t width,
                                  int32_t height, uint32_t frame, const ScreenshotTime* t) {
  if (!t) return 0;
  char name[160];
  std::snprintf(name, sizeof name, "vantorix-fullscreen-%dx%d-frame-%08u-%04u%02u%02u-%02u%02u%02u-%03u.bmp", width,
                height, frame, t->year, t->month, t->day, t->hour, t->minute, t->second, t->millisecond);
  return join_name(out, capacity, folder, name);
}
