// Background layers on hand-made scenes: tiles, maps, scroll, flips, sizes, depths, mosaic,
// direct colour, offset-per-tile and mode 7.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "ppu_levels.h"
#include "ppu_render_internal.h"
#include "ppu_scene.h"

namespace {

constexpr uint32_t kChar = 0x2000;  // BG1 character base (BG12NBA low nibble 1)
constexpr uint32_t kMap = 0x8000;   // BG1 map (BG1SC 0x40)

// Mode `mode` with BG1 alone on the main screen; CGRAM colour i is i itself.
void bg1_scene(PpuScene& s, uint8_t mode, uint8_t bg1sc = 0x40) {
  s.set(0x2105, mode);
  s.set(0x2107, bg1sc);
  s.set(0x210B, 0x01);
  s.set(0x212C, 0x01);
  for (uint32_t i = 0; i < 256; ++i) s.colour(i, static_cast<uint16_t>(i + 0x100));
}

// Colour index shown at (x, y), or -1 for the backdrop (colour 0x100).
int shown(const PpuScene& s, uint32_t x, uint32_t y) {
  const int c = s.pixel(x, y);
  return c == 0x100 ? -1 : c - 0x100;
}

// Tile pattern whose pixels differ along both axes; colour 0 only at (0, 0).
uint32_t pattern(uint32_t px, uint32_t py) { return (px + 2 * py) % 15 + (px + py != 0); }

TEST(PpuBg, TileMapScrollAndPalette) {
  PpuScene s;
  bg1_scene(s, 1);
  s.tile(kChar, 1, 4, pattern);
  s.map(kMap, 2 * 32 + 3, 1 | 2 << 10);  // column 3, row 2, palette 2
  s.scroll(0, 5, 3);                      // the tile shows at x 19-26, rows 12-19 (lines 13-20)
  for (uint32_t y : {12u, 15u, 19u}) {
    ASSERT_EQ(s.render(y), 1);
    for (uint32_t x = 16; x < 30; ++x) {
      const int expected = (x >= 19 && x <= 26) ? int(pattern(x - 19, y - 12)) : 0;
      EXPECT_EQ(shown(s, x, y), expected ? 32 + expected : -1) << x << "," << y;
    }
  }
}

TEST(PpuBg, FlipsAndSixteenPixelTiles) {
  struct Case {
    const char* what;
    uint8_t bgmode;
    uint16_t flips;
  };
  const Case cases[] = {
      {"8x8", 0x01, 0}, {"8x8 h", 0x01, 0x4000}, {"8x8 v", 0x01, 0x8000}, {"8x8 hv", 0x01, 0xC000},
      {"16x16", 0x11, 0}, {"16x16 h", 0x11, 0x4000}, {"16x16 v", 0x11, 0x8000}, {"16x16 hv", 0x11, 0xC000},
  };
  for (const Case& c : cases) {
    PpuScene s;
    bg1_scene(s, c.bgmode);
    const uint32_t size = (c.bgmode & 0x10) ? 16 : 8;
    // Tiles 0x21, 0x22, 0x31, 0x32 carry a quarter each of a 16x16 pattern.
    for (uint32_t q = 0; q < 4; ++q) {
      const uint32_t tx = q & 1, ty = q >> 1;
      s.tile(kChar, 0x21 + tx + 16 * ty, 4, [&](uint32_t px, uint32_t py) { return pattern(px + 8 * tx, py + 8 * ty); });
    }
    s.map(kMap, 0, static_cast<uint16_t>(0x21 | c.flips));
    s.scroll(0, 0, 0x3FF);  // one line up: frame row y shows map line y
    for (uint32_t y = 0; y < size; ++y) {
      ASSERT_EQ(s.render(y), 1);
      for (uint32_t x = 0; x < size; ++x) {
        const uint32_t px = (c.flips & 0x4000) ? size - 1 - x : x;
        const uint32_t py = (c.flips & 0x8000) ? size - 1 - y : y;
        const uint32_t expected = pattern(px, py);
        ASSERT_EQ(shown(s, x, y), expected ? int(expected) : -1) << c.what << " " << x << "," << y;
      }
    }
  }
}

TEST(PpuBg, MapScreensOfWideAndTallMaps) {
  struct Case {
    uint8_t size_bits;
    uint16_t hscroll, vscroll;
    uint32_t index;  // entry that lands at the top-left pixel
  };
  const Case cases[] = {
      {0, 0, 0, 0},        {0, 256, 0, 0},             // 32x32 repeats
      {1, 256, 0, 1024},   {1, 512, 0, 0},             // 64 wide: second screen, then wrap
      {2, 0, 256, 1024},   {2, 0, 512, 0},             // 64 tall on a 32-wide map: screen 1
      {3, 0, 256, 2048},   {3, 256, 256, 3072},        // 64x64: screens 2 and 3
      {3, 8 * 33, 8 * 2, 1024 + 2 * 32 + 1},
  };
  for (const Case& c : cases) {
    PpuScene s;
    bg1_scene(s, 1, static_cast<uint8_t>(0x40 | c.size_bits));
    s.solid_tile(kChar, 1, 4, 7);
    s.map(kMap, c.index, 1);
    s.scroll(0, c.hscroll, c.vscroll);
    ASSERT_EQ(s.render(0), 1);
    EXPECT_EQ(shown(s, 0, 0), 7) << int(c.size_bits) << " " << c.hscroll << " " << c.vscroll;
    EXPECT_EQ(shown(s, 8, 0), -1);
  }
}

TEST(PpuBg, BitDepthsAndPaletteIndexes) {
  struct Case {
    const char* what;
    uint8_t mode;
    uint32_t bg;
    uint32_t bpp;
    uint16_t entry;
    uint32_t colour;
    int expected;
  };
  const Case cases[] = {
      {"mode 0 BG1 2 bpp", 0, 0, 2, 3 << 10, 2, 3 * 4 + 2},
      {"mode 0 BG3 adds 64", 0, 2, 2, 1 << 10, 3, 64 + 4 + 3},
      {"mode 0 BG4 adds 96", 0, 3, 2, 7 << 10, 1, 96 + 28 + 1},
      {"mode 1 BG3 2 bpp", 1, 2, 2, 5 << 10, 1, 21},
      {"mode 1 BG2 4 bpp", 1, 1, 4, 6 << 10, 15, 111},
      {"mode 3 BG1 8 bpp", 3, 0, 8, 7 << 10, 0xC5, 0xC5},
      {"mode 4 BG2 2 bpp", 4, 1, 2, 2 << 10, 3, 11},
  };
  for (const Case& c : cases) {
    PpuScene s;
    bg1_scene(s, c.mode);
    s.set(0x212C, static_cast<uint8_t>(1u << c.bg));
    s.set(static_cast<uint32_t>(0x2107 + c.bg), 0x40);
    s.set(0x210B, 0x11);
    s.set(0x210C, 0x11);
    s.solid_tile(kChar, 1, c.bpp, c.colour);
    s.map(kMap, 0, static_cast<uint16_t>(1 | c.entry));
    ASSERT_EQ(s.render(0), 1);
    EXPECT_EQ(shown(s, 0, 0), c.expected) << c.what;
  }
}

TEST(PpuBg, DirectColour) {
  struct Case {
    uint32_t colour;
    uint32_t palette;
    uint16_t expected;
  };
  const Case cases[] = {
      {0x49, 0, bgr(4, 4, 8)},   // b2-b0 1, b5-b3 1, b7-b6 1
      {0x49, 7, bgr(6, 20, 24)},  // p0 adds 2 to red, p1 and p2 set the top bits of green and blue
      {0xFF, 7, bgr(30, 28, 24)},
      {0x12, 2, bgr(8, 24, 0)},
  };
  for (const Case& c : cases) {
    PpuScene s;
    bg1_scene(s, 3);
    s.set(0x2130, 0x01);
    s.solid_tile(kChar, 1, 8, c.colour);
    s.map(kMap, 0, static_cast<uint16_t>(1 | c.palette << 10));
    ASSERT_EQ(s.render(0), 1);
    EXPECT_EQ(s.pixel(0, 0), c.expected) << c.colour << " " << c.palette;
  }
}

TEST(PpuBg, LayerLevelsAgainstEachOtherAndObjects) {
  struct Case {
    const char* what;
    uint8_t bgmode;
    uint8_t tm;
    uint8_t high;  // bit n: BG n+1 shows a high-priority tile
    int object_priority;
    int front;  // 0-3 BG1-BG4, 4 the object
  };
  const Case cases[] = {
      {"mode 1 BG1 low over BG3 high", 0x01, 0x05, 0x04, -1, 0},
      {"mode 1 BG3 high with bit 3 over BG1 high", 0x09, 0x05, 0x05, -1, 2},
      {"mode 1 BG2 high over BG1 low", 0x01, 0x03, 0x02, -1, 1},
      {"mode 1 object 2 over BG1 low", 0x01, 0x11, 0x00, 2, 4},
      {"mode 1 BG1 high over object 2", 0x01, 0x11, 0x01, 2, 0},
      {"mode 2 BG1 high over object 3", 0x02, 0x11, 0x01, 3, 0},
      {"mode 2 BG2 high over object 2", 0x02, 0x12, 0x02, 2, 1},
      {"mode 2 object 3 over BG1 low", 0x02, 0x11, 0x00, 3, 4},
      {"mode 0 BG4 high over BG3 low", 0x00, 0x0C, 0x08, -1, 3},
      {"mode 0 BG4 high over object 0", 0x00, 0x18, 0x08, 0, 3},
      {"mode 0 object 0 over BG3 low", 0x00, 0x14, 0x00, 0, 4},
  };
  for (const Case& c : cases) {
    PpuScene s;
    bg1_scene(s, c.bgmode);
    const uint32_t mode = c.bgmode & 7;
    s.set(0x210B, 0x21);  // characters: BG1 0x2000, BG2 0x4000, BG3 0x6000, BG4 0x8000
    s.set(0x210C, 0x43);
    int index[5] = {0, 0, 0, 0, 128 + 3};
    for (uint32_t n = 0; n < 4; ++n) {
      const uint32_t bpp = (mode == 0 || n >= 2) ? 2 : 4;
      const uint32_t colour = n == 3 ? 1 : n + 1;
      s.set(0x2107 + n, static_cast<uint8_t>(0x60 + 4 * n));  // maps at 0xC000 + 0x800 n
      s.solid_tile(0x2000 * (n + 1), 1, bpp, colour);
      s.map(0xC000 + 0x800 * n, 0, static_cast<uint16_t>(1 | (((c.high >> n) & 1) << 13)));
      index[n] = static_cast<int>((mode == 0 ? 32 * n : 0) + colour);
    }
    if (c.object_priority >= 0) {
      s.solid_tile(0, 4, 4, 3);
      s.object(0, 0, 0, 4, static_cast<uint8_t>(c.object_priority << 4));
    }
    s.set(0x212C, c.tm);
    ASSERT_EQ(s.render(0), 1);
    EXPECT_EQ(shown(s, 0, 0), index[c.front]) << c.what;
  }
}

TEST(PpuBg, MosaicBlocksFromTheFrameOrigin) {
  PpuScene s;
  bg1_scene(s, 1);
  s.tile(kChar, 1, 4, pattern);
  s.fill_map(kMap, 1);
  s.scroll(0, 2, 0);
  s.set(0x2106, 0x31);  // 4x4 blocks on BG1
  for (uint32_t y = 4; y < 8; ++y) {
    ASSERT_EQ(s.render(y), 1);
    for (uint32_t x = 0; x < 24; ++x) {
      const uint32_t mx = x - x % 4, my = 4 + 1;  // the block's first row shows line 5
      const uint32_t expected = pattern((mx + 2) % 8, my % 8);
      ASSERT_EQ(shown(s, x, y), expected ? int(expected) : -1) << x << "," << y;
    }
  }
  s.set(0x2106, 0x32);  // mosaic on BG2 only leaves BG1 alone
  ASSERT_EQ(s.render(5), 1);
  EXPECT_EQ(shown(s, 1, 5), int(pattern(3, 6)));
}

// BG1 in mode 2 or 4 with one tile per map column (column c shows colour c % 15 + 1), and BG3's
// map (at 0xC000) holding the offset-per-tile entries: row 0 horizontal, row 1 vertical.
void opt_scene(PpuScene& s, uint8_t mode) {
  bg1_scene(s, mode);
  s.set(0x2109, 0x60);  // BG3SC: map at 0xC000
  for (uint32_t c = 0; c < 32; ++c) {
    const uint32_t t = 1 + c;
    s.solid_tile(kChar, t, mode == 4 ? 8 : 4, c % 15 + 1);
    for (uint32_t r = 0; r < 32; ++r) s.map(kMap, r * 32 + c, static_cast<uint16_t>(r == 3 ? 0 : t));
  }
}

class PpuBgAtLevel : public AtVectorLevel {};

// The line fetches (whole groups in order, offset-per-tile by column group, mosaic blocks) give
// what locating every pixel on its own gives: random VRAM, maps and scrolls in modes 0-6, with
// tile sizes, mosaic sizes and layers, direct colour and offset-per-tile entries at random.
TEST_P(PpuBgAtLevel, LineFetchesMatchPixelByPixel) {
  covers({ppu::kDecodeLine, ppu::kDecodeMosaic});
  std::mt19937 random(91);
  for (int round = 0; round < 300; ++round) {
    PpuScene s;
    for (auto& b : s.core->vram) b = static_cast<uint8_t>(random());
    const uint32_t mode = random() % 7;
    s.set(0x2105, static_cast<uint8_t>((random() & 0xF8) | mode));
    s.set(0x2106, static_cast<uint8_t>(random() % 3 ? random() : 0));
    for (uint32_t r = 0x2107; r <= 0x210C; ++r) s.set(r, static_cast<uint8_t>(random()));
    s.set(0x2130, static_cast<uint8_t>(random() & 1));
    for (uint32_t bg = 0; bg < 4; ++bg) s.scroll(bg, static_cast<uint16_t>(random()), static_cast<uint16_t>(random()));
    for (uint32_t k = 0; k < 6; ++k) {
      const uint32_t bg = random() % 4, line = random() % 224;
      uint32_t fast[256], general[256];
      ppu::fetch_bg_line_by_pixel(s.core, bg, line, general);
      ppu::fetch_bg_line(s.core, bg, line, fast);
      ASSERT_EQ(std::memcmp(fast, general, sizeof fast), 0)
          << "round " << round << " mode " << mode << " BG" << bg + 1 << " line " << line << " mosaic 0x" << std::hex
          << int(s.core->bbus_registers[6]);
    }
  }
}

// Frame row r shows the console's line r + 1: background line r + 1 + vertical scroll (mod the
// map's height), offset-per-tile's vertical offset in place of the scroll, and mosaic blocks
// counted from row 0, each showing the line of its first row.
TEST_P(PpuBgAtLevel, FrameRowsShowBackgroundLineRowPlusOnePlusScroll) {
  covers({ppu::kDecodeLine, ppu::kDecodeMosaic});
  struct Case {
    const char* what;
    uint16_t vscroll;
    uint8_t mosaic;      // MOSAIC register
    uint16_t v_offset;   // mode 4 offset-per-tile: the vertical offset of every column, 0 none
    uint32_t row;
    int line;            // the background line shown, -1 line 0 (the backdrop)
  };
  const Case cases[] = {
      {"scroll 0, row 0", 0, 0, 0, 0, 1},
      {"scroll 0, row 223", 0, 0, 0, 223, 224},
      {"scroll 1, row 0", 1, 0, 0, 0, 2},
      {"scroll 1, row 223", 1, 0, 0, 223, 225},
      {"scroll $3FF, row 0", 0x3FF, 0, 0, 0, -1},
      {"scroll $3FF, row 223", 0x3FF, 0, 0, 223, 223},
      {"mosaic 2, row 0", 0, 0x11, 0, 0, 1},
      {"mosaic 2, row 1", 0, 0x11, 0, 1, 1},
      {"mosaic 2, row 2", 0, 0x11, 0, 2, 3},
      {"mosaic 2, row 223", 0, 0x11, 0, 223, 223},
      {"mosaic 4, row 0", 5, 0x31, 0, 0, 6},
      {"mosaic 4, row 3", 5, 0x31, 0, 3, 6},
      {"mosaic 4, row 4", 5, 0x31, 0, 4, 10},
      {"mosaic 4, row 7", 5, 0x31, 0, 7, 10},
      {"offset-per-tile V 16, row 0", 7, 0, 16, 0, 17},
      {"offset-per-tile V 16, row 223", 7, 0, 16, 223, 240},
      {"offset-per-tile V 16 with mosaic 4, row 3", 7, 0x31, 16, 3, 17},
  };
  for (const Case& c : cases) {
    PpuScene s;
    s.line_numbered_bg1();
    s.scroll(0, 0, c.vscroll);
    s.set(0x2106, c.mosaic);
    if (c.v_offset) {
      s.set(0x2105, 0x04);
      s.set(0x2109, 0x60);  // BG3's map at 0xC000: row 0 U (vertical, for BG1), row 1 V
      for (uint32_t col = 0; col < 32; ++col) {
        s.map(0xC000, col, 0xA000);
        s.map(0xC000, 32 + col, c.v_offset);
      }
    }
    ASSERT_EQ(s.render(c.row), 1);
    for (uint32_t x : {0u, 101u, 255u}) EXPECT_EQ(s.bg_line_at(x, c.row), c.line) << c.what << ", x " << x;
  }
}

// Objects keep their rows (row - Y) while backgrounds show line row + 1: an 8x8 object at Y 0
// covers rows 0-7, and a background tile row at lines 8-15 (map row 1) shows on rows 7-14.
TEST_P(PpuBgAtLevel, ObjectAtYZeroAgainstABackgroundEdge) {
  covers({ppu::kDecodeLine, ppu::kDecodeObjects, ppu::kDecodeObjectsFound});
  PpuScene s;
  bg1_scene(s, 1);
  s.set(0x212C, 0x11);
  s.solid_tile(kChar, 1, 4, 5);
  for (uint32_t c = 0; c < 32; ++c) s.map(kMap, 32 + c, 1);  // map row 1: lines 8-15
  s.solid_tile(0, 2, 4, 3);
  s.object(0, 0, 0, 2, 0x30);  // x 0-7, Y 0, priority 3
  const struct {
    uint32_t row;
    int at_object, beside;  // shown at x 4 and x 16
  } rows[] = {{0, 128 + 3, -1}, {6, 128 + 3, -1}, {7, 128 + 3, 5}, {8, 5, 5}, {14, 5, 5}, {15, -1, -1}};
  for (const auto& r : rows) {
    ASSERT_EQ(s.render(r.row), 1);
    EXPECT_EQ(shown(s, 4, r.row), r.at_object) << "row " << r.row;
    EXPECT_EQ(shown(s, 16, r.row), r.beside) << "row " << r.row;
  }
}

INSTANTIATE_TEST_SUITE_P(Level, PpuBgAtLevel, ::testing::ValuesIn(kLineDecodeLevels), vector_level_name);

TEST(PpuBg, OffsetPerTileInModes2And4) {
  PpuScene s;
  opt_scene(s, 2);
  s.map(0xC000, 2, 0x2000 | (8 * 5));          // columns 16-23: 5 tiles further right
  s.map(0xC000, 4, 0x4000 | (8 * 9));          // apply bit of BG2: BG1 ignores it
  s.map(0xC000, 32 + 6, 0x2000 | 24);          // columns 48-55: 24 lines down, row 3 (empty)
  s.map(0xC000, 0, 0x2000 | 8);                // the leftmost column is not exempt
  ASSERT_EQ(s.render(0), 1);
  EXPECT_EQ(shown(s, 0, 0), 2);                // column 0 + 1
  EXPECT_EQ(shown(s, 8, 0), 2);                // column 1, no entry
  EXPECT_EQ(shown(s, 16, 0), 8);               // column 2 + 5
  EXPECT_EQ(shown(s, 23, 0), 8);
  EXPECT_EQ(shown(s, 32, 0), 5);               // column 4: BG2's bit only
  EXPECT_EQ(shown(s, 48, 0), -1);              // moved onto the empty row
  EXPECT_EQ(shown(s, 56, 0), 8);
  // Horizontal offsets keep the fine scroll of BG1 and replace its coarse scroll.
  s.scroll(0, 8 * 10 + 3, 0);
  ASSERT_EQ(s.render(0), 1);
  EXPECT_EQ(shown(s, 16, 0), 8);               // 16 + 40 + 3 = 59: column 7 at fine 3
  EXPECT_EQ(shown(s, 21, 0), 9);               // column 8
  EXPECT_EQ(shown(s, 8, 0), 12);               // column 1 + 10 + fine 3: column 11
}

TEST(PpuBg, OffsetPerTileInMode4ChoosesOneDirection) {
  PpuScene s;
  opt_scene(s, 4);
  s.map(0xC000, 2, 0x2000 | (8 * 5));            // horizontal
  s.map(0xC000, 32 + 2, 24);                     // its V: unused
  s.map(0xC000, 5, 0xA000);                      // bit 15: vertical, from V
  s.map(0xC000, 32 + 5, 24);                     // 24 lines down: row 3, empty
  ASSERT_EQ(s.render(0), 1);
  EXPECT_EQ(shown(s, 16, 0), 8);
  EXPECT_EQ(shown(s, 40, 0), -1);
  EXPECT_EQ(shown(s, 48, 0), 7);
}

TEST(PpuBg, LineRenderingMatchesPerPixelFetch) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 60; ++round) {
    PpuScene s;
    for (auto& b : s.core->vram) b = static_cast<uint8_t>(rng());
    for (uint32_t i = 0; i < 256; ++i) s.colour(i, static_cast<uint16_t>(i + 0x100));
    const uint8_t mode = static_cast<uint8_t>(round % 7);
    s.set(0x2105, static_cast<uint8_t>(mode | (rng() & 0xF8)));
    s.set(0x2106, static_cast<uint8_t>(rng()));
    for (uint32_t r = 0x2107; r <= 0x210C; ++r) s.set(r, static_cast<uint8_t>(rng()));
    for (uint32_t bg = 0; bg < 4; ++bg) s.scroll(bg, static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng()));
    for (uint32_t bg = 0; bg < 4; ++bg) {
      s.set(0x212C, static_cast<uint8_t>(1u << bg));
      const uint32_t y = rng() % 224;
      ASSERT_EQ(s.render(y), 1);
      for (uint32_t x = 0; x < 256; ++x) {
        LayerPixel p;
        ASSERT_EQ(ppu_fetch_bg_pixel(s.core, bg, x, y, &p), 1);
        const int expected = p.transparent ? -1 : p.index;
        ASSERT_EQ(shown(s, x, y), expected) << "mode " << int(mode) << " BG" << bg + 1 << " " << x << "," << y;
        if (!p.transparent) {
          ASSERT_EQ(p.layer, bg);
        }
      }
    }
  }
}

