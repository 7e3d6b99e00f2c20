// Background layers: modes 0-6 with mosaic, offset-per-tile and direct colour; mode 7.
#include <cstring>

#include "ppu_render_internal.h"

namespace ppu {
namespace {

// Bits per pixel of BG1-BG4 by mode (mode 7 apart).
constexpr uint8_t kBpp[8][4] = {
    {2, 2, 2, 2}, {4, 4, 2, 0}, {4, 4, 0, 0}, {8, 4, 0, 0}, {8, 2, 0, 0}, {4, 2, 0, 0}, {4, 0, 0, 0}, {0, 0, 0, 0},
};

// Levels of low- and high-priority tiles of BG1-BG4 by mode (modes 0-6).
constexpr uint8_t kBgLevels[7][4][2] = {
    {{8, 11}, {7, 10}, {2, 5}, {1, 4}},
    {{6, 9}, {5, 8}, {1, 3}, {0, 0}},
    {{3, 9}, {1, 7}, {0, 0}, {0, 0}},
    {{3, 9}, {1, 7}, {0, 0}, {0, 0}},
    {{3, 9}, {1, 7}, {0, 0}, {0, 0}},
    {{3, 9}, {1, 7}, {0, 0}, {0, 0}},
    {{3, 9}, {0, 0}, {0, 0}, {0, 0}},
};

constexpr uint8_t kObjectLevels[9][4] = {
    {3, 6, 9, 12}, {2, 4, 7, 10}, {2, 4, 6, 8}, {2, 4, 6, 8}, {2, 4, 6, 8},
    {2, 4, 6, 8},  {2, 4, 6, 8},  {1, 3, 4, 5}, {2, 4, 6, 7},  // 7 without and with EXTBG
};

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
  uint32_t y;           // the line after mosaic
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

// Pixels decoded along one line: the 8-pixel group of a tile row and the offset-per-tile pair
// of the last screen column group, reused while the position stays inside them.
struct BgMemo {
  uint32_t key = 0xFFFFFFFFu;
  uint32_t opt_group = 0xFFFFFFFFu;
  uint16_t u = 0;
  uint16_t v = 0;
  uint32_t packed[8];
  uint64_t colours;       // byte i: the colour bits of pixel i
  uint32_t palette_base;  // CGRAM index of colour 0 (0 with direct colour)
};

// Mode 7 on one line: the parts of the transform that do not change along it.
struct Mode7Setup {
  int32_t base_x;
  int32_t base_y;
  int32_t ma;
  int32_t mc;
  uint32_t flip_x;
  uint32_t over;  // M7SEL bits 6-7
  uint32_t ext;   // EXTBG
};

uint16_t direct_colour(uint32_t colour, uint32_t palette) {
  const uint32_t red = (colour & 7) * 4 + (palette & 1) * 2;
  const uint32_t green = ((colour >> 3) & 7) * 4 | ((palette >> 1) & 1) << 4;
  const uint32_t blue = ((colour >> 6) & 3) * 8 | ((palette >> 2) & 1) << 4;
  return static_cast<uint16_t>(red | green << 5 | blue << 10);
}

int32_t sign13(uint16_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 19) >> 19; }

int32_t clip10(int32_t v) { return (v & 0x2000) ? (v | ~0x3FF) : (v & 0x3FF); }

// The 32-bit product with its low 6 bits cleared.
int32_t product6(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a * b) & ~63u); }

void map_geometry(const StaticCore* core, uint32_t bg, uint32_t tile16, MapGeometry* out) {
  const uint8_t sc = reg(core, kBg1sc + bg);
  out->base = (sc & 0xFCu) * 512u;
  out->wide = sc & 1u;
  out->shift = tile16 ? 4 : 3;
  out->width_mask = (((sc & 1u) ? 64u : 32u) << out->shift) - 1;
  out->height_mask = (((sc & 2u) ? 64u : 32u) << out->shift) - 1;
}

uint16_t map_entry(const StaticCore* core, const MapGeometry& map, uint32_t column, uint32_t row) {
  const uint32_t screen = (column >= 32 ? 1u : 0u) + (row >= 32 ? (map.wide ? 2u : 1u) : 0u);
  const uint32_t address = map.base + 2 * (screen * 1024 + (row & 31) * 32 + (column & 31));
  return static_cast<uint16_t>(vram_byte(core, address) | (vram_byte(core, address + 1) << 8));
}

void opt_map_setup(const StaticCore* core, BgSetup* s) {
  map_geometry(core, 2, (reg(core, kBgmode) >> 6) & 1, &s->opt_map);
  s->opt_hscroll = bg_hscroll(core, 2);
  s->opt_vscroll = bg_vscroll(core, 2);
}

[[gnu::always_inline]] inline void bg_setup(const StaticCore* core, uint32_t bg, uint32_t line, BgSetup* s) {
  const uint32_t mode = bg_mode(core);
  const uint8_t bgmode = reg(core, kBgmode);
  s->bg = bg;
  s->bpp = kBpp[mode][bg];
  const uint32_t tile16 = ((bgmode >> (4 + bg)) & 1) || mode == 5 || mode == 6;
  map_geometry(core, bg, tile16, &s->map);
  const uint8_t mosaic = reg(core, kMosaic);
  s->mosaic = ((mosaic >> bg) & 1) ? (mosaic >> 4) + 1u : 1u;
  s->y = line - line % s->mosaic;
  const uint8_t nba = reg(core, bg < 2 ? kBg12nba : kBg34nba);
  s->char_base = (((bg & 1) ? nba >> 4 : nba & 15u) * 8192u) & 0xFFFFu;
  s->palette_offset = mode == 0 ? 32 * bg : 0;
  s->direct = s->bpp == 8 && (reg(core, kCgwsel) & 1);
  s->hscroll = bg_hscroll(core, bg);
  s->vscroll = bg_vscroll(core, bg);
  s->opt = 0;
  if (bg < 2 && (mode == 2 || mode == 4 || mode == 6)) {
    s->opt = mode == 4 ? 2 : 1;
    s->apply_bit = bg == 0 ? 0x2000 : 0x4000;
    opt_map_setup(core, s);
  }
  s->level_low = s->level_high = 0;
  if (mode < 7) {
    s->level_low = kBgLevels[mode][bg][0];
    s->level_high = kBgLevels[mode][bg][1];
    if (mode == 1 && bg == 2 && (bgmode & 0x08)) s->level_high = 11;
  }
}

uint16_t opt_entry(const StaticCore* core, const BgSetup& s, uint32_t x, uint32_t row_offset) {
  const MapGeometry& m = s.opt_map;
  const uint32_t column = (((x & 0xFFF8u) + (s.opt_hscroll & 0xFFF8u)) & m.width_mask) >> m.shift;
  const uint32_t row = ((s.opt_vscroll + row_offset) & m.height_mask) >> m.shift;
  return map_entry(core, m, column, row);
}

// Byte i is the colour of pixel i of the character row whose plane 0 byte is at `start`.
template <uint32_t kBits>
inline uint64_t row_colours(const StaticCore* core, uint32_t start) {
  uint64_t c = kSpread.v[vram_byte(core, start)] | kSpread.v[vram_byte(core, start + 1)] << 1;
  if constexpr (kBits >= 4) {
    c |= kSpread.v[vram_byte(core, start + 16)] << 2 | kSpread.v[vram_byte(core, start + 17)] << 3;
  }
  if constexpr (kBits == 8) {
    c |= kSpread.v[vram_byte(core, start + 32)] << 4 | kSpread.v[vram_byte(core, start + 33)] << 5;
    c |= kSpread.v[vram_byte(core, start + 48)] << 6 | kSpread.v[vram_byte(core, start + 49)] << 7;
  }
  return c;
}

// Byte i is the colour of pixel i of the character row whose planes start at `planes`, each
// plane's bits spread by `spread` (kSpread, or kSpreadFlipped for a flipped row).
template <uint32_t kBits>
inline uint64_t spread_planes(const uint8_t* planes, const uint64_t* spread) {
  uint64_t colours = spread[planes[0]] | spread[planes[1]] << 1;
  if constexpr (kBits >= 4) colours |= spread[planes[16]] << 2 | spread[planes[17]] << 3;
  if constexpr (kBits == 8) {
    colours |= spread[planes[32]] << 4 | spread[planes[33]] << 5;
    colours |= spread[planes[48]] << 6 | spread[planes[49]] << 7;
  }
  return colours;
}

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

