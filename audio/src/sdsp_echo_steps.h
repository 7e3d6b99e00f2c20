// S-DSP echo steps 22-30 (included by sdsp.cpp, which runs them inside its schedule): the
// echo buffer reads and writes, the FIR, output mixing and the output ring.
//
// Products are formed at full width and clamped only where the formulas clamp: the main output
// -32768 at master volume -128 gives +32768, which the clamp makes 32767 (a 16-bit truncation
// would flip it to -32768). The FIR's intermediate sum is the one value taken as 16 bits.
#pragma once
#include <cstring>
#include <initializer_list>

#include "sdsp_internal.h"

namespace sdsp_detail {


// clamp16 for values that seldom leave 16 bits (the FIR sum, a stored echo sample): one compare
// while inside.
inline int32_t clamp16_seldom(int32_t v) {
  if (static_cast<uint32_t>(v) + 32768u <= 0xFFFFu) [[likely]] return v;
  return v < 0 ? -32768 : 32767;
}

inline int8_t fir(SdspState* s, int tap) { return sreg(s, static_cast<uint32_t>(tap) * 16 + kDspFir0); }

inline uint32_t hist_index(const SdspState* s, int entry) { return (s->echo_hist_pos + entry) & 7u; }

// Reads one channel's echo sample at the pointer + offset into the newest history entry
// (F: by the word read, as run_frame does; whole frames run only with audio RAM and its bitmap).
template <bool F>
inline void read_echo_sample(SdspState* s, int ch, uint16_t offset) {
  const uint16_t a = static_cast<uint16_t>(s->echo_pointer + offset);
  const uint32_t e = s->echo_hist_pos;
  if (F && !(a & 1)) {
    // An even address: both known bits in one bitmap byte; the results of aram_read_pair.
    const uint32_t bits = static_cast<uint32_t>(s->known[a >> 3] >> (a & 7));
    const uint32_t k0 = bits & 1u, k1 = (bits >> 1) & 1u;
    const uint32_t lo = k0 ? s->aram[a] : 0, hi = k1 ? s->aram[a + 1] : 0;
    s->aram_reads += 2;
    s->aram_known_reads += k0 + k1;
    s->aram_unknown_reads += 2 - (k0 + k1);
    s->last_access_step = s->step;
    s->last_access_address = static_cast<uint16_t>(a + 1);
    s->last_access_known = static_cast<uint8_t>(k1);
    s->echo_hist_known[e][ch] = static_cast<uint8_t>(k0 & k1);
    s->echo_hist[e][ch] = static_cast<int16_t>(static_cast<int16_t>(lo | hi << 8) >> 1);
    return;
  }
  if (F) {
    const uint16_t word = aram_read_pair(s, a, &s->echo_hist_known[e][ch]);
    s->echo_hist[e][ch] = static_cast<int16_t>(static_cast<int16_t>(word) >> 1);
    return;
  }
  uint8_t k0, k1;
  const uint8_t lo = aram_read(s, a, &k0);
  const uint8_t hi = aram_read(s, static_cast<uint16_t>(a + 1), &k1);
  s->echo_hist[e][ch] = static_cast<int16_t>(static_cast<int16_t>(lo | hi << 8) >> 1);
  s->echo_hist_known[e][ch] = k0 & k1;
}

// B: whether steps 22 and 23 read both channels' words at once: the pointer is a multiple of 4,
// so the four bytes' known bits are in one bitmap byte (whole frames run only with audio RAM and
// its bitmap, see sdsp_run).
inline bool reads_at_once(const SdspState* s) {
  return !(s->echo_pointer & 3);
}

// Both channels' echo samples into the newest history entry, with the counts and the last
// access the reads of steps 22 and 23 leave (run at step 22, when nothing reads audio RAM
// before step 23's read).
inline void read_echo_samples_at_once(SdspState* s) {
  SDSP_PATH_RAN(echo_reads_at_once);
  const uint16_t a = s->echo_pointer;
  const uint32_t e = s->echo_hist_pos;
  const uint32_t bits = static_cast<uint32_t>(s->known[a >> 3] >> (a & 7));
  s->last_access_step = static_cast<uint8_t>(s->step + 1);
  s->last_access_address = static_cast<uint16_t>(a + 3);
  s->aram_reads += 4;
  if ((bits & 15u) == 15u) [[likely]] {  // all four known: one word
    uint32_t w;
    std::memcpy(&w, s->aram + a, 4);
    s->aram_known_reads += 4;
    s->last_access_known = 1;
    s->echo_hist_known[e][0] = s->echo_hist_known[e][1] = 1;
    s->echo_hist[e][0] = static_cast<int16_t>(static_cast<int16_t>(w) >> 1);
    s->echo_hist[e][1] = static_cast<int16_t>(static_cast<int16_t>(w >> 16) >> 1);
    return;
  }
  const uint32_t k0 = bits & 1u, k1 = (bits >> 1) & 1u, k2 = (bits >> 2) & 1u, k3 = (bits >> 3) & 1u;
  const uint8_t* ram = s->aram;
  const uint32_t b0 = k0 ? ram[a] : 0, b1 = k1 ? ram[a + 1] : 0;
  const uint32_t b2 = k2 ? ram[a + 2] : 0, b3 = k3 ? ram[a + 3] : 0;
  const uint32_t n = k0 + k1 + k2 + k3;
  s->aram_known_reads += n;
  s->aram_unknown_reads += 4 - n;
  s->last_access_known = static_cast<uint8_t>(k3);
  s->echo_hist_known[e][0] = static_cast<uint8_t>(k0 & k1);
  s->echo_hist_known[e][1] = static_cast<uint8_t>(k2 & k3);
  s->echo_hist[e][0] = static_cast<int16_t>(static_cast<int16_t>(b0 | b1 << 8) >> 1);
  s->echo_hist[e][1] = static_cast<int16_t>(static_cast<int16_t>(b2 | b3 << 8) >> 1);
}

// Tap i weighs history entry i + 1 (entry 8 is entry 0, the newest).
inline int32_t tap_value(SdspState* s, int tap, int ch, int8_t c) {
  return (c * s->echo_hist[hist_index(s, (tap + 1) & 7)][ch]) >> 6;
}

inline void tap_known(SdspState* s, int tap, int8_t c) {
  if (c == 0) return;
  const uint32_t e = hist_index(s, (tap + 1) & 7);
  if (!s->echo_hist_known[e][0]) s->echo_flags &= static_cast<uint8_t>(~kEchoInKnownL);
  if (!s->echo_hist_known[e][1]) s->echo_flags &= static_cast<uint8_t>(~kEchoInKnownR);
}

// The whole FIR of steps 22-25 at once (B: the frame cannot stop between them, so only the
// state after step 25 is seen): the same sums, truncation, clamp and known rule as add_taps
// and echo_25 give, and the last register as fir(s, 7) leaves it.
inline void fir_whole(SdspState* s) {
  SDSP_PATH_RAN(fir_whole);
  const uint32_t p = s->echo_hist_pos;
  int32_t sum0 = 0, sum1 = 0;
  uint32_t unknown = 0;
  for (int t = 0; t < 7; ++t) {
    const int32_t c = static_cast<int8_t>(s->regs[t * 16 + kDspFir0]);
    if (c == 0) continue;  // adds 0 and leaves the known bits
    const uint32_t e = (p + static_cast<uint32_t>(t) + 1) & 7u;
    sum0 += (c * s->echo_hist[e][0]) >> 6;
    sum1 += (c * s->echo_hist[e][1]) >> 6;
    unknown |= (s->echo_hist_known[e][0] == 0) | (s->echo_hist_known[e][1] == 0) << 1;
  }
  int32_t x0 = static_cast<int16_t>(sum0), x1 = static_cast<int16_t>(sum1);
  if (const int32_t c7 = static_cast<int8_t>(s->regs[7 * 16 + kDspFir0])) {
    x0 += (c7 * s->echo_hist[p][0]) >> 6;
    x1 += (c7 * s->echo_hist[p][1]) >> 6;
    unknown |= (s->echo_hist_known[p][0] == 0) | (s->echo_hist_known[p][1] == 0) << 1;
  }
  s->echo_in[0] = clamp16_seldom(x0) & ~1;
  s->echo_in[1] = clamp16_seldom(x1) & ~1;
  s->echo_flags = static_cast<uint8_t>((s->echo_flags | kEchoInKnownL | kEchoInKnownR) & ~(unknown << 6));
  s->last_register = 7 * 16 + kDspFir0;
  s->last_register_step = s->step;
}

inline void add_taps(SdspState* s, int first, int count) {
  for (int t = first; t < first + count; ++t) {
    const int8_t c = fir(s, t);
    if (c == 0) continue;  // adds 0 and leaves the known bits
    s->echo_in[0] += tap_value(s, t, 0, c);
    s->echo_in[1] += tap_value(s, t, 1, c);
    tap_known(s, t, c);
  }
}

// x / 32768, rounded toward 0, by shifts (in code it takes for cold a compiler may divide).
inline int32_t div32768(int32_t x) { return (x + (x >> 31 & 0x7FFF)) >> 15; }

// One channel of the main output: echo and voices scaled by the master volume percent, then
// the exempt voices at the plain master volume (Z: both sums are 0 and known, as a quiet frame
// after another leaves them, so only the echo is left).
template <bool Z = false>
inline int32_t main_channel(SdspState* s, int ch, uint8_t* known) {
  const int32_t mvol = sreg(s, ch == 0 ? kDspMvolL : kDspMvolR);
  const int32_t evol = sreg(s, ch == 0 ? kDspEvolL : kDspEvolR);
  const int32_t v = s->master_volume;
  const int32_t echo = div32768(((evol * s->echo_in[ch]) >> 7) * v);
  if (Z) {
    *known = evol == 0 || (s->echo_flags & (ch == 0 ? kEchoInKnownL : kEchoInKnownR));
    return clamp16(echo);
  }
  const int32_t main = (div32768(v * s->main_out[ch]) * mvol) >> 7;
  const int32_t out = clamp16(clamp16(echo + main) + ((mvol * s->exempt_out[ch]) >> 7));
  const uint8_t in_known = (s->echo_flags & (ch == 0 ? kEchoInKnownL : kEchoInKnownR)) ? 1 : 0;
  *known = (mvol == 0 || s->main_known[ch]) && (evol == 0 || in_known);
  s->exempt_out[ch] = 0;
  return out;
}

inline void fnv_fold(uint64_t& h, uint8_t b) { h = (h ^ b) * 0x100000001B3ull; }

inline void set_echo_writes(SdspState* s) {
  s->echo_flags = static_cast<uint8_t>((s->echo_flags & 0xF0) | ((reg(s, kDspFlg) & 0x20) ? 0 : kEchoWritesEnabled));
}

inline void write_echo_sample(SdspState* s, int ch, uint16_t offset) {
  if (s->echo_flags & kEchoWritesEnabled) {
    const int32_t v = clamp16_seldom(s->echo_out[ch]);
    const uint16_t a = static_cast<uint16_t>(s->echo_pointer + offset);
    const uint16_t b = static_cast<uint16_t>(a + 1);
    const uint8_t known = s->echo_out_known[ch];
    if (!(a & 1)) {  // both bytes' known bits are in one bitmap byte
      if (s->aram != nullptr) {
        s->aram[a] = static_cast<uint8_t>(v & 0xFE);
        s->aram[a + 1] = static_cast<uint8_t>(v >> 8);
      }
      if (s->known != nullptr) {
        const uint8_t bits = static_cast<uint8_t>(3u << (a & 7));
        uint8_t* k = &s->known[a >> 3];
        *k = static_cast<uint8_t>(known ? (*k | bits) : (*k & ~bits));
      }
      s->aram_writes += 2;
      s->echo_out[ch] = 0;
      s->echo_out_known[ch] = 1;
      return;
    }
    if (s->aram != nullptr) {
      s->aram[a] = static_cast<uint8_t>(v & 0xFE);
      s->aram[b] = static_cast<uint8_t>(v >> 8);
    }
    if (s->known != nullptr) {
      for (uint16_t x : {a, b}) {
        const uint8_t bit = static_cast<uint8_t>(1u << (x & 7));
        s->known[x >> 3] = static_cast<uint8_t>(known ? (s->known[x >> 3] | bit) : (s->known[x >> 3] & ~bit));
      }
    }
    s->aram_writes += 2;
  }
  s->echo_out[ch] = 0;
  s->echo_out_known[ch] = 1;
}

// B: steps 22-26 run without a stop between them (a whole frame without an overlay), so the
// FIR is formed once, at step 25.
template <bool F, bool B = false>
[[gnu::always_inline]] inline void echo_22(SdspState* s) {
  s->echo_hist_pos = static_cast<uint8_t>((s->echo_hist_pos + 1) & 7);
  s->echo_pointer = static_cast<uint16_t>(s->esa_latch * 256 + s->echo_offset);
  if (B && reads_at_once(s)) {
    read_echo_samples_at_once(s);
    return;
  }
  read_echo_sample<F>(s, 0, 0);
  if (B) return;
  s->echo_flags |= kEchoInKnownL | kEchoInKnownR;
  s->echo_in[0] = 0;
  s->echo_in[1] = 0;
  add_taps(s, 0, 1);
}

template <bool F, bool B = false>
[[gnu::always_inline]] inline void echo_23(SdspState* s) {
  if (B && reads_at_once(s)) return;
  read_echo_sample<F>(s, 1, 2);
  if (!B) add_taps(s, 1, 2);
}

template <bool B = false>
[[gnu::always_inline]] inline void echo_24(SdspState* s) {
  if (!B) add_taps(s, 3, 3);
}

template <bool B = false>
[[gnu::always_inline]] inline void echo_25(SdspState* s) {
  if (B) {
    fir_whole(s);
    return;
  }
  const int8_t c6 = fir(s, 6), c7 = fir(s, 7);
  for (int ch = 0; ch < 2; ++ch) {
    int32_t x = static_cast<int16_t>(s->echo_in[ch] + tap_value(s, 6, ch, c6));
    x += tap_value(s, 7, ch, c7);
    s->echo_in[ch] = clamp16_seldom(x) & ~1;
  }
  tap_known(s, 6, c6);
  tap_known(s, 7, c7);
}

template <bool Z = false>
[[gnu::always_inline]] inline void echo_26(SdspState* s) {
  uint8_t known;
  s->main_out[0] = main_channel<Z>(s, 0, &known);
  s->main_known[0] = known;
  const int32_t efb = sreg(s, kDspEfb);
  for (int ch = 0; ch < 2; ++ch) {
    const uint8_t in_known = (s->echo_flags & (ch == 0 ? kEchoInKnownL : kEchoInKnownR)) ? 1 : 0;
    s->echo_out[ch] = clamp16(s->echo_out[ch] + ((efb * s->echo_in[ch]) >> 7)) & ~1;
    s->echo_out_known[ch] = s->echo_out_known[ch] && (efb == 0 || in_known);
  }
  const uint8_t out_bits = efb == 0 ? (kEchoOutKnownL | kEchoOutKnownR)
                                    : static_cast<uint8_t>((s->echo_out_known[0] ? kEchoOutKnownL : 0) |
                                                           (s->echo_out_known[1] ? kEchoOutKnownR : 0));
  s->echo_flags = static_cast<uint8_t>((s->echo_flags & ~(kEchoOutKnownL | kEchoOutKnownR)) | out_bits);
}

template <bool B = false, bool Z = false>
[[gnu::always_inline]] inline int echo_27(SdspState* s) {
  uint8_t right_known;
  const int32_t right = main_channel<Z>(s, 1, &right_known);
  int32_t l = 0, r = 0;
  uint8_t known = 1;
  if (!(reg(s, kDspFlg) & 0x40)) {
    l = s->main_out[0];
    r = right;
    known = s->main_known[0] && right_known;
  }
  s->main_out[0] = s->main_out[1] = 0;
  s->main_known[0] = s->main_known[1] = 1;
  if (SdspState* o = B ? nullptr : s->overlay) {
    if (o->frames_queued == 0) return kSdspBadStep;
    const uint32_t i = static_cast<uint32_t>(o->ring_read % kSdspRingFrames);
    l = clamp16(l + o->ring[i][0]);
    r = clamp16(r + o->ring[i][1]);
    known = known && o->ring_known[i];
    o->ring_read = (o->ring_read + 1) % kSdspRingFrames;
    o->frames_queued--;
  }
  if (s->frames_queued >= kSdspRingFrames) {
    s->ring_full_events++;
    return kSdspRingFull;
  }
  const uint32_t w = static_cast<uint32_t>(s->ring_write % kSdspRingFrames);
  s->ring[w][0] = static_cast<int16_t>(l);
  s->ring[w][1] = static_cast<int16_t>(r);
  s->ring_known[w] = known;
  s->ring_write = (s->ring_write + 1) % kSdspRingFrames;
  s->frames_queued++;
  s->frames_produced++;
  if (known) {
    s->known_frames++;
  } else {
    s->unknown_frames++;
  }
  uint64_t h = s->output_hash;
  fnv_fold(h, static_cast<uint8_t>(l));
  fnv_fold(h, static_cast<uint8_t>(l >> 8));
  fnv_fold(h, static_cast<uint8_t>(r));
  fnv_fold(h, static_cast<uint8_t>(r >> 8));
  s->output_hash = h;
  return 0;
}

// B: FLG cannot change between steps 28 and 29, so step 29 finds the write flag step 28 set
// and only the register it consults is left to record.
template <bool B = false>
[[gnu::always_inline]] inline void echo_28(SdspState* s) {
  s->echo_flags = static_cast<uint8_t>(s->echo_flags & 0xF1);
  if (B) {
    s->echo_flags = static_cast<uint8_t>((s->echo_flags & 0xF0) | ((s->regs[kDspFlg] & 0x20) ? 0 : kEchoWritesEnabled));
    return;
  }
  set_echo_writes(s);
}

// The offset returns to 0 when it reaches or passes the length, so a length of 0 keeps it at 0.
template <bool B = false>
[[gnu::always_inline]] inline void echo_29(SdspState* s) {
  if (s->echo_offset == 0) s->echo_length = static_cast<uint16_t>((reg(s, kDspEdl) & 0x0F) * 2048);
  const uint32_t next = s->echo_offset + 4u;
  s->echo_offset = next >= s->echo_length ? 0 : static_cast<uint16_t>(next);
  if (!B) write_echo_sample(s, 0, 0);  // B: at step 30 (echo_30, echo_30_stopped)
  s->esa_latch = reg(s, kDspEsa);
  if (B) {
    reg(s, kDspFlg);
    return;
  }
  set_echo_writes(s);
}

// Both channels' words when the pointer is a multiple of 4 (all four known bits in one bitmap
// byte), as two write_echo_samples leave them.
inline void write_echo_samples_at_once(SdspState* s) {
  SDSP_PATH_RAN(echo_writes_at_once);
  const uint16_t a = s->echo_pointer;
  const int32_t l = clamp16_seldom(s->echo_out[0]), r = clamp16_seldom(s->echo_out[1]);
  const uint32_t known = (s->echo_out_known[0] ? 3u : 0u) | (s->echo_out_known[1] ? 12u : 0u);
  const uint32_t bytes = static_cast<uint32_t>(l & 0xFFFE) | static_cast<uint32_t>(r & 0xFFFE) << 16;  // little-endian
  std::memcpy(s->aram + a, &bytes, 4);
  uint8_t* const k = &s->known[a >> 3];
  const uint32_t at = a & 7u;
  *k = static_cast<uint8_t>((*k & ~(15u << at)) | known << at);
  s->aram_writes += 4;
  s->echo_out[0] = s->echo_out[1] = 0;
  s->echo_out_known[0] = s->echo_out_known[1] = 1;
}

// B: a frame without an overlay moves step 29's write to step 30, which nothing between them
// reads; echo_30_stopped makes it where step 30 stops before its own.
template <bool B = false>
[[gnu::always_inline]] inline void echo_30(SdspState* s) {
  if (B) {
    if ((s->echo_flags & kEchoWritesEnabled) && !(s->echo_pointer & 3)) {
      write_echo_samples_at_once(s);
      return;
    }
    write_echo_sample(s, 0, 0);
  }
  write_echo_sample(s, 1, 2);
}

template <bool B = false>
[[gnu::always_inline]] inline void echo_30_stopped(SdspState* s) {
  if (B) write_echo_sample(s, 0, 0);
}

}  // namespace sdsp_detail