// Mode 7 lines against the per-pixel fetch: random planes, matrices, flips, both outside rules
// and EXTBG's second layer.
TEST(PpuMode7, LineRenderingMatchesPerPixelFetch) {
  std::mt19937 rng(4321);
  for (int round = 0; round < 80; ++round) {
    PpuScene s;
    for (auto& b : s.core->vram) b = static_cast<uint8_t>(rng());
    for (uint32_t i = 0; i < 256; ++i) s.colour(i, static_cast<uint16_t>(i + 0x100));
    s.set(0x2105, 0x07);
    s.set(0x211A, static_cast<uint8_t>((round % 4) << 6 | (rng() & 3)));
    s.set(0x2133, static_cast<uint8_t>(rng() & 0x40));
    // Small matrices and centres reach the edges of the plane; large ones run far outside it.
    const int32_t range = round % 3 == 0 ? 0x7FFF : 0x3FF;
    auto term = [&] { return static_cast<int16_t>(static_cast<int32_t>(rng() % (2 * range + 1)) - range); };
    s.mode7(term(), term(), term(), term(), static_cast<uint16_t>(rng() & 0x1FFF), static_cast<uint16_t>(rng() & 0x1FFF),
            static_cast<uint16_t>(rng() & 0x1FFF), static_cast<uint16_t>(rng() & 0x1FFF));
    // Random objects between the layers' levels.
    for (auto& b : s.core->oam) b = static_cast<uint8_t>(rng());
    s.set(0x2101, static_cast<uint8_t>(rng()));
    const bool ext = s.core->bbus_registers[0x33] & 0x40;
    const int object_levels[2][4] = {{1, 3, 4, 5}, {2, 4, 6, 7}};
    // BG1, BG2, then both, with and without objects: the front one by level.
    for (uint32_t layers = 1; layers <= 0x13; layers += layers == 3 ? 14 : 1) {
      s.set(0x212C, static_cast<uint8_t>(layers));
      const uint32_t y = rng() % 224;
      ASSERT_EQ(s.render(y), 1);
      ObjectLine objects;
      ppu_evaluate_objects(s.core, y, &objects);
      for (uint32_t x = 0; x < 256; ++x) {
        int expected = -1, level = -1;
        if ((layers & 0x10) && objects.index[x] != 0) {
          level = object_levels[ext][objects.priority[x]];
          expected = objects.index[x];
        }
        for (uint32_t bg = 0; bg < 2; ++bg) {
          LayerPixel p;
          ASSERT_EQ(ppu_fetch_mode7_pixel(s.core, bg, x, y, &p), 1);
          if (!((layers >> bg) & 1) || p.transparent || p.level <= level) continue;
          level = p.level;
          expected = p.index == 0 ? -1 : p.index;  // colour 0 is the backdrop's
        }
        ASSERT_EQ(shown(s, x, y), expected) << "round " << round << " layers " << layers << " " << x << "," << y;
      }
    }
  }
}