// Decodes the 8 pixels of the tile row holding map positions x0 .. x0 + 7 (x0 a multiple of 8)
// on map line y: packed pixels, the colour bits of each and the CGRAM index of colour 0.
template <uint32_t kBits, uint32_t kSize>
inline void decode_entry_t(const StaticCore* core, const BgSetup& s, uint16_t entry, uint32_t x0, uint32_t y,
                           uint32_t packed[8], uint64_t* colours_out, uint32_t* palette_base_out) {
  uint32_t tile = entry & 0x3FFu;
  const uint32_t palette = (entry >> 10) & 7;
  const uint32_t hflip = (entry >> 14) & 1;
  uint32_t px = x0 & (kSize - 1);
  uint32_t py = y & (kSize - 1);
  if (entry & 0x8000) py = kSize - 1 - py;
  if constexpr (kSize == 16) {
    if (hflip) px = 8 - px;
    tile = (tile + (py >> 3) * 16 + (px >> 3)) & 0x3FFu;
    py &= 7;
  }
  uint64_t colours = row_colours<kBits>(core, s.char_base + tile * kBits * 8 + py * 2);
  if (hflip) colours = reverse_bytes(colours);
  *colours_out = colours;
  const uint32_t tag = pack_pixel((entry & 0x2000) ? s.level_high : s.level_low, s.bg, 0);
  if (kBits == 8 && s.direct) {
    *palette_base_out = 0;
    for (uint32_t i = 0; i < 8; ++i) {
      const uint32_t colour = static_cast<uint32_t>(colours >> (8 * i)) & 0xFF;
      packed[i] = colour ? tag | direct_colour(colour, palette) : 0;
    }
    return;
  }
  const uint32_t palette_base = palette_base_of<kBits>(s, palette);
  *palette_base_out = palette_base;
  pack_group(colours, tag | kPackIndexed | palette_base, packed);
}

template <uint32_t kBits, uint32_t kSize>
inline void decode_group_t(const StaticCore* core, const BgSetup& s, uint32_t x0, uint32_t y, uint32_t packed[8],
                           uint64_t* colours_out, uint32_t* palette_base_out) {
  const uint16_t entry = map_entry(core, s.map, x0 / kSize, y / kSize);
  decode_entry_t<kBits, kSize>(core, s, entry, x0, y, packed, colours_out, palette_base_out);
}

void decode_group(const StaticCore* core, const BgSetup& s, uint32_t x0, uint32_t y, uint32_t packed[8],
                  uint64_t* colours, uint32_t* palette_base) {
  const int wide = s.map.shift == 4;
  switch (s.bpp) {
    case 2: return wide ? decode_group_t<2, 16>(core, s, x0, y, packed, colours, palette_base)
                        : decode_group_t<2, 8>(core, s, x0, y, packed, colours, palette_base);
    case 4: return wide ? decode_group_t<4, 16>(core, s, x0, y, packed, colours, palette_base)
                        : decode_group_t<4, 8>(core, s, x0, y, packed, colours, palette_base);
    default: return wide ? decode_group_t<8, 16>(core, s, x0, y, packed, colours, palette_base)
                         : decode_group_t<8, 8>(core, s, x0, y, packed, colours, palette_base);
  }
}

// Loads the memo with the pixel at screen x and returns its slot in the memo.
inline uint32_t bg_locate(const StaticCore* core, const BgSetup& s, BgMemo& memo, uint32_t x) {
  if (s.mosaic > 1) x -= x % s.mosaic;
  const uint32_t y = s.y;
  uint32_t sx = x + s.hscroll;
  uint32_t sy = y + s.vscroll;
  if (s.opt) {
    if (memo.opt_group != (x >> 3)) {
      memo.opt_group = x >> 3;
      memo.u = opt_entry(core, s, x, 0);
      memo.v = opt_entry(core, s, x, 8);
    }
    const uint32_t shifted_x = x + (memo.u & 0xFFF8u) + (s.hscroll & 7u);
    if (s.opt == 1) {
      if (memo.u & s.apply_bit) sx = shifted_x;
      if (memo.v & s.apply_bit) sy = y + memo.v;
    } else if (memo.u & s.apply_bit) {
      if (memo.u & 0x8000) sy = y + memo.v;
      else sx = shifted_x;
    }
  }
  sx &= s.map.width_mask;
  sy &= s.map.height_mask;
  const uint32_t key = (sx >> 3) | (sy << 16);
  if (key != memo.key) {
    decode_group(core, s, sx & ~7u, sy, memo.packed, &memo.colours, &memo.palette_base);
    memo.key = key;
  }
  return sx & 7;
}

void mode7_setup(const StaticCore* core, uint32_t line, Mode7Setup* s) {
  const uint8_t sel = reg(core, kM7sel);
  const int32_t ma = static_cast<int16_t>(core->m7a);
  const int32_t mb = static_cast<int16_t>(core->m7b);
  const int32_t mc = static_cast<int16_t>(core->m7c);
  const int32_t md = static_cast<int16_t>(core->m7d);
  const int32_t x0 = sign13(core->m7x);
  const int32_t y0 = sign13(core->m7y);
  const int32_t h = clip10(sign13(core->m7_hofs) - x0);
  const int32_t v = clip10(sign13(core->m7_vofs) - y0);
  const int32_t yp = (sel & 2) ? 255 - static_cast<int32_t>(line) : static_cast<int32_t>(line);
  s->base_x = product6(ma, h) + product6(mb, v) + product6(mb, yp) + x0 * 256;
  s->base_y = product6(mc, h) + product6(md, v) + product6(md, yp) + y0 * 256;
  s->ma = ma;
  s->mc = mc;
  s->flip_x = sel & 1;
  s->over = sel >> 6;
  s->ext = extbg(core);
}

// The mode-7 pixel byte at plane position (base_x + ma * xp, base_y + mc * xp) of a line
// (0 transparent).
inline uint32_t mode7_byte_at(const StaticCore* core, const Mode7Setup& s, int32_t ax, int32_t ay) {
  const uint32_t px = static_cast<uint32_t>(ax >> 8);
  const uint32_t py = static_cast<uint32_t>(ay >> 8);
  uint32_t tile = 0;
  if (((px | py) & ~0x3FFu) == 0 || s.over < 2) {
    tile = vram_word(core, ((py >> 3) & 127) * 128 + ((px >> 3) & 127)) & 0xFFu;
  } else if (s.over == 2) {
    return 0;
  }
  return vram_word(core, tile * 64 + (py & 7) * 8 + (px & 7)) >> 8;
}

// The mode-7 pixel byte at screen x.
inline uint32_t mode7_byte(const StaticCore* core, const Mode7Setup& s, uint32_t x) {
  const int32_t xp = s.flip_x ? 255 - static_cast<int32_t>(x) : static_cast<int32_t>(x);
  return mode7_byte_at(core, s, s.base_x + s.ma * xp, s.base_y + s.mc * xp);
}

// Index and level of a non-zero mode-7 pixel byte on BG1 or BG2.
inline void mode7_index(const Mode7Setup& s, uint32_t bg, uint32_t pixel, uint32_t* index, uint32_t* level) {
  if (bg == 0) {
    *index = pixel;
    *level = s.ext ? 3 : 2;
  } else {
    *index = pixel & 0x7F;
    *level = (pixel & 0x80) ? 5 : 1;
  }
}

inline int mode7_layer_exists(const Mode7Setup& s, uint32_t bg) { return bg == 0 || (bg == 1 && s.ext); }

#if VANTORIX_PPU_WIDE_FETCH
// The 8 packed pixels of the character row whose planes start at `row`, mirrored when
// `hflip`; `first` is the packed pixel of colour 0.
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

