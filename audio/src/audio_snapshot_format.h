// AudioSnapshot layout shared by the instance copies: a 160-byte header, then the SmpState,
// audio RAM, bitmap and main SdspState images, and in version 9 the overlay S-DSP with its
// audio RAM and bitmap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "audio/sdsp.h"
#include "audio/smp_proof.h"
#include "audio/smp_state.h"

namespace audio_snapshot {

constexpr size_t kHeader = 160;
constexpr size_t kSmpAt = 160;
constexpr size_t kAramAt = 3368;
constexpr size_t kKnownAt = 68904;
constexpr size_t kDspAt = 77096;
constexpr size_t kOverlayAt = 119032;
constexpr size_t kOverlayAramAt = 160968;
constexpr size_t kOverlayKnownAt = 226504;
constexpr size_t kSizeV9 = 234696;
constexpr size_t kSizeV4 = 119032;
static_assert(kAramAt == kSmpAt + sizeof(SmpState) && kKnownAt == kAramAt + 65536);
static_assert(kDspAt == kKnownAt + 8192 && kOverlayAt == kDspAt + sizeof(SdspState));
static_assert(kOverlayAramAt == kOverlayAt + sizeof(SdspState) && kOverlayKnownAt == kOverlayAramAt + 65536);
static_assert(kSizeV9 == kOverlayKnownAt + 8192 && kSizeV4 == kOverlayAt);

// Header field offsets.
constexpr size_t kMagic = 0, kVersion = 8, kSmpSize = 12, kAramSize = 16, kDspSize = 20, kPorts = 24,
                 kSpare = 28, kPending = 32, kLastClock = 40, kCyclesOwed = 48, kFrames = 56, kSyncs = 64,
                 kSyncHash = 72, kPortAccesses = 80, kPortHash = 88, kRemainder = 96, kLargestStep = 100,
                 kFirstStep = 104, kLargestAfterFirst = 108, kNotedPc = 112, kRefused = 116, kDormant1 = 120,
                 kDormantHash1 = 128, kDormant2 = 136, kDormantHash2 = 144, kDspErrorSet = 152,
                 kDspErrorCode = 153, kDspErrorStep = 154, kDriverRunning = 155, kDormantFlag = 156,
                 kVolumeByte = 157;

inline void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t get32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | p[i];
  return v;
}
inline uint64_t get64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// An S-DSP image with its pointers cleared.
inline void put_dsp(uint8_t* p, const SdspState& s) {
  std::memcpy(p, &s, sizeof s);
  std::memset(p + offsetof(SdspState, aram), 0, 16);
  std::memset(p + offsetof(SdspState, overlay), 0, 8);
}

// The failure kinds the interpreter latches: 1 unknown pc ... 5 unknown audio-RAM read.
constexpr uint32_t kSmpFailFirst = 1, kSmpFailLast = 5;

// 1 when every index, stage and counter that the S-SMP image will be used with is in the range
// a run leaves it in: the cycle budget 0-11, a MOV1 bit number 0-7, timer prescalers, a staged
// instruction only at a start that `driver` holds with that instruction, and a failure kind
// only of a latched failure.
int smp_image_valid(const SmpState& s, const SmpProofTable& driver);
// The same for an S-DSP image (ring indices and count, step, counter, history position, master
// volume, the output and echo sums, voice rings, interpolation positions, key-on delays,
// envelope modes and levels, and a sticky error of 0 or 5201-5204).
int sdsp_image_valid(const SdspState& s);
// 1 when the instance's DSP error latch holds what latching leaves: clear and zero, or set with
// the low byte of an S-DSP error (5201-5204) and a step 0-31.
int dsp_error_latch_valid(uint8_t set, uint8_t code, uint8_t step);

}  // namespace audio_snapshot
