// Line composition: windows, main and sub screen, colour math, brightness and force blank.
#include "core/ppu_render.h"

#include <cstring>

#include "core/edition_calls.h"
#include "ppu_render_internal.h"

namespace ppu {

namespace {

// A layer's window result over the four combinations of the two windows, as a 4-bit table (bit
// c: window 1 is c & 1, window 2 is c >> 1), by its select nibble and logic (index nibble |
// logic << 4); each table bit c stands at bit 8 * c, so layer L's table shifted by L gives its
// bit of inside[c].
struct WindowTables {
  uint32_t by_select[64];
  constexpr WindowTables() : by_select() {
    for (uint32_t i = 0; i < 64; ++i) {
      const uint32_t nibble = i & 15;
      const uint32_t w1 = 0xAu ^ ((nibble & 1) ? 15u : 0u);
      const uint32_t w2 = 0xCu ^ ((nibble & 4) ? 15u : 0u);
      const uint32_t logic = i >> 4;
      const uint32_t both = logic == 0 ? (w1 | w2) : logic == 1 ? (w1 & w2) : logic == 2 ? (w1 ^ w2) : (~(w1 ^ w2) & 15u);
      const uint32_t on1 = (nibble >> 1) & 1, on2 = (nibble >> 3) & 1;
      const uint32_t table = on1 && on2 ? both : on1 ? w1 : on2 ? w2 : 0;
      for (uint32_t c = 0; c < 4; ++c) by_select[i] |= ((table >> c) & 1) << (8 * c);
    }
  }
};
constexpr WindowTables kWindowTables;

}  // namespace

void window_setup(const StaticCore* core, WindowSetup* w) {
  w->left1 = reg(core, kWh0);
  w->right1 = reg(core, kWh0 + 1);
  w->left2 = reg(core, kWh0 + 2);
  w->right2 = reg(core, kWh0 + 3);
  const uint32_t selects = reg(core, kW12sel) | (reg(core, kW34sel) << 8) | (reg(core, kWobjsel) << 16);
  const uint32_t logic = reg(core, kWbglog) | (reg(core, kWobjlog) << 8);
  uint32_t inside = 0;
  for (uint32_t layer = 0; layer < 6; ++layer) {
    const uint32_t index = ((selects >> (4 * layer)) & 15) | ((logic >> (2 * layer)) & 3) << 4;
    inside |= kWindowTables.by_select[index] << layer;
  }
  for (uint32_t combo = 0; combo < 4; ++combo) w->inside[combo] = static_cast<uint8_t>(inside >> (8 * combo));
}

}  // namespace ppu

// Colour math on all three channels at once. A channel's carry shows in bit 4 of its half sum.
uint16_t ppu_colour_add(uint16_t a, uint16_t b, int half) {
  a &= 0x7FFF;
  b &= 0x7FFF;
  const uint32_t halved = (a & b) + (((a ^ b) & 0x7BDEu) >> 1);
  if (half) return static_cast<uint16_t>(halved);
  uint32_t over = halved & 0x4210u;
  over = (over << 1) - (over >> 4);  // 31 in every channel that passed 31
  return static_cast<uint16_t>(((a + b) - over) | over);
}

// max(a - b, 0) per channel is 31 minus the clamped sum of (31 - a) and b.
uint16_t ppu_colour_sub(uint16_t a, uint16_t b, int half) {
  const uint32_t diff = 0x7FFFu ^ ppu_colour_add(static_cast<uint16_t>(~a), b, 0);
  return static_cast<uint16_t>(half ? (diff >> 1) & 0x3DEFu : diff);
}

namespace {

using ppu::reg;

// A run of pixels with the same window results.
struct Span {
  uint32_t begin;
  uint32_t end;
  uint8_t inside;  // bit L: layer L's window
};

// Cuts the line at the window edges where the window results change: at most 5 spans.
uint32_t window_spans(const ppu::WindowSetup& w, Span spans[5]) {
  // The four window edges in order (none below 0 or above 256), by a sorting network.
  uint32_t a = w.left1, b = w.right1 + 1u, c = w.left2, d = w.right2 + 1u;
  const auto order = [](uint32_t& low, uint32_t& high) {
    const uint32_t least = low < high ? low : high;
    high = low < high ? high : low;
    low = least;
  };
  order(a, b);
  order(c, d);
  order(a, c);
  order(b, d);
  order(b, c);
  const uint32_t cuts[6] = {0, a, b, c, d, 256};
  uint32_t count = 0;
  for (uint32_t i = 0; i + 1 < 6; ++i) {
    if (cuts[i] >= cuts[i + 1] || cuts[i] >= 256) continue;
    const uint8_t inside = ppu::window_bits(w, cuts[i]);
    if (count && spans[count - 1].inside == inside) spans[count - 1].end = cuts[i + 1];
    else spans[count++] = Span{cuts[i], cuts[i + 1], inside};
  }
  return count;
}

// The front pixel over `count` layers: the backdrop, or the largest packed pixel. Packed pixels
// stay below 2^31, so a signed comparison orders them.
template <uint32_t kCount>
void front_pixels(const uint32_t* const layers[5], uint32_t backdrop, uint32_t begin, uint32_t end, uint32_t* out) {
  uint32_t x = begin;
#if VANTORIX_PPU_SSE2
  const __m128i back = _mm_set1_epi32(static_cast<int32_t>(backdrop));
  const auto four = [&](uint32_t at) {
    __m128i best = back;
#pragma GCC unroll 5
    for (uint32_t k = 0; k < kCount; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layers[k] + at));
      const __m128i in_front = _mm_cmpgt_epi32(v, best);
      best = _mm_or_si128(_mm_and_si128(in_front, v), _mm_andnot_si128(in_front, best));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), best);
  };
  if (end - begin >= 4) {
    for (; x + 4 <= end; x += 4) four(x);
    // The last pixels again with the three before them: the same values.
    if (x < end) four(end - 4);
    return;
  }