// plane_colours of the plane words of plane_words.
template <uint32_t kBits>
[[gnu::always_inline]] inline U32x8 row_colours_wide(uint32_t low, uint32_t high, U32x8 shifts) {
  U32x8 colours = plane_colours(low, shifts);
  if constexpr (kBits == 8) colours |= plane_colours(high, shifts) << 4;
  return colours;
}

template <uint32_t kBits>
[[gnu::always_inline]] inline void decode_row_wide(const uint8_t* row, uint32_t hflip, uint32_t first, uint32_t* dest) {
  uint32_t low, high;
  plane_words<kBits>(row, &low, &high);
  const U32x8 colours = row_colours_wide<kBits>(low, high, plane_shifts(hflip));
  const U32x8 packed = (colours + first) & (U32x8)(colours != 0);
  std::memcpy(dest, &packed, sizeof packed);
}
#endif

// Without mosaic and offset-per-tile the line crosses the tile rows in order, one group at a
// time; whole groups are decoded straight into the line. kWide decodes each group in one
// 8-lane vector (for a caller compiled for AVX2).
template <uint32_t kBits, uint32_t kSize, bool kWide = false>
[[gnu::always_inline]] inline void fetch_line_in_order(const StaticCore* core, const BgSetup& setup, uint32_t out[256]) {
  const BgSetup s = setup;  // a copy that the stores into `out` cannot alias
  const uint32_t sy = (s.y + s.vscroll) & s.map.height_mask;
  // The line's map row in the left and right screens (map_entry's addresses, column 0).
  const uint32_t row = sy / kSize;
  const uint32_t below = row >= 32 ? (s.map.wide ? 2u : 1u) : 0u;
  const uint32_t row_base[2] = {s.map.base + 2 * (below * 1024 + (row & 31) * 32),
                                s.map.base + 2 * ((below + 1) * 1024 + (row & 31) * 32)};
  // By the entry's vertical flip: the tile below (16-pixel tiles) and the character row's
  // address in character 0.
  uint32_t tile_down[2], row_start[2];
  for (uint32_t flip = 0; flip < 2; ++flip) {
    const uint32_t py = flip ? kSize - 1 - (sy & (kSize - 1)) : sy & (kSize - 1);
    tile_down[flip] = kSize == 16 ? (py >> 3) * 16 : 0;
    row_start[flip] = s.char_base + (py & 7) * 2;
  }
  uint32_t first[16];
  colour0_by_entry_bits<kBits>(s, first);
  const int direct = kBits == 8 && s.direct;
  // The 8 pixels of the group at map position sx (a multiple of 8) under map entry `entry`.
  const auto decode_entry = [&](uint16_t entry, uint32_t sx, uint32_t* dest) {
    if (direct) {
      uint64_t colours;
      uint32_t palette_base;
      decode_entry_t<kBits, kSize>(core, s, entry, sx, sy, dest, &colours, &palette_base);
      return;
    }
    const uint32_t flip = entry >> 15;
    uint32_t tile = entry & 0x3FFu;
    if constexpr (kSize == 16) tile = (tile + tile_down[flip] + (((entry >> 14) ^ (sx >> 3)) & 1)) & 0x3FFu;
    // The planes of a character row never cross the end of VRAM.
    const uint8_t* planes = core->vram + ((tile * kBits * 8 + row_start[flip]) & 0xFFFFu);
#if VANTORIX_PPU_WIDE_FETCH
    if constexpr (kWide) return decode_row_wide<kBits>(planes, (entry >> 14) & 1, first[(entry >> 10) & 15], dest);
#endif
    const uint64_t* spread = (entry & 0x4000) ? kSpreadFlipped.v : kSpread.v;
    const uint64_t colours = spread_planes<kBits>(planes, spread);
    pack_group(colours, first[(entry >> 10) & 15], dest);
  };
  // The 32 map entries of a row of a screen (64 bytes from a multiple of 64) never cross the
  // end of VRAM.
  const auto entries_of = [&](uint32_t column) {
    return core->vram + (row_base[column >= 32] & 0xFFFEu) + 2 * (column & 31);
  };
  const auto decode = [&](uint32_t sx, uint32_t* dest) {
    uint16_t entry;
    std::memcpy(&entry, entries_of(sx / kSize), 2);  // little-endian, as VRAM is
    decode_entry(entry, sx, dest);
  };
  // The group the line starts inside, the whole groups, the group it ends inside.
  uint32_t part[8];
  const uint32_t lead = (8 - (s.hscroll & 7u)) & 7u;
  if (lead) {
    decode(s.hscroll & s.map.width_mask & ~7u, part);
    for (uint32_t i = 0; i < lead; ++i) out[i] = part[8 - lead + i];
  }
  uint32_t x = lead;
  if constexpr (kSize == 8) {
    // Runs of whole groups inside one screen of the map read its entries in order.
    while (x + 8 <= 256) {
      const uint32_t sx = (x + s.hscroll) & s.map.width_mask;
      const uint32_t left = (256 - x) / 8, in_screen = 32 - ((sx / 8) & 31);
      const uint32_t run = left < in_screen ? left : in_screen;
      const uint8_t* entries = entries_of(sx / 8);
      for (uint32_t i = 0; i < run; ++i) {
        uint16_t entry;
        std::memcpy(&entry, entries + 2 * i, 2);  // little-endian, as VRAM is
        decode_entry(entry, sx + 8 * i, out + x + 8 * i);
      }
      x += 8 * run;
    }
  } else {
    for (; x + 8 <= 256; x += 8) decode((x + s.hscroll) & s.map.width_mask, out + x);
  }
  if (x < 256) {
    decode((x + s.hscroll) & s.map.width_mask, part);
    for (uint32_t i = 0; x < 256; ++i) out[x++] = part[i];
  }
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

// Offset-per-tile without mosaic: the 8 pixels of a screen column group take one horizontal and
// one vertical map position from the BG3 entries, so they are 8 consecutive pixels of one map
// line, inside at most two tile-row groups. Each column's offsets are random in a busy scene,
// so every column decodes its groups afresh, without a branch on what it found.
template <uint32_t kBits, uint32_t kSize, bool kWide = false>
[[gnu::always_inline]] inline void fetch_line_offset_per_tile(const StaticCore* core, const BgSetup& setup,
                                                              uint32_t out[256]) {
  const BgSetup s = setup;  // a copy that the stores into `out` cannot alias
  // The BG3 entries of the line: rows 0 and 8 below its scroll, by screen column group.
  const MapGeometry& om = s.opt_map;
  const uint32_t opt_row[2] = {((s.opt_vscroll + 0u) & om.height_mask) >> om.shift,
                               ((s.opt_vscroll + 8u) & om.height_mask) >> om.shift};
  uint32_t first_of[16];
  colour0_by_entry_bits<kBits>(s, first_of);
  const int direct = kBits == 8 && s.direct;
  // The planes of the group at map position (sx, sy), sx a multiple of 8 (decode_group_t's),
  // and in *entry_out its map entry; `row` is map_entry_address of column 0 of the map row.
  const auto planes_at = [&](uint32_t sx, uint32_t sy, uint32_t row, uint32_t* entry_out) -> const uint8_t* {
    const uint32_t column = sx / kSize;
    const uint16_t entry = vram_word_at(core, (row + (column >= 32 ? 2048u : 0u) + 2 * (column & 31)) & 0xFFFEu);
    *entry_out = entry;
    return character_row<kBits, kSize>(core, s, entry, sx, sy);
  };
  // The colours of that group.
  const auto colours_at = [&](uint32_t sx, uint32_t sy, uint32_t row, uint32_t* entry_out) -> uint64_t {
    const uint8_t* planes = planes_at(sx, sy, row, entry_out);
    return spread_planes<kBits>(planes, (*entry_out & 0x4000) ? kSpreadFlipped.v : kSpread.v);
  };
  // Every group starts at the fine scroll: a column moves by whole tiles.
  const uint32_t first = s.hscroll & 7u;
  const uint32_t opt_base[2][2] = {{map_entry_address(om, 0, opt_row[0]), map_entry_address(om, 32, opt_row[0])},
                                   {map_entry_address(om, 0, opt_row[1]), map_entry_address(om, 32, opt_row[1])}};
#if VANTORIX_PPU_SSE2
  // Lanes of pixels 0-3 and 4-7 that come from the left group.
  const __m128i lane = _mm_set_epi32(3, 2, 1, 0);
  const __m128i from_left[2] = {_mm_cmpgt_epi32(_mm_set1_epi32(static_cast<int32_t>(8 - first)), lane),
                                _mm_cmpgt_epi32(_mm_set1_epi32(static_cast<int32_t>(4 - first)), lane)};
  const __m128i zero = _mm_setzero_si128();
#endif
#if VANTORIX_PPU_WIDE_FETCH
  // Lane i shows pixel first + i of the two groups: from the left one where `from_left_wide`,
  // at `in_row` of its row.
  const U32x8 from_first = U32x8{0, 1, 2, 3, 4, 5, 6, 7} + first;
  const U32x8 from_left_wide = (U32x8)(from_first < 8u);
  const U32x8 in_row = from_first & 7u;
#endif
  for (uint32_t x = 0; x < 256; x += 8) {
    const uint32_t column = ((x + (s.opt_hscroll & 0xFFF8u)) & om.width_mask) >> om.shift;
    const uint32_t right = column >= 32, step = 2 * (column & 31);
    const uint16_t u = vram_word_at(core, (opt_base[0][right] + step) & 0xFFFEu);
    const uint16_t v = vram_word_at(core, (opt_base[1][right] + step) & 0xFFFEu);
    uint32_t sx = x + s.hscroll, sy = s.y + s.vscroll;
    const uint32_t shifted_x = x + (u & 0xFFF8u) + (s.hscroll & 7u);
    if (s.opt == 1) {
      if (u & s.apply_bit) sx = shifted_x;
      if (v & s.apply_bit) sy = s.y + v;
    } else if (u & s.apply_bit) {
      if (u & 0x8000) sy = s.y + v;
      else sx = shifted_x;
    }
    sx &= s.map.width_mask;
    sy &= s.map.height_mask;
    // The pixels from `first` on in the group at sx and the one after it.
    const uint32_t row = map_entry_address(s.map, 0, sy / kSize);
#if VANTORIX_PPU_WIDE_FETCH
    if (kWide && !direct) {
      uint32_t left_entry, right_entry = 0, left_low, left_high, right_low = 0, right_high = 0;
      plane_words<kBits>(planes_at(sx & ~7u, sy, row, &left_entry), &left_low, &left_high);
      if (first) plane_words<kBits>(planes_at((sx + 8) & s.map.width_mask & ~7u, sy, row, &right_entry), &right_low, &right_high);
      const auto pick = [&](uint32_t left, uint32_t right) {
        return ((left + U32x8{}) & from_left_wide) | ((right + U32x8{}) & ~from_left_wide);
      };
      const U32x8 shifts = in_row ^ pick(((left_entry >> 14) & 1) * 7, ((right_entry >> 14) & 1) * 7);
      U32x8 colours = plane_colours(pick(left_low, right_low), shifts);
      if constexpr (kBits == 8) colours |= plane_colours(pick(left_high, right_high), shifts) << 4;
      const U32x8 base = pick(first_of[(left_entry >> 10) & 15], first_of[(right_entry >> 10) & 15]);
      const U32x8 packed = (colours + base) & (U32x8)(colours != 0);
      std::memcpy(out + x, &packed, sizeof packed);
      continue;
    }
#endif
    uint32_t left_entry, right_entry = 0;
    uint64_t colours = colours_at(sx & ~7u, sy, row, &left_entry);
    if (first) {
      const uint64_t next = colours_at((sx + 8) & s.map.width_mask & ~7u, sy, row, &right_entry);
      colours = colours >> (8 * first) | next << (64 - 8 * first);
    }
    if (direct) {
      for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t colour = static_cast<uint32_t>(colours >> (8 * i)) & 0xFF;
        const uint32_t entry = i < 8 - first ? left_entry : right_entry;
        const uint32_t tag = first_of[(entry >> 10) & 15] & ~kPackIndexed;
        out[x + i] = colour ? tag | direct_colour(colour, (entry >> 10) & 7) : 0;
      }
      continue;
    }
    const uint32_t left_base = first_of[(left_entry >> 10) & 15], right_base = first_of[(right_entry >> 10) & 15];
#if VANTORIX_PPU_SSE2
    const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(colours)), zero);
    const __m128i left = _mm_set1_epi32(static_cast<int32_t>(left_base));
    const __m128i right_group = _mm_set1_epi32(static_cast<int32_t>(right_base));
    for (uint32_t half = 0; half < 2; ++half) {
      const __m128i c = half ? _mm_unpackhi_epi16(words, zero) : _mm_unpacklo_epi16(words, zero);
      const __m128i base = _mm_or_si128(_mm_and_si128(from_left[half], left), _mm_andnot_si128(from_left[half], right_group));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4 * half),
                       _mm_andnot_si128(_mm_cmpeq_epi32(c, zero), _mm_add_epi32(c, base)));
    }