// Mode 7: map in the low bytes of VRAM words 0-16383, tiles in the high bytes.
void mode7_scene(PpuScene& s) {
  s.set(0x2105, 0x07);
  s.set(0x212C, 0x01);
  for (uint32_t i = 0; i < 256; ++i) s.colour(i, static_cast<uint16_t>(i + 0x100));
  for (uint32_t w = 0; w < 0x4000; ++w) s.core->vram[2 * w] = 2;  // every map cell: tile 2
  s.core->vram[0] = 1;                                            // cell (0, 0): tile 1
  for (uint32_t p = 0; p < 64; ++p) {
    s.core->vram[2 * (64 + p) + 1] = static_cast<uint8_t>(p + 1);    // tile 1: pixel p -> p + 1
    s.core->vram[2 * (128 + p) + 1] = static_cast<uint8_t>(p + 100);  // tile 2
    s.core->vram[2 * p + 1] = 0x50;                                    // tile 0
  }
  s.mode7(0x100, 0, 0, 0x100, 0, 0, 0, 0);
}

TEST(PpuMode7, MatrixScrollAndFlips) {
  struct Case {
    const char* what;
    int16_t a, b, d;
    uint16_t h;
    uint8_t m7sel;
    uint32_t x, line;  // the console's line, shown on frame row line - 1
    int expected;
  };
  const Case cases[] = {
      {"identity", 0x100, 0, 0x100, 0, 0, 3, 2, 1 + 2 * 8 + 3},
      {"next cell", 0x100, 0, 0x100, 0, 0, 9, 2, 100 + 2 * 8 + 1},
      {"scale 2", 0x200, 0, 0x100, 0, 0, 3, 2, 1 + 2 * 8 + 6},
      {"scroll", 0x100, 0, 0x100, 0x1FFE, 0, 4, 1, 1 + 8 + 2},
      {"flip x", 0x100, 0, 0x100, 0, 1, 252, 1, 1 + 8 + 3},
      {"flip y", 0x100, 0, 0x100, 0, 2, 0, 219, 100 + 4 * 8},
      // (floor(257 * 5) + 257 * 251) >> 8 = 256; without the floor it would be 257.
      {"A * h loses its low 6 bits", 0x101, 0, 0x100, 5, 0, 251, 1, 100 + 8},
      // (floor(5 * 1) + 257 * 251) >> 8 = 251; without the floor it would be 252.
      {"B * y loses its low 6 bits", 0x101, 5, 0x100, 0, 0, 251, 1, 100 + 8 + 3},
  };
  for (const Case& c : cases) {
    PpuScene s;
    mode7_scene(s);
    s.mode7(c.a, c.b, 0, c.d, 0, 0, c.h, 0);
    s.set(0x211A, c.m7sel);
    ASSERT_EQ(s.render(c.line - 1), 1);
    EXPECT_EQ(shown(s, c.x, c.line - 1), c.expected) << c.what;
  }
}