#endif
  for (; x < end; ++x) {
    uint32_t best = backdrop;
#pragma GCC unroll 5
    for (uint32_t k = 0; k < kCount; ++k) best = layers[k][x] > best ? layers[k][x] : best;
    out[x] = best;
  }
}

#if VANTORIX_PPU_MAX32
// Four front pixels from x with the 32-bit maximum of SSE4.1.
template <uint32_t kCount>
__attribute__((target("sse4.1"))) inline void front_four_max(const uint32_t* const layers[5], __m128i back, uint32_t x,
                                                             uint32_t* out) {
  __m128i best = back;
#pragma GCC unroll 5
  for (uint32_t k = 0; k < kCount; ++k)
    best = _mm_max_epi32(best, _mm_loadu_si128(reinterpret_cast<const __m128i*>(layers[k] + x)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), best);
}

// front_pixels with the 32-bit maximum, for spans of 4 pixels or more.
template <uint32_t kCount>
__attribute__((target("sse4.1"))) void front_pixels_max(const uint32_t* const layers[5], uint32_t backdrop,
                                                         uint32_t begin, uint32_t end, uint32_t* out) {
  const __m128i back = _mm_set1_epi32(static_cast<int32_t>(backdrop));
  uint32_t x = begin;
  for (; x + 8 <= end; x += 8) {
    front_four_max<kCount>(layers, back, x, out);
    front_four_max<kCount>(layers, back, x + 4, out);
  }
  if (x + 4 <= end) {
    front_four_max<kCount>(layers, back, x, out);
    x += 4;
  }
  // The last pixels again with the three before them: the same values.
  if (x < end) front_four_max<kCount>(layers, back, end - 4, out);
}

// Eight front pixels from x with the 32-bit maximum of AVX2.
template <uint32_t kCount>
__attribute__((target("avx2"))) inline void front_eight_max(const uint32_t* const layers[5], uint32_t backdrop,
                                                             uint32_t x, uint32_t* out) {
  __m256i best = _mm256_set1_epi32(static_cast<int32_t>(backdrop));
#pragma GCC unroll 5
  for (uint32_t k = 0; k < kCount; ++k)
    best = _mm256_max_epi32(best, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(layers[k] + x)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), best);
}

// front_pixels with the 32-bit maximum of AVX2, for spans of 8 pixels or more.
template <uint32_t kCount>
__attribute__((target("avx2"))) void front_pixels_wide(const uint32_t* const layers[5], uint32_t backdrop,
                                                          uint32_t begin, uint32_t end, uint32_t* out) {
  uint32_t x = begin;
  for (; x + 8 <= end; x += 8) front_eight_max<kCount>(layers, backdrop, x, out);
  // The last pixels again with the seven before them: the same values.
  if (x < end) front_eight_max<kCount>(layers, backdrop, end - 8, out);
}
#endif

IsaLevel g_pick([] {
#if VANTORIX_PPU_MAX32
  return __builtin_cpu_supports("avx2") ? 2 : __builtin_cpu_supports("sse4.1") ? 1 : 0;
#else
  return 0;
#endif
});
IsaSite g_pick_site;

// No pixels of a layer.
const uint32_t kNoPixels[256] = {};

// front_pixels of `kCount` layers with the widest maximum the processor has that fits the span.
template <uint32_t kCount>
void front_pixels_best(const uint32_t* const layers[5], uint32_t backdrop, uint32_t begin, uint32_t end, uint32_t* out) {
#if VANTORIX_PPU_MAX32
  if (end - begin >= 4) {
    const int level = g_pick.get();
    if (end - begin >= 8 && level >= 2) {
      g_pick_site.ran(2);
      return front_pixels_wide<kCount>(layers, backdrop, begin, end, out);
    }
    if (level >= 1) {
      g_pick_site.ran(1);
      return front_pixels_max<kCount>(layers, backdrop, begin, end, out);
    }
  }
#endif
  g_pick_site.ran(0);
  front_pixels<kCount>(layers, backdrop, begin, end, out);
}

