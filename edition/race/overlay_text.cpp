// The overlay's text: the font captured from VRAM, glyph rows drawn into the picture, and the
// time and gap formats.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "edition/overlay.h"
#include "race_internal.h"

namespace {

constexpr uint32_t kFontVram = 0x2000;
constexpr uint32_t kTileBytes = 32;
constexpr uint16_t kWhite = 0x7FFF;
constexpr uint64_t kFramesPerSecond = 60;

// Tile of a character, 0 for one without a glyph.
uint32_t glyph_tile(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A') + 1;
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0') + 27;
  if (c == ':') return 37;
  if (c == '.') return 40;
  return 0;
}

void put(StaticCore* core, uint32_t line, uint64_t column, uint16_t colour) {
  if (column < kFrameWidth) frame_set_pixel(core, line * kFrameWidth + static_cast<uint32_t>(column), colour);
}

void draw_glyph_row(StaticCore* core, uint32_t line, uint64_t column, uint32_t tile, uint32_t row) {
  const uint8_t* t = core->edition_font.tiles[tile];
  for (uint32_t px = 0; px < 8; ++px) {
    const uint32_t bit = 7 - px;
    const uint32_t k = (t[2 * row] >> bit & 1) | (t[2 * row + 1] >> bit & 1) << 1 | (t[2 * row + 16] >> bit & 1) << 2 |
                       (t[2 * row + 17] >> bit & 1) << 3;
    if (k == 0) continue;
    const uint16_t colour = static_cast<uint16_t>(core->edition_font.palette[k] & 0x7FFF);
    put(core, line, column + px, colour ? colour : kWhite);
  }
}

// '-' is a bar at row 3, pixels 1-5; '+' adds pixel 3 of rows 1-5.
void draw_sign_row(StaticCore* core, uint32_t line, uint64_t column, char c, uint32_t row) {
  if (row == 3) {
    for (uint32_t px = 1; px <= 5; ++px) put(core, line, column + px, kWhite);
  } else if (c == '+' && row >= 1 && row <= 5) {
    put(core, line, column + 3, kWhite);
  }
}

}  // namespace

namespace race {

void capture_font(StaticCore* core) {
  OverlayFont& font = core->edition_font;
  std::memcpy(font.tiles, core->vram + kFontVram, sizeof font.tiles);
  for (uint32_t i = 0; i < 16; ++i)
    font.palette[i] = static_cast<uint16_t>(core->cgram[2 * i] | core->cgram[2 * i + 1] << 8);
  font.captured = 1;
}

void format_gap(uint32_t frames, char* out, size_t capacity) {
  const uint64_t ms = uint64_t{frames} * 1000 / kFramesPerSecond;
  if (ms >= 1000 * 1000) {
    std::snprintf(out, capacity, "999.999");
    return;
  }
  std::snprintf(out, capacity, "%" PRIu64 ".%03" PRIu64, ms / 1000, ms % 1000);
}

void clear_row(StaticCore* core, uint32_t line) {
  std::memset(core->frame_buffer + line * kFrameWidth * 2, 0, kFrameWidth * 2);
}

}  // namespace race

void overlay_format_time(uint32_t frames, char* out, size_t capacity) {
  if (!out || capacity == 0) return;
  const uint64_t t = frames;
  const uint64_t minutes = t / (kFramesPerSecond * 60);
  if (minutes >= 1000) {
    std::snprintf(out, capacity, "999:59.99");
    return;
  }
  const uint64_t seconds = t / kFramesPerSecond % 60, hundredths = (t % kFramesPerSecond * 10 + 3) / 6;
  std::snprintf(out, capacity, "%" PRIu64 ":%02" PRIu64 ".%02" PRIu64, minutes, seconds, hundredths);
}

void overlay_draw_text(StaticCore* core, uint32_t line, uint32_t x, uint32_t top, const char* text) {
  if (!core || !text || line >= kFrameHeight || line < top || line - top >= 8) return;
  const uint32_t row = line - top;
  for (uint64_t column = x; *text && column < kFrameWidth; ++text, column += 8) {
    const char c = *text;
    if (c == '-' || c == '+') {
      draw_sign_row(core, line, column, c, row);
    } else if (const uint32_t tile = glyph_tile(c)) {
      draw_glyph_row(core, line, column, tile, row);
    }
  }
}
