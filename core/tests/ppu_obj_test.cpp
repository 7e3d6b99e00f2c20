// Objects and the edition's overlay sprites on hand-made scenes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "edition/overlay_sprites.h"
#include "ppu_levels.h"
#include "ppu_render_internal.h"
#include "ppu_scene.h"

namespace {

// Objects alone on the main screen; CGRAM colour i is i itself, so a pixel shows its index.
void object_scene(PpuScene& s, uint8_t obsel = 0) {
  s.set(0x2101, obsel);
  s.set(0x212C, 0x10);
  for (uint32_t i = 0; i < 256; ++i) s.colour(i, static_cast<uint16_t>(i + 0x100));
}

int shown(const PpuScene& s, uint32_t x, uint32_t y) {
  const int c = s.pixel(x, y);
  return c == 0x100 ? -1 : c - 0x100;
}

// 4 bpp object tile `t` (base 0): pixel (px, py) = fn(px, py).
template <class F>
void object_tile(PpuScene& s, uint32_t t, F fn) {
  s.tile(0, t, 4, fn);
}

// The compositor's objects (packed pixels alone, away from the race display) are those of the
// full evaluation on random OAM in every mode.
// Random overlay sprites on the race display: positions across the edges, sizes 8 and 16 (and
// now and then another), every tile bank, palette, priority, flip and colour-math flag, depths
// around the objects' own and now and then the one before's; random sprite tiles and palettes.
void random_overlay_sprites(PpuScene& s, const std::function<uint32_t()>& next) {
  uint8_t* base = reinterpret_cast<uint8_t*>(s.core);
  for (uint32_t i = 0; i < 4 * kSpriteTileBlockSize + 0x400; ++i) base[kSpriteTilesOffset + i] = uint8_t(next());
  base[0x7595C] = 1;  // race flag
  s.core->hdmaen = 0x7F;
  const uint16_t count = static_cast<uint16_t>(next() % 3 == 0 ? next() % 257 : next() % 80);
  std::vector<OverlaySpriteRecord> records(count);
  for (OverlaySpriteRecord& r : records) {
    r.x = static_cast<int16_t>(static_cast<int32_t>(next() % 300) - 24);
    r.y = static_cast<int16_t>(static_cast<int32_t>(next() % 260) - 20);
    r.depth = next() % 4 == 0 ? next() : (next() % 128) * 2048 + next() % 4096;
    if (&r != records.data() && next() % 4 == 0) r.depth = (&r)[-1].depth;
    r.tile = static_cast<uint16_t>(next());
    r.size = next() % 8 == 0 ? static_cast<uint8_t>(next() % 40) : (next() & 1 ? 16 : 8);
    const uint32_t bank = next() % 6;
    r.tile_bank = bank < 4 ? static_cast<uint8_t>(bank) : bank == 4 ? 0xFF : static_cast<uint8_t>(next());
    r.palette = static_cast<uint8_t>(next() % 8 == 0 ? next() % 64 : next() % 22);
    r.priority = static_cast<uint8_t>(next() % 8);
    r.hflip = static_cast<uint8_t>(next() & 1);
    r.vflip = static_cast<uint8_t>(next() & 1);
    r.colour_math = static_cast<uint8_t>(next() % 3);
    r.car = static_cast<uint8_t>(next() % 20);
  }
  std::memcpy(base + kLiveSpriteListOffset, records.data(), sizeof(OverlaySpriteRecord) * count);
  std::memcpy(base + kLiveSpriteListOffset + offsetof(SpriteListSlot, count), &count, 2);
}

class PpuObjectsAtLevel : public AtVectorLevel {};

// The compositor's objects and overlay sprites are those of the full evaluation.
TEST_P(PpuObjectsAtLevel, ComposedObjectsMatchTheFullEvaluation) {
  covers({ppu::kDecodeObjects, ppu::kDecodeObjectsFound, ppu::kDecodeOverlaySprites});
  uint32_t seed = 77;
  std::function<uint32_t()> next = [&] {
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    return seed;
  };
  for (int round = 0; round < 80; ++round) {
    PpuScene s;
    for (auto& b : s.core->vram) b = static_cast<uint8_t>(next());
    for (auto& b : s.core->oam) b = static_cast<uint8_t>(next());
    s.set(0x2101, static_cast<uint8_t>(next()));
    s.set(0x2105, static_cast<uint8_t>(next() & 7));
    s.set(0x2133, static_cast<uint8_t>(next() & 0x40));
    s.core->obj_priority_rotation = next() & 1;
    s.core->oam_address = static_cast<uint16_t>(next() & 0x3FF);
    if (round & 1) random_overlay_sprites(s, next);
    for (uint32_t line = 0; line < 224; line += 1 + next() % 8) {
      ObjectLine full, composed;
      ppu_evaluate_objects(s.core, line, &full);
      ppu_draw_overlay_sprites(s.core, line, &full);
      std::memset(composed.packed, 0xA5, sizeof composed.packed);
      ppu::compose_objects(s.core, line, &composed);
      ASSERT_EQ(std::memcmp(full.packed, composed.packed, sizeof full.packed), 0) << "round " << round << " line " << line;
    }
  }
}

// The objects found on a line all at once are those found one by one: random OAM (now and then
// with x bit 8 and the size bit everywhere, to crowd the right edge), every OBSEL size pair, and
// every line.
TEST_P(PpuObjectsAtLevel, ObjectsOnTheLineMatchOneByOne) {
  covers({ppu::kDecodeObjectsFound});
  uint32_t seed = 4242;
  const auto next = [&] {
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    return seed;
  };
  for (int round = 0; round < 48; ++round) {
    PpuScene s;
    for (auto& b : s.core->oam) b = static_cast<uint8_t>(next());
    if (round % 3 == 0)
      for (uint32_t i = 512; i < 544; ++i) s.core->oam[i] |= round % 2 ? 0xFF : 0x55;
    s.set(0x2101, static_cast<uint8_t>(round % 8 << 5 | (next() & 0x1F)));
    for (uint32_t line = 0; line < 256; ++line) {
      uint64_t fast[2], each[2];
      ppu::objects_on_line_each(s.core, line, each);
      ppu::objects_on_line(s.core, line, fast);
      ASSERT_TRUE(fast[0] == each[0] && fast[1] == each[1]) << "round " << round << " line " << line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Level, PpuObjectsAtLevel, ::testing::ValuesIn(kLineDecodeLevels), vector_level_name);

TEST(PpuObjects, PaletteAndHorizontalFlip) {
  PpuScene s;
  object_scene(s);
  // A 16x16 object (large at OBSEL 0) from tiles 0x10, 0x11, 0x20, 0x21: colour = column + 1.
  for (uint32_t t : {0x10u, 0x11u, 0x20u, 0x21u})
    object_tile(s, t, [t](uint32_t px, uint32_t) { return px / 2 + 1 + 4 * (t & 1); });
  s.object(5, 100, 30, 0x10, 3 << 1, 1);                 // palette 3
  s.object(6, 140, 30, 0x10, static_cast<uint8_t>(5 << 1 | 0x40), 1);  // palette 5, flipped
  ASSERT_EQ(s.render(38), 1);
  for (uint32_t x = 0; x < 16; ++x) {
    const int colour = int(x % 8) / 2 + 1 + 4 * int(x / 8);
    EXPECT_EQ(shown(s, 100 + x, 38), 128 + 48 + colour) << x;
    EXPECT_EQ(shown(s, 140 + 15 - x, 38), 128 + 80 + colour) << x;
  }
  EXPECT_EQ(shown(s, 116, 38), -1);
}

TEST(PpuObjects, HorizontalPositionAndRange) {
  struct Case {
    const char* what;
    uint32_t x;
    int large;
    int first, last;  // screen pixels covered (-1: none)
  };
  const Case cases[] = {
      {"X 511 width 8 shows its last 7 pixels at 0-6", 511, 0, 0, 6},
      {"X 250 is cut at the right edge", 250, 0, 250, 255},
      {"X 496 width 16 wraps fully", 496, 1, 0, -1},
      {"X 500 width 16", 500, 1, 0, 3},
      {"X 256 draws nothing", 256, 0, -1, -1},
  };
  for (const Case& c : cases) {
    PpuScene s;
    object_scene(s);
    for (uint32_t t : {0u, 1u, 16u, 17u}) object_tile(s, t, [](uint32_t px, uint32_t) { return px + 1; });
    s.object(0, c.x, 0, 0, 0, c.large);
    ASSERT_EQ(s.render(0), 1);
    for (uint32_t x = 0; x < 256; ++x) {
      const bool inside = c.first >= 0 && int(x) >= c.first && int(x) <= c.last;
      EXPECT_EQ(shown(s, x, 0) != -1, inside) << c.what << " x " << x;
    }
  }
  // The last 7 pixels of the X = 511 object are its columns 1-7.
  PpuScene s;
  object_scene(s);
  object_tile(s, 0, [](uint32_t px, uint32_t) { return px + 1; });
  s.object(0, 511, 0, 0, 0);
  ASSERT_EQ(s.render(0), 1);
  for (uint32_t x = 0; x < 7; ++x) EXPECT_EQ(shown(s, x, 0), int(128 + x + 2));
}

TEST(PpuObjects, ThirtyThirdObjectAndLaterOnesAreDropped) {
  for (int with_offscreen : {0, 1}) {
    PpuScene s;
    object_scene(s);
    object_tile(s, 1, [](uint32_t, uint32_t) { return 1; });
    uint32_t n = 0;
    // An object that lies off the right edge is not in range and does not count.
    if (with_offscreen) s.object(n++, 300, 40, 1, 0, 1);
    for (uint32_t k = 0; k < 35; ++k) s.object(n++, 7 * k, 40, 1, 0);
    ASSERT_EQ(s.render(40), 1);
    for (uint32_t x = 0; x < 256; ++x) {
      const int expected = x < 32 * 7 + 1 ? 129 : -1;  // objects 0-31 cover 0-224
      ASSERT_EQ(shown(s, x, 40), expected) << with_offscreen << " x " << x;
    }
  }
}

TEST(PpuObjects, ThirtyFourSliversFromTheLastListed) {
  PpuScene s;
  object_scene(s, 0x40);  // 8x8 and 64x64
  // Object k is 64 wide from tile row k, colour k + 1.
  for (uint32_t k = 0; k < 9; ++k)
    for (uint32_t c = 0; c < 8; ++c) object_tile(s, 16 * k + c, [k](uint32_t, uint32_t) { return k + 1; });
  for (uint32_t k = 0; k < 9; ++k) s.object(k, 0, 50, static_cast<uint8_t>(16 * k), 0, 1);
  ASSERT_EQ(s.render(50), 1);
  // Objects 8, 7, 6 and 5 make 32 slivers, object 4 its first two; objects 0-3 none.
  for (uint32_t x = 0; x < 80; ++x) {
    const int expected = x < 16 ? 128 + 5 : x < 64 ? 128 + 6 : -1;
    ASSERT_EQ(shown(s, x, 50), expected) << x;
  }
}

TEST(PpuObjects, ObjectsAtX256UseUpTheSlivers) {
  for (uint32_t x : {256u, 300u}) {
    PpuScene s;
    object_scene(s, 0x60);  // 16x16 and 32x32
    object_tile(s, 1, [](uint32_t, uint32_t) { return 2; });
    s.object(0, 10, 0, 1, 0);
    for (uint32_t n = 1; n < 10; ++n) s.object(n, x, 0, 1, 0, 1);  // 9 x 4 slivers at X 256
    ASSERT_EQ(s.render(0), 1);
    EXPECT_EQ(shown(s, 10, 0), x == 256 ? -1 : 130) << x;
  }
}

TEST(PpuObjects, RotationOrderDecidesOverPriority) {
  struct Case {
    uint8_t rotation;
    uint16_t oam_address;
    int front;
  };
  const Case cases[] = {
      {0, 12, 5},    // object 5 is evaluated first
      {1, 12, 6},    // rotation from object 6: object 5 comes last
      {1, 10, 5},    // from object 5
      {1, 0x20C, 6}, // the high-table bit of the address is dropped: (0x20C / 2) AND 127 = 6
  };
  for (const Case& c : cases) {
    PpuScene s;
    object_scene(s);
    object_tile(s, 1, [](uint32_t, uint32_t) { return 1; });
    object_tile(s, 2, [](uint32_t, uint32_t) { return 2; });
    s.object(5, 20, 0, 1, 0x00);  // priority 0
    s.object(6, 24, 0, 2, 0x30);  // priority 3
    s.core->obj_priority_rotation = c.rotation;
    s.core->oam_address = c.oam_address;
    ASSERT_EQ(s.render(0), 1);
    EXPECT_EQ(shown(s, 26, 0), c.front == 5 ? 129 : 130) << int(c.rotation) << " " << c.oam_address;
  }
}

TEST(PpuObjects, VerticalFlipOfRectangularObjects) {
  struct Case {
    uint8_t obsel;
    int large;
    uint32_t height;
    int rectangular;
  };
  const Case cases[] = {{0xC0, 0, 32, 1}, {0xC0, 1, 64, 1}, {0xE0, 1, 32, 0}, {0x60, 1, 32, 0}};
  for (const Case& c : cases) {
    PpuScene s;
    object_scene(s, c.obsel);
    // Tile row r carries colour 1 + r % 5 * 3 + (pixel row % 3).
    for (uint32_t r = 0; r < 8; ++r)
      for (uint32_t col = 0; col < 8; ++col)
        object_tile(s, 16 * r + col, [r](uint32_t, uint32_t py) { return 1 + (r % 5) * 3 + py % 3; });
    s.object(0, 0, 0, 0, 0x80, c.large);
    const uint32_t width = c.height == 64 ? 32 : (c.rectangular ? 16 : 32);
    for (uint32_t line = 0; line < c.height; ++line) {
      uint32_t row = c.height - 1 - line;
      if (c.rectangular) row = line < width ? width - 1 - line : 3 * width - 1 - line;
      ASSERT_EQ(s.render(line), 1);
      const int expected = 128 + 1 + int(row / 8 % 5) * 3 + int(row % 8 % 3);
      ASSERT_EQ(shown(s, 0, line), expected) << int(c.obsel) << " line " << line;
    }
  }
}

TEST(PpuObjects, NameSelectAndBase) {
  PpuScene s;
  object_scene(s, 0x1A);  // base word 0x4000 (byte 0x8000), name select gap 4 x 4,096 words
  // Name-select tiles start at word 0x4000 + 0x4000 = 0x8000, that is byte 0x0000 after the wrap.
  s.tile(0x8000, 3, 4, [](uint32_t, uint32_t) { return 4; });
  s.tile(0x0000, 3, 4, [](uint32_t, uint32_t) { return 9; });
  s.object(0, 0, 0, 3, 0x00);
  s.object(1, 8, 0, 3, 0x01);
  ASSERT_EQ(s.render(0), 1);
  EXPECT_EQ(shown(s, 0, 0), 128 + 4);
  EXPECT_EQ(shown(s, 8, 0), 128 + 9);
}

// One-player race display on; the live list holds `records`.
void overlay_race(PpuScene& s, const OverlaySpriteRecord* records, uint16_t count) {
  uint8_t* base = reinterpret_cast<uint8_t*>(s.core);
  base[0x7595C] = 1;      // race flag
  s.core->hdmaen = 0x7F;          // race display
  std::memcpy(base + kLiveSpriteListOffset, records, sizeof(OverlaySpriteRecord) * (count < 256 ? count : 256));
  std::memcpy(base + kLiveSpriteListOffset + offsetof(SpriteListSlot, count), &count, 2);
}

void overlay_palette(PpuScene& s, uint32_t palette, uint32_t colour, uint16_t bgr555) {
  uint8_t* p = reinterpret_cast<uint8_t*>(s.core) + kOverlayPalettesOffset + (palette * 16 + colour) * 2;
  p[0] = static_cast<uint8_t>(bgr555);
  p[1] = static_cast<uint8_t>(bgr555 >> 8);
}

// Sprite tile `t` of bank `bank`: pixel (px, py) = fn(px, py).
template <class F>
void sprite_tile(PpuScene& s, uint32_t bank, uint32_t t, F fn) {
  uint8_t* tiles = reinterpret_cast<uint8_t*>(s.core) + kSpriteTilesOffset + bank * kSpriteTileBlockSize + t * 32;
  for (uint32_t py = 0; py < 8; ++py)
    for (uint32_t plane = 0; plane < 4; ++plane) {
      uint8_t byte = 0;
      for (uint32_t px = 0; px < 8; ++px)
        if ((fn(px, py) >> plane) & 1) byte |= static_cast<uint8_t>(0x80 >> px);
      tiles[py * 2 + (plane / 2) * 16 + (plane & 1)] = byte;
    }
}

OverlaySpriteRecord record(int16_t x, int16_t y, uint32_t depth, uint16_t tile, uint8_t size, uint8_t bank,
                           uint8_t palette) {
  OverlaySpriteRecord r{};
  r.x = x;
  r.y = y;
  r.depth = depth;
  r.tile = tile;
  r.size = size;
  r.tile_bank = bank;
  r.palette = palette;
  return r;
}

TEST(PpuOverlaySprites, DrawnOnlyOnTheRaceDisplay) {
  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
    int drawn;
  };
  const Case cases[] = {
      {"race display", 0, 0, 1},
      {"race flag clear", 0x7595C, 0, 0},
      {"time trial active", 0x73438, 1, 0},
      {"edition menu open", 0x73320, 1, 0},
      {"HDMAEN image not 0x7F", 0x40844, 0x7E, 0},
  };
  for (const Case& c : cases) {
    PpuScene s;
    object_scene(s);
    sprite_tile(s, 2, 5, [](uint32_t, uint32_t) { return 3; });
    overlay_palette(s, 9, 3, bgr(1, 2, 3));
    const OverlaySpriteRecord r = record(10, 20, 100, 5, 8, 2, 9);
    overlay_race(s, &r, 1);
    if (c.offset) reinterpret_cast<uint8_t*>(s.core)[c.offset] = c.value;
    ASSERT_EQ(s.render(24), 1);
    EXPECT_EQ(s.pixel(12, 24), c.drawn ? bgr(1, 2, 3) : 0x100) << c.what;
  }
}

TEST(PpuOverlaySprites, TilesFlipsAndVramBank) {
  PpuScene s;
  object_scene(s);
  // A 16x16 sprite from bank 1, tiles 0x12, 0x13, 0x22, 0x23: colour = quadrant * 3 + px / 3 + 1.
  for (uint32_t q = 0; q < 4; ++q)
    sprite_tile(s, 1, 0x12 + (q & 1) + 16 * (q >> 1), [q](uint32_t px, uint32_t) { return q * 3 + px / 3 + 1; });
  for (uint32_t c = 1; c < 16; ++c) overlay_palette(s, 0, c, static_cast<uint16_t>(0x200 + c));
  // VRAM bank: tile 0x105 with name select (OBSEL name gap 0: words 0x1000 on).
  s.tile(0x2000, 5, 4, [](uint32_t, uint32_t) { return 7; });
  OverlaySpriteRecord r[3] = {record(0, 100, 10, 0x12, 16, 1, 0), record(40, 100, 10, 0x12, 16, 1, 0),
                              record(80, 100, 10, 0x105, 8, 0xFF, 0)};
  r[1].hflip = 1;
  r[1].vflip = 1;
  overlay_race(s, r, 3);
  ASSERT_EQ(s.render(109), 1);  // row 9: the lower tiles, or the upper ones flipped
  for (uint32_t x = 0; x < 16; ++x) {
    const uint32_t q = 2 + x / 8;
    EXPECT_EQ(s.pixel(x, 109), 0x200 + q * 3 + (x % 8) / 3 + 1) << x;
    const uint32_t fx = 15 - x, fq = fx / 8;
    EXPECT_EQ(s.pixel(40 + x, 109), 0x200 + fq * 3 + (fx % 8) / 3 + 1) << x;
  }
  ASSERT_EQ(s.render(103), 1);
  EXPECT_EQ(s.pixel(80, 103), 0x207);
}

TEST(PpuOverlaySprites, DepthAgainstObjectsAndEachOther) {
  PpuScene s;
  object_scene(s);
  object_tile(s, 1, [](uint32_t, uint32_t) { return 1; });
  s.object(3, 0, 0, 1, 0);  // depth 3 * 2,048 + 2,047 = 8,191
  sprite_tile(s, 0, 0, [](uint32_t, uint32_t) { return 1; });
  for (uint32_t p = 0; p < 4; ++p) overlay_palette(s, p, 1, static_cast<uint16_t>(0x300 + p));
  const OverlaySpriteRecord r[4] = {
      record(0, 0, 8191, 0, 8, 0, 0),   // not below the object's depth: behind it
      record(4, 0, 8190, 0, 8, 0, 1),   // in front of the object at 4-7
      record(20, 0, 50, 0, 8, 0, 2),    // equal depth: the earlier record stays
      record(20, 0, 50, 0, 8, 0, 3),
  };
  overlay_race(s, r, 4);
  ASSERT_EQ(s.render(0), 1);
  EXPECT_EQ(shown(s, 1, 0), 129);
  EXPECT_EQ(s.pixel(5, 0), 0x301);
  EXPECT_EQ(s.pixel(10, 0), 0x301);
  EXPECT_EQ(s.pixel(21, 0), 0x302);
}

TEST(PpuOverlaySprites, ColourMathFlagAndPriority) {
  for (uint8_t flag : {0, 1}) {
    PpuScene s;
    object_scene(s);
    s.set(0x2105, 0x01);
    s.set(0x2131, 0x10);  // add, objects
    s.fixed(bgr(1, 0, 0));
    sprite_tile(s, 0, 0, [](uint32_t, uint32_t) { return 1; });
    overlay_palette(s, 0, 1, bgr(4, 4, 4));
    OverlaySpriteRecord r = record(0, 0, 0, 0, 8, 0, 0);
    r.colour_math = flag;
    r.priority = 7;  // only bits 0-1 count
    overlay_race(s, &r, 1);
    ASSERT_EQ(s.render(0), 1);
    EXPECT_EQ(s.pixel(0, 0), flag ? bgr(5, 4, 4) : bgr(4, 4, 4));
  }
}

TEST(PpuOverlaySprites, CountIsClampedToTheList) {
  PpuScene s;
  object_scene(s);
  sprite_tile(s, 0, 0, [](uint32_t, uint32_t) { return 1; });
  overlay_palette(s, 0, 1, bgr(7, 7, 7));
  OverlaySpriteRecord r[256];
  for (uint32_t i = 0; i < 256; ++i) r[i] = record(-100, 0, 10, 0, 8, 0, 0);
  r[255] = record(30, 0, 10, 0, 8, 0, 0);
  overlay_race(s, r, 0xFFFF);
  ASSERT_EQ(s.render(0), 1);
  EXPECT_EQ(s.pixel(30, 0), bgr(7, 7, 7));
  EXPECT_EQ(live_sprite_count(s.core), 256u);
}

}  // namespace