// The front pixels of the layers of `shown` (bits 0-3 BGs, 4 objects) over one span, gathered
// without a branch on each layer.
void resolve_span(const uint32_t* const layers[5], uint32_t backdrop, uint32_t shown, uint32_t begin, uint32_t end,
                  uint32_t* out) {
  const uint32_t* active[6];
  uint32_t count = 0;
  for (uint32_t n = 0; n < 5; ++n) {
    active[count] = layers[n];
    count += (shown >> n) & 1;
  }
  switch (count) {
    case 0: return front_pixels_best<0>(active, backdrop, begin, end, out);
    case 1: return front_pixels_best<1>(active, backdrop, begin, end, out);
    case 2: return front_pixels_best<2>(active, backdrop, begin, end, out);
    case 3: return front_pixels_best<3>(active, backdrop, begin, end, out);
    case 4: return front_pixels_best<4>(active, backdrop, begin, end, out);
    default: return front_pixels_best<5>(active, backdrop, begin, end, out);
  }
}

// Pixel resolution of one screen along the line: the layers of `mask`, those of `window_mask`
// removed inside their windows.
void ppu_resolve_pixel(const uint32_t* const layers[5], uint32_t backdrop, uint32_t mask, uint32_t window_mask,
                       const Span* spans, uint32_t span_count, uint32_t out[256]) {
  for (uint32_t i = 0; i < span_count; ++i)
    resolve_span(layers, backdrop, mask & ~(window_mask & spans[i].inside), spans[i].begin, spans[i].end, out);
}

// CGWSEL clip and prevent fields: 0 never, 1 outside the colour window, 2 inside, 3 always.
inline uint32_t window_rule(uint32_t rule, uint32_t inside) {
  return rule == 3 || (rule == 1 && !inside) || (rule == 2 && inside);
}

#if VANTORIX_PPU_SSE2
// What the colour stage does along one span of a line.
struct LineMath {
  uint32_t keep;         // 0x7FFF, or 0 where the clip window blacks the main screen out
  uint32_t math;         // colour math applies in the span
  int sub_screen;        // math takes the sub screen, else the fixed colour
  int subtract;
  int half;              // the half flag, off where the main screen is blacked out
  uint32_t brightness;   // 0-15
  uint32_t math_layers;  // CGADSUB bits 0-5
  uint32_t fixed;
  uint32_t math_count;   // the layers of math_layers, each in every lane of math_ids
  __m128i math_ids[6];
};

// ppu_colour_add on eight colours at once (16-bit lanes).
inline __m128i colour_add8(__m128i a, __m128i b, int half) {
  const __m128i halved =
      _mm_add_epi16(_mm_and_si128(a, b), _mm_srli_epi16(_mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi16(0x7BDE)), 1));
  if (half) return halved;
  __m128i over = _mm_and_si128(halved, _mm_set1_epi16(0x4210));
  over = _mm_sub_epi16(_mm_slli_epi16(over, 1), _mm_srli_epi16(over, 4));
  return _mm_or_si128(_mm_sub_epi16(_mm_add_epi16(a, b), over), over);
}

// ppu_colour_sub on eight colours at once.
inline __m128i colour_sub8(__m128i a, __m128i b, int half) {
  const __m128i mask = _mm_set1_epi16(0x7FFF);
  const __m128i diff = _mm_xor_si128(mask, colour_add8(_mm_andnot_si128(a, mask), b, 0));
  return half ? _mm_and_si128(_mm_srli_epi16(diff, 1), _mm_set1_epi16(0x3DEF)) : diff;
}

// One channel (bits at `shift`, 5 wide) times brightness / 15; x * 4370 >> 16 is x / 15 for
// every x up to 31 * 15.
inline __m128i bright_channel(__m128i colour, int shift, __m128i brightness) {
  const __m128i c = _mm_and_si128(_mm_srli_epi16(colour, shift), _mm_set1_epi16(31));
  const __m128i scaled = _mm_mulhi_epu16(_mm_mullo_epi16(c, brightness), _mm_set1_epi16(4370));
  return _mm_slli_epi16(scaled, shift);
}

