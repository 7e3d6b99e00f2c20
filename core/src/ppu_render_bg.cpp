// Background layers: modes 0-6 with mosaic, offset-per-tile and direct colour; mode 7.
#include <cstring>

#include "ppu_render_bg.h"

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

// Frame row `row` shows the console's line row + 1; mosaic blocks start at row 0.
[[gnu::always_inline]] inline void bg_setup(const StaticCore* core, uint32_t bg, uint32_t row, BgSetup* s) {
  const uint32_t mode = bg_mode(core);
  const uint8_t bgmode = reg(core, kBgmode);
  s->bg = bg;
  s->bpp = kBpp[mode][bg];
  const uint32_t tile16 = ((bgmode >> (4 + bg)) & 1) || mode == 5 || mode == 6;
  map_geometry(core, bg, tile16, &s->map);
  const uint8_t mosaic = reg(core, kMosaic);
  s->mosaic = ((mosaic >> bg) & 1) ? (mosaic >> 4) + 1u : 1u;
  s->y = row - row % s->mosaic + 1;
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

// Frame row `row` shows the console's line row + 1.
void mode7_setup(const StaticCore* core, uint32_t row, Mode7Setup* s) {
  const uint8_t sel = reg(core, kM7sel);
  const int32_t ma = static_cast<int16_t>(core->m7a);
  const int32_t mb = static_cast<int16_t>(core->m7b);
  const int32_t mc = static_cast<int16_t>(core->m7c);
  const int32_t md = static_cast<int16_t>(core->m7d);
  const int32_t x0 = sign13(core->m7x);
  const int32_t y0 = sign13(core->m7y);
  const int32_t h = clip10(sign13(core->m7_hofs) - x0);
  const int32_t v = clip10(sign13(core->m7_vofs) - y0);
  const int32_t line = static_cast<int32_t>(row) + 1;
  const int32_t yp = (sel & 2) ? 255 - line : line;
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

// Index and level of a mode-7 pixel byte on BG1 or BG2; index 0 is transparent (on BG2 bit 7
// is the level, so $80 is transparent too).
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
  return index ? pack_indexed(level, bg, index) : 0;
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
  // BG2: bit 7 is the level (5 or 1), bits 0-6 the index, transparent where they are 0.
  const __m128i zero = _mm_setzero_si128();
  const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(bytes)), zero);
  const __m128i base = _mm_set1_epi32(static_cast<int32_t>(pack_indexed(1, 1, 0)));
  const __m128i low7 = _mm_set1_epi32(0x7F);
  for (uint32_t half = 0; half < 2; ++half) {
    const __m128i p = half ? _mm_unpackhi_epi16(words, zero) : _mm_unpacklo_epi16(words, zero);
    const __m128i index = _mm_and_si128(p, low7);
    const __m128i level = _mm_slli_epi32(_mm_srli_epi32(p, 7), kPackLevelShift + 2);  // 4 levels up
    const __m128i packed = _mm_add_epi32(_mm_add_epi32(base, level), index);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * half), _mm_andnot_si128(_mm_cmpeq_epi32(index, zero), packed));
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
#endif

}  // namespace

IsaLevel decode_level([] {
#if VANTORIX_PPU_AVX512_FETCH
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni"))
    return 2;
#endif
#if VANTORIX_PPU_WIDE_FETCH
  return __builtin_cpu_supports("avx2") ? 1 : 0;
#else
  return 0;
#endif
});
IsaSite decode_sites[kDecodeSites];

namespace {

// The line in order, or by offset-per-tile columns where `opt`, with the widest decode the
// processor has (AVX2 at most for direct colour).
void fetch_line_best(const StaticCore* core, const BgSetup& s, int opt, uint32_t out[256]) {
  IsaSite& site = decode_sites[kDecodeLine];
#if VANTORIX_PPU_WIDE_FETCH
  const int level = decode_level.get();
#if VANTORIX_PPU_AVX512_FETCH
  if (level >= 2 && !s.direct) {
    site.ran(2);
    return fetch_line_avx512(core, s, opt, out);
  }
#endif
  if (level) {
    site.ran(1);
    return fetch_wide(core, s, opt, out);
  }
#endif
  site.ran(0);
  if (opt) by_format(s, [&]<uint32_t kBits, uint32_t kSize>() { fetch_line_offset_per_tile<kBits, kSize>(core, s, out); });
  else by_format(s, [&]<uint32_t kBits, uint32_t kSize>() { fetch_line_in_order<kBits, kSize>(core, s, out); });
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
  fetch_line_best(core, s, 0, whole);
  IsaSite& site = decode_sites[kDecodeMosaic];
#if VANTORIX_PPU_WIDE_FETCH
  if (8 % s.mosaic == 0 && decode_level.get()) {
    site.ran(1);
    return mosaic_blocks_wide(whole, s.mosaic, out);
  }
#endif
  site.ran(0);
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

void fetch_bg_line_by_pixel(const StaticCore* core, uint32_t bg, uint32_t row, uint32_t out[256]) {
  BgSetup s;
  bg_setup(core, bg, row, &s);
  if (bg_mode(core) == 7 || s.bpp == 0) return fill_none(out);
  fetch_line_by_pixel(core, s, out);
}

void fetch_bg_line(const StaticCore* core, uint32_t bg, uint32_t row, uint32_t out[256]) {
  if (bg_mode(core) == 7) {
    Mode7Setup s;
    mode7_setup(core, row, &s);
    if (!mode7_layer_exists(s, bg)) return fill_none(out);
    return fetch_mode7_line(core, s, bg, out);
  }
  BgSetup s;
  bg_setup(core, bg, row, &s);
  if (s.bpp == 0) return fill_none(out);
  if (s.mosaic > 1) return s.opt ? fetch_line_by_pixel(core, s, out) : fetch_line_mosaic(core, s, out);
  fetch_line_best(core, s, s.opt, out);
}

int planar_decode_level(int level) { return decode_level.cap(level); }
uint64_t planar_decode_runs(int site, int level) {
  return site >= 0 && site < kDecodeSites ? decode_sites[site].runs(level) : 0;
}

}  // namespace ppu

int ppu_fetch_bg_pixel(const StaticCore* core, uint32_t bg, uint32_t x, uint32_t row, LayerPixel* out) {
  ppu::BgSetup s;
  ppu::bg_setup(core, bg & 3, row, &s);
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

int ppu_fetch_mode7_pixel(const StaticCore* core, uint32_t bg, uint32_t x, uint32_t row, LayerPixel* out) {
  ppu::Mode7Setup s;
  ppu::mode7_setup(core, row, &s);
  *out = LayerPixel{0, 0, 0, static_cast<uint8_t>(bg), 0, 1};
  if (!ppu::mode7_layer_exists(s, bg)) return 1;
  uint32_t index, level;
  ppu::mode7_index(s, bg, ppu::mode7_byte(core, s, x & 255), &index, &level);
  if (index == 0) return 1;
  *out = LayerPixel{ppu::cgram_colour(core, index), static_cast<uint8_t>(index), static_cast<uint8_t>(level),
                    static_cast<uint8_t>(bg), 0, 0};
  return 1;
}
