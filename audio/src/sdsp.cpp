// S-DSP registers, voice clocks, BRR decoding, interpolation, envelopes and the schedule.
#include <atomic>
#include <bit>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "sdsp_echo_steps.h"
#include "sdsp_internal.h"

using namespace sdsp_detail;

#ifdef VANTORIX_SDSP_PATH_COUNTS
SdspPathCounts& sdsp_path_counts() {
  static SdspPathCounts counts;
  return counts;
}
#endif

namespace {

// Voice 7 uses the ninth record while an overlay is attached.
inline SdspVoice* voice_of(SdspState* s, int v) {
  return &s->voices[(v == 7 && s->overlay_attached) ? 8 : v];
}

inline uint32_t vreg(int v, uint32_t r) { return static_cast<uint32_t>(v) * 16 + r; }


// Where a voice step records its register and audio-RAM reads. Direct: in the state, read by
// read. Held: in locals for steps 0-21 of a whole frame, stored by store() where that stretch
// ends or stops; it needs audio RAM and its bitmap, and the frame sets its step. In a whole
// frame both carry `samples`, each voice's interpolated sample as its step 3 finds it. A
// recorder also gives the steps their latches (latches()), marks written registers (mark) and
// answers a voice's key-on delay (delay, and delayed_before_step3 for its step 2, with keyed
// told of each key-on): both of these from the state, Clean (below) otherwise. Only Clean tells
// voices whose step 3 has none of its rare cases (plain) and voices mixed into the main and echo
// sums alone (main_and_echo), and only its reads are all of known bytes (known_only).
struct Direct {
  static constexpr bool known_only = false;
  SdspState* s;
  const int16_t* samples = nullptr;
  SdspState& latches() const { return *s; }
  bool plain(uint8_t) const { return false; }
  bool main_and_echo(uint8_t) const { return false; }
  void mark(uint32_t r) const { mark_written(s, r); }
  uint8_t delay(const SdspVoice* vc, int) const { return vc->kon_delay; }
  bool delayed_before_step3(const SdspVoice* vc, int) const { return vc->kon_delay != 0; }
  void keyed(uint8_t) const {}
  uint8_t reg(uint32_t r) const { return sdsp_detail::reg(s, r); }
  uint8_t read(uint16_t a, uint8_t* known) const { return aram_read(s, a, known); }
  uint16_t read_pair(uint16_t a, uint8_t* known) const { return aram_read_pair(s, a, known); }
};

struct Held {
  static constexpr bool known_only = false;
  SdspState* s;
  const int16_t* samples = nullptr;
  const uint8_t* aram;
  const uint8_t* bits;
  uint32_t reads = 0, known_reads = 0;
  uint16_t access_address;
  uint8_t access_step, access_known, last_register, last_register_step;
  uint8_t step = 0;
  explicit Held(SdspState* st)
      : s(st), aram(st->aram), bits(st->known), access_address(st->last_access_address),
        access_step(st->last_access_step), access_known(st->last_access_known),
        last_register(st->last_register), last_register_step(st->last_register_step) {}
  SdspState& latches() const { return *s; }
  bool plain(uint8_t) const { return false; }
  bool main_and_echo(uint8_t) const { return false; }
  void mark(uint32_t r) const { mark_written(s, r); }
  uint8_t delay(const SdspVoice* vc, int) const { return vc->kon_delay; }
  bool delayed_before_step3(const SdspVoice* vc, int) const { return vc->kon_delay != 0; }
  void keyed(uint8_t) const {}
  uint8_t reg(uint32_t r) {
    last_register = static_cast<uint8_t>(r);
    last_register_step = step;
    return s->regs[r];
  }
  uint8_t read(uint16_t a, uint8_t* known) {
    const uint32_t k = bits[a >> 3] >> (a & 7) & 1u;
    reads++;
    known_reads += k;
    access_step = step;
    access_address = a;
    access_known = static_cast<uint8_t>(k);
    *known = static_cast<uint8_t>(k);
    return k ? aram[a] : 0;
  }
  // Two reads; an even address has both bits in one bitmap byte.
  uint16_t read_pair(uint16_t a, uint8_t* known) {
    if (a & 1) [[unlikely]] {
      uint8_t k0, k1;
      const uint8_t lo = read(a, &k0);
      const uint8_t hi = read(static_cast<uint16_t>(a + 1), &k1);
      *known = k0 & k1;
      return static_cast<uint16_t>(lo | hi << 8);
    }
    const uint32_t k = bits[a >> 3] >> (a & 7) & 3u;
    const uint32_t k1 = k >> 1;
    reads += 2;
    known_reads += (k & 1) + k1;
    access_step = step;
    access_address = static_cast<uint16_t>(a + 1);
    access_known = static_cast<uint8_t>(k1);
    *known = k == 3;
    const uint32_t lo = (k & 1) ? aram[a] : 0u;
    const uint32_t hi = k1 ? aram[a + 1] : 0u;
    return static_cast<uint16_t>(lo | hi << 8);
  }
  void store() {
    s->aram_reads += reads;
    s->aram_known_reads += known_reads;
    s->aram_unknown_reads += reads - known_reads;
    reads = known_reads = 0;
    s->last_access_step = access_step;
    s->last_access_address = access_address;
    s->last_access_known = access_known;
    s->last_register = last_register;
    s->last_register_step = last_register_step;
  }
};

// What voice steps hand on to later ones (latches, output sums, key counts), by the state's
// names: the state's own fields for single steps and frames run step by step, locals for a
// clean frame's steps 0-21.
struct Latches {
  int32_t voice_out;
  int32_t main_out[2], echo_out[2], exempt_out[2];
  uint64_t key_ons, key_offs;
  uint16_t pitch, dir_entry, next_brr;
  uint8_t next_brr_known, srcn_latch, brr_header, brr_header_known, brr_byte, brr_byte_known;
  uint8_t looped, adsr1_latch, outx_buf, envx_buf, endx_buf;