// packed_colour of eight packed pixels; their layer fields (bits 16-19) go to *layers. With
// kIndexed every pixel is a CGRAM index.
template <bool kIndexed>
inline __m128i colours8(const StaticCore* core, const uint32_t* packed, __m128i* layers) {
  const auto entry_of = [core, packed](uint32_t p) {
    uint16_t entry;
    std::memcpy(&entry, core->cgram + 2 * (packed[p] & 0xFF), 2);  // little-endian, as CGRAM is
    return entry;
  };
  __m128i entry = _mm_cvtsi32_si128(entry_of(0));
  entry = _mm_insert_epi16(entry, entry_of(1), 1);
  entry = _mm_insert_epi16(entry, entry_of(2), 2);
  entry = _mm_insert_epi16(entry, entry_of(3), 3);
  entry = _mm_insert_epi16(entry, entry_of(4), 4);
  entry = _mm_insert_epi16(entry, entry_of(5), 5);
  entry = _mm_insert_epi16(entry, entry_of(6), 6);
  entry = _mm_insert_epi16(entry, entry_of(7), 7);
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + 4));
  if (layers) {
    const __m128i nibble = _mm_set1_epi32(15);
    *layers = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(a, ppu::kPackLayerShift), nibble),
                              _mm_and_si128(_mm_srli_epi32(b, ppu::kPackLayerShift), nibble));
  }
  if (kIndexed) return _mm_and_si128(entry, _mm_set1_epi16(0x7FFF));
  // Sign-extended fields narrow to 16-bit lanes without saturating.
  const __m128i own = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
  const __m128i indexed =
      _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 11), 31), _mm_srai_epi32(_mm_slli_epi32(b, 11), 31));
  return _mm_and_si128(_mm_or_si128(_mm_and_si128(indexed, entry), _mm_andnot_si128(indexed, own)),
                       _mm_set1_epi16(0x7FFF));
}

// Eight pixels of the colour stage, as the per-pixel loop below computes them.
template <bool kIndexed>
inline void compose_group(const StaticCore* core, const LineMath& lm, const uint32_t* main, const uint32_t* sub,
                          uint8_t* out) {
  __m128i layers;
  __m128i colour = _mm_and_si128(colours8<kIndexed>(core, main, &layers), _mm_set1_epi16(static_cast<int16_t>(lm.keep)));
  if (lm.math) {
    const __m128i fixed = _mm_set1_epi16(static_cast<int16_t>(lm.fixed));
    __m128i other = fixed, whole = _mm_setzero_si128();  // whole: the lanes that take the operand unhalved
    if (lm.sub_screen) {
      // Where the sub screen shows no layer, the operand is the fixed colour, unhalved.
      __m128i sub_layers;
      const __m128i sub_colour = colours8<kIndexed>(core, sub, &sub_layers);
      whole = _mm_cmpeq_epi16(sub_layers, _mm_set1_epi16(kLayerBackdrop));
      other = _mm_or_si128(_mm_and_si128(whole, fixed), _mm_andnot_si128(whole, sub_colour));
    }
    __m128i mixed = lm.subtract ? colour_sub8(colour, other, lm.half) : colour_add8(colour, other, lm.half);
    if (lm.half && lm.sub_screen) {
      const __m128i unhalved = lm.subtract ? colour_sub8(colour, other, 0) : colour_add8(colour, other, 0);
      mixed = _mm_or_si128(_mm_and_si128(whole, unhalved), _mm_andnot_si128(whole, mixed));
    }
    // The layers that take colour math (0-5; the no-math bit puts an object at 8 or above).
    __m128i take = _mm_setzero_si128();
    for (uint32_t k = 0; k < lm.math_count; ++k) take = _mm_or_si128(take, _mm_cmpeq_epi16(layers, lm.math_ids[k]));
    colour = _mm_or_si128(_mm_and_si128(take, mixed), _mm_andnot_si128(take, colour));
  }
  if (lm.brightness != 15) {
    const __m128i b = _mm_set1_epi16(static_cast<int16_t>(lm.brightness));
    colour = _mm_or_si128(_mm_or_si128(bright_channel(colour, 0, b), bright_channel(colour, 5, b)),
                          bright_channel(colour, 10, b));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), colour);  // little-endian, as the frame buffer is
}
#endif

#if VANTORIX_PPU_WIDE_COMPOSE
#define VANTORIX_WIDE_COMPOSE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// What the colour stage does along a line, by the colour window's result where it varies.
struct ColourStage {
  uint32_t keep[2];  // 0x7FFF, or 0 where the clip window blacks the main screen out
  uint32_t math[2];  // colour math applies
  int sub_screen;
  int subtract;
  int half[2];       // the half flag, off where the main screen is blacked out
  int own_colours;  // pixels may carry their own colours
  uint32_t brightness;
  uint32_t math_layers;
  uint32_t fixed;
};

// Word i of kEvenWords is 2i: with a permute over two vectors of 32-bit pixels, their low
// halves; kEvenWords + 1 gives their high halves.
alignas(64) constexpr uint16_t kEvenWords[32] = {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30,
                                                 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62};

// Byte tables of byte permutes over two vectors: kEvenBytes the low bytes of their 16-bit
// lanes, kOddBytes the high bytes; kFirstWords puts the 16-bit lanes together from bytes 0-31
// of two vectors (the low byte from the first, the high byte from the second), kSecondWords
// from bytes 32-63.
struct ByteTables {
  alignas(64) uint8_t even[64], odd[64], first_words[64], second_words[64];
  constexpr ByteTables() : even(), odd(), first_words(), second_words() {
    for (uint32_t i = 0; i < 64; ++i) {
      even[i] = static_cast<uint8_t>(2 * i);
      odd[i] = static_cast<uint8_t>(2 * i + 1);
      first_words[i] = static_cast<uint8_t>((i & 1) * 64 + i / 2);
      second_words[i] = static_cast<uint8_t>((i & 1) * 64 + 32 + i / 2);
    }
  }
};
constexpr ByteTables kByteTables;