// Frame row r shows the plane's line r + 1 (255 - (r + 1) flipped): rows 0 and 223 at x 3.
TEST(PpuMode7, FrameRowsShowLinesOneTo224) {
  const struct {
    uint8_t m7sel;
    uint32_t row;
    int expected;
  } cases[] = {
      {0x00, 0, 1 + 1 * 8 + 3},      // line 1: cell (0, 0), tile 1
      {0x00, 223, 100 + 0 * 8 + 3},  // line 224: cell (0, 28), tile 2, pixel row 0
      {0x02, 0, 100 + 6 * 8 + 3},    // line 254: cell (0, 31), pixel row 6
      {0x02, 223, 100 + 7 * 8 + 3},  // line 31: cell (0, 3), pixel row 7
  };
  for (const auto& c : cases) {
    PpuScene s;
    mode7_scene(s);
    s.set(0x211A, c.m7sel);
    ASSERT_EQ(s.render(c.row), 1);
    EXPECT_EQ(shown(s, 3, c.row), c.expected) << int(c.m7sel) << " row " << c.row;
  }
}

TEST(PpuMode7, NeitherMosaicNorDirectColour) {
  PpuScene s;
  mode7_scene(s);
  s.set(0x2106, 0xF1);  // 16x16 mosaic on BG1
  s.set(0x2130, 0x01);  // direct colour
  ASSERT_EQ(s.render(3), 1);
  EXPECT_EQ(shown(s, 5, 3), 1 + 4 * 8 + 5);  // line 4
}

