// Whole frames of the scanline renderer on busy scenes: mode 1, mode 7, offset-per-tile in modes
// 2 and 4, mosaic on every layer, and 128 objects filling every line's slivers. The first run of
// each checks its frame digest, pinned from the renderer's general paths.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "core/digest.h"
#include "core/ppu_render.h"
#include "core/static_core.h"
#include "testing/bench_pinned.h"

namespace {

void set(StaticCore* core, uint32_t address, uint8_t value) { core->bbus_registers[address - 0x2100] = value; }

std::unique_ptr<StaticCore> random_core(uint32_t seed) {
  std::unique_ptr<StaticCore> core(new StaticCore());
  std::mt19937 rng(seed);
  for (auto& b : core->vram) b = static_cast<uint8_t>(rng());
  for (uint32_t i = 0; i < 256; ++i) {
    const uint16_t c = static_cast<uint16_t>(rng() & 0x7FFF);
    core->cgram[2 * i] = static_cast<uint8_t>(c);
    core->cgram[2 * i + 1] = static_cast<uint8_t>(c >> 8);
  }
  // 64 objects of 16x16 and 32x32 spread over the picture, the rest off it.
  for (uint32_t n = 0; n < 128; ++n) {
    core->oam[4 * n] = static_cast<uint8_t>(rng());
    core->oam[4 * n + 1] = n < 64 ? static_cast<uint8_t>(rng() % 224) : 0xE0;
    core->oam[4 * n + 2] = static_cast<uint8_t>(rng());
    core->oam[4 * n + 3] = static_cast<uint8_t>(rng());
  }
  for (uint32_t i = 0; i < 32; ++i) core->oam[512 + i] = static_cast<uint8_t>(rng() & 0xAA);
  set(core.get(), 0x2101, 0x60);
  set(core.get(), 0x2100, 0x0F);
  return core;
}

// Mode 1: BG1-BG3 on the main screen with objects, BG1 masked by a window, the sub screen
// added at half strength outside the colour window.
std::unique_ptr<StaticCore> mode1_scene() {
  auto core = random_core(1);
  StaticCore* c = core.get();
  set(c, 0x2105, 0x09);
  set(c, 0x2107, 0x40);
  set(c, 0x2108, 0x48);
  set(c, 0x2109, 0x50);
  set(c, 0x210B, 0x21);
  set(c, 0x210C, 0x03);
  for (uint32_t bg = 0; bg < 3; ++bg) {
    c->bg_scroll[bg][0] = static_cast<uint16_t>(37 * bg + 5);
    c->bg_scroll[bg][1] = static_cast<uint16_t>(11 * bg + 3);
  }
  set(c, 0x212C, 0x17);
  set(c, 0x212D, 0x04);
  set(c, 0x2123, 0x02);
  set(c, 0x2125, 0x20);
  set(c, 0x2126, 40);
  set(c, 0x2127, 200);
  set(c, 0x212E, 0x01);
  set(c, 0x2130, 0x12);
  set(c, 0x2131, 0x43);
  return core;
}

// Mode 7: the plane rotated and scaled around the centre, with objects over it.
std::unique_ptr<StaticCore> mode7_scene() {
  auto core = random_core(2);
  StaticCore* c = core.get();
  set(c, 0x2105, 0x07);
  set(c, 0x211A, 0x00);
  c->m7a = 0x00DD;
  c->m7b = 0x0080;
  c->m7c = static_cast<uint16_t>(-0x0080);
  c->m7d = 0x00DD;
  c->m7x = 128;
  c->m7y = 112;
  c->m7_hofs = 64;
  c->m7_vofs = 32;
  set(c, 0x212C, 0x11);
  set(c, 0x2131, 0x01);
  c->fixed_colour = 0x0842;
  return core;
}

// Offset-per-tile: BG1 and BG2 over the BG3 map of column offsets (random entries, so about
// half the columns move each layer), scrolled, with objects and colour math as in mode 1.
std::unique_ptr<StaticCore> offset_per_tile_scene(uint32_t mode) {
  auto core = random_core(3 + mode);
  StaticCore* c = core.get();
  set(c, 0x2105, static_cast<uint8_t>(mode));
  set(c, 0x2107, 0x40);
  set(c, 0x2108, 0x48);
  set(c, 0x2109, 0x51);  // 64 columns of offsets
  set(c, 0x210B, 0x21);
  for (uint32_t bg = 0; bg < 3; ++bg) {
    c->bg_scroll[bg][0] = static_cast<uint16_t>(29 * bg + 3);
    c->bg_scroll[bg][1] = static_cast<uint16_t>(13 * bg + 7);
  }
  set(c, 0x212C, 0x13);
  set(c, 0x212D, 0x02);
  set(c, 0x2123, 0x02);
  set(c, 0x2126, 40);
  set(c, 0x2127, 200);
  set(c, 0x212E, 0x01);
  set(c, 0x2130, 0x12);
  set(c, 0x2131, 0x41);
  return core;
}

// Mosaic of 4-pixel blocks on every background of the busy mode-1 scene.
std::unique_ptr<StaticCore> mosaic_scene() {
  auto core = mode1_scene();
  set(core.get(), 0x2106, 0x3F);
  return core;
}

// The busy mode-1 scene with all 128 objects on the picture, 32x32 and spread down it, so that
// every line lists more objects than its 34 slivers can draw.
std::unique_ptr<StaticCore> objects_scene() {
  auto core = mode1_scene();
  StaticCore* c = core.get();
  std::mt19937 rng(4);
  set(c, 0x2101, 0x20);  // 8x8 and 32x32 at 0x0000
  for (uint32_t n = 0; n < 128; ++n) {
    c->oam[4 * n] = static_cast<uint8_t>(rng() % 232);
    c->oam[4 * n + 1] = static_cast<uint8_t>((n * 7 + rng() % 5) % 224 - 16 + 256);
    c->oam[4 * n + 2] = static_cast<uint8_t>(rng());
    c->oam[4 * n + 3] = static_cast<uint8_t>(rng());
  }
  for (uint32_t i = 0; i < 32; ++i) c->oam[512 + i] = 0xAA;  // every object large, x below 256
  return core;
}

// The first 16 hex digits of the frame's SHA-256 after rendering it once.
std::string frame_digest(StaticCore* core) {
  for (uint32_t line = 0; line < kFrameHeight; ++line) ppu_render_scanline(core, line);
  char hex[65];
  sha256_hex(core->frame_buffer, sizeof core->frame_buffer, hex);
  return std::string(hex, 16);
}

void render_frames(benchmark::State& state, StaticCore* core, const char* digest) {
  if (!bench_pinned(state, frame_digest(core), digest)) return;
  for (auto _ : state) {
    for (uint32_t line = 0; line < kFrameHeight; ++line) ppu_render_scanline(core, line);
    benchmark::DoNotOptimize(core->frame_buffer[0]);
  }
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate);
}

