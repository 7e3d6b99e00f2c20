// Shared pieces of the scanline renderer: register access, per-line set-ups of the layers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/ppu_render.h"
#include "isa_level.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define VANTORIX_PPU_SSE2 1
#if defined(__GNUC__) && !defined(__SSE4_1__)
#include <immintrin.h>
#define VANTORIX_PPU_MAX32 1  // picked at run time where the processor has SSE4.1 or AVX2
#endif
#if defined(__GNUC__) && !defined(__AVX2__)
#define VANTORIX_PPU_WIDE_FETCH 1  // backgrounds decoded with AVX2 where the processor has it
#if !defined(__AVX512F__)
#define VANTORIX_PPU_AVX512_FETCH 1  // and lines and objects found on them with AVX-512
#endif
#endif
#if defined(__GNUC__) && !defined(__AVX512BW__)
#include <immintrin.h>
#define VANTORIX_PPU_WIDE_COMPOSE 1  // the colour stage in AVX-512 where the processor has it
#endif
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
// GCC 12's AVX-512 intrinsics take an uninitialised value for the lanes they leave, and say so.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif

namespace ppu {

// Offsets of the B-bus registers in core->bbus_registers ($2100 + offset).
constexpr uint32_t kInidisp = 0x00;
constexpr uint32_t kObsel = 0x01;
constexpr uint32_t kBgmode = 0x05;
constexpr uint32_t kMosaic = 0x06;
constexpr uint32_t kBg1sc = 0x07;
constexpr uint32_t kBg12nba = 0x0B;
constexpr uint32_t kBg34nba = 0x0C;
constexpr uint32_t kM7sel = 0x1A;
constexpr uint32_t kW12sel = 0x23;
constexpr uint32_t kW34sel = 0x24;
constexpr uint32_t kWobjsel = 0x25;
constexpr uint32_t kWh0 = 0x26;
constexpr uint32_t kWbglog = 0x2A;
constexpr uint32_t kWobjlog = 0x2B;
constexpr uint32_t kTm = 0x2C;
constexpr uint32_t kTs = 0x2D;
constexpr uint32_t kTmw = 0x2E;
constexpr uint32_t kTsw = 0x2F;
constexpr uint32_t kCgwsel = 0x30;
constexpr uint32_t kCgadsub = 0x31;
constexpr uint32_t kSetini = 0x33;

inline uint8_t reg(const StaticCore* core, uint32_t offset) { return core->bbus_registers[offset]; }
inline uint32_t bg_mode(const StaticCore* core) { return reg(core, kBgmode) & 7u; }
inline int extbg(const StaticCore* core) { return (reg(core, kSetini) & 0x40) != 0; }

inline uint16_t vram_word(const StaticCore* core, uint32_t word) {
  const uint32_t at = (word & 0x7FFFu) * 2;
  return static_cast<uint16_t>(core->vram[at] | (core->vram[at + 1] << 8));
}
inline uint8_t vram_byte(const StaticCore* core, uint32_t address) { return core->vram[address & 0xFFFFu]; }
inline uint16_t cgram_colour(const StaticCore* core, uint32_t index) {
  const uint32_t at = (index & 0xFFu) * 2;
  return static_cast<uint16_t>((core->cgram[at] | (core->cgram[at + 1] << 8)) & 0x7FFF);
}

inline uint16_t bg_hscroll(const StaticCore* core, uint32_t bg) { return core->bg_scroll[bg][0]; }
inline uint16_t bg_vscroll(const StaticCore* core, uint32_t bg) { return core->bg_scroll[bg][1]; }

// Byte i of kSpread[b] is bit 7 - i of b: one plane's bits in pixel order.
struct SpreadTable {
  uint64_t v[256];
  constexpr SpreadTable() : v() {
    for (uint32_t b = 0; b < 256; ++b)
      for (uint32_t i = 0; i < 8; ++i) v[b] |= uint64_t((b >> (7 - i)) & 1) << (8 * i);
  }
};
inline constexpr SpreadTable kSpread;

// Byte i of kSpreadFlipped[b] is bit i of b: the plane of a horizontally flipped row.
struct SpreadFlippedTable {
  uint64_t v[256];
  constexpr SpreadFlippedTable() : v() {
    for (uint32_t b = 0; b < 256; ++b)
      for (uint32_t i = 0; i < 8; ++i) v[b] |= uint64_t((b >> i) & 1) << (8 * i);
  }
};
inline constexpr SpreadFlippedTable kSpreadFlipped;

inline uint64_t reverse_bytes(uint64_t v) { return __builtin_bswap64(v); }

#if VANTORIX_PPU_WIDE_FETCH
// The renderer's 32-byte vectors live only inside code inlined into AVX2 functions, so the ABI
// of passing them elsewhere never applies.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef uint32_t U32x8 __attribute__((vector_size(32)));

// The colours of the 8 pixels of a character row from the planes' bytes in each lane of
// `planes` (plane k in byte k), each lane shifting its pixel's bit up to bit 7 of each byte by
// `shifts` and gathering the four bit 7s in bits 28-31. Inlined into AVX2 code, one vector.
[[gnu::always_inline]] inline U32x8 plane_colours(U32x8 planes, U32x8 shifts) {
  const U32x8 tops = (planes << shifts) & 0x80808080u;
  return (tops * 0x00204081u) >> 28;
}
// The same with one row's plane bytes in every lane.
[[gnu::always_inline]] inline U32x8 plane_colours(uint32_t planes, U32x8 shifts) {
  return plane_colours(planes + U32x8{}, shifts);
}

// The shifts of plane_colours for a row in pixel order, or mirrored when `hflip`.
[[gnu::always_inline]] inline U32x8 plane_shifts(uint32_t hflip) { return U32x8{0, 1, 2, 3, 4, 5, 6, 7} ^ (hflip * 7u); }
#endif

// out[i] = first + byte i of `colours`, or 0 where that byte is 0.
inline void pack_group(uint64_t colours, uint32_t first, uint32_t out[8]) {
#if VANTORIX_PPU_SSE2
  const __m128i zero = _mm_setzero_si128();
  const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(colours)), zero);
  const __m128i base = _mm_set1_epi32(static_cast<int32_t>(first));
  const __m128i low = _mm_unpacklo_epi16(words, zero);
  const __m128i high = _mm_unpackhi_epi16(words, zero);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_andnot_si128(_mm_cmpeq_epi32(low, zero), _mm_add_epi32(low, base)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4),
                   _mm_andnot_si128(_mm_cmpeq_epi32(high, zero), _mm_add_epi32(high, base)));
