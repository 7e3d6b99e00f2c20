// Stand-ins for the music engines and their data sets until they exist: no data set is built
// in, so every engine claims its audio instance and prepares no track, never has a sample to
// give, and its snapshot section holds an all-zero header (only checked on load) and its
// instance through the instance's own capture and restore.
#include <cstring>

#include "audio/audio_snapshot.h"
#include "audio/smp_aot.h"
#include "core/failure.h"
#include "edition/music_data.h"
#include "edition/music_engines.h"

namespace {

struct Claim {
  int (*acquire)(char*, size_t);
  void (*release)();
  int held;

  int prepare() {
    char message[256];
    if (!held && !acquire(message, sizeof message)) return 0;
    held = 1;
    return 1;
  }
  void drop() {
    if (held) release();
    held = 0;
  }
};

Claim g_trace_player{smp_aot_acquire_player, smp_aot_release_player, 0};
Claim g_vx2{smp_aot_acquire_vx2, smp_aot_release_vx2, 0};
Claim g_vx3{smp_aot_acquire_vx3, smp_aot_release_vx3, 0};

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

int trace_player_prepare_all() { return g_trace_player.prepare(); }
int vx2_prepare_all() { return g_vx2.prepare(); }
int vx3_prepare_all() { return g_vx3.prepare(); }

int trace_player_select(uint32_t) { return 0; }
int vx2_prepare_track(uint32_t) { return 0; }
int vx3_prepare_track(uint32_t) { return 0; }

int trace_player_available() { return 0; }
int vx2_available() { return 0; }
int vx3_available() { return 0; }

int trace_player_next_sample(int16_t*, int16_t*) { return 0; }
int vx2_next_sample(int16_t*, int16_t*) { return 0; }
int vx3_next_sample(int16_t*, int16_t*) { return 0; }

void trace_player_volume(uint32_t) {}
void vx2_volume(uint32_t) {}
void vx3_volume(uint32_t) {}

void trace_player_release() { g_trace_player.drop(); }
void vx2_release() { g_vx2.drop(); }
void vx3_release() { g_vx3.drop(); }

const TraceData* music_data_trace() { return nullptr; }
const TransferData* music_data_vx2() { return nullptr; }
const TransferData* music_data_vx3() { return nullptr; }
const CueSampleData* music_data_cues() { return nullptr; }