TEST(PpuMode7, OutsideThePlane) {
  struct Case {
    uint8_t m7sel;
    int at_0;  // x = 0 of frame row 0 (line 1) lies 8 pixels left of the plane
  };
  const Case cases[] = {
      {0x00, 100 + 8 * 1 + 0},  // the plane repeats: cell (127, 0), tile 2
      {0x40, 100 + 8},
      {0x80, -1},    // transparent
      {0xC0, 0x50},  // tile 0
  };
  for (const Case& c : cases) {
    PpuScene s;
    mode7_scene(s);
    s.mode7(0x100, 0, 0, 0x100, 0, 0, 0x1FF8, 0);  // H = -8
    s.set(0x211A, c.m7sel);
    ASSERT_EQ(s.render(0), 1);
    EXPECT_EQ(shown(s, 0, 0), c.at_0) << int(c.m7sel);
    EXPECT_EQ(shown(s, 8, 0), 1 + 8) << int(c.m7sel);  // inside: cell (0, 0)
  }
}

TEST(PpuMode7, CentreAndNegativeTerms) {
  // Rotation by 90 degrees about the centre (128, 112): PX = 128 + (y - 112), PY = 112 - (x - 128).
  PpuScene s;
  mode7_scene(s);
  s.mode7(0, 0x100, -0x100, 0, 128, 112, 0, 0);
  const uint32_t x = 130, y = 114;  // line 115: PX = 131, PY = 110: cell (16, 13), tile 2, pixel (3, 6)
  ASSERT_EQ(s.render(y), 1);
  EXPECT_EQ(shown(s, x, y), 100 + 6 * 8 + 3);
  LayerPixel p;
  ASSERT_EQ(ppu_fetch_mode7_pixel(s.core, 0, x, y, &p), 1);
  EXPECT_EQ(p.index, 100 + 6 * 8 + 3);
  EXPECT_EQ(p.level, 2);
}