#else
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t colour = static_cast<uint32_t>(colours >> (8 * i)) & 0xFF;
    out[i] = colour ? first + colour : 0;
  }
#endif
}

// Object levels of the current mode, by OBJ priority.
void object_levels(const StaticCore* core, uint8_t out[4]);

// A pixel of a line buffer: level << 24 | flags << 16 | value, 0 for no pixel; the value is a
// CGRAM index or, for direct colour and overlay sprites, a BGR555 colour. The levels of the
// layers that can meet at one position all differ, so the front pixel is the largest value.
constexpr uint32_t kPackLayerShift = 16;     // bits 16-18: layer
constexpr uint32_t kPackNoMath = 1u << 19;   // an object that colour math leaves alone
constexpr uint32_t kPackIndexed = 1u << 20;  // the value is a CGRAM index
constexpr uint32_t kPackLevelShift = 24;
inline uint32_t pack_pixel(uint32_t level, uint32_t layer, uint32_t colour) {
  return level << kPackLevelShift | layer << kPackLayerShift | colour;
}
inline uint32_t pack_indexed(uint32_t level, uint32_t layer, uint32_t index) {
  return pack_pixel(level, layer, index) | kPackIndexed;
}
// An object pixel of OAM palette `palette` (0-7) and colour index `index`; palettes 0-3 leave
// colour math alone.
inline uint32_t pack_object(uint32_t level, uint32_t index) {
  return pack_indexed(level, kLayerObjects, index) | (index < 128 + 4 * 16 ? kPackNoMath : 0);
}
// An overlay sprite pixel: its own colour and colour-math flag.
inline uint32_t pack_overlay(uint32_t level, uint16_t colour, uint8_t math) {
  return pack_pixel(level, kLayerObjects, colour & 0x7FFFu) | (math == 0 ? kPackNoMath : 0);
}