void BM_FrameMode1Busy(benchmark::State& state) {
  auto core = mode1_scene();
  render_frames(state, core.get(), "68d4d3fb0c974656");
}
BENCHMARK(BM_FrameMode1Busy)->Unit(benchmark::kMicrosecond);

void BM_FrameMode7(benchmark::State& state) {
  auto core = mode7_scene();
  render_frames(state, core.get(), "e28324082152c4cc");
}
BENCHMARK(BM_FrameMode7)->Unit(benchmark::kMicrosecond);

void BM_FrameOffsetPerTileMode2(benchmark::State& state) {
  auto core = offset_per_tile_scene(2);
  render_frames(state, core.get(), "e36cbd5b9b584ad8");
}
BENCHMARK(BM_FrameOffsetPerTileMode2)->Unit(benchmark::kMicrosecond);

void BM_FrameOffsetPerTileMode4(benchmark::State& state) {
  auto core = offset_per_tile_scene(4);
  render_frames(state, core.get(), "881a1c350273920e");
}
BENCHMARK(BM_FrameOffsetPerTileMode4)->Unit(benchmark::kMicrosecond);

void BM_FrameMosaic(benchmark::State& state) {
  auto core = mosaic_scene();
  render_frames(state, core.get(), "3ad296fa213ed475");
}
BENCHMARK(BM_FrameMosaic)->Unit(benchmark::kMicrosecond);

void BM_FrameObjects128(benchmark::State& state) {
  auto core = objects_scene();
  render_frames(state, core.get(), "cdcbe99417ec055f");
}
BENCHMARK(BM_FrameObjects128)->Unit(benchmark::kMicrosecond);

}  // namespace