  explicit Latches(const SdspState* s)
      : voice_out(s->voice_out), main_out{s->main_out[0], s->main_out[1]}, echo_out{s->echo_out[0], s->echo_out[1]},
        exempt_out{s->exempt_out[0], s->exempt_out[1]}, key_ons(s->key_ons), key_offs(s->key_offs), pitch(s->pitch),
        dir_entry(s->dir_entry), next_brr(s->next_brr), next_brr_known(s->next_brr_known), srcn_latch(s->srcn_latch),
        brr_header(s->brr_header), brr_header_known(s->brr_header_known), brr_byte(s->brr_byte),
        brr_byte_known(s->brr_byte_known), looped(s->looped), adsr1_latch(s->adsr1_latch), outx_buf(s->outx_buf),
        envx_buf(s->envx_buf), endx_buf(s->endx_buf) {}
  void store(SdspState* s) const {
    s->voice_out = voice_out;
    for (int ch = 0; ch < 2; ++ch) {
      s->main_out[ch] = main_out[ch];
      s->echo_out[ch] = echo_out[ch];
      s->exempt_out[ch] = exempt_out[ch];
    }
    s->key_ons = key_ons;
    s->key_offs = key_offs;
    s->pitch = pitch;
    s->dir_entry = dir_entry;
    s->next_brr = next_brr;
    s->next_brr_known = next_brr_known;
    s->srcn_latch = srcn_latch;
    s->brr_header = brr_header;
    s->brr_header_known = brr_header_known;
    s->brr_byte = brr_byte;
    s->brr_byte_known = brr_byte_known;
    s->looped = looped;
    s->adsr1_latch = adsr1_latch;
    s->outx_buf = outx_buf;
    s->envx_buf = envx_buf;
    s->endx_buf = endx_buf;
  }
};

// Steps 0-21 of a frame without an overlay whose audio-RAM reads are all of known bytes
// (clean_reads). They cannot stop, and from step 22 on the echo's reads and registers replace
// the last access and register they would record; so the voices run one after the other with
// the latches in locals, reads are plain loads, and store() adds the count clean_reads made.
// The registers' written bits are marked by the frame.
struct Clean {
  static constexpr bool known_only = true;
  SdspState* s;
  const int16_t* samples;
  const uint8_t* aram;
  Latches l;
  uint32_t reads;
  uint8_t step = 0;
  uint8_t keyed_on = 0;  // voices 1-7 keyed on at their step 3 so far
  uint8_t unusual;       // voice 0, and voices 1-7 whose step 3 may modulate, take noise, reset or key
  uint8_t not_echo;      // voices exempt from the master volume percent or not in the echo
  Clean(SdspState* st, const int16_t* smp, uint32_t n)
      : s(st), samples(smp), aram(st->aram), l(st), reads(n),
        unusual(static_cast<uint8_t>(1u | st->pmon_latch | st->non_latch |
                                     (st->every_other ? st->kof_latch | st->kon_latch : 0) |
                                     ((st->regs[kDspFlg] & 0x80) ? 0xFF : 0))),
        not_echo(static_cast<uint8_t>(st->exempt_mask | ~st->eon_latch)) {}
  Latches& latches() { return l; }
  // Voices 1-7 of a plain step 3 are out of their key-on delay (see delay) and stay so.
  bool plain(uint8_t b) const { return !(unusual & b); }
  bool main_and_echo(uint8_t b) const { return !(not_echo & b); }
  void mark(uint32_t) const {}
  // A voice's key-on delay, without reading it back: voices 1-7 begin a clean frame out of
  // their delay, so it is 5 once their step 3 keys them on and 0 before (their step 2) and else.
  uint8_t delay(const SdspVoice* vc, int v) const { return v == 0 ? vc->kon_delay : (keyed_on >> v & 1) * 5; }
  bool delayed_before_step3(const SdspVoice* vc, int v) const { return v == 0 && vc->kon_delay != 0; }
  void keyed(uint8_t b) { keyed_on |= b; }
  uint8_t reg(uint32_t r) const { return s->regs[r]; }
  uint8_t read(uint16_t a, uint8_t* known) const {
    *known = 1;
    return aram[a];
  }
  uint16_t read_pair(uint16_t a, uint8_t* known) const {
    *known = 1;
    if (a == 0xFFFF) [[unlikely]] return static_cast<uint16_t>(aram[a] | aram[0] << 8);
    uint16_t w;
    std::memcpy(&w, aram + a, 2);
    return w;
  }
  void store() {
    l.store(s);
    s->aram_reads += reads;
    s->aram_known_reads += reads;
  }
};

// A quiet frame (Q true) is one in which no voice was ever keyed on, none is keyed during it,
// every envelope and the last voice output are 0 and the output sums are inside 16 bits
// (quiet_frame): then these fields keep the values returned here all frame long, and the
// schedule is compiled with them as constants.
template <bool Q> inline uint8_t started(const SdspVoice* vc) { return Q ? 0 : vc->started; }
template <bool Q> inline int32_t envelope(const SdspVoice* vc) { return Q ? 0 : vc->envelope; }
template <bool Q> inline uint8_t env_mode(const SdspVoice* vc) { return Q ? kEnvRelease : vc->env_mode; }
template <bool Q, class L> inline int32_t voice_out(const L& l) { return Q ? 0 : l.voice_out; }

template <class T>
[[gnu::always_inline]] inline void v1(T& t, int v) {
  SdspState* s = t.s;
  auto& l = t.latches();
  l.dir_entry = static_cast<uint16_t>(s->dir_latch * 256 + l.srcn_latch * 4);
  l.srcn_latch = t.reg(vreg(v, kDspSrcn));
}

// Start address during key-on, loop address otherwise; a never-keyed voice reads nothing.
// F: run by whole frames (run_frame), with the same results as single steps.
template <bool Q, bool F = false, class T>
[[gnu::always_inline]] inline void v2(T& t, int v) {
  SdspState* s = t.s;
  auto& l = t.latches();
  SdspVoice* vc = voice_of(s, v);
  const bool delayed = !Q && t.delayed_before_step3(vc, v);
  if (started<Q>(vc) || delayed) {
    const uint16_t a = static_cast<uint16_t>(l.dir_entry + (delayed ? 0 : 2));
    if (F) {
      l.next_brr = t.read_pair(a, &l.next_brr_known);
    } else {
      uint8_t k0, k1;
      const uint8_t lo = t.read(a, &k0);
      const uint8_t hi = t.read(static_cast<uint16_t>(a + 1), &k1);
      l.next_brr = static_cast<uint16_t>(lo | hi << 8);
      l.next_brr_known = k0 & k1;
    }
  }
  l.adsr1_latch = t.reg(vreg(v, kDspAdsr1));
  l.pitch = t.reg(vreg(v, kDspPitchL));
}

template <class T>
[[gnu::always_inline]] inline void v3a(T& t, int v) {
  auto& l = t.latches();
  l.pitch = static_cast<uint16_t>(l.pitch | (t.reg(vreg(v, kDspPitchH)) & 0x3F) << 8);
}

template <bool Q, class T>
[[gnu::always_inline]] inline void v3b(T& t, int v) {
  SdspState* s = t.s;
  auto& l = t.latches();
  SdspVoice* vc = voice_of(s, v);
  if (!started<Q>(vc)) return;
  l.brr_byte = t.read(static_cast<uint16_t>(vc->brr_address + vc->brr_offset), &l.brr_byte_known);
  l.brr_header = t.read(vc->brr_address, &l.brr_header_known);
}

template <bool Q, class T>
[[gnu::always_inline]] inline void run_envelope(T& t, SdspVoice* vc, int v) {
  SdspState* s = t.s;
  auto& l = t.latches();
  int32_t env = envelope<Q>(vc);
  if (env_mode<Q>(vc) == kEnvRelease) {
    env -= 8;
    vc->envelope = env < 0 ? 0 : env;
    return;
  }
  int32_t e;
  uint32_t rate, level;  // level: bits 5-7 of ADSR2 or GAIN
  const uint8_t adsr1 = l.adsr1_latch;
  if (adsr1 & 0x80) {
    const uint32_t c = word_of(t.reg(vreg(v, kDspAdsr2)));
    level = c >> 5;
    if (vc->env_mode == kEnvAttack) {
      if ((adsr1 & 0x0F) == 0x0F) {
        rate = 31;
        e = env + 1024;
      } else {
        rate = (adsr1 & 0x0F) * 2u + 1;
        e = env + 32;
      }
    } else {
      rate = vc->env_mode == kEnvDecay ? ((adsr1 >> 4) & 7) * 2u + 16 : c & 0x1Fu;
      e = env - ((env - 1) >> 8) - 1;
    }
  } else {
    const uint32_t c = word_of(t.reg(vreg(v, kDspGain)));
    level = c >> 5;
    if (!(c & 0x80)) {
      rate = 31;
      e = static_cast<int32_t>(c * 16);
    } else {
      rate = c & 0x1Fu;
      switch ((c >> 5) & 3) {
        case 0: e = env - 32; break;
        case 1: e = env - ((env - 1) >> 8) - 1; break;
        case 2: e = env + 32; break;
        default: e = env + (static_cast<uint32_t>(vc->hidden_envelope) < 0x600 ? 32 : 8); break;
      }
    }
  }
  if (vc->env_mode == kEnvDecay && (e >> 8) == static_cast<int32_t>(level)) vc->env_mode = kEnvSustain;
  vc->hidden_envelope = e;
  if (e < 0 || e > 2047) {
    e = e < 0 ? 0 : 2047;
    if (vc->env_mode == kEnvAttack) vc->env_mode = kEnvDecay;
  }
  if (sdsp_rate_fires(rate, s->counter)) vc->envelope = e;
}

[[gnu::always_inline]] inline int32_t interpolate(const SdspVoice* vc) {
  const int32_t i = (vc->interp_pos >> 4) & 0xFF;
  // Ring positions n to n + 3 modulo 12 (interp_pos >> 12 is at most 7, ring_pos at most 11).
  int32_t n = (vc->interp_pos >> 12) + vc->ring_pos;
  if (static_cast<uint32_t>(n) < 24) n -= n >= 12 ? 12 : 0;
  else n %= 12;
  const int32_t n1 = n == 11 ? 0 : n + 1;
  const int32_t n2 = n1 == 11 ? 0 : n1 + 1;
  const int32_t n3 = n2 == 11 ? 0 : n2 + 1;
  const int16_t* r = vc->ring;
  const int32_t s0 = r[n], s1 = r[n1], s2 = r[n2], s3 = r[n3];
  int32_t sum = ((kSdspGaussian[255 - i] * s0) >> 11) + ((kSdspGaussian[511 - i] * s1) >> 11) +
                ((kSdspGaussian[256 + i] * s2) >> 11);
  sum = static_cast<int16_t>(sum);
  sum += (kSdspGaussian[i] * s3) >> 11;
  return clamp16(sum) & ~1;
}

// Gaussian weights of the four ring samples for each fractional position, in ring order.
struct GaussianRows {
  int16_t w[256][4];
  GaussianRows() {
    for (int i = 0; i < 256; ++i) {
      w[i][0] = static_cast<int16_t>(kSdspGaussian[255 - i]);
      w[i][1] = static_cast<int16_t>(kSdspGaussian[511 - i]);
      w[i][2] = static_cast<int16_t>(kSdspGaussian[256 + i]);
      w[i][3] = static_cast<int16_t>(kSdspGaussian[i]);
    }
  }
};
const GaussianRows kGaussianRows;

// Ring positions n to n + 3 modulo 12 for n below 24.
struct RingTaps {
  uint8_t at[24][4];
};
constexpr RingTaps ring_taps() {
  RingTaps t{};
  for (int n = 0; n < 24; ++n)
    for (int k = 0; k < 4; ++k) t.at[n][k] = static_cast<uint8_t>((n + k) % 12);
  return t;
}
constexpr RingTaps kRingTaps = ring_taps();

// interpolate by the two tables; positions past the tables take the general form.
[[gnu::always_inline]] inline int32_t interpolate_by_rows(const SdspVoice* vc) {
  const int32_t n = (vc->interp_pos >> 12) + vc->ring_pos;
  if (static_cast<uint32_t>(n) >= 24) [[unlikely]] return interpolate(vc);
  const uint8_t* t = kRingTaps.at[n];
  const int16_t* w = kGaussianRows.w[(vc->interp_pos >> 4) & 0xFF];
  const int16_t* r = vc->ring;
  int32_t sum = ((w[0] * r[t[0]]) >> 11) + ((w[1] * r[t[1]]) >> 11) + ((w[2] * r[t[2]]) >> 11);
  sum = static_cast<int16_t>(sum);
  sum += (w[3] * r[t[3]]) >> 11;
  return clamp16_seldom(sum) & ~1;
}

// Each voice's interpolated sample as its step 3 finds it at a frame's start (step 3 does not
// use it for a voice without envelope).
void frame_samples_by_rows(const SdspState* s, int16_t out[8]) {
#pragma GCC unroll 8
  for (int v = 0; v < 8; ++v) {
    const SdspVoice* vc = voice_of(const_cast<SdspState*>(s), v);
    out[v] = static_cast<int16_t>(interpolate_by_rows(vc));
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define VANTORIX_SDSP_WIDE_SAMPLES 1
#define VANTORIX_SAMPLES_TARGET __attribute__((target("avx")))

// Byte shuffles that gather ring samples n to n + 3 modulo 12 (n below 24) into words 0-3: from
// ring[0..7] for those below 8 (low), from ring[4..11] for the others (high).
struct TapShuffles {
  alignas(16) uint8_t low[24][16];
  alignas(16) uint8_t high[24][16];
};
constexpr TapShuffles tap_shuffles() {
  TapShuffles m{};
  for (int n = 0; n < 24; ++n)
    for (int k = 0; k < 8; ++k) {
      const int tap = (n + k / 2) % 12, byte = 2 * tap + (k & 1);
      m.low[n][k] = static_cast<uint8_t>(tap < 8 ? byte : 0x80);
      m.high[n][k] = static_cast<uint8_t>(tap >= 8 ? byte - 8 : 0x80);
      m.low[n][k + 8] = m.high[n][k + 8] = 0x80;
    }
  return m;
}
constexpr TapShuffles kTapShuffles = tap_shuffles();

// A voice's four ring samples (words 0-3) and their weights, as interpolate_by_rows takes them.
VANTORIX_SAMPLES_TARGET inline __m128i ring_taps_of(const SdspVoice* vc, int32_t n) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&vc->ring[0]));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&vc->ring[4]));
  return _mm_or_si128(_mm_shuffle_epi8(low, _mm_load_si128(reinterpret_cast<const __m128i*>(kTapShuffles.low[n]))),
                      _mm_shuffle_epi8(high, _mm_load_si128(reinterpret_cast<const __m128i*>(kTapShuffles.high[n]))));
}
VANTORIX_SAMPLES_TARGET inline __m128i weights_of(const SdspVoice* vc) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kGaussianRows.w[(vc->interp_pos >> 4) & 0xFF]));
}