// The BGR555 colour of a packed pixel: its CGRAM entry, or its own colour.
inline uint32_t packed_colour(const StaticCore* core, uint32_t packed) {
  uint16_t entry;
  std::memcpy(&entry, core->cgram + 2 * (packed & 0xFF), 2);  // little-endian, as CGRAM is
  return ((packed & kPackIndexed) ? entry : packed) & 0x7FFFu;
}

// Bit n & 63 of on[n >> 6] is set when OAM object n lies on `line`: line - y, modulo 256, below
// its height, and not wholly right of the picture (x above 256 with x + width - 1 below 512).
void objects_on_line(const StaticCore* core, uint32_t line, uint64_t on[2]);
// The same object by object (the general path of objects_on_line).
void objects_on_line_each(const StaticCore* core, uint32_t line, uint64_t on[2]);

// The objects and overlay sprites of `line` as the compositor takes them: only `packed` is sure
// to be filled. 1 when overlay sprites (pixels with their own colours) may be among them.
int compose_objects(const StaticCore* core, uint32_t line, ObjectLine* out);

// The front-pixel pick takes the 32-bit maximum of AVX2 (level 2) or SSE4.1 (level 1) where the
// processor has it, else SSE2 compares (level 0). `level` caps it at that level, -1 leaves it;
// returns the level taken. front_pick_runs: the runs of its code at `level` so far (spans of a
// line; a span of fewer than 8 pixels takes level 1 at most, one of fewer than 4 level 0).
int front_pick_level(int level);
uint64_t front_pick_runs(int level);

// Pixel resolution and the colour stage take 32 pixels at a time, and look up 64 colours at a
// time, with AVX-512 and its byte permutes (level 1) where the processor has them; else the
// front-pixel pick resolves the screens and the colour stage takes 8 pixels with SSE2 (level
// 0). `level` caps it at that level, -1 leaves it; returns the level taken. colour_stage_runs:
// the runs of its code at `level` so far (lines).
int colour_stage_level(int level);
uint64_t colour_stage_runs(int level);

// Background lines and objects decode each character row of 8 pixels in one AVX2 vector (level
// 1) where the processor has it, else in 64-bit words (level 0); background lines in order or by
// offset-per-tile columns take 16 groups at a time, objects on a line are found 64 at a time,
// the tile rows of a line's overlay sprites are decoded 16 at a time and object slivers are
// merged by masked stores, with AVX-512 and its byte-permute and bit-matrix instructions (level
// 2) where it has those. Direct colour lines in order take level 1 at most.
// The sites that dispatch on the decode's level, each with the levels it has code for: lines in
// order or by offset-per-tile columns (0-2), mosaic blocks of 2, 4 or 8 pixels (0, 1), the
// compositor's objects (0-2), the objects found on a line (0, 2) and the compositor's overlay
// sprites (0, 2).
enum DecodeSite { kDecodeLine, kDecodeMosaic, kDecodeObjects, kDecodeObjectsFound, kDecodeOverlaySprites, kDecodeSites };
extern IsaLevel decode_level;
extern IsaSite decode_sites[kDecodeSites];
// `level` caps the decode at that level, -1 leaves it; returns the level taken.
// planar_decode_runs: the runs of the code of `level` at site `site` so far.
int planar_decode_level(int level);
uint64_t planar_decode_runs(int site, int level);

// BG `bg` (0-3) along frame row `row` (the console's line row + 1) in the current mode, packed;
// unused layers give no pixels.
void fetch_bg_line(const StaticCore* core, uint32_t bg, uint32_t row, uint32_t out[256]);
// The same in modes 0-6 with every pixel located on its own, as ppu_fetch_bg_pixel does (the
// general path of fetch_bg_line); no pixels in mode 7.
void fetch_bg_line_by_pixel(const StaticCore* core, uint32_t bg, uint32_t row, uint32_t out[256]);

// The windows of one line: bit L of inside[w1 | w2 << 1] is layer L's window result.
struct WindowSetup {
  uint8_t left1, right1, left2, right2;
  uint8_t inside[4];
};
void window_setup(const StaticCore* core, WindowSetup* out);
inline uint8_t window_bits(const WindowSetup& w, uint32_t x) {
  const uint32_t in1 = (w.left1 <= x) & (x <= w.right1);
  const uint32_t in2 = (w.left2 <= x) & (x <= w.right2);
  return w.inside[in1 | (in2 << 1)];
}

}  // namespace ppu