#else
    for (uint32_t i = 0; i < 8; ++i) {
      const uint32_t colour = static_cast<uint32_t>(colours >> (8 * i)) & 0xFF;
      out[x + i] = colour ? (i < 8 - first ? left_base : right_base) + colour : 0;
    }
#endif
  }
}

// The packed pixel of mode-7 pixel byte `pixel` on BG1 or BG2 (0 transparent).
inline uint32_t mode7_packed(const Mode7Setup& s, uint32_t bg, uint32_t pixel) {
  uint32_t index, level;
  mode7_index(s, bg, pixel, &index, &level);
  return pixel ? pack_indexed(level, bg, index) : 0;
}

#if VANTORIX_PPU_SSE2
// Eight mode-7 pixels whose plane positions are in lanes of (x0, y0) and (x1, y1); 0 when the
// plane does not repeat and one of them lies outside it.
inline int mode7_group(const StaticCore* core, const Mode7Setup& s, uint32_t bg, __m128i x0, __m128i y0, __m128i x1,
                       __m128i y1, uint32_t out[8]) {
  const __m128i px0 = _mm_srai_epi32(x0, 8), py0 = _mm_srai_epi32(y0, 8);
  const __m128i px1 = _mm_srai_epi32(x1, 8), py1 = _mm_srai_epi32(y1, 8);
  if (s.over >= 2) {
    const __m128i outside = _mm_set1_epi32(~0x3FF);
    const __m128i zero = _mm_setzero_si128();
    const __m128i in0 = _mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(px0, py0), outside), zero);
    const __m128i in1 = _mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(px1, py1), outside), zero);
    if (_mm_movemask_epi8(_mm_and_si128(in0, in1)) != 0xFFFF) return 0;
  }
  // Byte address of the map cell (low byte of word (py / 8) * 128 + px / 8) and the tile row
  // offset of the pixel (high byte of word (py & 7) * 8 + (px & 7)).
  const __m128i cell_y = _mm_set1_epi32(0x7F00), cell_x = _mm_set1_epi32(0xFE), seven = _mm_set1_epi32(7);
  const __m128i one = _mm_set1_epi32(1);
  const __m128i map0 = _mm_or_si128(_mm_and_si128(_mm_slli_epi32(py0, 5), cell_y), _mm_and_si128(_mm_srli_epi32(px0, 2), cell_x));
  const __m128i map1 = _mm_or_si128(_mm_and_si128(_mm_slli_epi32(py1, 5), cell_y), _mm_and_si128(_mm_srli_epi32(px1, 2), cell_x));
  const __m128i fine0 = _mm_or_si128(
      _mm_or_si128(_mm_slli_epi32(_mm_and_si128(py0, seven), 4), _mm_slli_epi32(_mm_and_si128(px0, seven), 1)), one);
  const __m128i fine1 = _mm_or_si128(
      _mm_or_si128(_mm_slli_epi32(_mm_and_si128(py1, seven), 4), _mm_slli_epi32(_mm_and_si128(px1, seven), 1)), one);
  alignas(16) uint16_t map[8], fine[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(map), _mm_packs_epi32(map0, map1));  // all below 0x8000
  _mm_store_si128(reinterpret_cast<__m128i*>(fine), _mm_packs_epi32(fine0, fine1));
  uint64_t bytes = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t tile = core->vram[map[i]];
    bytes |= uint64_t(core->vram[tile << 7 | fine[i]]) << (8 * i);
  }
  if (bg == 0) {
    pack_group(bytes, pack_indexed(s.ext ? 3 : 2, 0, 0), out);
    return 1;
  }
  // BG2: bit 7 is the level (5 or 1), bits 0-6 the index.
  const __m128i zero = _mm_setzero_si128();
  const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(bytes)), zero);
  const __m128i base = _mm_set1_epi32(static_cast<int32_t>(pack_indexed(1, 1, 0)));
  const __m128i low7 = _mm_set1_epi32(0x7F);
  for (uint32_t half = 0; half < 2; ++half) {
    const __m128i p = half ? _mm_unpackhi_epi16(words, zero) : _mm_unpacklo_epi16(words, zero);
    const __m128i level = _mm_slli_epi32(_mm_srli_epi32(p, 7), kPackLevelShift + 2);  // 4 levels up
    const __m128i packed = _mm_add_epi32(_mm_add_epi32(base, level), _mm_and_si128(p, low7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * half), _mm_andnot_si128(_mm_cmpeq_epi32(p, zero), packed));
  }
  return 1;
}
#endif