// frame_samples_by_rows two voices at a time in 16-bit lanes: each product's bits 11-26 from its
// high and low words (it fits 16 bits), the first three summed with the wrap the 16-bit sum has,
// the fourth added saturating (the clamp).
VANTORIX_SAMPLES_TARGET void frame_samples_wide(const SdspState* s, int16_t out[8]) {
#pragma GCC unroll 4
  for (int v = 0; v < 8; v += 2) {
    const SdspVoice* a = voice_of(const_cast<SdspState*>(s), v);
    const SdspVoice* b = voice_of(const_cast<SdspState*>(s), v + 1);
    const int32_t na = (a->interp_pos >> 12) + a->ring_pos, nb = (b->interp_pos >> 12) + b->ring_pos;
    if ((static_cast<uint32_t>(na) | static_cast<uint32_t>(nb)) >= 24) [[unlikely]] {
      out[v] = static_cast<int16_t>(interpolate(a));
      out[v + 1] = static_cast<int16_t>(interpolate(b));
      continue;
    }
    const __m128i r = _mm_unpacklo_epi64(ring_taps_of(a, na), ring_taps_of(b, nb));
    const __m128i w = _mm_unpacklo_epi64(weights_of(a), weights_of(b));
    const __m128i t = _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epi16(w, r), 5), _mm_srli_epi16(_mm_mullo_epi16(w, r), 11));
    const __m128i first3 = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi64(t, 16)), _mm_srli_epi64(t, 32));
    const __m128i sum = _mm_and_si128(_mm_adds_epi16(first3, _mm_srli_epi64(t, 48)), _mm_set1_epi16(-2));
    out[v] = static_cast<int16_t>(_mm_extract_epi16(sum, 0));
    out[v + 1] = static_cast<int16_t>(_mm_extract_epi16(sum, 4));
  }
}

