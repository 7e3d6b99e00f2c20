// Stand-ins for the music engines' snapshot sections until the engines exist: an engine
// without tracks collects nothing, so its header is all zero on save and only checked on load;
// the audio instance part goes through the instance's own capture and restore.
#include <cstring>

#include "audio/audio_snapshot.h"
#include "core/failure.h"
#include "edition/music_engines.h"

namespace {

template <typename Header>
int save_section(uint8_t* buffer, size_t size, size_t section, int (*capture)(uint8_t*, size_t)) {
  if (!buffer || size != section) return 0;
  std::memset(buffer, 0, sizeof(Header));
  return capture(buffer + sizeof(Header), size - sizeof(Header));
}

template <typename Header>
int load_section(const uint8_t* data, size_t size, size_t section, int (*valid)(const Header*),
                 int (*restore)(const uint8_t*, size_t, char*, size_t), char* message, size_t capacity) {
  core_copy_text(message, capacity, "");
  if (!data || size != section) return 0;
  Header header;
  std::memcpy(&header, data, sizeof header);
  if (!valid(&header)) return 0;
  return restore(data + sizeof header, size - sizeof header, message, capacity);
}

}  // namespace

size_t vx2_state_size() { return smp_aot_snapshot_size_v4() + sizeof(EngineStateHeader); }
size_t trace_player_state_size() { return smp_aot_snapshot_size_v9() + sizeof(TracePlayerStateHeader); }

int vx2_state_save(uint8_t* buffer, size_t size) {
  return save_section<EngineStateHeader>(buffer, size, vx2_state_size(), smp_aot_snapshot_capture_vx2);
}
int vx3_state_save(uint8_t* buffer, size_t size) {
  return save_section<EngineStateHeader>(buffer, size, vx2_state_size(), smp_aot_snapshot_capture_vx3);
}
int trace_player_state_save(uint8_t* buffer, size_t size) {
  return save_section<TracePlayerStateHeader>(buffer, size, trace_player_state_size(),
                                              smp_aot_snapshot_capture_player);
}

int vx2_state_load(const uint8_t* data, size_t size, char* message, size_t capacity) {
  return load_section<EngineStateHeader>(data, size, vx2_state_size(), engine_state_header_valid,
                                         smp_aot_snapshot_restore_vx2, message, capacity);
}
int vx3_state_load(const uint8_t* data, size_t size, char* message, size_t capacity) {
  return load_section<EngineStateHeader>(data, size, vx2_state_size(), engine_state_header_valid,
                                         smp_aot_snapshot_restore_vx3, message, capacity);
}
int trace_player_state_load(const uint8_t* data, size_t size, char* message, size_t capacity) {
  return load_section<TracePlayerStateHeader>(data, size, trace_player_state_size(),
                                              trace_player_state_header_valid, smp_aot_snapshot_restore_player,
                                              message, capacity);
}
