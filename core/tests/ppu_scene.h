// Hand-made picture-processor scenes: registers, VRAM, CGRAM and OAM written directly.
#pragma once
#include <cstdint>
#include <memory>

#include "core/ppu_render.h"
#include "core/static_core.h"
#include "testing/edition_double.h"

struct PpuScene {
  std::unique_ptr<StaticCore> owner;
  StaticCore* core;

  // Full brightness, objects off every line, everything else zero.
  PpuScene() : owner(new StaticCore()), core(owner.get()) { start(); }
  // Full brightness and objects off every line on a record the scene does not own.
  explicit PpuScene(StaticCore* other) : core(other) { start(); }
  void start() {
    edition_double_reset();
    set(0x2100, 0x0F);
    hide_objects();
  }

  void set(uint32_t address, uint8_t value) { core->bbus_registers[address - 0x2100] = value; }
  void colour(uint32_t index, uint16_t bgr) {
    core->cgram[2 * index] = static_cast<uint8_t>(bgr);
    core->cgram[2 * index + 1] = static_cast<uint8_t>(bgr >> 8);
  }
  void vram_word(uint32_t word, uint16_t value) {
    core->vram[(2 * word) & 0xFFFF] = static_cast<uint8_t>(value);
    core->vram[(2 * word + 1) & 0xFFFF] = static_cast<uint8_t>(value >> 8);
  }
  void scroll(uint32_t bg, uint16_t h, uint16_t v) {
    core->bg_scroll[bg][0] = h;
    core->bg_scroll[bg][1] = v;
  }
  void fixed(uint16_t bgr) { core->fixed_colour = bgr; }
  void mode7(int16_t a, int16_t b, int16_t c, int16_t d, uint16_t cx, uint16_t cy, uint16_t h, uint16_t v) {
    core->m7a = static_cast<uint16_t>(a);
    core->m7b = static_cast<uint16_t>(b);
    core->m7c = static_cast<uint16_t>(c);
    core->m7d = static_cast<uint16_t>(d);
    core->m7x = cx;
    core->m7y = cy;
    core->m7_hofs = h;
    core->m7_vofs = v;
  }

  // Planar tile `tile` of `bpp` bits at character base byte `base`: pixel (px, py) = fn(px, py).
  template <class F>
  void tile(uint32_t base, uint32_t tile, uint32_t bpp, F fn) {
    const uint32_t start = base + tile * bpp * 8;
    for (uint32_t py = 0; py < 8; ++py)
      for (uint32_t plane = 0; plane < bpp; ++plane) {
        uint8_t byte = 0;
        for (uint32_t px = 0; px < 8; ++px)
          if ((fn(px, py) >> plane) & 1) byte |= static_cast<uint8_t>(0x80 >> px);
        core->vram[(start + py * 2 + (plane / 2) * 16 + (plane & 1)) & 0xFFFF] = byte;
      }
  }
  void solid_tile(uint32_t base, uint32_t t, uint32_t bpp, uint32_t c) {
    tile(base, t, bpp, [c](uint32_t, uint32_t) { return c; });
  }
  // Tilemap entry `index` (row * 32 + column within a screen, plus 1,024 per screen).
  void map(uint32_t base, uint32_t index, uint16_t entry) { vram_word(base / 2 + index, entry); }
  // Fills a 32x32 screen with one entry.
  void fill_map(uint32_t base, uint16_t entry) {
    for (uint32_t i = 0; i < 1024; ++i) map(base, i, entry);
  }

  void object(uint32_t n, uint32_t x, uint8_t y, uint8_t tile, uint8_t attributes, int large = 0) {
    core->oam[4 * n] = static_cast<uint8_t>(x);
    core->oam[4 * n + 1] = y;
    core->oam[4 * n + 2] = tile;
    core->oam[4 * n + 3] = attributes;
    uint8_t& high = core->oam[512 + n / 4];
    const uint32_t shift = 2 * (n % 4);
    high = static_cast<uint8_t>((high & ~(3u << shift)) | (((x >> 8) & 1) | (large ? 2u : 0u)) << shift);
  }
  // Moves every (small) object below the picture.
  void hide_objects() {
    for (uint32_t n = 0; n < 128; ++n) object(n, 0, 0xE0, 0, 0);
  }

  // BG1 alone in mode 3 (8 bpp, 8x8 tiles, map at 0x8000, characters at 0x2000) showing in each
  // pixel its background line: line L has CGRAM index L mod 256, CGRAM colour i is 0x100 + i, and
  // line 0 is colour 0, the backdrop.
  void line_numbered_bg1() {
    set(0x2105, 0x03);
    set(0x2107, 0x40);
    set(0x210B, 0x01);
    set(0x212C, 0x01);
    for (uint32_t i = 0; i < 256; ++i) colour(i, static_cast<uint16_t>(0x100 + i));
    for (uint32_t r = 0; r < 32; ++r) {
      tile(0x2000, r, 8, [r](uint32_t, uint32_t py) { return (8 * r + py) & 0xFF; });
      for (uint32_t c = 0; c < 32; ++c) map(0x8000, 32 * r + c, static_cast<uint16_t>(r));
    }
  }
  // The background line that line_numbered_bg1 shows at (x, row), or -1 for the backdrop.
  int bg_line_at(uint32_t x, uint32_t row) const {
    const int c = pixel(x, row);
    return c == 0x100 ? -1 : c - 0x100;
  }

  int render(uint32_t row) { return ppu_render_scanline(core, row); }
  uint16_t pixel(uint32_t x, uint32_t y) const { return frame_pixel(core, y * kFrameWidth + x); }
};

inline uint16_t bgr(uint32_t r, uint32_t g, uint32_t b) { return static_cast<uint16_t>(r | g << 5 | b << 10); }