// mode7_scene's CGRAM colour of index `index`, or of the backdrop for -1.
constexpr uint16_t scene_colour(int index) { return static_cast<uint16_t>(0x100 + (index < 0 ? 0 : index)); }

// Where a mode-7 byte is drawn: x 0 of a plane that repeats (its group of eight pixels is fetched
// at once), and x 4 on the plane's left edge with the plane repeating neither as itself nor as
// tile 0 (its group reaches outside the plane, so the line's pixels there are fetched one by
// one). The byte is plane pixel (0, 1) of tile 1 (cell 0, 0): frame row 0.
struct Mode7Place {
  const char* what;
  uint8_t m7sel;
  uint16_t hofs;
  uint32_t x;
};
constexpr Mode7Place kMode7Places[] = {
    {"repeating plane, x 0", 0x00, 0, 0},
    {"left edge, transparent outside, x 4", 0x80, 0x1FFC, 4},  // H = -4: x 0-3 lie outside
    {"left edge, tile 0 outside, x 4", 0xC0, 0x1FFC, 4},
};

// mode7_scene with EXTBG, the byte `pixel` at a place, and an 8x8 object of priority 1 (level 4,
// colour 131) over x 0-7 of frame row 0.
void ext_bg_scene(PpuScene& s, const Mode7Place& at, uint8_t pixel) {
  mode7_scene(s);
  s.set(0x2133, 0x40);
  s.set(0x211A, at.m7sel);
  s.core->m7_hofs = at.hofs;
  s.core->vram[2 * (64 + 8) + 1] = pixel;  // tile 1, pixel (0, 1)
  s.set(0x2101, 0x02);                     // objects at 0x8000, past the plane
  s.solid_tile(0x8000, 0, 4, 3);
  s.object(0, 0, 0, 0, 0x10);  // x 0, Y 0, palette 0, priority 1
}

