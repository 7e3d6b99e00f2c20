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

// The header's fields: offset, size of a value and values (the list the offsets below and the
// snapshot fuzz targets share). The dormant flag and the volume byte are version 4's.
#define AUDIO_SNAPSHOT_HEADER_FIELDS(X)                                                                          \
  X(kMagic, 0, 1, 8) X(kVersion, 8, 4, 1) X(kSmpSize, 12, 4, 1) X(kAramSize, 16, 4, 1) X(kDspSize, 20, 4, 1)     \
  X(kPorts, 24, 1, 4) X(kSpare, 28, 4, 1) X(kPending, 32, 4, 1) X(kLastClock, 40, 8, 1) X(kCyclesOwed, 48, 8, 1) \
  X(kFrames, 56, 8, 1) X(kSyncs, 64, 8, 1) X(kSyncHash, 72, 8, 1) X(kPortAccesses, 80, 8, 1)                   \
  X(kPortHash, 88, 8, 1) X(kRemainder, 96, 4, 1) X(kLargestStep, 100, 4, 1) X(kFirstStep, 104, 4, 1)           \
  X(kLargestAfterFirst, 108, 4, 1) X(kNotedPc, 112, 4, 1) X(kRefused, 116, 4, 1) X(kDormant1, 120, 8, 1)       \
  X(kDormantHash1, 128, 8, 1) X(kDormant2, 136, 8, 1) X(kDormantHash2, 144, 8, 1) X(kDspErrorSet, 152, 1, 1)   \
  X(kDspErrorCode, 153, 1, 1) X(kDspErrorStep, 154, 1, 1) X(kDriverRunning, 155, 1, 1)                         \
  X(kDormantFlag, 156, 1, 1) X(kVolumeByte, 157, 1, 1)
#define HEADER_OFFSET(name, offset, size, count) constexpr size_t name = offset;
AUDIO_SNAPSHOT_HEADER_FIELDS(HEADER_OFFSET)
#undef HEADER_OFFSET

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
