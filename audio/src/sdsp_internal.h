// Helpers shared by the S-DSP's voice and echo halves.
#pragma once
#include "audio/sdsp.h"

// Test seam: in the tests' own build of the S-DSP (VANTORIX_SDSP_PATH_COUNTS) each fast path
// counts its runs, so a test comparing it with single steps can tell that it ran. Other builds
// count nothing.
struct SdspPathCounts {
  uint64_t whole_frames;         // run_frame, any kind
  uint64_t quiet_whole_frames;   // run_frame of a quiet frame (an overlay, or a full ring)
  uint64_t clean_frames;         // run_frame through Clean: steps 0-21 read only known bytes
  uint64_t quiet_frames;         // run_quiet_frame
  uint64_t zero_sum_frames;      // run_quiet_frame finding its output sums 0 and known
  uint64_t fir_whole;            // the FIR formed once at step 25
  uint64_t echo_reads_at_once;   // both channels' echo words read at step 22
  uint64_t echo_writes_at_once;  // both channels' echo words written at step 30
};
#ifdef VANTORIX_SDSP_PATH_COUNTS
SdspPathCounts& sdsp_path_counts();
#define SDSP_PATH_RAN(path) (++sdsp_path_counts().path)
#else
#define SDSP_PATH_RAN(path) ((void)0)
#endif

namespace sdsp_detail {

// v, of a range the compiler cannot see: GCC spills a value it knows to fit a byte as a byte and
// may reload it as a word, which the processor cannot forward from the store (a long stall).
inline uint32_t word_of(uint32_t v) {
  asm("" : "+r"(v));
  return v;
}

inline int32_t clamp16(int32_t v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }

// A register as a step consults it.
inline uint8_t reg(SdspState* s, uint32_t r) {
  s->last_register = static_cast<uint8_t>(r);
  s->last_register_step = s->step;
  return s->regs[r];
}

inline int8_t sreg(SdspState* s, uint32_t r) { return static_cast<int8_t>(reg(s, r)); }

inline void mark_written(SdspState* s, uint32_t r) { s->reg_written[r >> 3] |= static_cast<uint8_t>(1u << (r & 7)); }

inline int byte_known(const SdspState* s, uint16_t a) { return s->known[a >> 3] >> (a & 7) & 1; }

// An audio-RAM read of a step: an unknown byte (or no audio RAM) reads 0 with *known = 0.
inline uint8_t aram_read(SdspState* s, uint16_t a, uint8_t* known) {
  s->aram_reads++;
  s->last_access_step = s->step;
  s->last_access_address = a;
  if (s->aram != nullptr && s->known != nullptr && byte_known(s, a)) {
    s->aram_known_reads++;
    s->last_access_known = 1;
    *known = 1;
    return s->aram[a];
  }
  s->aram_unknown_reads++;
  s->last_access_known = 0;
  *known = 0;
  return 0;
}

// The little-endian word at a and a + 1 as two aram_reads give it, with the counters and the
// last access they leave; *known is 1 when both bytes are known.
inline uint16_t aram_read_pair(SdspState* s, uint16_t a, uint8_t* known) {
  const uint16_t b = static_cast<uint16_t>(a + 1);
  uint32_t k0 = 0, k1 = 0, lo = 0, hi = 0;
  if (s->aram != nullptr && s->known != nullptr) {
    k0 = static_cast<uint32_t>(byte_known(s, a));
    k1 = static_cast<uint32_t>(byte_known(s, b));
    lo = k0 ? s->aram[a] : 0;
    hi = k1 ? s->aram[b] : 0;
  }
  s->aram_reads += 2;
  s->aram_known_reads += k0 + k1;
  s->aram_unknown_reads += 2 - (k0 + k1);
  s->last_access_step = s->step;
  s->last_access_address = b;
  s->last_access_known = static_cast<uint8_t>(k1);
  *known = static_cast<uint8_t>(k0 & k1);
  return static_cast<uint16_t>(lo | hi << 8);
}

// Each voice's interpolated sample as its step 3 finds it at a frame's start (unused without
// envelope), in the widest form the processor has: 1 for AVX, 0 for the portable one. Tests
// cap the form with sample_level (-1 leaves it); it returns the one in use.
// sample_runs: the frames whose samples were found at `level` so far (counted in the tests'
// build of the S-DSP, 0 in others).
void frame_samples(const SdspState* s, int16_t out[8]);
int sample_level(int level);
uint64_t sample_runs(int level);

}  // namespace sdsp_detail
