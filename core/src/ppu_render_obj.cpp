// Objects of OAM and the edition's overlay sprites on one line.
#include <cstring>

#include "edition/edition_state.h"
#include "edition/overlay_sprites.h"
#include "ppu_render_bg.h"

namespace {

constexpr uint32_t kMaxObjects = 32;
constexpr uint32_t kMaxSlivers = 34;

// Width and height of small and large objects by OBSEL bits 5-7.
constexpr uint8_t kObjectSize[8][2][2] = {
    {{8, 8}, {16, 16}},   {{8, 8}, {32, 32}},   {{8, 8}, {64, 64}},   {{16, 16}, {32, 32}},
    {{16, 16}, {64, 64}}, {{32, 32}, {64, 64}}, {{16, 32}, {32, 64}}, {{16, 32}, {32, 32}},
};

struct Object {
  uint32_t n;
  uint32_t x;  // 0-511
  uint32_t y;
  uint32_t tile;
  uint32_t attributes;
  uint32_t width;
  uint32_t height;
};

Object read_object(const StaticCore* core, uint32_t n) {
  const uint8_t* o = core->oam + 4 * n;
  const uint32_t high = core->oam[512 + n / 4] >> (2 * (n % 4));
  const uint8_t* size = kObjectSize[core->bbus_registers[ppu::kObsel] >> 5][(high >> 1) & 1];
  return Object{n, o[0] | ((high & 1u) << 8), o[1], o[2], o[3], size[0], size[1]};
}

// The VRAM word of the tile sheet of name table `name` (0 or 1), by OBSEL.
uint32_t object_name_base(const StaticCore* core, uint32_t name) {
  const uint8_t obsel = core->bbus_registers[ppu::kObsel];
  return (obsel & 7u) * 8192 + (name ? (((obsel >> 3) & 3u) + 1) * 4096 : 0);
}

// VRAM word of a tile row under the OAM object rule (tile row and column 0-15, name select).
uint32_t object_tile_word(const StaticCore* core, uint32_t name, uint32_t tile_row, uint32_t tile_column,
                          uint32_t row) {
  return ((object_name_base(core, name) + tile_row * 256 + tile_column * 16) & 0xFFF0u) + (row & 7);
}

// Byte i is the 4-bit colour of pixel i (leftmost first) from the two plane words.
uint64_t planar_colours(uint32_t planes01, uint32_t planes23) {
  using ppu::kSpread;
  return kSpread.v[planes01 & 0xFF] | kSpread.v[planes01 >> 8] << 1 | kSpread.v[planes23 & 0xFF] << 2 |
         kSpread.v[planes23 >> 8] << 3;
}

constexpr uint64_t kLowBits = 0x0101010101010101ull;

// The fields of an ObjectLine that an evaluation fills: the packed pixels alone (the
// compositor), with their depths (the compositor under overlay sprites), or all of them.
constexpr int kPackedOnly = 0;
constexpr int kPackedDepth = 1;
constexpr int kAllFields = 2;

// A sliver wholly on the line: its non-zero pixels replace what lies under them, in the fields
// of kFields.
template <int kFields>
void merge_sliver(uint64_t colours, uint32_t index_base, uint8_t priority, uint32_t packed_base, uint32_t depth,
                  uint32_t sx, ObjectLine* out) {
  // 0xFF in every byte whose colour is not 0 (colours are 4 bits).
  const uint64_t mask = (((colours + 0x7F * kLowBits) & 0x80 * kLowBits) >> 7) * 0xFF;
  if (kFields == kAllFields) {
    uint64_t index, prio;
    std::memcpy(&index, out->index + sx, 8);
    std::memcpy(&prio, out->priority + sx, 8);
    index = (index & ~mask) | ((colours + index_base * kLowBits) & mask);
    prio = (prio & ~mask) | (priority * kLowBits & mask);
    std::memcpy(out->index + sx, &index, 8);
    std::memcpy(out->priority + sx, &prio, 8);
  }
#if VANTORIX_PPU_SSE2
  const __m128i zero = _mm_setzero_si128();
  const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(colours)), zero);
  const __m128i base = _mm_set1_epi32(static_cast<int32_t>(packed_base));
  const __m128i deep = _mm_set1_epi32(static_cast<int32_t>(depth));
  for (uint32_t half = 0; half < 2; ++half) {
    const __m128i c = half ? _mm_unpackhi_epi16(words, zero) : _mm_unpacklo_epi16(words, zero);
    const __m128i clear = _mm_cmpeq_epi32(c, zero);  // transparent: what lies under stays
    __m128i* packed = reinterpret_cast<__m128i*>(out->packed + sx + 4 * half);
    __m128i* depths = reinterpret_cast<__m128i*>(out->depth + sx + 4 * half);
    _mm_storeu_si128(packed, _mm_or_si128(_mm_and_si128(clear, _mm_loadu_si128(packed)),
                                          _mm_andnot_si128(clear, _mm_add_epi32(c, base))));
    if (kFields >= kPackedDepth)
      _mm_storeu_si128(depths, _mm_or_si128(_mm_and_si128(clear, _mm_loadu_si128(depths)),
                                            _mm_andnot_si128(clear, deep)));
  }
#else
  uint32_t packed[8];
  ppu::pack_group(colours, packed_base, packed);
  for (uint32_t p = 0; p < 8; ++p)
    if ((mask >> (8 * p)) & 1) {
      if (kFields >= kPackedDepth) out->depth[sx + p] = depth;
      out->packed[sx + p] = packed[p];
    }
#endif
}

// What the slivers of one object share on a line.
struct SliverStyle {
  uint32_t index_base;   // CGRAM index of colour 0
  uint8_t priority;
  uint32_t packed_base;  // packed pixel of colour 0
  uint32_t depth;
};

// How a sliver wholly on the line is merged: words of 64 bits, an AVX2 vector read back and
// blended, or an AVX-512 masked store that reads nothing back (no wait for the store of an
// overlapping sliver before it).
constexpr int kMergeWords = 0;
constexpr int kMergeAvx2 = 1;
constexpr int kMergeMasked = 2;