// Mode 7 along one line: the plane position steps by the matrix column from pixel to pixel
// (backwards when flipped); the sums stay far inside 32 bits.
[[gnu::always_inline]] inline void fetch_mode7_line(const StaticCore* core, const Mode7Setup& s, uint32_t bg, uint32_t out[256]) {
  const int32_t first = s.flip_x ? 255 : 0;
  const int32_t step_x = s.flip_x ? -s.ma : s.ma;
  const int32_t step_y = s.flip_x ? -s.mc : s.mc;
  const int32_t ax = s.base_x + s.ma * first;
  const int32_t ay = s.base_y + s.mc * first;
#if VANTORIX_PPU_SSE2
  __m128i x0 = _mm_set_epi32(ax + 3 * step_x, ax + 2 * step_x, ax + step_x, ax);
  __m128i y0 = _mm_set_epi32(ay + 3 * step_y, ay + 2 * step_y, ay + step_y, ay);
  const __m128i four_x = _mm_set1_epi32(4 * step_x), four_y = _mm_set1_epi32(4 * step_y);
  const __m128i eight_x = _mm_set1_epi32(8 * step_x), eight_y = _mm_set1_epi32(8 * step_y);
  for (uint32_t x = 0; x < 256; x += 8, x0 = _mm_add_epi32(x0, eight_x), y0 = _mm_add_epi32(y0, eight_y)) {
    if (mode7_group(core, s, bg, x0, y0, _mm_add_epi32(x0, four_x), _mm_add_epi32(y0, four_y), out + x)) continue;
    for (uint32_t i = x; i < x + 8; ++i)
      out[i] = mode7_packed(s, bg, mode7_byte_at(core, s, ax + step_x * int32_t(i), ay + step_y * int32_t(i)));
  }
#else
  for (uint32_t x = 0; x < 256; ++x)
    out[x] = mode7_packed(s, bg, mode7_byte_at(core, s, ax + step_x * int32_t(x), ay + step_y * int32_t(x)));
#endif
}

void fill_none(uint32_t out[256]) {
  for (uint32_t x = 0; x < 256; ++x) out[x] = 0;
}

}  // namespace

void object_levels(const StaticCore* core, uint8_t out[4]) {
  const uint32_t mode = bg_mode(core);
  const uint8_t* row = kObjectLevels[mode == 7 && extbg(core) ? 8 : mode];
  for (int i = 0; i < 4; ++i) out[i] = row[i];
}