// EXTBG's BG2 takes the byte's low 7 bits, bit 7 its level (5, else 1), and is transparent where
// those bits are 0 ($80 too); BG1 keeps the whole byte at level 3. The byte at each place over
// BG1, over an object of priority 1 and over the backdrop, without colour math and with the
// fixed colour added to the main screen or the sub screen's BG2 added.
TEST(PpuMode7, ExtBgSecondLayer) {
  constexpr uint16_t kFixed = 0x0820;  // green 1, blue 2: no channel of a sum below passes 31
  struct Case {
    uint8_t pixel;
    uint8_t tm, ts, cgwsel, cgadsub;
    uint16_t expected;
  };
  const Case cases[] = {
      {0x85, 0x02, 0, 0, 0, scene_colour(0x05)},  // BG2 drops bit 7
      {0x85, 0x03, 0, 0, 0, scene_colour(0x05)},  // level 5 over BG1's 3
      {0x05, 0x03, 0, 0, 0, scene_colour(0x05)},  // BG1 (3) over BG2's 1: the same colour index
      {0x86, 0x01, 0, 0, 0, scene_colour(0x86)},  // BG1 keeps all 8 bits
      // Over BG1.
      {0x00, 0x03, 0, 0, 0, scene_colour(-1)},
      {0x80, 0x03, 0, 0, 0, scene_colour(0x80)},
      {0x81, 0x03, 0, 0, 0, scene_colour(0x01)},
      {0x7F, 0x03, 0, 0, 0, scene_colour(0x7F)},
      // Over an object.
      {0x00, 0x12, 0, 0, 0, scene_colour(131)},
      {0x80, 0x12, 0, 0, 0, scene_colour(131)},
      {0x81, 0x12, 0, 0, 0, scene_colour(0x01)},
      {0x7F, 0x12, 0, 0, 0, scene_colour(131)},
      // Over the backdrop, the fixed colour added to the backdrop and BG1 but not to BG2.
      {0x00, 0x02, 0, 0, 0x21, scene_colour(-1) + kFixed},
      {0x80, 0x02, 0, 0, 0x21, scene_colour(-1) + kFixed},
      {0x81, 0x02, 0, 0, 0x21, scene_colour(0x01)},
      {0x7F, 0x02, 0, 0, 0x21, scene_colour(0x7F)},
      {0x80, 0x03, 0, 0, 0x21, scene_colour(0x80) + kFixed},
      {0x7F, 0x03, 0, 0, 0x21, scene_colour(0x7F) + kFixed},
      // Over the object, the fixed colour added to BG2 (objects of palettes 0-3 take none).
      {0x80, 0x12, 0, 0, 0x02, scene_colour(131)},
      {0x81, 0x12, 0, 0, 0x02, scene_colour(0x01) + kFixed},
      // BG1 takes the sub screen's BG2, or the fixed colour where the sub screen shows no layer.
      {0x00, 0x01, 0x02, 0x02, 0x21, scene_colour(-1) + kFixed},
      {0x80, 0x01, 0x02, 0x02, 0x01, scene_colour(0x80) + kFixed},
      {0x81, 0x01, 0x02, 0x02, 0x01, bgr(2, 20, 0)},  // (1, 12, 0) + (1, 8, 0)
  };
  for (const Mode7Place& at : kMode7Places)
    for (const Case& c : cases) {
      PpuScene s;
      ext_bg_scene(s, at, c.pixel);
      s.set(0x212C, c.tm);
      s.set(0x212D, c.ts);
      s.set(0x2130, c.cgwsel);
      s.set(0x2131, c.cgadsub);
      s.fixed(kFixed);
      ASSERT_EQ(s.render(0), 1);
      EXPECT_EQ(s.pixel(at.x, 0), c.expected) << at.what << std::hex << ", byte $" << int(c.pixel) << ", TM $"
                                              << int(c.tm) << ", TS $" << int(c.ts) << ", CGWSEL $" << int(c.cgwsel)
                                              << ", CGADSUB $" << int(c.cgadsub);
    }
  // Without EXTBG there is no BG2.
  PpuScene s;
  mode7_scene(s);
  s.set(0x212C, 0x02);
  ASSERT_EQ(s.render(0), 1);
  EXPECT_EQ(shown(s, 0, 0), -1);
  LayerPixel p;
  ASSERT_EQ(ppu_fetch_mode7_pixel(s.core, 1, 0, 0, &p), 1);
  EXPECT_EQ(p.transparent, 1);
}

