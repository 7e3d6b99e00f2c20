// The menus' texts: the game's small and large font tiles in the BG tilemap, centring, the
// cleared frame, and the time, split and name formats.
#include <cstdio>
#include <cstring>

#include "edition/menu_screens.h"

namespace {

// Turns characters into font tiles and writes them to the 32 x 32 tilemap in the core's video
// memory, and formats times, splits and names into the caller's buffers. The drawing routines go
// through put_tile, which drops cells outside the map, while the text loops also stop at the
// frame's right edge. The centring helpers only work out a start column.
constexpr uint32_t kMapSize = 32;
constexpr uint32_t kLastColumn = 28;  // texts stop before column 29
constexpr uint16_t kDash = 44;

void put_tile(StaticCore* core, uint32_t column, uint32_t row, uint16_t tile) {
  // Drops the lower half of a large character drawn at row 31, which would otherwise be written
  // past the map.
  if (row >= kMapSize || column >= kMapSize) return;
  const uint32_t at = 2 * (row * kMapSize + column);
  core->vram[at] = uint8_t(tile);
  core->vram[at + 1] = uint8_t(tile >> 8);
}

uint16_t small_tile(char c) {
  if (c >= 'A' && c <= 'Z') return uint16_t(c - 0x40);
  if (c >= '0' && c <= '9') return uint16_t(c - 0x15);
  if (c == '-') return kDash;
  if (c == '.') return 40;
  if (c == ':') return 37;
  return 0;
}

// Top-left tile of a large character's 2 x 2 block.
uint16_t large_tile(char c) {
  // A block's lower tiles are its upper ones + 16, so each group of letters fills 16 numbers and
  // the next starts 0x20 higher.
  if (c >= 'A' && c <= 'G') return uint16_t(0x82 + 2 * (c - 'A'));
  if (c >= 'H' && c <= 'O') return uint16_t(0xA0 + 2 * (c - 'H'));
  if (c >= 'P' && c <= 'W') return uint16_t(0xC0 + 2 * (c - 'P'));
  if (c >= 'X' && c <= 'Z') return uint16_t(0xE0 + 2 * (c - 'X'));
  if (c == '1') return 0xE8;
  if (c == '2') return 0xEA;
  return 0x80;
}

void fill(StaticCore* core, uint32_t row, uint16_t tile) {
  for (uint32_t c = 3; c <= kLastColumn; ++c) put_tile(core, c, row, tile);
}

}  // namespace

void menu_text_small(StaticCore* core, uint32_t column, uint32_t row, const char* text) {
  if (!core || !text || row >= kMapSize) return;
  for (uint32_t c = column; *text && c <= kLastColumn; ++c, ++text) put_tile(core, c, row, small_tile(*text));
}

void menu_text_large(StaticCore* core, uint32_t column, uint32_t row, const char* text) {
  if (!core || !text) return;
  // The last start column is 28, so the right half may land in column 29.
  for (uint32_t c = column; *text && c + 1 <= kLastColumn + 1; c += 2, ++text) {
    const uint16_t t = large_tile(*text);
    put_tile(core, c, row, t);
    put_tile(core, c + 1, row, uint16_t(t + 1));
    put_tile(core, c, row + 1, uint16_t(t + 16));
    put_tile(core, c + 1, row + 1, uint16_t(t + 17));
  }
}

uint32_t menu_large_centre(const char* text) {
  // strlen needs a real string; the centred routines test for null before they call this.
  const uint32_t n = uint32_t(std::strlen(text));
  return 2 * n < 28 ? 16 - n : 3;
}

uint32_t menu_small_centre(const char* text) {
  const uint32_t n = uint32_t(std::strlen(text));
  return n < 26 ? 3 + (26 - n) / 2 : 3;
}

void menu_text_small_centred(StaticCore* core, uint32_t row, const char* text) {
  if (text) menu_text_small(core, menu_small_centre(text), row, text);
}

void menu_text_large_centred(StaticCore* core, uint32_t row, const char* text) {
  if (text) menu_text_large(core, menu_large_centre(text), row, text);
}

void menu_clear_frame(StaticCore* core) {
  if (!core) return;
  for (uint32_t row = 1; row <= 25; ++row) fill(core, row, row == 3 ? kDash : 0);
}

void menu_format_time(uint32_t frames, char* buffer) {
  // Frames count at 60 a second and the fraction is rounded: 59 frames give (59000 + 30) / 60 =
  // 983, so it cannot reach 1000.
  const uint32_t s = frames / 60, ms = ((frames % 60) * 1000 + 30) / 60, m = s / 60;
  if (m < 10)
    std::snprintf(buffer, kMenuTimeText, "%u:%02u.%03u", m % 10, s % 60, ms % 1000);
  else if (m < 100)
    std::snprintf(buffer, kMenuTimeText, "%2u:%02u.%02u", m % 100, s % 60, ms / 10 % 100);
  else if (m < 1000)
    std::snprintf(buffer, kMenuTimeText, "%3u:%02u", m % 1000, s % 60);
  else
    std::snprintf(buffer, kMenuTimeText, "999:59");
}

void menu_format_split(uint32_t frames, char* buffer) {
  // Adding 3 rounds to the nearest tenth, which is 6 frames. The sum is 64 bits wide because
  // 0xFFFFFFFF + 3 would wrap to a tiny split.
  const uint64_t tenths = (uint64_t(frames) + 3) * 10 / 60;
  if (tenths < 1000)
    std::snprintf(buffer, kMenuSplitText, "%2u.%1u", unsigned(tenths / 10), unsigned(tenths % 10));
  else if (frames < 59970)
    std::snprintf(buffer, kMenuSplitText, "%3uS", unsigned((uint64_t(frames) + 30) / 60));
  else
    std::snprintf(buffer, kMenuSplitText, "999S");
}

// Reads exactly 8 characters, so name needs no terminator, but out needs room for 9. Blanks inside
// stay and trailing ones are cut: "B-2 X!  " becomes "B 2 X", and a blank name becomes empty.
void menu_name_sanitize(const char* name, char* out) {
  uint32_t end = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    const char c = name[i];
    const int kept = c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
    out[i] = kept ? c : ' ';
    if (out[i] != ' ') end = i + 1;
  }
  out[end] = 0;
}
