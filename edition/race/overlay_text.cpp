// The overlay's text: the font captured from VRAM, glyph rows drawn into the picture, and the
// time and gap formats.
#include <cstring>

#include "edition/overlay.h"
#include "race_internal.h"

namespace {

constexpr uint32_t kFontVram = 0x2000;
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

// Byte i is bit 7 - i of `plane`.
constexpr uint64_t spread(uint32_t plane) {
  return ((((plane * 0x0101010101010101ull) & 0x0102040810204080ull) + 0x7F7F7F7F7F7F7F7Full) >> 7) & 0x0101010101010101ull;
}

// The colour a glyph pixel of each 4-bit colour shows (colour 0 is not drawn).
struct GlyphColours {
  uint16_t of[16];
};
GlyphColours glyph_colours(const StaticCore* core) {
  GlyphColours g;
  for (uint32_t k = 0; k < 16; ++k) {
    const uint16_t colour = static_cast<uint16_t>(core->edition_font.palette[k] & 0x7FFF);
    g.of[k] = colour ? colour : kWhite;
  }
  return g;
}

void draw_glyph_row(StaticCore* core, uint32_t line, uint64_t column, uint32_t tile, uint32_t row,
                    const GlyphColours& shown) {
  const uint8_t* t = core->edition_font.tiles[tile] + 2 * row;
  // Byte i: the 4-bit colour of pixel i.
  uint64_t colours = spread(t[0]) | spread(t[1]) << 1 | spread(t[16]) << 2 | spread(t[17]) << 3;
  if (column + 8 > kFrameWidth) {
    for (uint64_t x = column; colours; ++x, colours >>= 8)
      if (const uint32_t k = static_cast<uint32_t>(colours & 15)) put(core, line, x, shown.of[k]);
    return;
  }
  // The eight pixels at once, each chosen without a branch on it: a glyph's pixels follow no
  // pattern. (The frame buffer is little-endian, as the host is.)
  uint8_t* at = core->frame_buffer + (line * kFrameWidth + column) * 2;
  uint16_t pixels[8];
  std::memcpy(pixels, at, sizeof pixels);
  for (uint32_t px = 0; px < 8; ++px, colours >>= 8) {
    const uint32_t k = static_cast<uint32_t>(colours & 15);
    pixels[px] = k ? shown.of[k] : pixels[px];
  }
  std::memcpy(at, pixels, sizeof pixels);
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

char* put_decimal(char* p, uint64_t value, uint32_t digits) {
  char reversed[20];
  uint32_t n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value || n < digits);
  while (n) *p++ = reversed[--n];
  return p;
}

void put_text(char* out, size_t capacity, const char* text, size_t length) {
  if (!out || capacity == 0) return;
  if (length > capacity - 1) length = capacity - 1;
  std::memcpy(out, text, length);
  out[length] = '\0';
}

void format_gap(uint32_t frames, char* out, size_t capacity) {
  const uint64_t ms = uint64_t{frames} * 1000 / kFramesPerSecond;
  if (ms >= 1000 * 1000) return put_text(out, capacity, "999.999", 7);
  char text[kTextSize];
  char* end = put_decimal(text, ms / 1000, 1);
  *end++ = '.';
  end = put_decimal(end, ms % 1000, 3);
  put_text(out, capacity, text, static_cast<size_t>(end - text));
}

void clear_row(StaticCore* core, uint32_t line) {
  std::memset(core->frame_buffer + line * kFrameWidth * 2, 0, kFrameWidth * 2);
}

}  // namespace race

void overlay_format_time(uint32_t frames, char* out, size_t capacity) {
  if (!out || capacity == 0) return;
  const uint64_t t = frames;
  const uint64_t minutes = t / (kFramesPerSecond * 60);
  if (minutes >= 1000) return race::put_text(out, capacity, "999:59.99", 9);
  const uint64_t seconds = t / kFramesPerSecond % 60, hundredths = (t % kFramesPerSecond * 10 + 3) / 6;
  char text[race::kTextSize];
  char* end = race::put_decimal(text, minutes, 1);
  *end++ = ':';
  end = race::put_decimal(end, seconds, 2);
  *end++ = '.';
  end = race::put_decimal(end, hundredths, 2);
  race::put_text(out, capacity, text, static_cast<size_t>(end - text));
}

void overlay_draw_text(StaticCore* core, uint32_t line, uint32_t x, uint32_t top, const char* text) {
  if (!core || !text || line >= kFrameHeight || line < top || line - top >= 8) return;
  const uint32_t row = line - top;
  const GlyphColours shown = glyph_colours(core);
  for (uint64_t column = x; *text && column < kFrameWidth; ++text, column += 8) {
    const char c = *text;
    if (c == '-' || c == '+') {
      draw_sign_row(core, line, column, c, row);
    } else if (const uint32_t tile = glyph_tile(c)) {
      draw_glyph_row(core, line, column, tile, row, shown);
    }
  }
}
