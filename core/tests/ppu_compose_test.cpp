// Line composition: force blank and brightness, colour math, windows, the frame copy.
#include <gtest/gtest.h>

#include <vector>

#include "core/ppu_ports.h"
#include "ppu_levels.h"
#include "ppu_scene.h"

namespace {

// BG1 in mode 1: character base 0x2000, map at 0x8000, every entry `entry`.
void bg1_solid(PpuScene& s, uint32_t colour_index, uint16_t entry = 1) {
  s.set(0x2105, 0x01);
  s.set(0x2107, 0x40);
  s.set(0x210B, 0x01);
  s.solid_tile(0x2000, 1, 4, colour_index);
  s.fill_map(0x8000, entry);
}

// BG2 in mode 1: character base 0x4000, map at 0xA000.
void bg2_solid(PpuScene& s, uint32_t colour_index) {
  s.set(0x2108, 0x50);
  s.set(0x210B, static_cast<uint8_t>(s.core->bbus_registers[0x0B] | 0x20));
  s.solid_tile(0x4000, 1, 4, colour_index);
  s.fill_map(0xA000, 1);
}

TEST(PpuCompose, ForceBlankAndBrightness) {
  struct Case {
    uint8_t inidisp;
    uint16_t expected;
  };
  const Case cases[] = {
      {0x0F, bgr(31, 20, 10)},  // full brightness leaves the colour
      {0x08, bgr(16, 10, 5)},   // 31 * 8 / 15 = 16.53 -> 16
      {0x01, bgr(2, 1, 0)},
      {0x00, 0},
      {0x8F, 0},  // force blank
      {0x80, 0},
  };
  for (const Case& c : cases) {
    PpuScene s;
    s.colour(0, bgr(31, 20, 10));
    s.set(0x2100, c.inidisp);
    edition_double().overlay_colour = bgr(1, 2, 3);
    ASSERT_EQ(s.render(50), 1);
    EXPECT_EQ(s.pixel(1, 50), c.expected) << "INIDISP " << int(c.inidisp);
    EXPECT_EQ(s.pixel(255, 50), c.expected) << "INIDISP " << int(c.inidisp);
    // The overlay draws into every finished line, force blank included.
    EXPECT_EQ(edition_double().overlay_lines, 1u);
    EXPECT_EQ(s.pixel(0, 50), bgr(1, 2, 3));
  }
}

TEST(PpuCompose, RefusesNullRecordAndLinesBelowThePicture) {
  EXPECT_EQ(ppu_render_scanline(nullptr, 0), 0);
  PpuScene s;
  s.colour(0, 0x1234);
  frame_set_pixel(s.core, 223 * 256, 0x0555);
  EXPECT_EQ(s.render(224), 0);
  EXPECT_EQ(s.render(0xFFFFFFFFu), 0);
  EXPECT_EQ(edition_double().overlay_lines, 0u);
  EXPECT_EQ(s.render(223), 1);
  EXPECT_EQ(s.pixel(0, 223), 0x1234);
}

TEST(PpuCompose, BottomBlankZeroesLowerLinesWithoutOverlay) {
  PpuScene s;
  s.colour(0, bgr(5, 5, 5));
  edition_double().bottom_blank = 1;
  frame_set_pixel(s.core, 108 * 256 + 7, 0x7FFF);
  ASSERT_EQ(s.render(108), 1);
  EXPECT_EQ(s.pixel(7, 108), 0);
  EXPECT_EQ(edition_double().overlay_lines, 0u);
  ASSERT_EQ(s.render(107), 1);  // the upper view is still rendered
  EXPECT_EQ(s.pixel(7, 107), bgr(5, 5, 5));
  EXPECT_EQ(edition_double().overlay_lines, 1u);
}

TEST(PpuCompose, ColourAddAndSubtract) {
  struct Case {
    int subtract;
    int half;
    uint16_t a, b, expected;
  };
  const Case cases[] = {
      {1, 1, bgr(31, 31, 31), bgr(10, 0, 31), bgr(10, 15, 0)},
      {1, 0, bgr(31, 31, 31), bgr(10, 0, 31), bgr(21, 31, 0)},
      {1, 0, bgr(3, 0, 7), bgr(4, 1, 7), bgr(0, 0, 0)},  // clamped at 0
      {0, 0, bgr(20, 31, 1), bgr(20, 1, 2), bgr(31, 31, 3)},  // clamped at 31
      {0, 1, bgr(20, 31, 1), bgr(20, 1, 2), bgr(20, 16, 1)},  // halved, not clamped
  };
  for (const Case& c : cases) {
    const uint16_t got = c.subtract ? ppu_colour_sub(c.a, c.b, c.half) : ppu_colour_add(c.a, c.b, c.half);
    EXPECT_EQ(got, c.expected) << c.subtract << c.half << " " << c.a << " " << c.b;
  }
}

TEST(PpuCompose, ColourMathKeepsChannelsApart) {
  auto channel = [](int a, int b, int subtract, int half) {
    int c = subtract ? (a > b ? a - b : 0) : a + b;
    if (half) c >>= 1;
    return c > 31 ? 31 : c;
  };
  uint32_t seed = 7;
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 32; ++b)
      for (int shift = 0; shift < 15; shift += 5) {
        seed = seed * 1103515245u + 12345u;
        const int oa = (seed >> 8) & 31, ob = (seed >> 16) & 31;  // the other two channels
        uint16_t ca = 0, cb = 0;
        for (int other = 0; other < 15; other += 5) {
          ca = static_cast<uint16_t>(ca | (other == shift ? a : oa) << other);
          cb = static_cast<uint16_t>(cb | (other == shift ? b : ob) << other);
        }
        for (int mode = 0; mode < 4; ++mode) {
          const int subtract = mode & 1, half = mode >> 1;
          const uint16_t got = subtract ? ppu_colour_sub(ca, cb, half) : ppu_colour_add(ca, cb, half);
          for (int other = 0; other < 15; other += 5) {
            const int x = (ca >> other) & 31, y = (cb >> other) & 31;
            ASSERT_EQ((got >> other) & 31, channel(x, y, subtract, half)) << ca << " " << cb << " " << mode;
          }
          ASSERT_EQ(got & 0x8000, 0);
        }
      }
}