int best_sample_level() { return __builtin_cpu_supports("avx") ? 1 : 0; }
#else
int best_sample_level() { return 0; }
#endif

std::atomic<int> g_sample_level{-1};  // -1 until the processor is asked

inline int sample_level() {
  int level = g_sample_level.load(std::memory_order_relaxed);
  if (level < 0) {
    level = best_sample_level();
    g_sample_level.store(level, std::memory_order_relaxed);
  }
  return level;
}

#ifdef VANTORIX_SDSP_PATH_COUNTS
uint64_t g_sample_runs[2];  // by level
#define SDSP_SAMPLES_RAN(level) (++g_sample_runs[level])
#else
#define SDSP_SAMPLES_RAN(level) ((void)0)
#endif

inline void samples_at_start(const SdspState* s, int16_t out[8]) {
#if VANTORIX_SDSP_WIDE_SAMPLES
  if (sample_level()) {
    SDSP_SAMPLES_RAN(1);
    return frame_samples_wide(s, out);
  }
#endif
  SDSP_SAMPLES_RAN(0);
  frame_samples_by_rows(s, out);
}

template <bool Q, bool F = false, class T>
[[gnu::always_inline]] inline int v3c(T& t, int v) {
  SdspState* s = t.s;
  auto& l = t.latches();
  SdspVoice* vc = voice_of(s, v);
  const uint8_t b = static_cast<uint8_t>(1u << v);
  const bool plain = t.plain(b);
  if (!plain && (s->pmon_latch & b)) [[unlikely]] {
    const int32_t p = l.pitch;
    l.pitch = static_cast<uint16_t>((p + (((voice_out<Q>(l) >> 5) * p) >> 10)) & 0x7FFF);
  }
  if (!Q && !plain && t.delay(vc, v) != 0) [[unlikely]] {
    if (vc->kon_delay == 5) {
      if (!l.next_brr_known) return kSdspUnknownByte;
      vc->brr_address = l.next_brr;
      vc->brr_offset = 1;
      vc->ring_pos = 0;
      l.brr_header = 0;
      l.brr_header_known = 1;
      vc->started = 1;
    }
    vc->kon_delay--;
    vc->envelope = 0;
    vc->hidden_envelope = 0;
    vc->interp_pos = (vc->kon_delay & 3) == 0 ? 0 : 0x4000;
    l.pitch = 0;
  }
  // A voice without envelope gives 0 whatever its sample.
  const int32_t env = envelope<Q>(vc);
  int32_t sample = 0;
  if (F && plain) {
    sample = t.samples[v];
  } else if (env == 0) {
  } else if (!plain && (s->non_latch & b)) [[unlikely]] {
    sample = static_cast<int16_t>(s->noise * 2);
  } else {
    sample = F ? t.samples[v] : interpolate(vc);
  }
  const int32_t out = ((sample * env) >> 11) & ~1;
  l.voice_out = out;
  vc->last_output = static_cast<int16_t>(out);
  vc->envx = static_cast<uint8_t>(env >> 4);
  if (!T::known_only && started<Q>(vc) && !l.brr_header_known) [[unlikely]] return kSdspUnknownByte;
  // A soft reset or a block's end without loop releases the voice at 0.
  if (!Q && ((!plain && (s->regs[kDspFlg] & 0x80)) || (l.brr_header & 3) == 1)) [[unlikely]] {
    vc->env_mode = kEnvRelease;
    vc->envelope = 0;
  }
  if (!plain && s->every_other) {
    if (s->kof_latch & b) [[unlikely]] {
      vc->env_mode = kEnvRelease;
      l.key_offs++;
    }
    if (s->kon_latch & b) [[unlikely]] {
      t.keyed(b);
      vc->kon_delay = 5;
      vc->env_mode = kEnvAttack;
      l.key_ons++;
    }
  }
  if (Q || plain || t.delay(vc, v) == 0) run_envelope<Q>(t, vc, v);
  return 0;
}

template <bool Q, bool F = false, class T>
[[gnu::always_inline]] inline int v3(T& t, int v) {
  v3a(t, v);
  v3b<Q>(t, v);
  return v3c<Q, F>(t, v);
}

// Four nybbles of the header's shift and filter into consecutive ring positions from the block's
// data byte and the byte after it, `next`.
void decode_group(SdspVoice* vc, uint8_t header, uint8_t byte, uint8_t next) {
  const uint32_t data = static_cast<uint32_t>(byte) << 8 | next;
  const int shift = header >> 4;
  const int filter = (header >> 2) & 3;
  int pos = vc->ring_pos;
  for (int k = 0; k < 4; ++k) {
    const int32_t nyb = static_cast<int32_t>((data >> (12 - 4 * k)) & 0xF) ^ 8;
    int32_t smp = nyb - 8;  // sign-extended
    if (shift >= 13) {
      smp = smp < 0 ? -2048 : 0;
    } else {
      smp = (smp * (1 << shift)) >> 1;
    }
    const int32_t p1 = vc->ring[(pos + 11) % 12] >> 1;
    const int32_t p2 = vc->ring[(pos + 10) % 12] >> 1;
    switch (filter) {
      case 1: smp += p1 + ((-p1) >> 4); break;
      case 2: smp += 2 * p1 + ((-3 * p1) >> 5) - p2 + (p2 >> 4); break;
      case 3: smp += 2 * p1 + ((-13 * p1) >> 6) - p2 + ((3 * p2) >> 4); break;
      default: break;
    }
    vc->ring[pos] = static_cast<int16_t>(clamp16(smp) * 2);
    ++pos;
  }
  vc->ring_pos = static_cast<uint8_t>(pos >= 12 ? 0 : pos);
  vc->groups_decoded++;
}

// Four samples of one filter from the header's shift, with the two previous samples carried.
template <int Filter>
[[gnu::always_inline]] inline void decode_nybbles(int16_t* out, uint32_t data, int shift, int32_t p1, int32_t p2) {
  for (int k = 0; k < 4; ++k) {
    int32_t smp = static_cast<int32_t>(data << (16 + 4 * k)) >> 28;
    if (shift >= 13) {
      smp = smp < 0 ? -2048 : 0;
    } else {
      smp = (smp * (1 << shift)) >> 1;
    }
    if (Filter == 1) smp = (smp + p1) + ((-p1) >> 4);
    if (Filter == 2) smp = (smp + 2 * p1 - p2 + (p2 >> 4)) + ((-3 * p1) >> 5);
    if (Filter == 3) smp = (smp + 2 * p1 - p2 + ((3 * p2) >> 4)) + ((-13 * p1) >> 6);
    const int32_t clamped = clamp16_seldom(smp);
    out[k] = static_cast<int16_t>(clamped * 2);
    p2 = p1;
    p1 = static_cast<int32_t>(static_cast<uint32_t>(clamped) << 17) >> 17;  // the stored sample >> 1
  }
}