// CGRAM's colours as their low bytes and high bytes (bit 15 cleared), 64 colours a vector:
// colour 64k + i in byte i of low[k] and of high[k].
struct CgramBytes {
  __m512i low[4], high[4];
};

[[gnu::always_inline]] VANTORIX_WIDE_COMPOSE_TARGET inline void cgram_bytes(const StaticCore* core, CgramBytes* out) {
  for (uint32_t k = 0; k < 4; ++k) {
    const __m512i a = _mm512_loadu_si512(core->cgram + 128 * k), b = _mm512_loadu_si512(core->cgram + 128 * k + 64);
    out->low[k] = _mm512_permutex2var_epi8(a, _mm512_load_si512(kByteTables.even), b);
    out->high[k] = _mm512_and_si512(_mm512_permutex2var_epi8(a, _mm512_load_si512(kByteTables.odd), b), _mm512_set1_epi8(0x7F));
  }
}

// The bytes of `table` (low or high) at the 64 indexes of `index`; `upper` holds their bit 7s.
[[gnu::always_inline]] VANTORIX_WIDE_COMPOSE_TARGET inline __m512i bytes_at(const __m512i table[4], __m512i index,
                                                                             __mmask64 upper) {
  return _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(table[0], index, table[1]),
                                _mm512_permutex2var_epi8(table[2], index, table[3]));
}

// The CGRAM colours (bit 15 cleared) of the indexes in the low bytes of the 16-bit lanes of
// `main` and `sub`, 64 looked up at once.
[[gnu::always_inline]] VANTORIX_WIDE_COMPOSE_TARGET inline void cgram_colours(const CgramBytes& cgram, __m512i main,
                                                                               __m512i sub, __m512i* main_colour,
                                                                               __m512i* sub_colour) {
  const __m512i index = _mm512_permutex2var_epi8(main, _mm512_load_si512(kByteTables.even), sub);
  const __mmask64 upper = _mm512_movepi8_mask(index);
  const __m512i low = bytes_at(cgram.low, index, upper), high = bytes_at(cgram.high, index, upper);
  *main_colour = _mm512_permutex2var_epi8(low, _mm512_load_si512(kByteTables.first_words), high);
  *sub_colour = _mm512_permutex2var_epi8(low, _mm512_load_si512(kByteTables.second_words), high);
}

// The front pixels of the layers at `layers` (`count` of them, each holding `mask`'s 32 pixels
// from x) over `backdrop`, in *low (pixels 0-15) and *high (16-31).
[[gnu::always_inline]] VANTORIX_WIDE_COMPOSE_TARGET inline void front32(const uint32_t* const layers[5], uint32_t count,
                                                                         uint32_t backdrop, uint32_t x, __mmask32 mask,
                                                                         __m512i* low, __m512i* high) {
  __m512i a = _mm512_set1_epi32(static_cast<int32_t>(backdrop)), b = a;
  for (uint32_t k = 0; k < count; ++k) {
    a = _mm512_max_epi32(a, _mm512_maskz_loadu_epi32(static_cast<__mmask16>(mask), layers[k] + x));
    b = _mm512_max_epi32(b, _mm512_maskz_loadu_epi32(static_cast<__mmask16>(mask >> 16), layers[k] + x + 16));
  }
  *low = a;
  *high = b;
}

// The low and high 16-bit halves of 32 packed pixels (0-15 in `a`, 16-31 in `b`).
[[gnu::always_inline]] VANTORIX_WIDE_COMPOSE_TARGET inline void halves32(__m512i a, __m512i b, __m512i* low,
                                                                          __m512i* high) {
  const __m512i even = _mm512_load_si512(kEvenWords);
  *low = _mm512_permutex2var_epi16(a, even, b);
  *high = _mm512_permutex2var_epi16(a, _mm512_add_epi16(even, _mm512_set1_epi16(1)), b);
}

// packed_colour of 32 packed pixels from their halves and their CGRAM colours: where they may
// carry their own colours, those of the pixels not indexed.
[[gnu::always_inline]] VANTORIX_WIDE_COMPOSE_TARGET inline __m512i own_or_cgram(__m512i low, __m512i high, __m512i cgram,
                                                                                 int own_colours) {
  if (!own_colours) return cgram;
  const __mmask32 indexed = _mm512_test_epi16_mask(high, _mm512_set1_epi16(ppu::kPackIndexed >> 16));
  return _mm512_mask_blend_epi16(indexed, _mm512_and_si512(low, _mm512_set1_epi16(0x7FFF)), cgram);
}

