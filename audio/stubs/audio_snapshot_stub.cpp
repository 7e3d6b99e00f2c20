// Stand-in for the four audio instances' AudioSnapshot routines until the instances exist.
// An instance without state captures a valid header of its version with an all-zero body, and
// restores any snapshot of its version's size and header (keeping nothing of it).
#include <cstring>

#include "audio/audio_snapshot.h"
#include "core/failure.h"

namespace {

// Builds and checks snapshot buffers from a version number alone. The exported functions differ in
// the version they pass on: the game and the player use 9, vx2 and vx3 use 4, and that number
// picks the size, the tag and the header words. A buffer captured under one version therefore
// fails the other version's restore on its size.
constexpr size_t kSizeV9 = 234696;
constexpr size_t kSizeV4 = 119032;

int capture(uint8_t* buffer, size_t capacity, uint32_t version) {
  const size_t size = version == 9 ? kSizeV9 : kSizeV4;
  // A larger buffer is accepted, and its bytes past size are left as they were.
  if (!buffer || capacity < size) return 0;
  std::memset(buffer, 0, size);
  // The tag takes bytes 0-7 and the four words bytes 8-23, so the clearing has to come first.
  std::memcpy(buffer, version == 9 ? "VXAPU009" : "VXAPU004", 8);
  const uint32_t words[4] = {version, kAudioSnapshotSmpSize, kAudioSnapshotAramSize, kAudioSnapshotDspSize};
  std::memcpy(buffer + 8, words, sizeof words);
  return 1;
}

int restore(const uint8_t* data, size_t size, char* message, size_t capacity, uint32_t version) {
  // The exact size is tested before the header, so a short buffer is refused without being read.
  if (!data || size != (version == 9 ? kSizeV9 : kSizeV4)) {
    core_copy_text(message, capacity, "Static audio snapshot size is invalid.");
    return 0;
  }
  if (!audio_snapshot_header_matches(data, size, version)) {
    core_copy_text(message, capacity, "Static audio snapshot is from another build.");
    return 0;
  }
  core_copy_text(message, capacity, "");
  return 1;
}

}  // namespace

size_t smp_aot_snapshot_size_v9() { return kSizeV9; }
size_t smp_aot_snapshot_size_v4() { return kSizeV4; }

int smp_aot_snapshot_capture_game(uint8_t* buffer, size_t capacity) { return capture(buffer, capacity, 9); }
int smp_aot_snapshot_capture_player(uint8_t* buffer, size_t capacity) { return capture(buffer, capacity, 9); }
int smp_aot_snapshot_capture_vx2(uint8_t* buffer, size_t capacity) { return capture(buffer, capacity, 4); }
int smp_aot_snapshot_capture_vx3(uint8_t* buffer, size_t capacity) { return capture(buffer, capacity, 4); }

int smp_aot_snapshot_restore_game(const uint8_t* data, size_t size, char* message, size_t capacity) {
  return restore(data, size, message, capacity, 9);
}
int smp_aot_snapshot_restore_player(const uint8_t* data, size_t size, char* message, size_t capacity) {
  return restore(data, size, message, capacity, 9);
}
int smp_aot_snapshot_restore_vx2(const uint8_t* data, size_t size, char* message, size_t capacity) {
  return restore(data, size, message, capacity, 4);
}
int smp_aot_snapshot_restore_vx3(const uint8_t* data, size_t size, char* message, size_t capacity) {
  return restore(data, size, message, capacity, 4);
}