// decode_group by decode_nybbles; a ring position past 8 (only a restored state holds one)
// takes the general form.
void decode_group_carried(SdspVoice* vc, uint8_t header, uint8_t byte, uint8_t next) {
  const int pos = vc->ring_pos;
  if (pos > 8) return decode_group(vc, header, byte, next);
  const uint32_t data = static_cast<uint32_t>(byte) << 8 | next;
  const int shift = header >> 4;
  int16_t* out = &vc->ring[pos];
  const int32_t p1 = vc->ring[pos == 0 ? 11 : pos - 1] >> 1;
  const int32_t p2 = vc->ring[pos <= 1 ? pos + 10 : pos - 2] >> 1;
  switch ((header >> 2) & 3) {
    case 0: decode_nybbles<0>(out, data, shift, p1, p2); break;
    case 1: decode_nybbles<1>(out, data, shift, p1, p2); break;
    case 2: decode_nybbles<2>(out, data, shift, p1, p2); break;
    default: decode_nybbles<3>(out, data, shift, p1, p2); break;
  }
  vc->ring_pos = static_cast<uint8_t>(pos + 4 >= 12 ? 0 : pos + 4);
  vc->groups_decoded++;
}

template <bool Q, class T>
[[gnu::always_inline]] inline void mix(T& t, int v, int ch) {
  SdspState* s = t.s;
  auto& l = t.latches();
  const uint8_t b = static_cast<uint8_t>(1u << v);
  const int32_t amp = (voice_out<Q>(l) * static_cast<int8_t>(t.reg(vreg(v, kDspVolL + ch)))) >> 7;
  if (Q) return;  // adds 0 to sums that stay inside 16 bits all frame long
  if (t.main_and_echo(b)) {
    l.main_out[ch] = clamp16_seldom(l.main_out[ch] + amp);
    l.echo_out[ch] = clamp16_seldom(l.echo_out[ch] + amp);
    return;
  }
  if (s->exempt_mask & b) [[unlikely]] {
    l.exempt_out[ch] = clamp16_seldom(l.exempt_out[ch] + amp);
  } else {
    l.main_out[ch] = clamp16_seldom(l.main_out[ch] + amp);
  }
  if (s->eon_latch & b) l.echo_out[ch] = clamp16_seldom(l.echo_out[ch] + amp);
}

template <bool Q, bool F = false, class T>
[[gnu::always_inline]] inline int v4(T& t, int v) {
  SdspState* s = t.s;
  auto& l = t.latches();
  SdspVoice* vc = voice_of(s, v);
  l.looped = 0;
  if (vc->interp_pos >= 0x4000 && started<Q>(vc)) {
    uint8_t next_known;
    const uint8_t next = t.read(static_cast<uint16_t>(vc->brr_address + vc->brr_offset + 1), &next_known);
    if (!T::known_only && (!l.brr_header_known || !l.brr_byte_known || !next_known)) return kSdspUnknownByte;
    if (F) {
      decode_group_carried(vc, l.brr_header, l.brr_byte, next);
    } else {
      decode_group(vc, l.brr_header, l.brr_byte, next);
    }
    if (vc->brr_offset < 7) {
      vc->brr_offset = static_cast<uint16_t>(vc->brr_offset + 2);
    } else {
      if (l.brr_header & 1) {
        if (!T::known_only && !l.next_brr_known) return kSdspUnknownByte;
        vc->brr_address = l.next_brr;
        l.looped = static_cast<uint8_t>(1u << v);
      } else {
        vc->brr_address = static_cast<uint16_t>(vc->brr_address + 9);
      }
      vc->brr_offset = 1;
    }
  }
  const int32_t pos = (vc->interp_pos & 0x3FFF) + l.pitch;
  vc->interp_pos = pos > 0x7FFF ? 0x7FFF : pos;
  mix<Q>(t, v, 0);
  return 0;
}

template <bool Q, class T>
[[gnu::always_inline]] inline void v5(T& t, int v) {
  SdspState* s = t.s;
  auto& l = t.latches();
  SdspVoice* vc = voice_of(s, v);
  mix<Q>(t, v, 1);
  uint8_t endx = static_cast<uint8_t>(s->regs[kDspEndx] | l.looped);
  const uint8_t b = static_cast<uint8_t>(1u << v);
  if (!Q && !t.plain(b) && t.delay(vc, v) == 5) endx = static_cast<uint8_t>(endx & ~b);
  l.endx_buf = endx;
}

template <bool Q, class T>
[[gnu::always_inline]] inline void v6(T& t, int) {
  auto& l = t.latches();
  l.outx_buf = static_cast<uint8_t>(voice_out<Q>(l) >> 8);
}

template <class T>
[[gnu::always_inline]] inline void v7(T& t, int v) {
  auto& l = t.latches();
  t.s->regs[kDspEndx] = l.endx_buf;
  t.mark(kDspEndx);
  l.envx_buf = voice_of(t.s, v)->envx;
}

template <class T>
[[gnu::always_inline]] inline void v8(T& t, int v) {
  t.s->regs[vreg(v, kDspOutx)] = t.latches().outx_buf;
  t.mark(vreg(v, kDspOutx));
}

template <class T>
[[gnu::always_inline]] inline void v9(T& t, int v) {
  t.s->regs[vreg(v, kDspEnvx)] = t.latches().envx_buf;
  t.mark(vreg(v, kDspEnvx));
}

[[gnu::always_inline]] inline void toggle_every_other(SdspState* s) {
  s->every_other ^= 1;
  if (s->every_other) s->new_kon = static_cast<uint8_t>(s->new_kon & ~s->kon_latch);
}

[[gnu::always_inline]] inline void latch_keys_and_count(SdspState* s) {
  if (s->every_other) {
    s->kon_latch = s->new_kon;
    s->kof_latch = reg(s, kDspKof);
  }
  s->counter = s->counter == 0 ? 30719 : static_cast<uint16_t>(s->counter - 1);
}

#define TRY(...)                           \
  do {                                     \
    if (int e_ = (__VA_ARGS__)) return e_; \
  } while (0)