#if VANTORIX_PPU_AVX512_FETCH
#define VANTORIX_MASKED_MERGE_TARGET __attribute__((target("avx2,avx512f,avx512vl")))

// The non-zero `colours` of a sliver into `packed` (and `depth`) by masked stores. Not forced
// inline: it is inlined where the callers' targets meet its own.
template <int kFields>
VANTORIX_MASKED_MERGE_TARGET inline void merge_masked(const ppu::U32x8& colours, const SliverStyle& style, uint32_t sx,
                                                      ObjectLine* out) {
  const __m256i c = reinterpret_cast<const __m256i&>(colours);
  const __mmask8 opaque = _mm256_test_epi32_mask(c, c);
  _mm256_mask_storeu_epi32(out->packed + sx, opaque, _mm256_add_epi32(c, _mm256_set1_epi32(static_cast<int32_t>(style.packed_base))));
  if constexpr (kFields >= kPackedDepth)
    _mm256_mask_storeu_epi32(out->depth + sx, opaque, _mm256_set1_epi32(static_cast<int32_t>(style.depth)));
}

// `packed` cleared (and `depth` set to none) by 64-byte stores, which start sooner than a
// string store.
template <int kFields>
VANTORIX_MASKED_MERGE_TARGET inline void clear_masked(ObjectLine* out) {
#pragma GCC unroll 16
  for (uint32_t x = 0; x < 256; x += 16) {
    _mm512_storeu_si512(out->packed + x, _mm512_setzero_si512());
    if constexpr (kFields >= kPackedDepth) _mm512_storeu_si512(out->depth + x, _mm512_set1_epi32(-1));
  }
}
#endif

#if VANTORIX_PPU_WIDE_FETCH
// merge_sliver of `packed` and `depth` with the row's colours decoded in one vector from the
// plane bytes `planes` (plane k in byte k); kMerge as draw_sliver's, kMergeAvx2 or above.
template <int kFields, int kMerge>
[[gnu::always_inline]] inline void merge_sliver_wide(uint32_t planes, uint32_t hflip, const SliverStyle& style, uint32_t sx,
                                                     ObjectLine* out) {
  using ppu::U32x8;
  const U32x8 colours = ppu::plane_colours(planes, ppu::plane_shifts(hflip));
#if VANTORIX_PPU_AVX512_FETCH
  if constexpr (kMerge == kMergeMasked) return merge_masked<kFields>(colours, style, sx, out);
#endif
  const U32x8 clear = (U32x8)(colours == 0);  // transparent: what lies under stays
  U32x8 packed;
  std::memcpy(&packed, out->packed + sx, sizeof packed);
  packed = (packed & clear) | ((colours + style.packed_base) & ~clear);
  std::memcpy(out->packed + sx, &packed, sizeof packed);
  if constexpr (kFields >= kPackedDepth) {
    U32x8 depth;
    std::memcpy(&depth, out->depth + sx, sizeof depth);
    depth = (depth & clear) | (style.depth & ~clear);
    std::memcpy(out->depth + sx, &depth, sizeof depth);
  }
}
#endif

// kMerge above kMergeWords merges slivers wholly on the line with merge_sliver_wide (for a
// caller compiled for AVX2, or AVX-512 with kMergeMasked), but for the full evaluation.
template <int kFields, int kMerge>
[[gnu::always_inline]] inline void draw_sliver(const StaticCore* core, const SliverStyle& style, uint32_t word,
                                               const uint64_t* spread, uint32_t hflip, uint32_t sx, ObjectLine* out) {
  // Planes 0-1 at word, 2-3 eight words on: the pair never crosses the end of VRAM.
  const uint8_t* planes = core->vram + (word & 0x7FFFu) * 2;
#if VANTORIX_PPU_WIDE_FETCH
  if constexpr (kMerge != kMergeWords && kFields != kAllFields) {
    uint16_t low, high;
    std::memcpy(&low, planes, 2);
    std::memcpy(&high, planes + 16, 2);
    const uint32_t bits = low | uint32_t(high) << 16;
    if (!bits) return;
    if (sx + 7 < 256) return merge_sliver_wide<kFields, kMerge>(bits, hflip, style, sx, out);
  }
#endif
  const uint64_t colours = spread[planes[0]] | spread[planes[1]] << 1 | spread[planes[16]] << 2 | spread[planes[17]] << 3;
  if (!colours) return;
  if (sx + 7 < 256)
    return merge_sliver<kFields>(colours, style.index_base, style.priority, style.packed_base, style.depth, sx, out);
  for (uint32_t p = 0; p < 8; ++p) {
    const uint32_t pos = (sx + p) & 511;
    const uint32_t colour = static_cast<uint32_t>(colours >> (8 * p)) & 0xFF;
    if (pos >= 256 || colour == 0) continue;
    if (kFields == kAllFields) {
      out->index[pos] = static_cast<uint8_t>(style.index_base + colour);
      out->priority[pos] = style.priority;
    }
    if (kFields >= kPackedDepth) out->depth[pos] = style.depth;
    out->packed[pos] = style.packed_base + colour;
  }
}

// Makes and draws the `columns` slivers of an object at `x` on the line, from tile row `row`
// (0-7) of the tiles from `tile` in the sheet row `sheet_row`; 0 once the sliver limit is
// reached.
template <int kFields, int kMerge>
[[gnu::always_inline]] inline int draw_slivers(const StaticCore* core, const SliverStyle& style, uint32_t x,
                                               uint32_t columns, uint32_t hflip, uint32_t sheet_row, uint32_t tile,
                                               uint32_t row, uint32_t* made, ObjectLine* out) {
  const uint64_t* spread = hflip ? ppu::kSpreadFlipped.v : ppu::kSpread.v;
  for (uint32_t i = 0; i < columns; ++i) {
    const uint32_t sx = (x + 8 * i) & 511;
    if (sx >= 256 && sx + 7 < 512 && x != 256) continue;
    if (*made == kMaxSlivers) return 0;
    ++*made;
    const uint32_t column = hflip ? columns - 1 - i : i;
    const uint32_t word = ((sheet_row + ((tile + column) & 15) * 16) & 0xFFF0u) + row;
    draw_sliver<kFields, kMerge>(core, style, word, spread, hflip, sx, out);
  }
  return 1;
}