namespace {

// The line pixel by pixel, each located as ppu_fetch_bg_pixel locates it.
void fetch_line_by_pixel(const StaticCore* core, const BgSetup& s, uint32_t out[256]) {
  BgMemo memo;
  for (uint32_t x = 0; x < 256; ++x) out[x] = memo.packed[bg_locate(core, s, memo, x)];
}

// fetch.template operator()<kBits, kSize>() for the layer's format (bits per pixel, tile size).
template <class Fetch>
[[gnu::always_inline]] inline void by_format(const BgSetup& s, Fetch fetch) {
  switch (s.bpp * 2 + (s.map.shift == 4)) {
    case 4: return fetch.template operator()<2, 8>();
    case 5: return fetch.template operator()<2, 16>();
    case 8: return fetch.template operator()<4, 8>();
    case 9: return fetch.template operator()<4, 16>();
    case 16: return fetch.template operator()<8, 8>();
    default: return fetch.template operator()<8, 16>();
  }
}

#if VANTORIX_PPU_WIDE_FETCH
// The line in order, or by offset-per-tile columns with `opt`, with AVX2 (by_format's switch:
// its lambda would be compiled without AVX2).
__attribute__((target("avx2"))) void fetch_wide(const StaticCore* core, const BgSetup& s, int opt, uint32_t out[256]) {
  switch (s.bpp * 2 + (s.map.shift == 4)) {
    case 4: return opt ? fetch_line_offset_per_tile<2, 8, true>(core, s, out) : fetch_line_in_order<2, 8, true>(core, s, out);
    case 5: return opt ? fetch_line_offset_per_tile<2, 16, true>(core, s, out) : fetch_line_in_order<2, 16, true>(core, s, out);
    case 8: return opt ? fetch_line_offset_per_tile<4, 8, true>(core, s, out) : fetch_line_in_order<4, 8, true>(core, s, out);
    case 9: return opt ? fetch_line_offset_per_tile<4, 16, true>(core, s, out) : fetch_line_in_order<4, 16, true>(core, s, out);
    case 16: return opt ? fetch_line_offset_per_tile<8, 8, true>(core, s, out) : fetch_line_in_order<8, 8, true>(core, s, out);
    default: return opt ? fetch_line_offset_per_tile<8, 16, true>(core, s, out) : fetch_line_in_order<8, 16, true>(core, s, out);
  }
}

#if VANTORIX_PPU_AVX512_FETCH
#define VANTORIX_FETCH512_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi,gfni")))

// The decoded groups of a line, up to 48: byte 8g + i of `colours` is the colour of pixel i of
// group g, base[g] the packed pixel of its colour 0.
struct GroupPixels {
  alignas(64) uint8_t colours[8 * 48];
  alignas(64) uint32_t base[48];
};

[[gnu::always_inline]] VANTORIX_FETCH512_TARGET inline __m512i splat(uint32_t v) {
  return _mm512_set1_epi32(static_cast<int32_t>(v));
}

// The 32-bit words of VRAM at the byte addresses in `address`, each at most 0xFFFC.
[[gnu::always_inline]] VANTORIX_FETCH512_TARGET inline __m512i vram_dwords(const StaticCore* core, __m512i address) {
  return _mm512_i32gather_epi32(address, core->vram, 1);
}

// The 16-bit words of VRAM at the even addresses in `address` (below 0x10000): from the aligned
// 32-bit word holding each, which never reaches past the end of VRAM.
[[gnu::always_inline]] VANTORIX_FETCH512_TARGET inline __m512i vram_words(const StaticCore* core, __m512i address) {
  const __m512i dword = vram_dwords(core, _mm512_andnot_si512(splat(3), address));
  const __m512i shift = _mm512_slli_epi32(_mm512_and_si512(address, splat(2)), 3);
  return _mm512_and_si512(_mm512_srlv_epi32(dword, shift), splat(0xFFFF));
}

// The map entries at the columns (0-63) in the 16-bit lanes of `columns`, of the map row whose
// left and right screens' rows start at `left` and `right` (64-byte aligned addresses).
[[gnu::always_inline]] VANTORIX_FETCH512_TARGET inline __m512i row_entries(const StaticCore* core, uint32_t left,
                                                                           uint32_t right, __m512i columns) {
  return _mm512_permutex2var_epi16(_mm512_loadu_si512(core->vram + left), columns, _mm512_loadu_si512(core->vram + right));
}

// The low (0) or high (1) 16 of 32 16-bit lanes, widened to 32 bits.
[[gnu::always_inline]] VANTORIX_FETCH512_TARGET inline __m512i widen(__m512i words, int half) {
  return _mm512_cvtepu16_epi32(half ? _mm512_extracti64x4_epi64(words, 1) : _mm512_castsi512_si256(words));
}

// The planes of the character rows of the groups at map positions (sx, sy) under their map
// entries `entry` (decode_entry_t's rows).
template <uint32_t kBits, uint32_t kSize>
[[gnu::always_inline]] VANTORIX_FETCH512_TARGET inline void group_planes(const StaticCore* core, const BgSetup& s,
                                                                         __m512i entry, __m512i sx, __m512i sy,
                                                                         __m512i* low, __m512i* high) {
  __m512i py = _mm512_and_si512(sy, splat(kSize - 1));
  py = _mm512_mask_xor_epi32(py, _mm512_test_epi32_mask(entry, splat(0x8000)), py, splat(kSize - 1));
  __m512i tile = _mm512_and_si512(entry, splat(0x3FF));
  if constexpr (kSize == 16) {
    const __m512i half = _mm512_and_si512(_mm512_xor_si512(_mm512_srli_epi32(sx, 3), _mm512_srli_epi32(entry, 14)), splat(1));
    tile = _mm512_add_epi32(_mm512_add_epi32(tile, _mm512_slli_epi32(_mm512_srli_epi32(py, 3), 4)), half);
    tile = _mm512_and_si512(tile, splat(0x3FF));
    py = _mm512_and_si512(py, splat(7));
  }
  constexpr uint32_t kRowShift = kBits == 2 ? 4 : kBits == 4 ? 5 : 6;  // log2 of a character's bytes
  const __m512i row = _mm512_and_si512(
      _mm512_add_epi32(splat(s.char_base), _mm512_add_epi32(_mm512_slli_epi32(tile, kRowShift), _mm512_slli_epi32(py, 1))),
      splat(0xFFFF));
  *high = _mm512_setzero_si512();
  if constexpr (kBits == 2) {
    *low = vram_words(core, row);
  } else {
    // A row starts at most 14 bytes past a character's start: planes 0-1 from its first 32-bit
    // word, planes 2-3 (4-5, 6-7) from the high half of the word 14 (46) bytes on and the low
    // half of the word 32 bytes on, none past the end of VRAM. (Ternary logic 0xCA: the bits
    // of the first operand choose the second's, else the third's.)
    const __m512i half_low = splat(0xFFFF);
    *low = _mm512_ternarylogic_epi32(half_low, vram_dwords(core, row),
                                     vram_dwords(core, _mm512_add_epi32(row, splat(14))), 0xCA);
    if constexpr (kBits == 8)
      *high = _mm512_ternarylogic_epi32(half_low, vram_dwords(core, _mm512_add_epi32(row, splat(32))),
                                        vram_dwords(core, _mm512_add_epi32(row, splat(46))), 0xCA);
  }
}

// Byte m of qword q of kPlaneBytes[h] picks plane 7 - m of group 8h + q from the plane words of
// 16 groups (planes 0-3 in the first vector, 4-7 in the second, plane k in byte k): the rows of
// the bit matrix whose product with a pixel's bit picks that pixel's colour.
struct PlaneBytes {
  alignas(64) uint8_t v[2][64];
  constexpr PlaneBytes() : v() {
    for (uint32_t h = 0; h < 2; ++h)
      for (uint32_t q = 0; q < 8; ++q)
        for (uint32_t m = 0; m < 8; ++m) {
          const uint32_t k = 7 - m;
          v[h][8 * q + m] = static_cast<uint8_t>((k < 4 ? 0 : 64) + 32 * h + 4 * q + (k & 3));
        }
  }
};
constexpr PlaneBytes kPlaneBytes;

// The pixels of 16 groups from their map entries and plane words (group_planes'): their colours
// into colours[0 .. 127], the packed pixels of their colours 0 (by `colour0`, as
// colour0_by_entry_bits) into base[0 .. 15].
[[gnu::always_inline]] VANTORIX_FETCH512_TARGET inline void group_pixels(__m512i entry, __m512i low, __m512i high,
                                                                         __m512i colour0, uint8_t* colours,
                                                                         uint32_t* base) {
  _mm512_storeu_si512(base, _mm512_permutexvar_epi32(_mm512_srli_epi32(entry, 10), colour0));
  const __mmask16 flip = _mm512_test_epi32_mask(entry, splat(0x4000));
  // Byte i of a qword picks bit 7 - i of each plane, or bit i in a flipped row.
  const __m512i in_order = _mm512_set1_epi64(0x0102040810204080ll);
  const __m512i flipped = _mm512_set1_epi64(static_cast<long long>(0x8040201008040201ull));
  for (uint32_t h = 0; h < 2; ++h) {
    const __m512i planes = _mm512_permutex2var_epi8(low, _mm512_load_si512(kPlaneBytes.v[h]), high);
    const __m512i pick = _mm512_mask_blend_epi64(static_cast<__mmask8>(flip >> (8 * h)), in_order, flipped);
    _mm512_storeu_si512(colours + 64 * h, _mm512_gf2p8affine_epi64_epi8(pick, planes, 0));
  }
}

// 16 pixels of a line from their colour bytes and the packed pixels of their colours 0.
[[gnu::always_inline]] VANTORIX_FETCH512_TARGET inline void store_pixels(__m128i colours, __m512i base, uint32_t* out) {
  const __m512i c = _mm512_cvtepu8_epi32(colours);
  _mm512_storeu_si512(out, _mm512_maskz_add_epi32(_mm512_test_epi32_mask(c, c), c, base));
}

// Lane i is i, in 16-bit lanes and in bytes.
alignas(64) constexpr uint16_t kWordIota[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
struct ByteIota {
  alignas(64) uint8_t v[64];
  constexpr ByteIota() : v() {
    for (uint32_t i = 0; i < 64; ++i) v[i] = static_cast<uint8_t>(i);
  }
};
constexpr ByteIota kByteIota;

// log2 of the tile size.
constexpr uint32_t tile_shift(uint32_t size) { return size == 16 ? 4 : 3; }

// fetch_line_in_order with AVX-512 (not for direct colour): the line's 33 groups from the one
// the line starts inside, then each pixel from its group's colour bytes.
template <uint32_t kBits, uint32_t kSize>
VANTORIX_FETCH512_TARGET void fetch_line_in_order_512(const StaticCore* core, const BgSetup& s, uint32_t out[256]) {
  const uint32_t sy = (s.y + s.vscroll) & s.map.height_mask;
  const uint32_t row = sy / kSize;
  const uint32_t below = row >= 32 ? (s.map.wide ? 2u : 1u) : 0u;
  // The line's map row in the left and right screens (map_entry's addresses, column 0).
  const uint32_t row_left = (s.map.base + 2 * (below * 1024 + (row & 31) * 32)) & 0xFFFEu;
  const uint32_t row_right = (s.map.base + 2 * ((below + 1) * 1024 + (row & 31) * 32)) & 0xFFFEu;
  const uint32_t first = s.hscroll & 7u;
  // Groups 0-31 by 16-bit lanes: each one's map column.
  const __m512i group = _mm512_add_epi16(_mm512_set1_epi16(static_cast<int16_t>(s.hscroll >> 3)),
                                         _mm512_loadu_si512(kWordIota));
  const __m512i column = _mm512_srli_epi16(_mm512_and_si512(group, _mm512_set1_epi16(static_cast<int16_t>(s.map.width_mask >> 3))),
                                           tile_shift(kSize) - 3);
  const __m512i entries = row_entries(core, row_left, row_right, column);
  const __m512i iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  uint32_t first_of[16];
  colour0_by_entry_bits<kBits>(s, first_of);
  const __m512i colour0 = _mm512_loadu_si512(first_of);
  GroupPixels groups;
  for (uint32_t at = 0; at < 32; at += 16) {
    const __m512i sx = _mm512_and_si512(_mm512_add_epi32(splat(s.hscroll & ~7u), _mm512_slli_epi32(_mm512_add_epi32(iota, splat(at)), 3)),
                                        splat(s.map.width_mask));
    const __m512i entry = widen(entries, at != 0);
    __m512i low, high;
    group_planes<kBits, kSize>(core, s, entry, sx, splat(sy), &low, &high);
    group_pixels(entry, low, high, colour0, groups.colours + 8 * at, groups.base + at);
  }
  // The 33rd group, where the line starts inside its first: on a map 256 pixels wide the first
  // again, else read on its own.
  if (s.map.width_mask == 255) {
    std::memcpy(groups.colours + 256, groups.colours, 8);
    groups.base[32] = groups.base[0];
  } else if (first) {
    const uint32_t sx = (s.hscroll + 256) & s.map.width_mask & ~7u;
    const uint32_t column = sx / kSize;
    const uint16_t entry = vram_word_at(core, ((column >= 32 ? row_right : row_left) + 2 * (column & 31)) & 0xFFFEu);
    uint32_t low, high;
    plane_words<kBits>(character_row<kBits, kSize>(core, s, entry, sx, sy), &low, &high);
    group_pixels(splat(entry), splat(low), splat(high), colour0, groups.colours + 256, groups.base + 32);
  }
  // Pixel x of the line is pixel first + x of the groups.
  const __m512i group_of = _mm512_srli_epi32(_mm512_add_epi32(iota, splat(first)), 3);
  for (uint32_t x = 0; x < 256; x += 16) {
    const __m512i base = _mm512_permutexvar_epi32(group_of, _mm512_maskz_loadu_epi32(0x7, groups.base + x / 8));
    store_pixels(_mm_loadu_si128(reinterpret_cast<const __m128i*>(groups.colours + x + first)), base, out + x);
  }
}

// fetch_line_offset_per_tile with AVX-512 (not for direct colour): 16 columns at a time, each
// with its BG3 entries and its two groups.
template <uint32_t kBits, uint32_t kSize>
VANTORIX_FETCH512_TARGET void fetch_line_offset_per_tile_512(const StaticCore* core, const BgSetup& s, uint32_t out[256]) {
  const MapGeometry& om = s.opt_map;
  const uint32_t opt_row[2] = {((s.opt_vscroll + 0u) & om.height_mask) >> om.shift,
                               ((s.opt_vscroll + 8u) & om.height_mask) >> om.shift};
  const uint32_t first = s.hscroll & 7u;
  const __m512i iota = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i y = splat(s.y);
  const __m512i apply = splat(s.apply_bit);
  // Columns 0-31 by 16-bit lanes: each one's BG3 map column, and its two entries.
  const __m512i opt_column = _mm512_srli_epi16(
      _mm512_and_si512(_mm512_add_epi16(_mm512_slli_epi16(_mm512_loadu_si512(kWordIota), 3),
                                        _mm512_set1_epi16(static_cast<int16_t>(s.opt_hscroll & 0xFFF8u))),
                       _mm512_set1_epi16(static_cast<int16_t>(om.width_mask))),
      om.shift);
  __m512i offsets[2];
  for (uint32_t k = 0; k < 2; ++k)
    offsets[k] = row_entries(core, map_entry_address(om, 0, opt_row[k]), map_entry_address(om, 32, opt_row[k]), opt_column);
  uint32_t first_of[16];
  colour0_by_entry_bits<kBits>(s, first_of);
  const __m512i colour0 = _mm512_loadu_si512(first_of);
  GroupPixels left, right;
  for (uint32_t batch = 0; batch < 32; batch += 16) {
    const __m512i x = _mm512_slli_epi32(_mm512_add_epi32(iota, splat(batch)), 3);
    const __m512i u = widen(offsets[0], batch != 0), v = widen(offsets[1], batch != 0);
    __m512i sx = _mm512_add_epi32(x, splat(s.hscroll));
    __m512i sy = splat(s.y + s.vscroll);
    const __m512i shifted_x = _mm512_add_epi32(_mm512_add_epi32(x, _mm512_and_si512(u, splat(0xFFF8u))), splat(s.hscroll & 7u));
    const __mmask16 u_applies = _mm512_test_epi32_mask(u, apply);
    if (s.opt == 1) {
      sx = _mm512_mask_mov_epi32(sx, u_applies, shifted_x);
      sy = _mm512_mask_mov_epi32(sy, _mm512_test_epi32_mask(v, apply), _mm512_add_epi32(y, v));
    } else {
      const __mmask16 vertical = _mm512_test_epi32_mask(u, splat(0x8000));
      sx = _mm512_mask_mov_epi32(sx, u_applies & ~vertical, shifted_x);
      sy = _mm512_mask_mov_epi32(sy, u_applies & vertical, _mm512_add_epi32(y, v));
    }
    sx = _mm512_and_si512(sx, splat(s.map.width_mask));
    sy = _mm512_and_si512(sy, splat(s.map.height_mask));
    // map_entry_address of column 0 of each column's map row.
    const __m512i map_row = _mm512_srli_epi32(sy, tile_shift(kSize));
    const __m512i row_at = _mm512_add_epi32(
        _mm512_add_epi32(splat(s.map.base), _mm512_slli_epi32(_mm512_and_si512(map_row, splat(31)), 6)),
        _mm512_maskz_mov_epi32(_mm512_cmpge_epu32_mask(map_row, splat(32)), splat(s.map.wide ? 4096 : 2048)));
    const auto pixels_at = [&](__m512i group_x, GroupPixels* groups) VANTORIX_FETCH512_TARGET {
      const __m512i column = _mm512_srli_epi32(group_x, tile_shift(kSize));
      const __m512i address = _mm512_add_epi32(
          _mm512_add_epi32(row_at, _mm512_slli_epi32(_mm512_and_si512(column, splat(31)), 1)),
          _mm512_maskz_mov_epi32(_mm512_cmpge_epu32_mask(column, splat(32)), splat(2048)));
      const __m512i entry = vram_words(core, _mm512_and_si512(address, splat(0xFFFE)));
      __m512i low, high;
      group_planes<kBits, kSize>(core, s, entry, group_x, sy, &low, &high);
      group_pixels(entry, low, high, colour0, groups->colours + 8 * batch, groups->base + batch);
    };
    pixels_at(_mm512_andnot_si512(splat(7), sx), &left);
    // The group after it only where a column starts inside its first group.
    if (first) pixels_at(_mm512_andnot_si512(splat(7), _mm512_and_si512(_mm512_add_epi32(sx, splat(8)), splat(s.map.width_mask))), &right);
  }
  // Pixel i of column c: pixel first + i of its left group, from 8 - first on pixel i - (8 -
  // first) of its right one.
  const GroupPixels& next = first ? right : left;
  const __m512i in_column = _mm512_and_si512(_mm512_load_si512(kByteIota.v), _mm512_set1_epi8(7));
  const __m512i byte_at = _mm512_add_epi8(
      _mm512_add_epi8(_mm512_load_si512(kByteIota.v), _mm512_set1_epi8(static_cast<char>(first))),
      _mm512_maskz_mov_epi8(_mm512_cmpge_epu8_mask(in_column, _mm512_set1_epi8(static_cast<char>(8 - first))),
                            _mm512_set1_epi8(56)));
  const __m512i lane = _mm512_and_si512(iota, splat(7));
  const __m512i group_at = _mm512_mask_add_epi32(_mm512_srli_epi32(iota, 3), _mm512_cmpge_epu32_mask(lane, splat(8 - first)),
                                                 _mm512_srli_epi32(iota, 3), splat(16));
  alignas(64) uint8_t colours[256];
  for (uint32_t x = 0; x < 256; x += 64)
    _mm512_store_si512(colours + x, _mm512_permutex2var_epi8(_mm512_load_si512(left.colours + x), byte_at,
                                                             _mm512_load_si512(next.colours + x)));
  for (uint32_t x = 0; x < 256; x += 16) {
    const __m512i base = _mm512_permutex2var_epi32(_mm512_maskz_loadu_epi32(0x3, left.base + x / 8), group_at,
                                                   _mm512_maskz_loadu_epi32(0x3, next.base + x / 8));
    store_pixels(_mm_load_si128(reinterpret_cast<const __m128i*>(colours + x)), base, out + x);
  }
}

// The line in order, or by offset-per-tile columns with `opt`, with AVX-512.
VANTORIX_FETCH512_TARGET void fetch_512(const StaticCore* core, const BgSetup& s, int opt, uint32_t out[256]) {
  switch (s.bpp * 2 + (s.map.shift == 4)) {
    case 4: return opt ? fetch_line_offset_per_tile_512<2, 8>(core, s, out) : fetch_line_in_order_512<2, 8>(core, s, out);
    case 5: return opt ? fetch_line_offset_per_tile_512<2, 16>(core, s, out) : fetch_line_in_order_512<2, 16>(core, s, out);
    case 8: return opt ? fetch_line_offset_per_tile_512<4, 8>(core, s, out) : fetch_line_in_order_512<4, 8>(core, s, out);
    case 9: return opt ? fetch_line_offset_per_tile_512<4, 16>(core, s, out) : fetch_line_in_order_512<4, 16>(core, s, out);
    case 16: return opt ? fetch_line_offset_per_tile_512<8, 8>(core, s, out) : fetch_line_in_order_512<8, 8>(core, s, out);
    default: return opt ? fetch_line_offset_per_tile_512<8, 16>(core, s, out) : fetch_line_in_order_512<8, 16>(core, s, out);
  }
}
#endif

IsaLevel g_decode([] {
#if VANTORIX_PPU_AVX512_FETCH
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
      __builtin_cpu_supports("gfni"))
    return 2;
#endif
  return __builtin_cpu_supports("avx2") ? 1 : 0;
});
#endif

// The line in order, by the layer's format.
void fetch_in_order(const StaticCore* core, const BgSetup& s, uint32_t out[256]) {
#if VANTORIX_PPU_WIDE_FETCH
  const int level = g_decode.get();
#if VANTORIX_PPU_AVX512_FETCH
  if (level >= 2 && !s.direct) return fetch_512(core, s, 0, out);
#endif
  if (level) return fetch_wide(core, s, 0, out);
#endif
  by_format(s, [&]<uint32_t kBits, uint32_t kSize>() { fetch_line_in_order<kBits, kSize>(core, s, out); });
}

// Mosaic without offset-per-tile: the line's own pixels (of its mosaic line), each block
// showing the pixel at its left edge.
#if VANTORIX_PPU_WIDE_FETCH
// Mosaic blocks of 1, 2, 4 or 8 pixels, eight pixels at a time: each lane takes the pixel at
// its block's left edge.
__attribute__((target("avx2"))) void mosaic_blocks_wide(const uint32_t whole[256], uint32_t size, uint32_t out[256]) {
  const __m256i edges =
      _mm256_and_si256(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(static_cast<int32_t>(0u - size)));
  for (uint32_t x = 0; x < 256; x += 8) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(whole + x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permutevar8x32_epi32(pixels, edges));
  }
}
#endif

