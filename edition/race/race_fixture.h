// A core for the race features' tests: the synthetic font in VRAM and CGRAM, a 20-car table,
// the race display on, and the doubles of the music, cue and view calls reset.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/static_core.h"
#include "edition/overlay.h"
#include "testing/edition_double.h"
#include "testing/edition_fixture.h"
#include "testing/edition_hooks_double.h"

namespace race_test {

constexpr uint32_t kLapLength = 100;  // $0200, in segments
constexpr uint32_t kCarRecord = 18;

// Colour k of the synthetic palette; colour 5 has only bit 15 set, so it is drawn white.
inline uint16_t palette_colour(uint32_t k) { return k == 5 ? 0x8000 : static_cast<uint16_t>(0x0421 * k + 0x0100); }

struct RaceTest : ::testing::Test {
  EditionFixture core;

  void SetUp() override {
    edition_double_reset();
    edition_hooks_double_reset();
    ASSERT_TRUE(core.ok()) << core.message();
    place_font();
    core->hdmaen = 0x7F;
    core.set_wram16(0x0200, kLapLength);
    core.set_wram16(0x0204, 0);
    core.set_wram16(0x0206, kCarRecord);
    for (uint32_t slot = 2; slot < 20; ++slot) core.set_wram8(0x0212 + kCarRecord * slot, uint8_t(0xE0 | slot));
  }

  // The synthetic font: plane p of row r of tile t, bytes that differ by tile and row, so that
  // each glyph has its own look.
  static uint8_t font_plane(uint32_t t, uint32_t r, uint32_t p) {
    switch (p) {
      case 0: return uint8_t(t * 37 + r * 11 + 1);
      case 1: return uint8_t(t * 5 ^ r * 29);
      case 2: return uint8_t(t + r * 3);
      default: return uint8_t(t * 13 + r);
    }
  }
  void place_font() const {
    for (uint32_t t = 0; t < 48; ++t) {
      for (uint32_t r = 0; r < 8; ++r) {
        uint8_t* tile = core->vram + 0x2000 + 32 * t;
        tile[2 * r] = font_plane(t, r, 0);
        tile[2 * r + 1] = font_plane(t, r, 1);
        tile[2 * r + 16] = font_plane(t, r, 2);
        tile[2 * r + 17] = font_plane(t, r, 3);
      }
    }
    for (uint32_t k = 0; k < 16; ++k) {
      core->cgram[2 * k] = uint8_t(palette_colour(k));
      core->cgram[2 * k + 1] = uint8_t(palette_colour(k) >> 8);
    }
  }

  // Slot `slot` at `position` of lap `lap`.
  void place_car(uint32_t slot, uint16_t position, uint8_t lap) const {
    core.set_wram16(0x0219 + kCarRecord * slot, position);
    core.set_wram8(0x021B + kCarRecord * slot, lap);
  }
  void set_frame(uint16_t frame) const { core.set_wram16(0x1EAE, frame); }

  std::vector<uint16_t> row(uint32_t line) const {
    std::vector<uint16_t> out(kFrameWidth);
    for (uint32_t x = 0; x < kFrameWidth; ++x) out[x] = frame_pixel(core.get(), line * kFrameWidth + x);
    return out;
  }
  void fill_row(uint32_t line, uint16_t colour) const {
    for (uint32_t x = 0; x < kFrameWidth; ++x) frame_set_pixel(core.get(), line * kFrameWidth + x, colour);
  }
  // Row `line` as the given texts draw it on black: what a panel's row must equal.
  struct Text {
    uint32_t x, top;
    std::string text;
  };
  // Built from the synthetic font's tiles and palette by the glyph rules (letters tiles 1-26,
  // digits 27-36, ':' 37, '.' 40, '-' and '+' bars, colour 0 left out), not by the overlay's own
  // drawing.
  static std::vector<uint16_t> expected_row(uint32_t line, const std::vector<Text>& texts) {
    std::vector<uint16_t> out(kFrameWidth, 0);
    for (const Text& t : texts) {
      if (line < t.top || line >= t.top + 8) continue;
      const uint32_t r = line - t.top;
      for (size_t i = 0; i < t.text.size(); ++i) {
        const uint32_t at = t.x + 8 * uint32_t(i);
        if (at >= kFrameWidth) break;
        const char c = t.text[i];
        auto put = [&](uint32_t px, uint16_t colour) {
          if (at + px < kFrameWidth) out[at + px] = colour;
        };
        if (c == '-' || c == '+') {
          if (r == 3)
            for (uint32_t px = 1; px <= 5; ++px) put(px, 0x7FFF);
          if (c == '+' && r >= 1 && r <= 5) put(3, 0x7FFF);
          continue;
        }
        const int tile = c >= 'A' && c <= 'Z' ? c - 'A' + 1 : c >= '0' && c <= '9' ? c - '0' + 27
                         : c == ':' ? 37 : c == '.' ? 40 : -1;
        if (tile < 0) continue;
        for (uint32_t px = 0; px < 8; ++px) {
          uint32_t k = 0;
          for (uint32_t p = 0; p < 4; ++p) k |= uint32_t(font_plane(uint32_t(tile), r, p) >> (7 - px) & 1) << p;
          if (k == 0) continue;
          const uint16_t colour = uint16_t(palette_colour(k) & 0x7FFF);
          put(px, colour ? colour : 0x7FFF);
        }
      }
    }
    return out;
  }
  // Every line of the panel (108-223) drawn with overlay_draw_line: each must show what `texts`
  // draw on it, and nothing where none of them lies.
  void expect_panel(const std::vector<Text>& texts) const {
    for (uint32_t line = 108; line < kFrameHeight; ++line) {
      const std::vector<uint16_t> want = expected_row(line, texts);
      fill_row(line, 0x1234);
      overlay_draw_line(core.get(), line);
      EXPECT_EQ(row(line), want) << "line " << line;
    }
  }
  // The first line of each text row of a panel drawn with overlay_draw_line; rows that differ
  // from the expected texts are reported by their line.
  void expect_lines(const std::vector<std::pair<uint32_t, std::vector<Text>>>& lines) const {
    for (const auto& [line, texts] : lines) {
      const std::vector<uint16_t> want = expected_row(line, texts);
      fill_row(line, 0x1234);
      overlay_draw_line(core.get(), line);
      EXPECT_EQ(row(line), want) << "line " << line;
    }
  }
};

}  // namespace race_test