// Makes and draws the slivers of one listed object; 0 once the sliver limit is reached.
// `name_base` holds the tile sheet bases of the two name tables.
template <int kFields, int kMerge>
[[gnu::always_inline]] inline int object_slivers(const StaticCore* core, const Object& o, uint32_t line, const uint8_t levels[4],
                   const uint32_t name_base[2], uint32_t* made, ObjectLine* out) {
  uint32_t row = (line - o.y) & 255;
  if (o.attributes & 0x80) {
    if (o.width == o.height) row = o.height - 1 - row;
    else row = row < o.width ? o.width - 1 - row : 3 * o.width - 1 - row;
  }
  const uint32_t columns = o.width / 8;
  const uint32_t hflip = (o.attributes >> 6) & 1;
  const uint32_t palette = (o.attributes >> 1) & 7;
  const uint8_t priority = static_cast<uint8_t>((o.attributes >> 4) & 3);
  const SliverStyle style{128 + palette * 16, priority, ppu::pack_object(levels[priority], 128 + palette * 16),
                          o.n * 2048 + 2047};
  // object_tile_word's address without the tile column.
  const uint32_t sheet_row = name_base[o.attributes & 1] + (((o.tile >> 4) + row / 8) & 15) * 256;
  return draw_slivers<kFields, kMerge>(core, style, o.x, columns, hflip, sheet_row, o.tile, row & 7, made, out);
}

int overlay_sprites_visible(const StaticCore* core) {
  return edition_race_flag(core) && !edition_time_trial_active(core) && !edition_menu_open(core) &&
         core->hdmaen == 0x7F;  // the race display
}

// Planes 0-1 of tile row `row` of an overlay sprite tile; planes 2-3 lie 16 bytes on.
const uint8_t* overlay_row_planes(const StaticCore* core, const OverlaySpriteRecord& r, uint32_t tile, uint32_t row) {
  if (r.tile_bank < 4)
    return reinterpret_cast<const uint8_t*>(core) + kSpriteTilesOffset + r.tile_bank * kSpriteTileBlockSize + (tile & 127) * 32 +
           (row & 7) * 2;
  return core->vram + (object_tile_word(core, (tile >> 8) & 1, (tile >> 4) & 15, tile & 15, row) & 0x7FFFu) * 2;
}

// The 4-bit colours of columns 0-7 (byte i: column i) of tile row `row` of an overlay sprite tile.
uint64_t overlay_tile_row(const StaticCore* core, const OverlaySpriteRecord& r, uint32_t tile, uint32_t row) {
  const uint8_t* t = overlay_row_planes(core, r, tile, row);
  return planar_colours(t[0] | t[1] << 8, t[16] | t[17] << 8);
}

// 4-bit colour of column `column` (0-7) of tile row `row` of an overlay sprite tile.
uint32_t overlay_tile_colour(const StaticCore* core, const OverlaySpriteRecord& r, uint32_t tile, uint32_t row,
                             uint32_t column) {
  return static_cast<uint32_t>(overlay_tile_row(core, r, tile, row) >> (8 * column)) & 0xFF;
}

uint16_t overlay_palette_colour(const StaticCore* core, uint32_t palette, uint32_t colour) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(core) + kOverlayPalettesOffset + (palette * 16 + colour) * 2;
  return static_cast<uint16_t>((p[0] | (p[1] << 8)) & 0x7FFF);
}

void draw_overlay_record(const StaticCore* core, const OverlaySpriteRecord& r, int32_t row, const uint8_t levels[4],
                         ObjectLine* out) {
  const int32_t n = r.size;
  if (r.vflip) row = n - 1 - row;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t pos = r.x + j;
    if (pos < 0 || pos > 255 || !(r.depth < out->depth[pos])) continue;
    const uint32_t column = static_cast<uint32_t>(r.hflip ? n - 1 - j : j);
    const uint32_t tile = ((r.tile + column / 8) & 15) + (static_cast<uint32_t>(row) / 8) * 16 + (r.tile & 0xFFF0u);
    const uint32_t colour = overlay_tile_colour(core, r, tile, static_cast<uint32_t>(row), column & 7);
    if (colour == 0) continue;
    out->direct[pos] = overlay_palette_colour(core, r.palette, colour);
    out->math[pos] = r.colour_math;
    out->index[pos] = 128;
    out->priority[pos] = r.priority & 3;
    out->depth[pos] = r.depth;
    out->packed[pos] = ppu::pack_overlay(levels[r.priority & 3], out->direct[pos], r.colour_math);
  }
}