// colour_add8 on 32 colours.
[[gnu::always_inline]] VANTORIX_WIDE_COMPOSE_TARGET inline __m512i colour_add32(__m512i a, __m512i b, int half) {
  const __m512i halved = _mm512_add_epi16(
      _mm512_and_si512(a, b), _mm512_srli_epi16(_mm512_and_si512(_mm512_xor_si512(a, b), _mm512_set1_epi16(0x7BDE)), 1));
  if (half) return halved;
  __m512i over = _mm512_and_si512(halved, _mm512_set1_epi16(0x4210));
  over = _mm512_sub_epi16(_mm512_slli_epi16(over, 1), _mm512_srli_epi16(over, 4));
  return _mm512_or_si512(_mm512_sub_epi16(_mm512_add_epi16(a, b), over), over);
}

// colour_sub8 on 32 colours.
[[gnu::always_inline]] VANTORIX_WIDE_COMPOSE_TARGET inline __m512i colour_sub32(__m512i a, __m512i b, int half) {
  const __m512i mask = _mm512_set1_epi16(0x7FFF);
  const __m512i diff = _mm512_xor_si512(mask, colour_add32(_mm512_xor_si512(a, mask), b, 0));  // a below 0x8000
  return half ? _mm512_and_si512(_mm512_srli_epi16(diff, 1), _mm512_set1_epi16(0x3DEF)) : diff;
}

// bright_channel on 32 colours.
[[gnu::always_inline]] VANTORIX_WIDE_COMPOSE_TARGET inline __m512i bright_channel32(__m512i colour, int shift,
                                                                                     __m512i brightness) {
  const __m512i c = _mm512_and_si512(_mm512_srli_epi16(colour, shift), _mm512_set1_epi16(31));
  const __m512i scaled = _mm512_mulhi_epu16(_mm512_mullo_epi16(c, brightness), _mm512_set1_epi16(4370));
  return _mm512_slli_epi16(scaled, shift);
}

// The layers of `shown` (bits 0-3 BGs, 4 objects) among `layers`, in order; their count.
uint32_t shown_layers(const uint32_t* const layers[5], uint32_t shown, const uint32_t* out[5]) {
  uint32_t count = 0;
  for (uint32_t n = 0; n < 5; ++n)
    if ((shown >> n) & 1) out[count++] = layers[n];
  return count;
}

// Pixel resolution of both screens and the colour stage along the spans, 32 pixels at a time,
// into `row`: the layers of `screens[0]` on the main screen and of `screens[1]` on the sub
// screen, those of `windows[0]` and `windows[1]` removed inside their windows.
VANTORIX_WIDE_COMPOSE_TARGET void compose_spans_wide(const StaticCore* core, const ColourStage& cs, const Span* spans,
                                                     uint32_t span_count, const uint32_t* const layers[5],
                                                     uint32_t backdrop, const uint32_t screens[2],
                                                     const uint32_t windows[2], uint8_t* row) {
  CgramBytes cgram;
  cgram_bytes(core, &cgram);
  const __m512i math_layers = _mm512_set1_epi16(static_cast<int16_t>(cs.math_layers));
  const __m512i fixed = _mm512_set1_epi16(static_cast<int16_t>(cs.fixed));
  const __m512i brightness = _mm512_set1_epi16(static_cast<int16_t>(cs.brightness));
  for (uint32_t i = 0; i < span_count; ++i) {
    const uint32_t colour_window = (spans[i].inside >> 5) & 1;
    const __m512i keep = _mm512_set1_epi16(static_cast<int16_t>(cs.keep[colour_window]));
    const uint32_t math = cs.math[colour_window];
    const int half = cs.half[colour_window];
    const uint32_t* main[5];
    const uint32_t* sub[5];
    const uint32_t main_count = shown_layers(layers, screens[0] & ~(windows[0] & spans[i].inside), main);
    const uint32_t sub_count = shown_layers(layers, screens[1] & ~(windows[1] & spans[i].inside), sub);
    for (uint32_t x = spans[i].begin; x < spans[i].end; x += 32) {
      const uint32_t count = spans[i].end - x;
      const __mmask32 mask = count >= 32 ? ~__mmask32(0) : static_cast<__mmask32>((1u << count) - 1);
      // Both screens' front pixels, the sub screen's where colour math takes it, looked up in
      // CGRAM together.
      __m512i a, b, low, high, sub_low, sub_high, colour, other;
      front32(main, main_count, backdrop, x, mask, &a, &b);
      halves32(a, b, &low, &high);
      const int with_sub = math && cs.sub_screen;
      if (with_sub) {
        front32(sub, sub_count, backdrop, x, mask, &a, &b);
        halves32(a, b, &sub_low, &sub_high);
      } else {
        sub_low = low, sub_high = high;
      }
      cgram_colours(cgram, low, sub_low, &colour, &other);
      const __m512i layers = _mm512_and_si512(high, _mm512_set1_epi16(15));
      colour = _mm512_and_si512(own_or_cgram(low, high, colour, cs.own_colours), keep);
      if (math) {
        // Where the sub screen shows no layer, the operand is the fixed colour, unhalved.
        __mmask32 whole = 0;
        if (with_sub) {
          whole = _mm512_cmpeq_epi16_mask(_mm512_and_si512(sub_high, _mm512_set1_epi16(15)), _mm512_set1_epi16(kLayerBackdrop));
          other = _mm512_mask_blend_epi16(whole, own_or_cgram(sub_low, sub_high, other, cs.own_colours), fixed);
        } else {
          other = fixed;
        }
        __m512i mixed = cs.subtract ? colour_sub32(colour, other, half) : colour_add32(colour, other, half);
        if (half && with_sub)
          mixed = _mm512_mask_blend_epi16(whole, mixed, cs.subtract ? colour_sub32(colour, other, 0) : colour_add32(colour, other, 0));
        // The layers that take colour math (0-5; the no-math bit puts an object at 8 or above).
        const __mmask32 take = _mm512_test_epi16_mask(_mm512_srlv_epi16(math_layers, layers), _mm512_set1_epi16(1));
        colour = _mm512_mask_blend_epi16(take, colour, mixed);
      }
      if (cs.brightness != 15)
        colour = _mm512_or_si512(_mm512_or_si512(bright_channel32(colour, 0, brightness), bright_channel32(colour, 5, brightness)),
                                 bright_channel32(colour, 10, brightness));
      _mm512_mask_storeu_epi16(row + 2 * x, mask, colour);  // little-endian, as the frame buffer is
    }
  }
}
#endif