// The per-pixel fetch takes the same rule at each place: BG1's index and level, and BG2's (index
// 0: transparent).
TEST(PpuMode7, ExtBgPixelFetch) {
  const struct {
    uint8_t pixel;
    uint8_t bg1_index, bg1_level, bg2_index, bg2_level;
  } cases[] = {
      {0x00, 0x00, 0, 0x00, 0},
      {0x80, 0x80, 3, 0x00, 0},
      {0x81, 0x81, 3, 0x01, 5},
      {0x7F, 0x7F, 3, 0x7F, 1},
  };
  for (const Mode7Place& at : kMode7Places)
    for (const auto& c : cases) {
      PpuScene s;
      ext_bg_scene(s, at, c.pixel);
      const uint8_t index[2] = {c.bg1_index, c.bg2_index}, level[2] = {c.bg1_level, c.bg2_level};
      for (uint32_t bg = 0; bg < 2; ++bg) {
        LayerPixel p;
        ASSERT_EQ(ppu_fetch_mode7_pixel(s.core, bg, at.x, 0, &p), 1);
        const int drawn = index[bg] != 0;
        EXPECT_TRUE(p.transparent == !drawn && p.index == index[bg] && p.level == level[bg] && p.layer == bg &&
                    p.colour == (drawn ? scene_colour(index[bg]) : 0))
            << at.what << std::hex << ", byte $" << int(c.pixel) << ", BG" << bg + 1 << ": index $" << int(p.index)
            << ", level " << int(p.level) << ", transparent " << int(p.transparent);
      }
    }
  // x 3 lies outside the plane that does not repeat.
  PpuScene s;
  ext_bg_scene(s, kMode7Places[1], 0x81);
  LayerPixel p;
  ASSERT_EQ(ppu_fetch_mode7_pixel(s.core, 0, 3, 0, &p), 1);
  EXPECT_EQ(p.transparent, 1);
}

}  // namespace