// Eight pixels of an overlay tile row at line positions start .. start + 7, all on the line:
// byte i of `colours` is the colour at start + i (0 none). A pixel in front of what the line
// holds there takes its place in `packed` and `depth`; `tag` is its packed pixel without the
// colour.
void merge_overlay_row(const StaticCore* core, uint64_t colours, uint32_t start, uint32_t palette, uint32_t depth,
                       uint32_t tag, ObjectLine* out) {
#if VANTORIX_PPU_SSE2
  // The pixels' colours, put together in registers (a store of each and a load of four would
  // wait for the stores).
  const auto colour = [&](uint32_t i) {
    const uint32_t c = static_cast<uint32_t>(colours >> (8 * i)) & 0xFF;
    return static_cast<int32_t>(overlay_palette_colour(core, palette, c));
  };
  const __m128i tags = _mm_set1_epi32(static_cast<int32_t>(tag));
  const __m128i values[2] = {_mm_or_si128(tags, _mm_set_epi32(colour(3), colour(2), colour(1), colour(0))),
                             _mm_or_si128(tags, _mm_set_epi32(colour(7), colour(6), colour(5), colour(4)))};
  const __m128i zero = _mm_setzero_si128();
  const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(colours)), zero);
  const __m128i bias = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));  // unsigned order as signed
  const __m128i own = _mm_set1_epi32(static_cast<int32_t>(depth));
  const __m128i own_biased = _mm_xor_si128(own, bias);
  for (uint32_t half = 0; half < 2; ++half) {
    const __m128i c = half ? _mm_unpackhi_epi16(words, zero) : _mm_unpacklo_epi16(words, zero);
    __m128i* depths = reinterpret_cast<__m128i*>(out->depth + start + 4 * half);
    __m128i* packed = reinterpret_cast<__m128i*>(out->packed + start + 4 * half);
    const __m128i under = _mm_loadu_si128(depths);
    const __m128i in_front = _mm_cmpgt_epi32(_mm_xor_si128(under, bias), own_biased);
    const __m128i take = _mm_andnot_si128(_mm_cmpeq_epi32(c, zero), in_front);
    _mm_storeu_si128(depths, _mm_or_si128(_mm_and_si128(take, own), _mm_andnot_si128(take, under)));
    const __m128i was = _mm_loadu_si128(packed);
    _mm_storeu_si128(packed, _mm_or_si128(_mm_and_si128(take, values[half]), _mm_andnot_si128(take, was)));
  }
#else
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t colour = static_cast<uint32_t>(colours >> (8 * i)) & 0xFF;
    if (colour == 0 || !(depth < out->depth[start + i])) continue;
    out->depth[start + i] = depth;
    out->packed[start + i] = tag | overlay_palette_colour(core, palette, colour);
  }
#endif
}

// draw_overlay_record for the compositor: the record's pixels go into `packed` and `depth` only,
// each tile row decoded once for its eight columns and merged at once where it lies wholly on
// the line.
void compose_overlay_record(const StaticCore* core, const OverlaySpriteRecord& r, int32_t row,
                            const uint8_t levels[4], ObjectLine* out) {
  const int32_t n = r.size;
  if (r.vflip) row = n - 1 - row;
  const uint32_t level = levels[r.priority & 3];
  const uint32_t tag = ppu::pack_overlay(level, 0, r.colour_math);
  for (int32_t first = 0; first < n; first += 8) {
    const uint32_t tile = ((r.tile + first / 8) & 15) + (static_cast<uint32_t>(row) / 8) * 16 + (r.tile & 0xFFF0u);
    uint64_t colours = overlay_tile_row(core, r, tile, static_cast<uint32_t>(row));
    if (!colours) continue;
    // Columns first + i in line order: the leftmost of the eight at `start`, none past the
    // record's last column.
    if (n - first < 8) colours &= (uint64_t(1) << (8 * (n - first))) - 1;
    const int32_t start = r.hflip ? r.x + n - 8 - first : r.x + first;
    if (start >= 0 && start <= 248) {
      merge_overlay_row(core, r.hflip ? ppu::reverse_bytes(colours) : colours, static_cast<uint32_t>(start),
                        r.palette, r.depth, tag, out);
      continue;
    }
    for (int32_t column = first; colours && column < n && column < first + 8; ++column, colours >>= 8) {
      const uint32_t colour = static_cast<uint32_t>(colours) & 0xFF;
      const int32_t pos = r.x + (r.hflip ? n - 1 - column : column);
      if (colour == 0 || pos < 0 || pos > 255 || !(r.depth < out->depth[pos])) continue;
      out->depth[pos] = r.depth;
      out->packed[pos] = tag | overlay_palette_colour(core, r.palette, colour);
    }
  }
}

// fn(record, row) for each record of the live overlay sprite list that covers `line`, in order,
// with the record's row on the line.
template <class Fn>
void for_live_records_on(const StaticCore* core, uint32_t line, Fn fn) {
  const uint32_t count = live_sprite_count(core);
  // Records in place: a copy's fields would wait for its stores.
  const OverlaySpriteRecord* records = core->edition_rivals.live_list.records;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t row = static_cast<int32_t>(line) - records[i].y;
    if (row >= 0 && row < records[i].size) fn(records[i], row);
  }
}

#if VANTORIX_PPU_AVX512_FETCH
// Spans of 16 pixels of a line's overlay sprites, two tile rows of one record in line order,
// listed to be decoded together.
struct OverlaySpans {
  alignas(64) uint32_t planes[64];  // the left and right tile rows' plane bytes (plane k in byte k)
  int32_t start[32];                // line position of the leftmost pixel
  uint32_t depth[32];
  uint32_t tag[32];                 // the packed pixel without its colour
  uint32_t palette[32];
  uint16_t keep[32];                // bit i: pixel start + i is one of the record's columns
  uint64_t mirrored;                // bit r: tile row r is mirrored
  uint32_t count;
};