// Step `step` (s->step, which a whole frame stores only from step 22 on); steps 0-21 record
// their reads through t, steps 22-31 straight into the state. B: no overlay, so the frame
// stops only where a step fails (see echo_22).
template <bool Q, bool F, bool B = false, class T>
[[gnu::always_inline]] inline int main_schedule(SdspState* s, T& t, uint32_t step) {
  Direct d{s, t.samples};
  switch (step) {
    case 0: v5<Q>(t, 0); v2<Q, F>(t, 1); return 0;
    case 1: v6<Q>(t, 0); return v3<Q, F>(t, 1);
    case 2: v7(t, 0); TRY(v4<Q, F>(t, 1)); v1(t, 3); return 0;
    case 3: v8(t, 0); v5<Q>(t, 1); v2<Q, F>(t, 2); return 0;
    case 4: v9(t, 0); v6<Q>(t, 1); return v3<Q, F>(t, 2);
    case 5: v7(t, 1); TRY(v4<Q, F>(t, 2)); v1(t, 4); return 0;
    case 6: v8(t, 1); v5<Q>(t, 2); v2<Q, F>(t, 3); return 0;
    case 7: v9(t, 1); v6<Q>(t, 2); return v3<Q, F>(t, 3);
    case 8: v7(t, 2); TRY(v4<Q, F>(t, 3)); v1(t, 5); return 0;
    case 9: v8(t, 2); v5<Q>(t, 3); v2<Q, F>(t, 4); return 0;
    case 10: v9(t, 2); v6<Q>(t, 3); return v3<Q, F>(t, 4);
    case 11: v7(t, 3); TRY(v4<Q, F>(t, 4)); v1(t, 6); return 0;
    case 12: v8(t, 3); v5<Q>(t, 4); v2<Q, F>(t, 5); return 0;
    case 13: v9(t, 3); v6<Q>(t, 4); return v3<Q, F>(t, 5);
    case 14: v7(t, 4); TRY(v4<Q, F>(t, 5)); v1(t, 7); return 0;
    case 15: v8(t, 4); v5<Q>(t, 5); v2<Q, F>(t, 6); return 0;
    case 16: v9(t, 4); v6<Q>(t, 5); return v3<Q, F>(t, 6);
    case 17: v1(t, 0); v7(t, 5); return v4<Q, F>(t, 6);
    case 18: v8(t, 5); v5<Q>(t, 6); v2<Q, F>(t, 7); return 0;
    case 19: v9(t, 5); v6<Q>(t, 6); return v3<Q, F>(t, 7);
    case 20: v1(t, 1); v7(t, 6); return v4<Q, F>(t, 7);
    case 21: v8(t, 6); v5<Q>(t, 7); v2<Q, F>(t, 0); return 0;
    case 22: v3a(d, 0); v9(d, 6); v6<Q>(d, 7); echo_22<F, B>(s); return 0;
    case 23: v7(d, 7); echo_23<F, B>(s); return 0;
    case 24: v8(d, 7); echo_24<B>(s); return 0;
    case 25: v3b<Q>(d, 0); v9(d, 7); echo_25<B>(s); return 0;
    case 26: echo_26(s); return 0;
    case 27:
      s->pmon_latch = static_cast<uint8_t>(reg(s, kDspPmon) & 0xFE);
      return echo_27<B>(s);
    case 28:
      s->non_latch = reg(s, kDspNon);
      s->eon_latch = reg(s, kDspEon);
      s->dir_latch = reg(s, kDspDir);
      echo_28<B>(s);
      return 0;
    case 29: toggle_every_other(s); echo_29<B>(s); return 0;
    case 30: {
      latch_keys_and_count(s);
      if (sdsp_rate_fires(reg(s, kDspFlg) & 0x1Fu, s->counter)) {
        const uint32_t n = s->noise;
        s->noise = static_cast<uint16_t>(((((n ^ (n << 1)) & 2) << 13) ^ (n >> 1)) & 0x7FFF);
      }
      if (int e = v3c<Q, F>(d, 0)) {
        echo_30_stopped<B>(s);
        return e;
      }
      echo_30<B>(s);
      return 0;
    }
    case 31: TRY(v4<Q, F>(d, 0)); v1(d, 2); return 0;
    default: return kSdspBadStep;
  }
}

// Voice 7 alone, no noise, pitch modulation or echo traffic.
int overlay_schedule(SdspState* s) {
  Direct d{s};
  switch (s->step) {
    case 14:
      s->dir_entry = static_cast<uint16_t>(s->dir_latch * 256 + reg(s, vreg(7, kDspSrcn)) * 4);
      s->srcn_latch = reg(s, vreg(7, kDspSrcn));
      return 0;
    case 18: v2<false>(d, 7); return 0;
    case 19: return v3<false>(d, 7);
    case 20: return v4<false>(d, 7);
    case 21: v5<false>(d, 7); return 0;
    case 22: v6<false>(d, 7); return 0;
    case 23: v7(d, 7); return 0;
    case 24: v8(d, 7); return 0;
    case 25: v9(d, 7); return 0;
    case 26: echo_26(s); return 0;
    case 27: return echo_27(s);
    case 28: s->dir_latch = reg(s, kDspDir); return 0;
    case 29: toggle_every_other(s); return 0;
    case 30: latch_keys_and_count(s); return 0;
    default: return s->step > 31 ? kSdspBadStep : 0;
  }
}

}  // namespace

void sdsp_detail::frame_samples(const SdspState* s, int16_t out[8]) { samples_at_start(s, out); }

int sdsp_detail::sample_level(int level) {
  if (level >= 0) {
    const int best = best_sample_level();
    g_sample_level.store(level < best ? level : best, std::memory_order_relaxed);
  }
  return ::sample_level();
}

uint64_t sdsp_detail::sample_runs(int level) {
#ifdef VANTORIX_SDSP_PATH_COUNTS
  if (level == 0 || level == 1) return g_sample_runs[level];
#else
  (void)level;
#endif
  return 0;
}

void sdsp_reset(SdspState* s, uint8_t* aram, uint8_t* known) {
  if (s == nullptr) return;
  std::memset(s, 0, sizeof *s);
  s->master_volume = 32768;
  s->output_hash = kSdspHashBasis;
  s->aram = aram;
  s->known = known;
  s->noise = 0x4000;
  s->every_other = 1;
  s->main_known[0] = s->main_known[1] = 1;
  s->echo_out_known[0] = s->echo_out_known[1] = 1;
  std::memset(s->reg_written, 0xFF, sizeof s->reg_written);
  s->new_kon = s->regs[kDspKon];
  s->dir_latch = s->regs[kDspDir];
  s->esa_latch = s->regs[kDspEsa];
  s->regs[kDspFlg] = 0xE0;
}

int sdsp_write(SdspState* s, uint32_t r, uint8_t value) {
  if (s == nullptr) return kSdspNoState;
  r &= 0x7F;
  s->regs[r] = value;
  mark_written(s, r);
  s->register_writes++;
  if ((r & 0x0F) == kDspEnvx) s->envx_buf = value;
  if ((r & 0x0F) == kDspOutx) s->outx_buf = value;
  if (r == kDspKon) s->new_kon = value;
  if (r == kDspEndx) {
    s->endx_buf = 0;
    s->regs[kDspEndx] = 0;
  }
  return s->error;
}

int sdsp_read(SdspState* s, uint32_t r, uint8_t* value) {
  if (s == nullptr || value == nullptr) return kSdspNoState;
  r &= 0x7F;
  if (!(s->reg_written[r >> 3] >> (r & 7) & 1)) {
    s->error = kSdspUnwrittenRead;
    return s->error;
  }
  *value = s->regs[r];
  s->register_reads++;
  return 0;
}

int sdsp_step(SdspState* s) {
  if (s == nullptr) return kSdspNoState;
  if (s->error) return s->error;
  if (s->overlay != nullptr) {
    s->overlay->regs[kDspMvolL] = s->regs[kDspMvolL];
    s->overlay->regs[kDspMvolR] = s->regs[kDspMvolR];
    if (int e = sdsp_step(s->overlay)) {
      s->error = e;
      return e;
    }
  }
  Direct d{s};
  if (int e = s->is_overlay ? overlay_schedule(s) : main_schedule<false, false>(s, d, s->step)) {
    s->error = e;
    return e;
  }
  s->steps_performed++;
  s->step = static_cast<uint8_t>((s->step + 1) & 31);
  if (s->step == 0) s->sample_periods++;
  return 0;
}