void fetch_line_mosaic(const StaticCore* core, const BgSetup& s, uint32_t out[256]) {
  uint32_t whole[256];
  fetch_in_order(core, s, whole);
#if VANTORIX_PPU_WIDE_FETCH
  if (8 % s.mosaic == 0 && g_decode.get()) return mosaic_blocks_wide(whole, s.mosaic, out);
#endif
  uint32_t x = 0;
#if VANTORIX_PPU_SSE2
  // Each block whose stores stay on the line is filled four pixels at a time from its left
  // edge; the next block's fill overwrites what a block's last store puts beyond its end.
  const uint32_t covered = (s.mosaic + 3) & ~3u;
  for (; x + covered <= 256; x += s.mosaic) {
    const __m128i v = _mm_set1_epi32(static_cast<int32_t>(whole[x]));
    for (uint32_t i = 0; i < s.mosaic; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + i), v);
  }
#endif
  // The rest pixel by pixel.
  for (; x < 256; x += s.mosaic) {
    const uint32_t end = x + s.mosaic < 256 ? x + s.mosaic : 256;
    for (uint32_t i = x; i < end; ++i) out[i] = whole[x];
  }
}

}  // namespace

void fetch_bg_line_by_pixel(const StaticCore* core, uint32_t bg, uint32_t line, uint32_t out[256]) {
  BgSetup s;
  bg_setup(core, bg, line, &s);
  if (bg_mode(core) == 7 || s.bpp == 0) return fill_none(out);
  fetch_line_by_pixel(core, s, out);
}