// The listed spans merged into `packed` and `depth` in order (compose_overlay_record's), and the
// list emptied.
VANTORIX_FETCH512_TARGET void merge_overlay_spans(const StaticCore* core, OverlaySpans* spans, ObjectLine* out) {
  const uint8_t* base = reinterpret_cast<const uint8_t*>(core);
  alignas(64) uint8_t colours[8 * 64];
  ppu::decode_planes_avx512(spans->planes, 2 * spans->count, spans->mirrored, colours);
  for (uint32_t k = 0; k < spans->count; ++k) {
    const __m512i c = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + 16 * k)));
    const __mmask16 opaque = _mm512_test_epi32_mask(c, c) & spans->keep[k];
    const int32_t start = spans->start[k];
    const uint32_t depth = spans->depth[k];
    if (start >= 0 && start <= 240) {
      const __m512i palette = _mm512_cvtepu16_epi32(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + kOverlayPalettesOffset + spans->palette[k] * 32)));
      const __m512i value =
          _mm512_ternarylogic_epi32(_mm512_permutexvar_epi32(c, palette), _mm512_set1_epi32(0x7FFF),
                                    _mm512_set1_epi32(static_cast<int32_t>(spans->tag[k])), 0xEA);  // a & b | c
      const __m512i own = _mm512_set1_epi32(static_cast<int32_t>(depth));
      const __mmask16 take = opaque & _mm512_cmplt_epu32_mask(own, _mm512_loadu_si512(out->depth + start));
      _mm512_mask_storeu_epi32(out->depth + start, take, own);
      _mm512_mask_storeu_epi32(out->packed + start, take, value);
      continue;
    }
    for (uint32_t i = 0; i < 16; ++i) {
      const int32_t pos = start + static_cast<int32_t>(i);
      if (!((opaque >> i) & 1) || pos < 0 || pos > 255 || !(depth < out->depth[pos])) continue;
      out->depth[pos] = depth;
      out->packed[pos] = spans->tag[k] | overlay_palette_colour(core, spans->palette[k], colours[16 * k + i]);
    }
  }
  spans->count = 0;
  spans->mirrored = 0;
}

// compose_overlay_sprites with AVX-512: the tile rows of the line's records decoded 16 at a
// time, then merged 16 pixels at once.
VANTORIX_FETCH512_TARGET void compose_overlay_sprites_512(const StaticCore* core, uint32_t line, ObjectLine* out) {
  uint8_t levels[4];
  ppu::object_levels(core, levels);
  OverlaySpans spans;
  spans.count = 0;
  spans.mirrored = 0;
  for_live_records_on(core, line, [&](const OverlaySpriteRecord& r, int32_t row) {
    const int32_t n = r.size;
    if (r.vflip) row = n - 1 - row;
    const uint32_t tag = ppu::pack_overlay(levels[r.priority & 3], 0, r.colour_math);
    const uint32_t flip = r.hflip != 0;
    // Columns first .. first + 15: the tile rows at first and first + 8, mirrored and swapped
    // when flipped; the `kept` columns from first, none past the record's last.
    for (int32_t first = 0; first < n; first += 16) {
      if (spans.count == 32) merge_overlay_spans(core, &spans, out);
      const uint32_t k = spans.count++;
      for (uint32_t half = 0; half < 2; ++half) {
        const uint32_t tile =
            ((r.tile + first / 8 + half) & 15) + (static_cast<uint32_t>(row) / 8) * 16 + (r.tile & 0xFFF0u);
        const uint8_t* planes = overlay_row_planes(core, r, tile, static_cast<uint32_t>(row));
        spans.planes[2 * k + (half ^ flip)] = planes[0] | planes[1] << 8 | planes[16] << 16 | uint32_t(planes[17]) << 24;
      }
      spans.mirrored |= uint64_t(flip * 3) << (2 * k);
      const uint32_t kept = n - first < 16 ? static_cast<uint32_t>(n - first) : 16u;
      spans.start[k] = flip ? r.x + n - 16 - first : r.x + first;
      spans.keep[k] = static_cast<uint16_t>(flip ? 0xFFFFu << (16 - kept) : (1u << kept) - 1);
      spans.depth[k] = r.depth;
      spans.tag[k] = tag;
      spans.palette[k] = r.palette;
    }
  });
  if (spans.count) merge_overlay_spans(core, &spans, out);
}
#endif

// The live overlay sprites of `line` over the objects, for the compositor: `packed` and `depth`.
void compose_overlay_sprites(const StaticCore* core, uint32_t line, ObjectLine* out) {
  IsaSite& site = ppu::decode_sites[ppu::kDecodeOverlaySprites];
#if VANTORIX_PPU_AVX512_FETCH
  if (ppu::decode_level.get() >= 2) {
    site.ran(2);
    return compose_overlay_sprites_512(core, line, out);
  }
#endif
  site.ran(0);
  uint8_t levels[4];
  ppu::object_levels(core, levels);
  for_live_records_on(core, line, [&](const OverlaySpriteRecord& r, int32_t row) {
    compose_overlay_record(core, r, row, levels, out);
  });
}

}  // namespace

void ppu::objects_on_line_each(const StaticCore* core, uint32_t line, uint64_t on[2]) {
  const uint8_t* oam = core->oam;
  const uint8_t (*sizes)[2] = kObjectSize[core->bbus_registers[kObsel] >> 5];
  on[0] = on[1] = 0;
  for (uint32_t n = 0; n < 128; ++n) {
    const uint32_t high = oam[512 + n / 4] >> (2 * (n % 4));
    const uint8_t* size = sizes[(high >> 1) & 1];
    const uint32_t x = oam[4 * n] | ((high & 1u) << 8);
    if (((line - oam[4 * n + 1]) & 255) < size[1] && !(x > 256 && x + size[0] - 1 < 512))
      on[n >> 6] |= uint64_t(1) << (n & 63);
  }
}

#if VANTORIX_PPU_AVX512_FETCH
namespace {

// The four 16-byte lanes q[0] .. q[3] in one vector.
[[gnu::always_inline]] __attribute__((target("avx512f"))) inline __m512i lanes_of(const __m128i q[4]) {
  return _mm512_inserti32x4(_mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(q[0]), q[1], 1), q[2], 2), q[3], 3);
}