TEST(PpuCompose, SubtractHalfWithSubScreenAndFixedColour) {
  for (int use_sub_screen = 0; use_sub_screen < 2; ++use_sub_screen) {
    PpuScene s;
    bg1_solid(s, 1);
    s.colour(1, bgr(31, 31, 31));
    s.set(0x212C, 0x01);  // BG1 on the main screen
    s.set(0x2131, 0xC1);  // subtract, half, BG1
    if (use_sub_screen) {
      bg2_solid(s, 2);
      s.colour(2, bgr(10, 0, 31));
      s.set(0x212D, 0x02);  // BG2 on the sub screen
      s.set(0x2130, 0x02);
      s.fixed(bgr(1, 1, 1));
    } else {
      s.fixed(bgr(10, 0, 31));
    }
    ASSERT_EQ(s.render(10), 1);
    EXPECT_EQ(s.pixel(30, 10), bgr(10, 15, 0)) << use_sub_screen;
  }
}

TEST(PpuCompose, ObjectsShownOnTheSubScreenAlone) {
  PpuScene s;
  bg1_solid(s, 1);
  s.colour(1, bgr(10, 10, 10));
  s.hide_objects();
  s.solid_tile(0x0000, 2, 4, 3);
  s.object(0, 40, 20, 2, 0x00);  // 8x8 at (40, 20), palette 0: CGRAM 128 + 3
  s.colour(128 + 3, bgr(5, 6, 7));
  s.set(0x212C, 0x01);  // BG1 on the main screen
  s.set(0x212D, 0x10);  // objects on the sub screen
  s.set(0x2130, 0x02);
  s.set(0x2131, 0x01);  // add, BG1
  ASSERT_EQ(s.render(23), 1);
  EXPECT_EQ(s.pixel(43, 23), bgr(15, 16, 17));
}

