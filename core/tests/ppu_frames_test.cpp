// Whole frames of random scenes in every mode, pinned by their digests: the renderer's
// shortcuts must leave every pixel as it was.
#include <gtest/gtest.h>

#include <string>

#include "core/digest.h"
#include "ppu_levels.h"
#include "ppu_scene.h"

namespace {

struct Random {
  uint32_t x;
  uint32_t next() {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    return x;
  }
  uint8_t byte() { return static_cast<uint8_t>(next() >> 7); }
  bool chance(uint32_t in) { return next() % in == 0; }
};

// Registers, VRAM, CGRAM and OAM from the seed; scene `seed` uses mode seed % 8.
void random_scene(PpuScene& s, uint32_t seed) {
  Random r{seed * 2654435761u + 1};
  StaticCore* c = s.core;
  for (auto& b : c->vram) b = r.byte();
  for (auto& b : c->cgram) b = r.byte();
  for (auto& b : c->oam) b = r.byte();
  for (uint32_t a = 0x2101; a <= 0x2133; ++a) s.set(a, r.byte());
  s.set(0x2100, seed % 16 == 15 ? 0x80 | r.byte() : (seed % 4 == 1 ? 1 + r.byte() % 14 : 0x0F));
  s.set(0x2105, static_cast<uint8_t>((r.byte() & 0xF8) | (seed % 8)));
  if (!r.chance(3)) s.set(0x2106, 0);
  s.set(0x212C, static_cast<uint8_t>(r.byte() | 0x11));  // objects and BG1 on the main screen
  if (!r.chance(4)) s.set(0x2130, s.core->bbus_registers[0x30] & 0x3F);  // mostly no clip to black
  if (!r.chance(3)) s.set(0x212E, 0);
  if (r.chance(2)) s.set(0x2133, r.byte() & 0x40);
  for (uint32_t bg = 0; bg < 4; ++bg) s.scroll(bg, static_cast<uint16_t>(r.next() & 0x3FF), static_cast<uint16_t>(r.next() & 0x3FF));
  s.mode7(static_cast<int16_t>(r.next()), static_cast<int16_t>(r.next()), static_cast<int16_t>(r.next()),
          static_cast<int16_t>(r.next()), static_cast<uint16_t>(r.next() & 0x1FFF), static_cast<uint16_t>(r.next() & 0x1FFF),
          static_cast<uint16_t>(r.next() & 0x1FFF), static_cast<uint16_t>(r.next() & 0x1FFF));
  s.fixed(static_cast<uint16_t>(r.next() & 0x7FFF));
  c->obj_priority_rotation = r.chance(4);
  c->oam_address = static_cast<uint16_t>(r.next() & 0x3FF);
}

std::string frame_digest(uint32_t seed) {
  PpuScene s;
  random_scene(s, seed);
  for (uint32_t line = 0; line < 224; ++line) EXPECT_EQ(s.render(line), 1);
  char hex[65];
  sha256_hex(s.core->frame_buffer, sizeof s.core->frame_buffer, hex);
  return std::string(hex, 16);
}

// First 16 hex digits of the SHA-256 of each scene's frame; scenes 15 and 31 are force-blanked.
TEST(PpuFrames, RandomScenesKeepTheirPixels) {
  const char* const expected[] = {
      "2d8109ec9ae70633", "09cd7bb17f7d41de", "a402b2b7d43be17c", "49696d1bb1c46b26",
      "52f9dc33f6e8ba2e", "10d0596a711bb59a", "eacd75a6bbbd2609", "d2ef178550af1e34",
      "80e75c6f0b194504", "7859dab9f6e1067b", "ed8a0f18bdfbabc7", "5477d7dbc18fd267",
      "d8f695a750dcada0", "1fb028db8a4538f5", "14f99a9bc3a00132", "96c94d0826105fe4",
      "bc65c91d45d00d91", "44dc7da1d8e3ef20", "96c94d0826105fe4", "66c3bf9278e71c0e",
      "4d1b2c84c6db47ca", "9b6653aecb0341e5", "2fd8f5c7b286065e", "96c94d0826105fe4",
      "68feca63ec46f5fe", "d762281cde9e59e4", "a613d8cd0dad4810", "c16c1dfceaafd2ac",
      "f475b7f860124e56", "158091df7549ff25", "fabef3fb8b8fa905", "96c94d0826105fe4",
  };
  for (uint32_t seed = 0; seed < 32; ++seed) EXPECT_EQ(frame_digest(seed), expected[seed]) << "scene " << seed;
}

class PpuFramesAtLevel : public AtVectorLevel {};

// The front-pixel pick (under the narrowest colour stage, which alone takes it) and the colour
// stage give the frames of their narrowest level.
TEST_P(PpuFramesAtLevel, FramesMatchTheNarrowestLevel) {
  covers({0});
  const VectorLevel& at = GetParam();
  const int stage_had = ppu::colour_stage_level(-1);
  if (at.cap == ppu::front_pick_level) ppu::colour_stage_level(0);
  const uint64_t narrowest_runs = at.runs(0, 0);
  for (uint32_t seed = 100; seed < 140; ++seed) {
    at.cap(0);
    const std::string reference = frame_digest(seed);
    at.cap(at.level);
    EXPECT_EQ(frame_digest(seed), reference) << "scene " << seed;
  }
  EXPECT_GT(at.runs(0, 0), narrowest_runs) << "the references were not made at the narrowest level";
  ppu::colour_stage_level(stage_had);
}

INSTANTIATE_TEST_SUITE_P(Level, PpuFramesAtLevel,
                         ::testing::Values(front_pick_at("sse41_front_pick", 1), front_pick_at("avx2_front_pick", 2),
                                           kColourStageLevels[1]),
                         vector_level_name);

}  // namespace