// objects_on_line with AVX-512, 64 objects at a time.
__attribute__((target("avx512f,avx512bw"))) void objects_on_line_512(const StaticCore* core, uint32_t line, uint64_t on[2]) {
  const uint8_t* oam = core->oam;
  const uint8_t (*sizes)[2] = kObjectSize[core->bbus_registers[ppu::kObsel] >> 5];
  const __m512i at = _mm512_set1_epi8(static_cast<char>(line));
  // By the size bit: the height - 1, and 255 - the width.
  const __m512i small_rows = _mm512_set1_epi8(static_cast<char>(sizes[0][1] - 1));
  const __m512i large_rows = _mm512_set1_epi8(static_cast<char>(sizes[1][1] - 1));
  const __m512i small_room = _mm512_set1_epi8(static_cast<char>(255 - sizes[0][0]));
  const __m512i large_room = _mm512_set1_epi8(static_cast<char>(255 - sizes[1][0]));
  // Byte i of each 16-object lane takes the high-table byte of its object, and tests its size
  // bit and x bit 8.
  const __m512i high_byte = _mm512_set_epi32(0x0F0F0F0F, 0x0E0E0E0E, 0x0D0D0D0D, 0x0C0C0C0C, 0x0B0B0B0B, 0x0A0A0A0A,
                                             0x09090909, 0x08080808, 0x07070707, 0x06060606, 0x05050505, 0x04040404,
                                             0x03030303, 0x02020202, 0x01010101, 0x00000000);
  const __m512i size_bit = _mm512_set1_epi32(static_cast<int32_t>(0x80200802u));
  const __m512i x_bit = _mm512_set1_epi32(0x40100401);
  for (uint32_t block = 0; block < 2; ++block) {
    __m128i x[4], y[4];
    for (uint32_t q = 0; q < 4; ++q) {
      const __m512i v = _mm512_loadu_si512(oam + 256 * block + 64 * q);
      x[q] = _mm512_cvtepi32_epi8(v);
      y[q] = _mm512_cvtepi32_epi8(_mm512_srli_epi32(v, 8));
    }
    const __m512i xs = lanes_of(x), ys = lanes_of(y);
    const __m512i high = _mm512_shuffle_epi8(
        _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(oam + 512 + 16 * block))), high_byte);
    const __mmask64 large = _mm512_test_epi8_mask(high, size_bit);
    const __mmask64 past_255 = _mm512_test_epi8_mask(high, x_bit);
    const __m512i rows = _mm512_mask_blend_epi8(large, small_rows, large_rows);
    const __m512i room = _mm512_mask_blend_epi8(large, small_room, large_room);
    const __mmask64 on_rows = _mm512_cmple_epu8_mask(_mm512_sub_epi8(at, ys), rows);
    // An x of 257 and on with x + width - 1 below 512: x's low byte - 1 at most 255 - width.
    const __mmask64 off = past_255 & _mm512_cmple_epu8_mask(_mm512_sub_epi8(xs, _mm512_set1_epi8(1)), room);
    on[block] = on_rows & ~off;
  }
}

}  // namespace
#endif

void ppu::objects_on_line(const StaticCore* core, uint32_t line, uint64_t on[2]) {
  IsaSite& site = decode_sites[kDecodeObjectsFound];
#if VANTORIX_PPU_AVX512_FETCH
  if (decode_level.get() >= 2) {
    site.ran(2);
    return objects_on_line_512(core, line, on);
  }
#endif
  site.ran(0);
#if VANTORIX_PPU_SSE2
  const uint8_t* oam = core->oam;
  const uint8_t (*sizes)[2] = kObjectSize[core->bbus_registers[kObsel] >> 5];
  on[0] = on[1] = 0;
  const __m128i low_byte = _mm_set1_epi32(0xFF);
  const __m128i at = _mm_set1_epi8(static_cast<char>(line));
  const __m128i one = _mm_set1_epi8(1);
  // By the size bit: the height - 1, and 255 - the width.
  const __m128i small_rows = _mm_set1_epi8(static_cast<char>(sizes[0][1] - 1));
  const __m128i large_rows = _mm_set1_epi8(static_cast<char>(sizes[1][1] - 1));
  const __m128i small_room = _mm_set1_epi8(static_cast<char>(255 - sizes[0][0]));
  const __m128i large_room = _mm_set1_epi8(static_cast<char>(255 - sizes[1][0]));
  // Lane i holds the high-table byte of object i of the block: its size and x bit 8.
  const __m128i size_bit = _mm_set1_epi32(static_cast<int32_t>(0x80200802u));
  const __m128i x_bit = _mm_set1_epi32(0x40100401);
  for (uint32_t block = 0; block < 8; ++block) {
    __m128i x[4], y[4];
    for (uint32_t q = 0; q < 4; ++q) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(oam + 64 * block + 16 * q));
      x[q] = _mm_and_si128(v, low_byte);
      y[q] = _mm_and_si128(_mm_srli_epi32(v, 8), low_byte);
    }
    const __m128i xs = _mm_packus_epi16(_mm_packs_epi32(x[0], x[1]), _mm_packs_epi32(x[2], x[3]));
    const __m128i ys = _mm_packus_epi16(_mm_packs_epi32(y[0], y[1]), _mm_packs_epi32(y[2], y[3]));
    uint32_t high_bytes;
    std::memcpy(&high_bytes, oam + 512 + 4 * block, 4);
    __m128i high = _mm_cvtsi32_si128(static_cast<int>(high_bytes));
    high = _mm_unpacklo_epi8(high, high);
    high = _mm_unpacklo_epi16(high, high);
    const __m128i large = _mm_cmpeq_epi8(_mm_and_si128(high, size_bit), size_bit);
    const __m128i past_255 = _mm_cmpeq_epi8(_mm_and_si128(high, x_bit), x_bit);
    const __m128i rows = _mm_or_si128(_mm_and_si128(large, large_rows), _mm_andnot_si128(large, small_rows));
    const __m128i room = _mm_or_si128(_mm_and_si128(large, large_room), _mm_andnot_si128(large, small_room));
    const __m128i d = _mm_sub_epi8(at, ys);
    const __m128i on_rows = _mm_cmpeq_epi8(_mm_min_epu8(d, rows), d);
    // An x of 257 and on with x + width - 1 below 512: x's low byte - 1 at most 255 - width.
    const __m128i past = _mm_sub_epi8(xs, one);
    const __m128i off = _mm_and_si128(past_255, _mm_cmpeq_epi8(_mm_min_epu8(past, room), past));
    const uint32_t bits = uint32_t(_mm_movemask_epi8(_mm_andnot_si128(off, on_rows)));
    on[block >> 2] |= uint64_t(bits) << (16 * (block & 3));
  }