namespace {

inline uint32_t outside16(int32_t v) { return static_cast<uint32_t>(v) + 32768u > 0xFFFFu; }
static_assert(kEnvRelease == 0);

// No voice keyed, none about to be and nothing sounding: what a quiet frame (Q) assumes.
// (Release is mode 0, so any non-zero field of a voice rules it out.)
int quiet_frame(const SdspState* s) {
  if (s->kon_latch | s->new_kon || s->voice_out) return 0;  // mostly so while voices sound
  uint32_t busy = 0;
  for (int ch = 0; ch < 2; ++ch)
    busy |= outside16(s->main_out[ch]) | outside16(s->echo_out[ch]) | outside16(s->exempt_out[ch]);
  for (int v = 0; v < 8; ++v) {
    const SdspVoice* vc = &s->voices[(v == 7 && s->overlay_attached) ? 8 : v];
    busy |= vc->started | vc->kon_delay | vc->env_mode | static_cast<uint32_t>(vc->envelope);
  }
  return busy == 0;
}

// Known bits of the audio-RAM bytes from a on (bit k for byte a + k, mod 65536); at least 9.
inline uint32_t known_window(const uint8_t* bits, uint32_t a) {
  const uint32_t i = (a >> 3) & 8191;
  uint16_t w;
  if (i < 8191) [[likely]] {
    std::memcpy(&w, bits + i, 2);
  } else {
    w = static_cast<uint16_t>(bits[8191] | bits[0] << 8);
  }
  return static_cast<uint32_t>(w) >> (a & 7);
}

// The known bits of the directory word of SRCN `srcn` (from the latched DIR page) at offset 2
// from bit 0 on: at an address 2 or 6 modulo 8, so both bits are in one bitmap byte.
inline uint32_t loop_word_bits(const uint8_t* bits, uint32_t dir_page, uint32_t srcn) {
  return static_cast<uint32_t>(bits[(dir_page * 32 + (srcn >> 1)) & 8191]) >> ((srcn & 1) * 4 + 2);
}

// Whether every audio-RAM byte that steps 0-21 of a frame without an overlay read is known,
// with *reads their count; 0 while voice 1-7 is in its key-on delay. Then each voice's reads
// follow from the state the frame begins with: voices 1-7, when started, read their directory
// word (the loop address), the block's header and data byte and, when their position has
// reached the next group, the byte after it; voice 0 reads only its directory word (step 21).
// Voice v's directory entry: the latched one for voice 1, the latched SRCN for voice 2, its own
// SRCN for the others. A started voice's whole block (header and eight data bytes) is asked,
// and the known bits of all words and blocks are gathered and tested once.
[[gnu::noinline]] int clean_reads(const SdspState* s, uint32_t* reads) {
  const uint8_t* bits = s->known;
  const uint32_t page = s->dir_latch;
  uint32_t words = ~0u, blocks = ~0u, n = 0;
#pragma GCC unroll 7
  for (int v = 1; v < 8; ++v) {
    const SdspVoice* vc = voice_of(const_cast<SdspState*>(s), v);
    if (vc->kon_delay != 0) return 0;
    if (!vc->started) continue;
    if (vc->brr_offset > 7) [[unlikely]] return 0;
    if (v == 1) {
      words &= known_window(bits, s->dir_entry + 2u);
    } else {
      words &= loop_word_bits(bits, page, v == 2 ? s->srcn_latch : s->regs[vreg(v, kDspSrcn)]);
    }
    blocks &= known_window(bits, vc->brr_address);
    n += 4 + (vc->interp_pos >= 0x4000);  // a group is decoded, reading the byte after
  }
  const SdspVoice* v0 = voice_of(const_cast<SdspState*>(s), 0);
  if (v0->kon_delay != 0) {
    words &= known_window(bits, page * 256u + s->regs[vreg(0, kDspSrcn)] * 4);
    n += 2;
  } else if (v0->started) {
    words &= loop_word_bits(bits, page, s->regs[vreg(0, kDspSrcn)]);
    n += 2;
  }
  *reads = n;
  return (words & 3u) == 3u && (blocks & 0x1FFu) == 0x1FFu;
}

// The overlay's step of a whole frame, kept out of line: inlined into each of the 32 steps it
// would make the frame many times larger and slow to compile.
[[gnu::noinline]] int overlay_step(SdspState* s) {
  s->overlay->regs[kDspMvolL] = s->regs[kDspMvolL];
  s->overlay->regs[kDspMvolR] = s->regs[kDspMvolR];
  return sdsp_step(s->overlay);
}

// Steps `first` to 31 of one output frame through the recorder t (Held, or Clean from step 22
// on), as calls of sdsp_step would perform them; each step's place in the schedule is known
// where it is compiled. O: an overlay is attached (it stays so all frame long). The step count is
// stored once, where the frame ends or stops, and the step number only where the frame stops and
// from step 22 on.
template <bool Q, bool O, uint8_t First = 0, class T>
[[gnu::always_inline]] inline int run_steps(SdspState* s, T& t, uint64_t done) {
#pragma GCC unroll 32
  for (uint8_t k = First; k < 32; ++k) {
    if (O) {
      if (int e = overlay_step(s)) {
        if (k <= 21) t.store();
        s->step = k;  // as sdsp_step leaves it
        s->error = e;
        s->steps_performed = done + k;
        return e;
      }
    }
    // Steps 0-21 read s->step nowhere; from 22 on the echo records it.
    if (k >= 22) s->step = k;
    t.step = k;
    if (int e = main_schedule<Q, true, !O>(s, t, k)) {
      if (k <= 21) t.store();
      s->step = k;
      s->error = e;
      s->steps_performed = done + k;
      return e;
    }
    if (k == 21) t.store();
  }
  s->steps_performed = done + 32;
  s->step = 0;
  s->sample_periods++;
  return 0;
}

// The registers steps 0-21 write: ENDX, OUTX of voices 0-6, ENVX of voices 0-5.
void mark_early_registers(SdspState* s) {
  mark_written(s, kDspEndx);
  for (int v = 0; v < 7; ++v) mark_written(s, vreg(v, kDspOutx));
  for (int v = 0; v < 6; ++v) mark_written(s, vreg(v, kDspEnvx));
}

// Steps 0-21 of a clean frame voice by voice: voice 0's steps 5-9 (of the last frame's sample),
// voices 1-7 whole (as far as steps 0-21 take them) with the directory entry of the voice after
// next, then voice 0's step 2. Each voice's steps see what single steps would show them: a voice
// reads the latches its own earlier steps left, the output of the voice before it and the sums
// and ENDX of the voices before it, all in voice order.
[[gnu::always_inline]] inline void clean_voices(Clean& c) {
  v5<false>(c, 0);
  v6<false>(c, 0);
  v7(c, 0);
  v8(c, 0);
  v9(c, 0);
#pragma GCC unroll 7
  for (int v = 1; v < 8; ++v) {
    v2<false, true>(c, v);
    v3<false, true>(c, v);  // cannot fail: every byte it needs is known
    v4<false, true>(c, v);
    v1(c, (v + 2) & 7);
    v5<false>(c, v);
    if (v <= 6) {
      v6<false>(c, v);
      v7(c, v);
      v8(c, v);
    }
    if (v <= 5) v9(c, v);
  }
  v2<false, true>(c, 0);
}

// One whole frame: a clean one voice by voice, others step by step through Held.
template <bool Q, bool O>
int run_frame(SdspState* s) {
  SDSP_PATH_RAN(whole_frames);
  if (Q) SDSP_PATH_RAN(quiet_whole_frames);
  const uint64_t done = s->steps_performed;
  // No step of a frame moves a voice's position, fills its ring or changes its envelope before
  // the voice's step 3 (voice 0's step 4 is the last frame's step 31), so the samples are known
  // here, free of the schedule's order; a voice without envelope uses none.
  int16_t samples[8];
  if (!Q) samples_at_start(s, samples);
  uint32_t reads;
  if (!Q && !O && clean_reads(s, &reads)) {
    SDSP_PATH_RAN(clean_frames);
    Clean c(s, samples, reads);
    clean_voices(c);
    c.store();
    mark_early_registers(s);
    return run_steps<Q, O, 22>(s, c, done);
  }
  Held h(s);
  if (!Q) h.samples = samples;
  return run_steps<Q, O>(s, h, done);
}

struct BitCounts {
  uint8_t n[256];
};
constexpr BitCounts bit_counts() {
  BitCounts c{};
  for (int i = 1; i < 256; ++i) c.n[i] = static_cast<uint8_t>(c.n[i >> 1] + (i & 1));
  return c;
}
constexpr BitCounts kBitCounts = bit_counts();

// A quiet frame with no overlay and room in the ring, which nothing can stop: the global and
// echo steps 22-30 in order (the echo's forms for frames without a stop, B), then what the 32 steps leave in the voices, as run_frame<true,
// false> leaves it. The voices read no audio RAM, touch none of the echo's state and add 0 to
// the sums; each moves its position by its pitch (pitch modulation multiplies by a voice
// output of 0), outputs 0 and has its OUTX and ENVX set. Voice 0's ENVX is the envx it held
// when the frame began (its step 2 precedes its step 30), and ENDX takes the looped bit the
// frame began with; voices 1-7 key off on the latch as the frame found it, voice 0 on the one
// step 30 leaves.
int run_quiet_frame(SdspState* s) {
  SDSP_PATH_RAN(quiet_frames);
  const uint8_t early_key_offs = s->every_other ? static_cast<uint8_t>(s->kof_latch & 0xFE) : 0;
  s->step = 22;  // the echo steps as a frame that cannot stop runs them (B)
  echo_22<true, true>(s);
  s->step = 23;
  echo_23<true, true>(s);
  s->step = 24;
  echo_24<true>(s);
  s->step = 25;
  echo_25<true>(s);
  // Sums of 0, known, as every quiet frame after the first finds them (Z).
  const bool zero_sums = (s->main_out[0] | s->main_out[1] | s->exempt_out[0] | s->exempt_out[1]) == 0 &&
                         (s->main_known[0] & s->main_known[1]);
  if (zero_sums) SDSP_PATH_RAN(zero_sum_frames);
  s->step = 26;
  if (zero_sums) {
    echo_26<true>(s);
  } else {
    echo_26(s);
  }
  s->step = 27;
  s->pmon_latch = static_cast<uint8_t>(reg(s, kDspPmon) & 0xFE);
  // not reached: the caller leaves room in the ring
  if (int e = zero_sums ? echo_27<true, true>(s) : echo_27<true>(s)) {
    s->error = e;
    s->steps_performed += 27;
    return e;
  }
  s->step = 28;
  s->non_latch = reg(s, kDspNon);
  s->eon_latch = reg(s, kDspEon);
  s->dir_latch = reg(s, kDspDir);
  echo_28<true>(s);
  s->step = 29;
  toggle_every_other(s);
  echo_29<true>(s);
  s->step = 30;
  latch_keys_and_count(s);
  if (sdsp_rate_fires(reg(s, kDspFlg) & 0x1Fu, s->counter)) {
    const uint32_t n = s->noise;
    s->noise = static_cast<uint16_t>(((((n ^ (n << 1)) & 2) << 13) ^ (n >> 1)) & 0x7FFF);
  }
  echo_30<true>(s);
  const uint32_t late_key_off = s->every_other ? (s->kof_latch & 1u) : 0u;
  s->key_offs += kBitCounts.n[early_key_offs] + late_key_off;

  // The envelope stays 0; a position below 0x4000 plus a pitch below 0x4000 needs no cap.
  const uint8_t envx0 = voice_of(s, 0)->envx;
  s->regs[kDspEndx] |= s->looped;  // step 0 finds the looped bit the last frame left
  static_assert(std::endian::native == std::endian::little);  // the register pairs below
  for (int v = 0; v < 8; ++v) {
    SdspVoice* vc = voice_of(s, v);
    uint16_t pitch;  // PITCHL, PITCHH
    std::memcpy(&pitch, &s->regs[vreg(v, kDspPitchL)], 2);
    vc->interp_pos = (vc->interp_pos & 0x3FFF) + (pitch & 0x3FFF);
    vc->last_output = 0;
    vc->envx = 0;
    const uint16_t envx_outx = v == 0 ? envx0 : 0;  // ENVX, OUTX
    std::memcpy(&s->regs[vreg(v, kDspEnvx)], &envx_outx, 2);
    s->reg_written[2 * v + 1] |= 0x03;
  }
  mark_written(s, kDspEndx);
  s->pitch = static_cast<uint16_t>(s->regs[vreg(0, kDspPitchL)] | (s->regs[vreg(0, kDspPitchH)] & 0x3F) << 8);
  s->adsr1_latch = s->regs[vreg(0, kDspAdsr1)];
  s->dir_entry = static_cast<uint16_t>(s->dir_latch * 256 + s->regs[vreg(1, kDspSrcn)] * 4);
  s->srcn_latch = s->regs[vreg(2, kDspSrcn)];
  s->voice_out = 0;
  s->looped = 0;
  s->endx_buf = s->regs[kDspEndx];
  s->outx_buf = 0;
  s->envx_buf = 0;
  s->last_register = static_cast<uint8_t>(vreg(2, kDspSrcn));  // step 31's last register
  s->last_register_step = 31;
  s->steps_performed += 32;
  s->step = 0;
  s->sample_periods++;
  return 0;
}

}  // namespace

