// Background layers in modes 0-6: a layer's set-up on a line and the helpers its line fetches
// share (ppu_render_bg.cpp, and ppu_render_bg_avx512.cpp for the AVX-512 one, which also decodes
// the tile rows of overlay sprites).
#pragma once
#include <cstdint>
#include <cstring>

#include "ppu_render_internal.h"

namespace ppu {

// A tilemap's geometry.
struct MapGeometry {
  uint32_t base;         // byte address
  uint32_t wide;         // 1 for 64 tiles across
  uint32_t shift;        // 3 or 4: log2 of the tile size
  uint32_t width_mask;   // map width in pixels - 1
  uint32_t height_mask;  // map height in pixels - 1
};

// One BG in modes 0-6 on one line.
struct BgSetup {
  MapGeometry map;
  MapGeometry opt_map;  // BG3's map, for offset-per-tile
  uint32_t bg;
  uint32_t bpp;         // 0 when the layer does not exist in the mode
  uint32_t y;           // the console line of the row after mosaic: block start row + 1
  uint32_t mosaic;      // block size; 1 is off
  uint32_t opt;         // offset-per-tile: 0 none, 1 modes 2 and 6, 2 mode 4
  uint32_t apply_bit;
  uint32_t char_base;
  uint32_t palette_offset;
  uint32_t direct;      // 8 bpp direct colour
  uint16_t hscroll;
  uint16_t vscroll;
  uint16_t opt_hscroll;
  uint16_t opt_vscroll;
  uint8_t level_low;
  uint8_t level_high;
};

// A palette's first colour index in the layer's format. Indexes stay below 256: at most
// 7 * 16 + 15 for 4 bpp and 96 + 7 * 4 + 3 for mode 0.
template <uint32_t kBits>
inline uint32_t palette_base_of(const BgSetup& s, uint32_t palette) {
  return (kBits == 2 ? palette * 4 : kBits == 4 ? palette * 16 : 0) + s.palette_offset;
}

// By a map entry's bits 10-13 (palette, priority): the packed pixel of colour 0.
template <uint32_t kBits>
inline void colour0_by_entry_bits(const BgSetup& s, uint32_t out[16]) {
  for (uint32_t k = 0; k < 16; ++k)
    out[k] = pack_indexed((k & 8) ? s.level_high : s.level_low, s.bg, palette_base_of<kBits>(s, k & 7));
}

// The address of the map entry at (column, row) of a map (map_entry's), even.
inline uint32_t map_entry_address(const MapGeometry& map, uint32_t column, uint32_t row) {
  const uint32_t screen = (column >= 32 ? 1u : 0u) + (row >= 32 ? (map.wide ? 2u : 1u) : 0u);
  return (map.base + 2 * (screen * 1024 + (row & 31) * 32 + (column & 31))) & 0xFFFEu;
}
inline uint16_t vram_word_at(const StaticCore* core, uint32_t even_address) {
  uint16_t word;
  std::memcpy(&word, core->vram + even_address, 2);  // little-endian, as VRAM is
  return word;
}

// The planes of the character row of the group at map position (sx, sy), sx a multiple of 8,
// under map entry `entry` (decode_entry_t's row); they never cross the end of VRAM.
template <uint32_t kBits, uint32_t kSize>
inline const uint8_t* character_row(const StaticCore* core, const BgSetup& s, uint32_t entry, uint32_t sx, uint32_t sy) {
  uint32_t px = sx & (kSize - 1), py = sy & (kSize - 1);
  if (entry & 0x8000) py = kSize - 1 - py;
  uint32_t tile = entry & 0x3FFu;
  if constexpr (kSize == 16) {
    if (entry & 0x4000) px = 8 - px;
    tile = (tile + (py >> 3) * 16 + (px >> 3)) & 0x3FFu;
  }
  return core->vram + ((s.char_base + tile * kBits * 8 + (py & 7) * 2) & 0xFFFFu);
}

// The plane bytes of the character row whose planes start at `row`: planes 0-3 in *low (plane
// k in byte k), planes 4-7 in *high (0 below 8 bits per pixel).
template <uint32_t kBits>
inline void plane_words(const uint8_t* row, uint32_t* low, uint32_t* high) {
  uint16_t a, b = 0, c = 0, d = 0;
  std::memcpy(&a, row, 2);
  if constexpr (kBits >= 4) std::memcpy(&b, row + 16, 2);
  if constexpr (kBits == 8) {
    std::memcpy(&c, row + 32, 2);
    std::memcpy(&d, row + 48, 2);
  }
  *low = a | uint32_t(b) << 16;
  *high = c | uint32_t(d) << 16;
}

#if VANTORIX_PPU_AVX512_FETCH
#define VANTORIX_FETCH512_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi,gfni")))

// The line in order, or by offset-per-tile columns with `opt`, 16 groups at a time with AVX-512
// (not for direct colour); the processor must have AVX-512 with its byte-permute and bit-matrix
// instructions.
VANTORIX_FETCH512_TARGET void fetch_line_avx512(const StaticCore* core, const BgSetup& s, int opt, uint32_t out[256]);

// The colours of `count` (at most 64) 4 bpp character rows from their plane bytes (plane k in
// byte k of planes[r], as plane_words' *low): byte 8r + i of `colours` (room for a multiple of
// 16 rows) is pixel i of row r, mirrored where bit r of `mirrored` is set.
VANTORIX_FETCH512_TARGET void decode_planes_avx512(const uint32_t* planes, uint32_t count, uint64_t mirrored,
                                                   uint8_t* colours);
#endif

}  // namespace ppu