IsaLevel g_colour_stage([] {
#if VANTORIX_PPU_WIDE_COMPOSE
  return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") ? 1 : 0;
#else
  return 0;
#endif
});
IsaSite g_colour_stage_site;

void compose_line(StaticCore* core, uint32_t line) {
  const uint32_t tm = reg(core, ppu::kTm) & 0x1F;
  const uint32_t tmw = reg(core, ppu::kTmw) & 0x1F;
  const uint32_t ts = reg(core, ppu::kTs) & 0x1F;
  const uint32_t tsw = reg(core, ppu::kTsw) & 0x1F;
  const uint8_t cgwsel = reg(core, ppu::kCgwsel);
  const uint8_t cgadsub = reg(core, ppu::kCgadsub);
  const int sub_screen = (cgwsel & 2) != 0;
  const uint32_t clip[2] = {window_rule(cgwsel >> 6, 0), window_rule(cgwsel >> 6, 1)};
  const uint32_t prevent[2] = {window_rule((cgwsel >> 4) & 3, 0), window_rule((cgwsel >> 4) & 3, 1)};
  const uint32_t math_layers = cgadsub & 0x3F;
  const int subtract = (cgadsub & 0x80) != 0;
  const int half = (cgadsub & 0x40) != 0;
  const uint32_t brightness = reg(core, ppu::kInidisp) & 15;
  const uint32_t backdrop = ppu::pack_indexed(0, kLayerBackdrop, 0);

  ppu::WindowSetup windows;
  ppu::window_setup(core, &windows);
  Span spans[5];
  const uint32_t span_count = window_spans(windows, spans);

  uint32_t pixels[4][256];
  const uint32_t* layers[5];
  const int any_math = math_layers != 0 && !(prevent[0] && prevent[1]);
  const uint32_t used = tm | (sub_screen && any_math ? ts : 0);
  for (uint32_t n = 0; n < 4; ++n) {
    layers[n] = kNoPixels;
    if (!((used >> n) & 1)) continue;
    ppu::fetch_bg_line(core, n, line, pixels[n]);
    layers[n] = pixels[n];
  }
  // Objects only where a screen shows them.
  ObjectLine objects;
  layers[4] = kNoPixels;
  int own_colours = (cgwsel & 1) && (ppu::bg_mode(core) == 3 || ppu::bg_mode(core) == 4);  // direct colour
  if ((used >> 4) & 1) {
    own_colours |= ppu::compose_objects(core, line, &objects);
    layers[4] = objects.packed;
  }

  const uint32_t fixed = core->fixed_colour & 0x7FFFu;
  uint8_t* row = core->frame_buffer + line * kFrameWidth * 2;
#if VANTORIX_PPU_WIDE_COMPOSE
  if (g_colour_stage.get()) {
    g_colour_stage_site.ran(1);
    const ColourStage cs{{clip[0] ? 0 : 0x7FFFu, clip[1] ? 0 : 0x7FFFu},
                         {any_math && !prevent[0], any_math && !prevent[1]},
                         sub_screen, subtract, {half && !clip[0], half && !clip[1]}, own_colours, brightness,
                         math_layers, fixed};
    const uint32_t screens[2] = {tm, ts}, windows[2] = {tmw, tsw};
    return compose_spans_wide(core, cs, spans, span_count, layers, backdrop, screens, windows, row);
  }
#endif
  g_colour_stage_site.ran(0);

  uint32_t main[256], sub[256];
  ppu_resolve_pixel(layers, backdrop, tm, tmw, spans, span_count, main);
#if VANTORIX_PPU_SSE2
  LineMath line_math;
  line_math.sub_screen = sub_screen;
  line_math.subtract = subtract;
  line_math.brightness = brightness;
  line_math.math_layers = math_layers;
  line_math.fixed = fixed;
  line_math.math_count = 0;
  for (uint32_t bits = math_layers; bits; bits &= bits - 1)
    line_math.math_ids[line_math.math_count++] = _mm_set1_epi16(static_cast<int16_t>(__builtin_ctz(bits)));
#endif
  // Colour math by the packed pixel's layer and no-math bit (bits 16-19).
  uint8_t math_by_layer[16];
  for (uint32_t k = 0; k < 16; ++k) math_by_layer[k] = static_cast<uint8_t>(k < 8 && ((math_layers >> k) & 1));
  for (uint32_t i = 0; i < span_count; ++i) {
    const uint32_t colour_window = (spans[i].inside >> 5) & 1;
    const uint32_t keep = clip[colour_window] ? 0 : 0x7FFFu;
    const uint32_t math = any_math && !prevent[colour_window];
    const int span_half = half && !clip[colour_window];
    // The sub screen in this span, resolved only where colour math takes it.
    if (math && sub_screen)
      resolve_span(layers, backdrop, ts & ~(tsw & spans[i].inside), spans[i].begin, spans[i].end, sub);
    uint32_t x = spans[i].begin;
#if VANTORIX_PPU_SSE2
    line_math.keep = keep;
    line_math.math = math;
    line_math.half = span_half;
    // Without pixels that carry their own colours, every pixel is looked up in CGRAM. A span's
    // last pixels are composed again with those before them, to the same values.
    const uint32_t end = spans[i].end;
    if (end - x >= 8) {
      const auto group = [&](uint32_t at) {
        if (own_colours) compose_group<false>(core, line_math, main + at, sub + at, row + 2 * at);
        else compose_group<true>(core, line_math, main + at, sub + at, row + 2 * at);
      };
      for (; x + 8 <= end; x += 8) group(x);
      if (x < end) group(end - 8);
      continue;
    }
#endif
    for (; x < spans[i].end; ++x) {
      const uint32_t m = main[x];
      uint32_t colour = ppu::packed_colour(core, m) & keep;
      if (math) {
        // Mixed for every pixel and kept by the layer's math bit: no branch on the pixel. Where
        // the sub screen shows no layer, the operand is the fixed colour, unhalved.
        const int whole = sub_screen && ((sub[x] >> ppu::kPackLayerShift) & 15) == kLayerBackdrop;
        const uint32_t s = sub_screen && !whole ? ppu::packed_colour(core, sub[x]) : fixed;
        const int h = span_half && !whole;
        const uint32_t mixed = subtract ? ppu_colour_sub(uint16_t(colour), uint16_t(s), h)
                                        : ppu_colour_add(uint16_t(colour), uint16_t(s), h);
        const uint32_t take = 0u - math_by_layer[(m >> ppu::kPackLayerShift) & 15];
        colour = (mixed & take) | (colour & ~take);
      }
      if (brightness != 15)
        colour = (colour & 31) * brightness / 15 | ((colour >> 5) & 31) * brightness / 15 << 5 |
                 ((colour >> 10) & 31) * brightness / 15 << 10;
      const uint16_t out = static_cast<uint16_t>(colour);
      std::memcpy(row + 2 * x, &out, 2);  // little-endian, as the frame buffer is
    }
  }
}

}  // namespace

