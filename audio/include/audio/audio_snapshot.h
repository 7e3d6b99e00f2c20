// AudioSnapshot: the saved state of one audio instance, as the snapshot file and the music
// engines store it. Version 9 (game and player, with the overlay S-DSP) is 234,696 bytes,
// version 4 (vx2 and vx3) 119,032 bytes; both begin with a 160-byte header:
//
// Offset  Size  Field
//      0     8  magic "VXAPU009" or "VXAPU004"
//      8     4  u32 version 9 or 4
//     12     4  u32 SmpState size 3208
//     16     4  u32 audio RAM size 65536
//     20     4  u32 SdspState size 41936
//     24   136  port latches, clocks, counters, hashes and latches of the instance
//
// Each instance captures and restores its own (smp_aot_snapshot_capture_*, _restore_*,
// audio/smp_aot.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "audio/smp_aot.h"

constexpr size_t kAudioSnapshotHeaderSize = 160;
constexpr uint32_t kAudioSnapshotSmpSize = 3208;
constexpr uint32_t kAudioSnapshotAramSize = 65536;
constexpr uint32_t kAudioSnapshotDspSize = 41936;

// 1 when `data` (at least the 160-byte header) carries the magic, version and image sizes of
// `version` (9 or 4).
inline int audio_snapshot_header_matches(const uint8_t* data, size_t size, uint32_t version) {
  if (!data || size < kAudioSnapshotHeaderSize || (version != 9 && version != 4)) return 0;
  uint32_t words[4];
  std::memcpy(words, data + 8, sizeof words);
  return std::memcmp(data, version == 9 ? "VXAPU009" : "VXAPU004", 8) == 0 && words[0] == version &&
         words[1] == kAudioSnapshotSmpSize && words[2] == kAudioSnapshotAramSize &&
         words[3] == kAudioSnapshotDspSize;
}

// The master clock up to which the instance of the snapshot `data` (at least the 160-byte
// header) had run.
inline uint64_t audio_snapshot_master_clock(const uint8_t* data) {
  uint64_t clock;
  std::memcpy(&clock, data + 40, sizeof clock);
  return clock;
}
