// Background lines in order and by offset-per-tile columns, 16 groups at a time with AVX-512;
// the rows of object slivers, 16 at a time.
#include "ppu_render_bg.h"

#if VANTORIX_PPU_AVX512_FETCH
namespace ppu {
namespace {

// The decoded groups of a line, up to 48: byte 8g + i of `colours` is the colour of pixel i of
// group g, base[g] the packed pixel of its colour 0.
struct GroupPixels {
  alignas(64) uint8_t colours[8 * 48];
  alignas(64) uint32_t base[48];
};

[[gnu::always_inline]] VANTORIX_FETCH512_TARGET inline __m512i splat(uint32_t v) {
  return _mm512_set1_epi32(static_cast<int32_t>(v));
}

// The 32-bit words of VRAM at the byte addresses in `address`, each at most 0xFFFC: loaded one
// by one and put together four at a time, which takes less time than a gather.
[[gnu::always_inline]] VANTORIX_FETCH512_TARGET inline __m512i vram_dwords(const StaticCore* core, __m512i address) {
  alignas(64) uint32_t at[16];
  _mm512_storeu_si512(at, address);
  const auto q = [&](uint32_t k) VANTORIX_FETCH512_TARGET {
    uint32_t a, b, c, d;
    std::memcpy(&a, core->vram + at[k], 4);
    std::memcpy(&b, core->vram + at[k + 1], 4);
    std::memcpy(&c, core->vram + at[k + 2], 4);
    std::memcpy(&d, core->vram + at[k + 3], 4);
    return _mm_setr_epi32(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c), static_cast<int>(d));
  };
  return _mm512_inserti32x4(_mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(q(0)), q(4), 1), q(8), 2), q(12), 3);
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

// The plane words of 4 or 8 bpp character rows at the byte addresses in `row` (below 0x10000):
// each row's whole character (32 or 64 bytes, never past the end of VRAM) read into a vector,
// two to a vector at 4 bpp, and the row's planes picked out by byte permutes into its lane:
// planes 0-3 into *low, 4-7 into *high.
template <uint32_t kBits>
[[gnu::always_inline]] VANTORIX_FETCH512_TARGET inline void character_rows(const StaticCore* core, __m512i row, __m512i* low,
                                                                           __m512i* high) {
  constexpr uint32_t kBytes = kBits * 8;
  alignas(64) uint32_t character[16];
  _mm512_storeu_si512(character, _mm512_andnot_si512(splat(kBytes - 1), row));
  // Byte b of a lane: byte b & 1 of plane pair b >> 1 of its row, in the second half of the
  // vector for odd lanes at 4 bpp.
  __m512i pick = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_and_si512(row, splat(kBytes - 1)), splat(0x01010101)),
                                  splat(0x11100100));
  __m512i planes[4] = {_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512()};
  if constexpr (kBits == 4) {
    pick = _mm512_mask_add_epi32(pick, 0xAAAA, pick, splat(0x20202020));
#pragma GCC unroll 8
    for (uint32_t pair = 0; pair < 8; ++pair) {
      const __m512i both = _mm512_inserti64x4(
          _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(core->vram + character[2 * pair]))),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(core->vram + character[2 * pair + 1])), 1);
      planes[pair & 1] = _mm512_mask_permutexvar_epi8(planes[pair & 1], __mmask64(0xFF) << (8 * pair), pick, both);
    }
  } else {
    const __m512i pick_high = _mm512_add_epi32(pick, splat(0x20202020));
#pragma GCC unroll 16
    for (uint32_t g = 0; g < 16; ++g) {
      const __m512i whole = _mm512_loadu_si512(core->vram + character[g]);
      planes[g & 1] = _mm512_mask_permutexvar_epi8(planes[g & 1], __mmask64(0xF) << (4 * g), pick, whole);
      planes[2 + (g & 1)] = _mm512_mask_permutexvar_epi8(planes[2 + (g & 1)], __mmask64(0xF) << (4 * g), pick_high, whole);
    }
  }
  *low = _mm512_or_si512(planes[0], planes[1]);
  *high = _mm512_or_si512(planes[2], planes[3]);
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
    character_rows<kBits>(core, row, low, high);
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
  // Pixel x of the line is pixel first + x of the groups: 16 pixels take two groups, or three.
  const __m512i group_of = _mm512_srli_epi32(_mm512_add_epi32(iota, splat(first)), 3);
  const __mmask16 groups_taken = first ? 0x7 : 0x3;
  for (uint32_t x = 0; x < 256; x += 16) {
    const __m512i base = _mm512_permutexvar_epi32(group_of, _mm512_maskz_loadu_epi32(groups_taken, groups.base + x / 8));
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
    _mm512_storeu_si512(colours + x, _mm512_permutex2var_epi8(_mm512_loadu_si512(left.colours + x), byte_at,
                                                              _mm512_loadu_si512(next.colours + x)));
  for (uint32_t x = 0; x < 256; x += 16) {
    const __m512i base = _mm512_permutex2var_epi32(_mm512_maskz_loadu_epi32(0x3, left.base + x / 8), group_at,
                                                   _mm512_maskz_loadu_epi32(0x3, next.base + x / 8));
    store_pixels(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + x)), base, out + x);
  }
}

}  // namespace

VANTORIX_FETCH512_TARGET void decode_planes_avx512(const uint32_t* planes, uint32_t count, uint64_t mirrored,
                                                   uint8_t* colours) {
  const __m512i in_order = _mm512_set1_epi64(0x0102040810204080ll);
  const __m512i flipped = _mm512_set1_epi64(static_cast<long long>(0x8040201008040201ull));
  for (uint32_t at = 0; at < count; at += 16) {
    const __mmask16 taken = count - at >= 16 ? 0xFFFF : static_cast<__mmask16>((1u << (count - at)) - 1);
    const __m512i rows = _mm512_maskz_loadu_epi32(taken, planes + at);
    for (uint32_t h = 0; h < 2; ++h) {
      const __m512i bytes = _mm512_permutex2var_epi8(rows, _mm512_load_si512(kPlaneBytes.v[h]), _mm512_setzero_si512());
      const __m512i pick = _mm512_mask_blend_epi64(static_cast<__mmask8>(mirrored >> (at + 8 * h)), in_order, flipped);
      _mm512_storeu_si512(colours + 8 * at + 64 * h, _mm512_gf2p8affine_epi64_epi8(pick, bytes, 0));
    }
  }
}

VANTORIX_FETCH512_TARGET void fetch_line_avx512(const StaticCore* core, const BgSetup& s, int opt, uint32_t out[256]) {
  switch (s.bpp * 2 + (s.map.shift == 4)) {
    case 4: return opt ? fetch_line_offset_per_tile_512<2, 8>(core, s, out) : fetch_line_in_order_512<2, 8>(core, s, out);
    case 5: return opt ? fetch_line_offset_per_tile_512<2, 16>(core, s, out) : fetch_line_in_order_512<2, 16>(core, s, out);
    case 8: return opt ? fetch_line_offset_per_tile_512<4, 8>(core, s, out) : fetch_line_in_order_512<4, 8>(core, s, out);
    case 9: return opt ? fetch_line_offset_per_tile_512<4, 16>(core, s, out) : fetch_line_in_order_512<4, 16>(core, s, out);
    case 16: return opt ? fetch_line_offset_per_tile_512<8, 8>(core, s, out) : fetch_line_in_order_512<8, 8>(core, s, out);
    default: return opt ? fetch_line_offset_per_tile_512<8, 16>(core, s, out) : fetch_line_in_order_512<8, 16>(core, s, out);
  }
}

}  // namespace ppu
#endif