#else
  objects_on_line_each(core, line, on);
#endif
}

namespace {

// The objects listed on `line`, by number, in OAM order from the first by priority rotation;
// their count. Only those whose slivers are drawn are read.
[[gnu::always_inline]] inline uint32_t list_objects(const StaticCore* core, uint32_t line, uint8_t listed[kMaxObjects]) {
  const uint32_t first = core->obj_priority_rotation ? (core->oam_address / 2) & 127u : 0;
  uint32_t count = 0;
  uint64_t on[2];
  ppu::objects_on_line(core, line, on);
  // In order from `first`: bit j of `order` is object first + j.
  const unsigned __int128 all = on[0] | static_cast<unsigned __int128>(on[1]) << 64;
  for (unsigned __int128 order = first ? all >> first | all << (128 - first) : all; order && count < kMaxObjects;
       order &= order - 1) {
    const uint64_t low = static_cast<uint64_t>(order);
    const uint64_t high = static_cast<uint64_t>(order >> 64);
    const uint32_t j = low ? uint32_t(__builtin_ctzll(low)) : 64 + uint32_t(__builtin_ctzll(high));
    listed[count++] = static_cast<uint8_t>((first + j) & 127);
  }
  return count;
}

// The objects of OAM on `line`, in the fields of kFields; kMerge as draw_sliver's.
template <int kFields, int kMerge = kMergeWords>
[[gnu::always_inline]] inline void evaluate_objects(const StaticCore* core, uint32_t line, ObjectLine* out) {
  if (kFields == kAllFields) {
    std::memset(out->index, 0, sizeof out->index);
    std::memset(out->priority, 0, sizeof out->priority);
  }
  if (kFields >= kPackedDepth) std::memset(out->depth, 0xFF, sizeof out->depth);
  std::memset(out->packed, 0, sizeof out->packed);
  uint8_t levels[4];
  ppu::object_levels(core, levels);
  uint8_t listed[kMaxObjects];
  const uint32_t count = list_objects(core, line, listed);
  const uint32_t name_base[2] = {object_name_base(core, 0), object_name_base(core, 1)};
  uint32_t made = 0;
  for (uint32_t k = count; k-- > 0;) {
    if (!object_slivers<kFields, kMerge>(core, read_object(core, listed[k]), line, levels, name_base, &made, out)) break;
  }
}

#if VANTORIX_PPU_WIDE_FETCH
__attribute__((target("avx2"))) void evaluate_packed_wide(const StaticCore* core, uint32_t line, ObjectLine* out) {
  evaluate_objects<kPackedOnly, kMergeAvx2>(core, line, out);
}

__attribute__((target("avx2"))) void evaluate_depth_wide(const StaticCore* core, uint32_t line, ObjectLine* out) {
  evaluate_objects<kPackedDepth, kMergeAvx2>(core, line, out);
}
#endif

#if VANTORIX_PPU_AVX512_FETCH
// What object_slivers finds of each listed object, by lane in the order their slivers are drawn.
struct ObjectLanes {
  alignas(64) uint32_t x[kMaxObjects];
  alignas(64) uint32_t columns[kMaxObjects];
  alignas(64) uint32_t hflip[kMaxObjects];
  alignas(64) uint32_t sheet_row[kMaxObjects];  // object_tile_word's address without the tile column
  alignas(64) uint32_t tile[kMaxObjects];
  alignas(64) uint32_t row[kMaxObjects];  // the row in its tile
  alignas(64) uint32_t base[kMaxObjects];  // the packed pixel of colour 0
};

[[gnu::always_inline]] VANTORIX_MASKED_MERGE_TARGET inline __m512i splat(uint32_t v) {
  return _mm512_set1_epi32(static_cast<int32_t>(v));
}

// The lanes of 16 objects from their OAM words `entry` and their two bits of the high table
// `high` (`live` lanes).
VANTORIX_MASKED_MERGE_TARGET inline void object_lanes(const StaticCore* core, uint32_t line, __m512i entry, __m512i high,
                                                      __mmask16 live, ObjectLanes* lanes, uint32_t at) {
  const uint8_t obsel = core->bbus_registers[ppu::kObsel];
  const uint8_t (*size)[2] = kObjectSize[obsel >> 5];
  uint8_t levels[4];
  ppu::object_levels(core, levels);
  const __mmask16 large = _mm512_test_epi32_mask(high, splat(2));
  const __m512i width = _mm512_mask_blend_epi32(large, splat(size[0][0]), splat(size[1][0]));
  const __m512i height = _mm512_mask_blend_epi32(large, splat(size[0][1]), splat(size[1][1]));
  const __m512i y = _mm512_and_si512(_mm512_srli_epi32(entry, 8), splat(0xFF));
  const __m512i tile = _mm512_and_si512(_mm512_srli_epi32(entry, 16), splat(0xFF));
  const __m512i attributes = _mm512_srli_epi32(entry, 24);
  // The row, flipped as object_slivers flips it.
  const __m512i one = splat(1);
  __m512i row = _mm512_and_si512(_mm512_sub_epi32(splat(line), y), splat(255));
  const __m512i flipped_square = _mm512_sub_epi32(_mm512_sub_epi32(height, one), row);
  const __m512i flipped_tall = _mm512_mask_blend_epi32(
      _mm512_cmplt_epu32_mask(row, width), _mm512_sub_epi32(_mm512_sub_epi32(_mm512_mullo_epi32(width, splat(3)), one), row),
      _mm512_sub_epi32(_mm512_sub_epi32(width, one), row));
  row = _mm512_mask_blend_epi32(_mm512_test_epi32_mask(attributes, splat(0x80)), row,
                                _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(width, height), flipped_tall, flipped_square));
  // pack_object of colour 0 of the palette: palettes 0-3 leave colour math alone.
  const __m512i palette = _mm512_and_si512(_mm512_srli_epi32(attributes, 1), splat(7));
  const __m512i level = _mm512_permutexvar_epi32(_mm512_and_si512(_mm512_srli_epi32(attributes, 4), splat(3)),
                                                 _mm512_setr_epi32(levels[0], levels[1], levels[2], levels[3], 0, 0, 0, 0,
                                                                   0, 0, 0, 0, 0, 0, 0, 0));
  const __m512i base = _mm512_or_si512(
      _mm512_or_si512(_mm512_slli_epi32(level, ppu::kPackLevelShift),
                      splat(kLayerObjects << ppu::kPackLayerShift | ppu::kPackIndexed | 128)),
      _mm512_or_si512(_mm512_slli_epi32(palette, 4),
                      _mm512_maskz_mov_epi32(_mm512_cmplt_epu32_mask(palette, splat(4)), splat(ppu::kPackNoMath))));
  const uint32_t name_base[2] = {object_name_base(core, 0), object_name_base(core, 1)};
  const __m512i sheet_row = _mm512_add_epi32(
      _mm512_mask_blend_epi32(_mm512_test_epi32_mask(attributes, one), splat(name_base[0]), splat(name_base[1])),
      _mm512_slli_epi32(_mm512_and_si512(_mm512_add_epi32(_mm512_srli_epi32(tile, 4), _mm512_srli_epi32(row, 3)), splat(15)), 8));
  const __m512i x = _mm512_or_si512(_mm512_and_si512(entry, splat(0xFF)), _mm512_slli_epi32(_mm512_and_si512(high, one), 8));
  _mm512_mask_storeu_epi32(lanes->x + at, live, x);
  _mm512_mask_storeu_epi32(lanes->columns + at, live, _mm512_srli_epi32(width, 3));
  _mm512_mask_storeu_epi32(lanes->hflip + at, live, _mm512_and_si512(_mm512_srli_epi32(attributes, 6), one));
  _mm512_mask_storeu_epi32(lanes->sheet_row + at, live, sheet_row);
  _mm512_mask_storeu_epi32(lanes->tile + at, live, tile);
  _mm512_mask_storeu_epi32(lanes->row + at, live, _mm512_and_si512(row, splat(7)));
  _mm512_mask_storeu_epi32(lanes->base + at, live, base);
}

