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
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr size_t kAudioSnapshotHeaderSize = 160;
constexpr uint32_t kAudioSnapshotSmpSize = 3208;
constexpr uint32_t kAudioSnapshotAramSize = 65536;
constexpr uint32_t kAudioSnapshotDspSize = 41936;

// Capture: 0 without writing when the instance is not acquired, the buffer is missing or the
// capacity is below the version's size; else writes exactly that size, 1.
// Restore: 0 with "Static audio snapshot size is invalid." or "Static audio snapshot is from
// another build." (nothing changed); else restores, empties the message, 1.
int smp_aot_snapshot_capture_game(uint8_t* buffer, size_t capacity);
int smp_aot_snapshot_capture_player(uint8_t* buffer, size_t capacity);
int smp_aot_snapshot_capture_vx2(uint8_t* buffer, size_t capacity);
int smp_aot_snapshot_capture_vx3(uint8_t* buffer, size_t capacity);
int smp_aot_snapshot_restore_game(const uint8_t* data, size_t size, char* message, size_t capacity);
int smp_aot_snapshot_restore_player(const uint8_t* data, size_t size, char* message, size_t capacity);
int smp_aot_snapshot_restore_vx2(const uint8_t* data, size_t size, char* message, size_t capacity);
int smp_aot_snapshot_restore_vx3(const uint8_t* data, size_t size, char* message, size_t capacity);

// Sizes of the two versions.
size_t smp_aot_snapshot_size_v9();
size_t smp_aot_snapshot_size_v4();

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