void fetch_bg_line(const StaticCore* core, uint32_t bg, uint32_t line, uint32_t out[256]) {
  if (bg_mode(core) == 7) {
    Mode7Setup s;
    mode7_setup(core, line, &s);
    if (!mode7_layer_exists(s, bg)) return fill_none(out);
    return fetch_mode7_line(core, s, bg, out);
  }
  BgSetup s;
  bg_setup(core, bg, line, &s);
  if (s.bpp == 0) return fill_none(out);
  if (s.mosaic > 1 && s.opt) return fetch_line_by_pixel(core, s, out);
  if (s.opt) {
#if VANTORIX_PPU_WIDE_FETCH
    const int level = g_decode.get();
#if VANTORIX_PPU_AVX512_FETCH
    if (level >= 2 && !s.direct) return fetch_512(core, s, 1, out);
#endif
    if (level) return fetch_wide(core, s, 1, out);
#endif
    by_format(s, [&]<uint32_t kBits, uint32_t kSize>() { fetch_line_offset_per_tile<kBits, kSize>(core, s, out); });
    return;
  }
  if (s.mosaic > 1) return fetch_line_mosaic(core, s, out);
  fetch_in_order(core, s, out);
}

int planar_decode_level(int level) {
#if VANTORIX_PPU_WIDE_FETCH
  return g_decode.cap(level);
#else
  (void)level;
  return 0;
#endif
}

}  // namespace ppu

int ppu_fetch_bg_pixel(const StaticCore* core, uint32_t bg, uint32_t x, uint32_t line, LayerPixel* out) {
  ppu::BgSetup s;
  ppu::bg_setup(core, bg & 3, line, &s);
  *out = LayerPixel{0, 0, 0, static_cast<uint8_t>(bg & 3), 0, 1};
  if (s.bpp == 0) return 1;
  ppu::BgMemo memo;
  const uint32_t slot = ppu::bg_locate(core, s, memo, x & 255);
  const uint32_t packed = memo.packed[slot];
  if (packed == 0) return 1;
  out->colour = (packed & ppu::kPackIndexed) ? ppu::cgram_colour(core, packed & 0xFF)
                                             : static_cast<uint16_t>(packed & 0x7FFF);
  out->index = static_cast<uint8_t>(memo.palette_base + ((memo.colours >> (8 * slot)) & 0xFF));
  out->level = static_cast<uint8_t>(packed >> ppu::kPackLevelShift);
  out->transparent = 0;
  return 1;
}

uint16_t ppu_bg_tile_fetch(const StaticCore* core, uint32_t x, uint32_t row_offset) {
  ppu::BgSetup s;
  ppu::opt_map_setup(core, &s);
  return ppu::opt_entry(core, s, x, row_offset);
}

int ppu_fetch_mode7_pixel(const StaticCore* core, uint32_t bg, uint32_t x, uint32_t line, LayerPixel* out) {
  ppu::Mode7Setup s;
  ppu::mode7_setup(core, line, &s);
  *out = LayerPixel{0, 0, 0, static_cast<uint8_t>(bg), 0, 1};
  if (!ppu::mode7_layer_exists(s, bg)) return 1;
  const uint32_t pixel = ppu::mode7_byte(core, s, x & 255);
  if (pixel == 0) return 1;
  uint32_t index, level;
  ppu::mode7_index(s, bg, pixel, &index, &level);
  *out = LayerPixel{ppu::cgram_colour(core, index), static_cast<uint8_t>(index), static_cast<uint8_t>(level),
                    static_cast<uint8_t>(bg), 0, 0};
  return 1;
}