// evaluate_objects for the compositor at the AVX-512 decode level: the listed objects' fields
// found 16 at a time, the line cleared by vector stores, the slivers merged by masked stores.
template <int kFields>
VANTORIX_MASKED_MERGE_TARGET void evaluate_objects_512(const StaticCore* core, uint32_t line, ObjectLine* out) {
  clear_masked<kFields>(out);
  uint8_t listed[kMaxObjects];
  const uint32_t count = list_objects(core, line, listed);
  // Lane j is the object drawn j-th: the last listed first.
  alignas(64) uint32_t number[kMaxObjects], entry[kMaxObjects], high[kMaxObjects];
  for (uint32_t j = 0; j < count; ++j) {
    const uint32_t n = listed[count - 1 - j];
    number[j] = n;
    std::memcpy(&entry[j], core->oam + 4 * n, 4);
    high[j] = core->oam[512 + n / 4] >> (2 * (n % 4));
  }
  ObjectLanes lanes;
  for (uint32_t at = 0; at < count; at += 16) {
    const __mmask16 live = count - at >= 16 ? 0xFFFF : static_cast<__mmask16>((1u << (count - at)) - 1);
    object_lanes(core, line, _mm512_maskz_loadu_epi32(live, entry + at), _mm512_maskz_loadu_epi32(live, high + at), live,
                 &lanes, at);
  }
  uint32_t made = 0;
  for (uint32_t j = 0; j < count; ++j) {
    const SliverStyle style{0, 0, lanes.base[j], number[j] * 2048 + 2047};
    if (!draw_slivers<kFields, kMergeMasked>(core, style, lanes.x[j], lanes.columns[j], lanes.hflip[j],
                                             lanes.sheet_row[j], lanes.tile[j], lanes.row[j], &made, out))
      return;
  }
}
#endif

// The objects for the compositor: `packed`, and `depth` with kDepth.
template <bool kDepth>
void evaluate_for_compositor(const StaticCore* core, uint32_t line, ObjectLine* out) {
  IsaSite& site = ppu::decode_sites[ppu::kDecodeObjects];
#if VANTORIX_PPU_WIDE_FETCH
  const int level = ppu::decode_level.get();
#if VANTORIX_PPU_AVX512_FETCH
  if (level >= 2) {
    site.ran(2);
    return evaluate_objects_512<kDepth ? kPackedDepth : kPackedOnly>(core, line, out);
  }
#endif
  if (level) {
    site.ran(1);
    return kDepth ? evaluate_depth_wide(core, line, out) : evaluate_packed_wide(core, line, out);
  }
#endif
  site.ran(0);
  evaluate_objects<kDepth ? kPackedDepth : kPackedOnly>(core, line, out);
}

}  // namespace

void ppu_evaluate_objects(const StaticCore* core, uint32_t line, ObjectLine* out) {
  evaluate_objects<kAllFields>(core, line, out);
}

int ppu::compose_objects(const StaticCore* core, uint32_t line, ObjectLine* out) {
  if (overlay_sprites_visible(core)) {
    evaluate_for_compositor<true>(core, line, out);
    compose_overlay_sprites(core, line, out);
    return 1;
  }
  evaluate_for_compositor<false>(core, line, out);
  return 0;
}

void ppu_draw_overlay_sprites(const StaticCore* core, uint32_t line, ObjectLine* out) {
  std::memset(out->direct, 0xFF, sizeof out->direct);
  std::memset(out->math, 0, sizeof out->math);
  if (!overlay_sprites_visible(core)) return;
  uint8_t levels[4];
  ppu::object_levels(core, levels);
  for_live_records_on(core, line, [&](const OverlaySpriteRecord& r, int32_t row) {
    draw_overlay_record(core, r, row, levels, out);
  });
}