class PpuComposeAtLevel : public AtVectorLevel {};

// The operand of colour math: the sub screen's layer where it shows one (halved by the half
// flag), else the fixed colour taken whole; the fixed colour alone without CGWSEL bit 1. A main
// screen clipped to black is never halved. Main BG1 (18, 19, 17), fixed (4, 4, 4), CGRAM
// colour 0 (23, 18, 0), the sub screen's BG2 (10, 6, 2). Each case at x 50, in a long span of
// the line, and at x 101, in a span of four pixels (BG2's window, which masks nothing, cuts
// the line at 100 and 104).
TEST_P(PpuComposeAtLevel, SubOperandAndHalving) {
  covers({0});
  struct Case {
    const char* what;
    uint8_t cgwsel;   // bit 1: the sub screen; bits 6-7 3: clip the main screen always
    uint8_t ts;       // 0x02: BG2 on the sub screen
    uint8_t cgadsub;  // BG1, with bit 7 subtract and bit 6 half
    uint16_t expected;
  };
  const Case cases[] = {
      {"no sub layer, add, half", 0x02, 0x00, 0x41, bgr(22, 23, 21)},
      {"no sub layer, add", 0x02, 0x00, 0x01, bgr(22, 23, 21)},
      {"no sub layer, subtract, half", 0x02, 0x00, 0xC1, bgr(14, 15, 13)},
      {"sub layer, add, half", 0x02, 0x02, 0x41, bgr(14, 12, 9)},
      {"sub layer, add", 0x02, 0x02, 0x01, bgr(28, 25, 19)},
      {"sub layer, subtract, half", 0x02, 0x02, 0xC1, bgr(4, 6, 7)},
      {"sub layer, subtract", 0x02, 0x02, 0x81, bgr(8, 13, 15)},
      {"fixed colour, add, half", 0x00, 0x02, 0x41, bgr(11, 11, 10)},
      {"fixed colour, subtract, half", 0x00, 0x02, 0xC1, bgr(7, 7, 6)},
      {"clipped, fixed colour, add, half", 0xC0, 0x02, 0x41, bgr(4, 4, 4)},
      {"clipped, no sub layer, add, half", 0xC2, 0x00, 0x41, bgr(4, 4, 4)},
      {"clipped, sub layer, add, half", 0xC2, 0x02, 0x41, bgr(10, 6, 2)},
      {"clipped, sub layer, subtract, half", 0xC2, 0x02, 0xC1, bgr(0, 0, 0)},
  };
  for (const Case& c : cases) {
    PpuScene s;
    bg1_solid(s, 1);
    bg2_solid(s, 2);
    s.colour(0, bgr(23, 18, 0));
    s.colour(1, bgr(18, 19, 17));
    s.colour(2, bgr(10, 6, 2));
    s.fixed(bgr(4, 4, 4));
    s.set(0x212C, 0x01);
    s.set(0x212D, c.ts);
    s.set(0x2123, 0x20);  // BG2 in window 1: 100-103
    s.set(0x2126, 100);
    s.set(0x2127, 103);
    s.set(0x2130, c.cgwsel);
    s.set(0x2131, c.cgadsub);
    ASSERT_EQ(s.render(0), 1);
    EXPECT_EQ(s.pixel(50, 0), c.expected) << c.what;
    EXPECT_EQ(s.pixel(101, 0), c.expected) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Level, PpuComposeAtLevel, ::testing::ValuesIn(kColourStageLevels), vector_level_name);

TEST(PpuCompose, WhichLayersTakePartInColourMath) {
  struct Case {
    const char* what;
    uint8_t cgadsub;
    uint8_t palette;  // of the object, 8 = no object
    uint16_t expected;
  };
  const uint16_t main = bgr(8, 8, 8);
  const uint16_t added = bgr(9, 8, 8);
  const Case cases[] = {
      {"BG1 bit set", 0x01, 8, added},
      {"BG1 bit clear", 0x3E, 8, main},
      {"object palette 3 never", 0x10, 3, main},
      {"object palette 4", 0x10, 4, added},
      {"object palette 7 without its bit", 0x2F, 7, main},
  };
  for (const Case& c : cases) {
    PpuScene s;
    bg1_solid(s, 1);
    s.colour(1, main);
    for (uint32_t i = 128; i < 256; ++i) s.colour(i, main);
    s.fixed(bgr(1, 0, 0));
    s.set(0x212C, 0x11);
    s.set(0x2131, c.cgadsub);
    if (c.palette < 8) {
      s.solid_tile(0, 3, 4, 1);
      s.object(0, 0, 20, 3, static_cast<uint8_t>(c.palette << 1 | 0x30));  // priority 3, in front of BG1
    }
    ASSERT_EQ(s.render(20), 1);
    EXPECT_EQ(s.pixel(2, 20), c.expected) << c.what;
  }
  // The backdrop takes part through bit 5.
  PpuScene s;
  s.colour(0, main);
  s.fixed(bgr(1, 0, 0));
  s.set(0x2131, 0x20);
  ASSERT_EQ(s.render(0), 1);
  EXPECT_EQ(s.pixel(0, 0), added);
}

TEST(PpuCompose, ColourWindowClipsAndPreventsMath) {
  struct Case {
    uint8_t cgwsel;
    uint16_t outside, inside;  // expected at x = 50 and x = 150
  };
  const uint16_t plain = bgr(8, 8, 8);
  const uint16_t added = bgr(9, 8, 8);
  const uint16_t black_added = bgr(1, 0, 0);
  const Case cases[] = {
      {0x00, added, added},
      {0x40, black_added, added},  // clip outside
      {0x80, added, black_added},  // clip inside
      {0xC0, black_added, black_added},
      {0x10, plain, added},  // prevent outside
      {0x20, added, plain},  // prevent inside
      {0x30, plain, plain},
      {0xF0, 0, 0},  // clipped and no math
  };
  for (const Case& c : cases) {
    PpuScene s;
    bg1_solid(s, 1);
    s.colour(1, plain);
    s.fixed(bgr(1, 0, 0));
    s.set(0x212C, 0x01);
    s.set(0x2131, 0x01);
    s.set(0x2125, 0x20);  // colour window: window 1
    s.set(0x2126, 100);
    s.set(0x2127, 199);
    s.set(0x2130, c.cgwsel);
    ASSERT_EQ(s.render(0), 1);
    EXPECT_EQ(s.pixel(50, 0), c.outside) << "CGWSEL " << int(c.cgwsel);
    EXPECT_EQ(s.pixel(150, 0), c.inside) << "CGWSEL " << int(c.cgwsel);
  }
}

TEST(PpuCompose, WindowRule) {
  struct Case {
    const char* what;
    uint32_t address;  // select register
    uint8_t select;
    uint32_t logic_address;
    uint8_t logic;
    uint32_t layer;
    uint32_t x;
    int expected;
  };
  // Window 1 covers 10-20, window 2 covers 15-30, unless a case moves them.
  const Case cases[] = {
      {"no window enabled", 0x2123, 0x01, 0x212A, 0, 0, 12, 0},
      {"window 1", 0x2123, 0x02, 0x212A, 0, 0, 10, 1},
      {"window 1 right edge", 0x2123, 0x02, 0x212A, 0, 0, 21, 0},
      {"window 1 inverted", 0x2123, 0x03, 0x212A, 0, 0, 21, 1},
      {"BG2 window 2", 0x2123, 0x80, 0x212A, 0, 1, 30, 1},
      {"BG2 window 2 inverted", 0x2123, 0xC0, 0x212A, 0, 1, 30, 0},
      {"OR", 0x2123, 0x0A, 0x212A, 0, 0, 12, 1},
      {"AND", 0x2123, 0x0A, 0x212A, 1, 0, 12, 0},
      {"AND both", 0x2123, 0x0A, 0x212A, 1, 0, 17, 1},
      {"XOR both", 0x2123, 0x0A, 0x212A, 2, 0, 17, 0},
      {"XOR one", 0x2123, 0x0A, 0x212A, 2, 0, 25, 1},
      {"XNOR none", 0x2123, 0x0A, 0x212A, 3, 0, 40, 1},
      {"BG4 logic bits 6-7", 0x2124, 0xA0, 0x212A, 0x40, 3, 12, 0},
      {"BG3 low nibble", 0x2124, 0x02, 0x212A, 0, 2, 11, 1},
      {"objects", 0x2125, 0x08, 0x212B, 0, 4, 30, 1},
      {"colour window logic bits 2-3", 0x2125, 0xA0, 0x212B, 0x04, 5, 12, 0},
      {"colour window AND both", 0x2125, 0xA0, 0x212B, 0x04, 5, 16, 1},
  };
  for (const Case& c : cases) {
    PpuScene s;
    s.set(0x2126, 10);
    s.set(0x2127, 20);
    s.set(0x2128, 15);
    s.set(0x2129, 30);
    s.set(c.address, c.select);
    s.set(c.logic_address, c.logic);
    EXPECT_EQ(ppu_window_test(s.core, c.layer, c.x), c.expected) << c.what;
  }
}

TEST(PpuCompose, EmptyWindowAndItsInverse) {
  for (uint8_t select : {0x02, 0x03}) {
    PpuScene s;
    s.set(0x2123, select);
    s.set(0x2126, 10);
    s.set(0x2127, 5);
    int covered = 0;
    for (uint32_t x = 0; x < 256; ++x) covered += ppu_window_test(s.core, 0, x);
    EXPECT_EQ(covered, select == 0x02 ? 0 : 256);
  }
}

TEST(PpuCompose, WindowMasksLayersOnTheirScreen) {
  PpuScene s;
  bg1_solid(s, 1);
  s.colour(0, bgr(0, 0, 9));
  s.colour(1, bgr(9, 0, 0));
  s.colour(128 + 1, bgr(0, 9, 0));
  s.solid_tile(0, 3, 4, 1);
  s.object(0, 40, 0, 3, 0x30);  // x 40-47, in front of BG1
  s.set(0x212C, 0x11);
  s.set(0x2123, 0x02);  // BG1 in window 1: 0-19
  s.set(0x2126, 0);
  s.set(0x2127, 19);
  s.set(0x2125, 0x08);  // objects in window 2: 44-255
  s.set(0x2128, 44);
  s.set(0x2129, 255);
  s.set(0x212E, 0x11);
  ASSERT_EQ(s.render(0), 1);
  EXPECT_EQ(s.pixel(5, 0), bgr(0, 0, 9));   // BG1 masked: backdrop
  EXPECT_EQ(s.pixel(25, 0), bgr(9, 0, 0));  // BG1
  EXPECT_EQ(s.pixel(41, 0), bgr(0, 9, 0));  // object
  EXPECT_EQ(s.pixel(45, 0), bgr(9, 0, 0));  // object masked: BG1 behind it
  // Without the window-mask bits the windows do nothing.
  s.set(0x212E, 0x00);
  ASSERT_EQ(s.render(0), 1);
  EXPECT_EQ(s.pixel(5, 0), bgr(9, 0, 0));
  EXPECT_EQ(s.pixel(45, 0), bgr(0, 9, 0));
}

// A scene set up the way the game sets one up: through the picture-processor ports.
TEST(PpuCompose, SceneWrittenThroughThePorts) {
  std::unique_ptr<StaticCore> owner(new StaticCore());
  StaticCore* core = owner.get();
  edition_double_reset();
  auto port = [core](uint16_t address, uint8_t value) { ASSERT_EQ(ppu_port_write(core, address, value), 1); };
  auto vram_words = [&](uint16_t word, const std::vector<uint16_t>& values) {
    port(0x2116, static_cast<uint8_t>(word));
    port(0x2117, static_cast<uint8_t>(word >> 8));
    for (uint16_t v : values) {
      port(0x2118, static_cast<uint8_t>(v));
      port(0x2119, static_cast<uint8_t>(v >> 8));
    }
  };
  auto colour = [&](uint8_t index, uint16_t bgr555) {
    port(0x2121, index);
    port(0x2122, static_cast<uint8_t>(bgr555));
    port(0x2122, static_cast<uint8_t>(bgr555 >> 8));
  };
  port(0x2100, 0x80);
  port(0x2115, 0x80);  // step after the high byte
  port(0x2105, 0x01);
  port(0x2107, 0x40);  // BG1 map at word 0x4000
  port(0x210B, 0x01);  // BG1 characters at word 0x1000
  std::vector<uint16_t> bg_tile(16, 0x00FF);  // colour 5: planes 0 and 2
  vram_words(0x1010, bg_tile);
  vram_words(0x4021, {0x0401});  // map row 1, column 1: tile 1, palette 1
  std::vector<uint16_t> obj_tile(8, 0xFFFF);  // colour 3: planes 0 and 1
  obj_tile.resize(16, 0);
  vram_words(0x0020, obj_tile);  // object tile 2
  colour(16 + 5, 0x7C1F);
  colour(128 + 3, 0x03E0);
  port(0x210D, 0x04);  // BG1 horizontal scroll 4, in two writes
  port(0x210D, 0x00);
  port(0x2102, 0x00);  // object 0: x 100, y 10, tile 2, priority 3
  port(0x2103, 0x00);
  for (uint8_t b : {100, 10, 2, 0x30}) port(0x2104, b);
  port(0x212C, 0x11);
  port(0x2100, 0x0F);
  ASSERT_EQ(ppu_render_scanline(core, 10), 1);
  for (uint32_t x = 0; x < 120; ++x) {
    const uint16_t expected = (x >= 4 && x < 12) ? 0x7C1F : (x >= 100 && x < 108) ? 0x03E0 : 0;
    ASSERT_EQ(frame_pixel(core, 10 * 256 + x), expected) << x;
  }
}

TEST(PpuCompose, CopyFrameBounds) {
  PpuScene s;
  for (uint32_t i = 0; i < sizeof s.core->frame_buffer; ++i) s.core->frame_buffer[i] = static_cast<uint8_t>(i * 7);
  struct Case {
    uint32_t offset;
    uint64_t count;
    int expected;
  };
  const Case cases[] = {
      {0x1BFFE, 2, 1}, {0x1BFFE, 3, 0}, {0, 0x1C000, 1}, {0, 0x1C001, 0}, {0x1C000, 0, 1}, {0x1C001, 0, 0},
      {0xFFFFFFFFu, 2, 0}, {2, UINT64_MAX, 0}, {0x1BFFE, UINT64_MAX - 0x1BFFD, 0},
  };
  std::vector<uint8_t> out(0x1C000 + 8);
  for (const Case& c : cases) {
    std::fill(out.begin(), out.end(), 0xEE);
    EXPECT_EQ(ppu_copy_frame(s.core, c.offset, out.data(), c.count), c.expected) << c.offset << " " << c.count;
    if (c.expected) {
      for (uint64_t i = 0; i < c.count; ++i) ASSERT_EQ(out[i], s.core->frame_buffer[c.offset + i]);
    }
    EXPECT_EQ(out[c.expected ? c.count : 0], 0xEE);  // nothing beyond the span, nothing on refusal
  }
  EXPECT_EQ(ppu_copy_frame(nullptr, 0, out.data(), 2), 0);
  EXPECT_EQ(ppu_copy_frame(s.core, 0, nullptr, 2), 0);
}

}  // namespace
