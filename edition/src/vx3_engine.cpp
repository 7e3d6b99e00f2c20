// The VX3 engine: seven tracks of driver C in the vx3 instance. A track is prepared by a
// warm-up of the driver, the check of its package directory, one command before each transfer
// and the start sequence; then it is ticked once a frame.
#include <algorithm>

#include "edition/music_engines.h"
#include "transfer_engine.h"

namespace {

constexpr uint32_t kTracks = 7;
constexpr uint64_t kWarmUpEnd = 96888258;
constexpr uint64_t kWaitChunk = 200000;

const uint8_t kWarmUpTick[4][4] = {{0, 0, 0xFF, 0x80}, {0, 0, 0, 0x00}, {0, 0, 0, 0x80}, {0, 0, 0, 0x00}};
const uint8_t kStart[4][4] = {{0x7F, 0x7F, 0x01, 0x80}, {0, 0x7F, 0, 0x40}, {0, 0, 0, 0x80}, {0, 0, 0, 0x00}};

// Runs the driver through its first 4.5 seconds of frames, ticking it once a frame.
bool warm_up(TransferEngine* e) {
  if (!te_wait_ready(e, kReadyLimit)) return false;
  e->next_tick_time = e->engine_time + kFrameClocks;
  while (e->engine_time < kWarmUpEnd) {
    const uint64_t target = std::min(kWarmUpEnd, e->next_tick_time);
    if (e->engine_time > target) return false;
    while (e->engine_time < target)
      if (!te_advance(e, std::min(kWaitChunk, target - e->engine_time))) return false;
    if (e->engine_time == e->next_tick_time) {
      if (!te_sequence(e, kWarmUpTick)) return false;
      e->next_tick_time += kFrameClocks;
    }
  }
  return true;
}

int prepare_fresh(TransferEngine* e, uint32_t track, std::vector<TransferRecord>* stream) {
  const TransferData* d = te_data(e);
  if (!e->inst->load_aram_image(d->aram, d->aram_size, 20)) return 0;
  e->engine_time = 0;
  if (track >= d->stream_count || d->streams[track] == nullptr ||
      !te_parse(e, d->streams[track], d->stream_sizes[track], stream))
    return 0;
  if (!warm_up(e) || stream->empty()) return 0;
  const uint16_t directory = stream->back().destination;
  if (directory != 0x4000 && directory != 0x2000) {
    engine_print("unrecognized package directory transfer dest=%04X\n", directory);
    return 0;
  }
  const uint8_t value = static_cast<uint8_t>(directory >> 8);
  const uint8_t announce[4][4] = {{0, 0, 0xFF, 0x81}, {0, 0, 0, value}, {0, 0, 0, 0x80}, {0, 0, 0, 0x00}};
  for (size_t k = 0; k < stream->size(); ++k) {
    const TransferRecord& r = (*stream)[k];
    if (!te_sequence(e, announce)) {
      engine_print("transfer command failed at %zu\n", k);
      return 0;
    }
    if (!te_upload_transfer(e, r)) {
      engine_print("upload failed at transfer %zu dest=%04X bytes=%zu\n", k, r.destination, r.bytes.size());
      return 0;
    }
  }
  if (!te_sequence(e, kStart)) return 0;
  e->next_tick_time = e->engine_time + kFrameClocks;
  return 1;
}

const TransferInstance kVx3Instance = {
    smp_aot_acquire_vx3,      smp_aot_release_vx3,         smp_aot_load_aram_image_vx3, smp_aot_set_sample_sink_vx3,
    smp_aot_set_callbacks_vx3, smp_aot_port_read_vx3,      smp_aot_port_write_vx3,      smp_aot_advance_to_vx3,
    smp_aot_get_status_vx3,   smp_aot_set_volume_vx3,      smp_aot_snapshot_capture_vx3, smp_aot_snapshot_restore_vx3,
};

const TransferKind kVx3 = {
    vx3_parse_stream, kTracks, &kVx3Instance, music_data_vx3, prepare_fresh,
    {{0x7F, 0x7F, 0xFF, 0x80}, {0, 0x7F, 0, 0x40}, {0, 0, 0, 0x80}, {0, 0, 0, 0x00}}, 1,
};

TransferEngine g_vx3{&kVx3, &kVx3Instance, nullptr, 0, {}, 0, 0, 0, {}};

}  // namespace

uint8_t vx3_read_port(uint64_t time, uint32_t port, bool* ok) { return te_read_port(&g_vx3, time, port, ok); }
bool vx3_write_port(uint64_t time, uint32_t port, uint8_t value) { return te_write_port(&g_vx3, time, port, value); }
bool vx3_write_word(uint64_t time, uint16_t value) { return te_write_word(&g_vx3, time, value); }
bool vx3_advance(uint64_t delta) { return te_advance(&g_vx3, delta); }
bool vx3_wait_ready(uint64_t limit) { return te_wait_ready(&g_vx3, limit); }
bool vx3_wait_port(uint32_t port, uint8_t value, uint64_t limit) { return te_wait_port(&g_vx3, port, value, limit); }
bool vx3_command_step(uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p0) {
  return te_command_step(&g_vx3, p1, p2, p3, p0);
}
bool vx3_upload_transfer(const TransferRecord& record) { return te_upload_transfer(&g_vx3, record); }
uint64_t vx3_engine_time() { return g_vx3.engine_time; }
uint64_t vx3_next_tick_time() { return g_vx3.next_tick_time; }

int vx3_prepare_all() { return te_prepare_all(&g_vx3); }
int vx3_prepare_track(uint32_t track) { return te_prepare_track(&g_vx3, track); }
int vx3_available() { return te_available(&g_vx3); }
int vx3_next_sample(int16_t* left, int16_t* right) { return te_next_sample(&g_vx3, left, right); }
void vx3_volume(uint32_t percent) { te_volume(&g_vx3, percent); }
void vx3_release() { te_release(&g_vx3); }
int vx3_state_save(uint8_t* buffer, size_t size) { return te_state_save(&g_vx3, buffer, size); }
int vx3_state_load(const uint8_t* data, size_t size, char* message, size_t capacity) {
  return te_state_load(&g_vx3, data, size, message, capacity, "VX3");
}
void vx3_use_instance(const TransferInstance* table) { te_use_instance(&g_vx3, table); }
void vx3_use_data(const TransferData* data) { te_use_data(&g_vx3, data); }