int sdsp_run(SdspState* s, uint64_t steps) {
  if (s == nullptr) return kSdspNoState;
  for (uint64_t i = 0; i < steps;) {
    if (s->step == 0 && steps - i >= 32 && !s->is_overlay && !s->error && s->aram != nullptr && s->known != nullptr) {
      const int quiet = quiet_frame(s);
      if (quiet && s->overlay == nullptr) {
        // A quiet frame leaves the next one quiet, step 0 and no error, as single steps do:
        // no key-on is latched, the voice records keep their fields and every sum is 0.
        while (steps - i >= 32 && s->frames_queued < kSdspRingFrames) {
          if (int e = run_quiet_frame(s)) return e;
          i += 32;
        }
        if (steps - i < 32) continue;
      }
      const int e = s->overlay != nullptr ? (quiet ? run_frame<true, true>(s) : run_frame<false, true>(s))
                    : quiet               ? run_frame<true, false>(s)
                                          : run_frame<false, false>(s);
      if (e) return e;
      i += 32;
      continue;
    }
    if (int e = sdsp_step(s)) return e;
    ++i;
  }
  return 0;
}

void sdsp_set_volume(SdspState* s, uint32_t percent) {
  if (s == nullptr) return;
  if (percent > 100) percent = 100;
  s->master_volume = static_cast<uint16_t>(percent * 32768 / 100);
}