int ppu::front_pick_level(int level) { return g_pick.cap(level); }
uint64_t ppu::front_pick_runs(int level) { return g_pick_site.runs(level); }

int ppu::colour_stage_level(int level) { return g_colour_stage.cap(level); }
uint64_t ppu::colour_stage_runs(int level) { return g_colour_stage_site.runs(level); }

int ppu_window_test(const StaticCore* core, uint32_t layer, uint32_t x) {
  ppu::WindowSetup w;
  ppu::window_setup(core, &w);
  return layer < 6 ? (ppu::window_bits(w, x) >> layer) & 1 : 0;
}

int ppu_render_scanline(StaticCore* core, uint32_t row) {
  if (!core || row >= kFrameHeight) return 0;
  uint8_t* pixels = core->frame_buffer + row * kFrameWidth * 2;
  if (row >= 108 && profile_bottom_blank_active(core)) {
    std::memset(pixels, 0, kFrameWidth * 2);
    return 1;
  }
  // Force blank, or no brightness: every pixel is black. A row that the overlay clears is left
  // to it.
  const uint8_t inidisp = reg(core, ppu::kInidisp);
  if ((inidisp & 0x80) || (inidisp & 15) == 0) {
    std::memset(pixels, 0, kFrameWidth * 2);
  } else if (!overlay_line_cleared(core, row)) {
    compose_line(core, row);
  }
  overlay_draw_line(core, row);
  return 1;
}

int ppu_copy_frame(const StaticCore* core, uint32_t offset, void* dest, uint64_t count) {
  constexpr uint64_t kSize = sizeof core->frame_buffer;
  if (!core || !dest || count > kSize || offset > kSize - count) return 0;
  std::memcpy(dest, core->frame_buffer + offset, static_cast<size_t>(count));
  return 1;
}
