// The VX2 engine: six tracks of driver B in the vx2 instance. A track is prepared in two
// timed passes (the base stream at the times of table A, then the base stream again at the
// times of table B or the track's own stream) and then ticked once a frame.
#include "edition/music_engines.h"
#include "transfer_engine.h"

namespace {

constexpr uint32_t kTracks = 6;
constexpr size_t kBaseTransfersMax = 18;
constexpr uint64_t kSecondPassStart = 122248318;

constexpr uint64_t kTableA[kBaseTransfersMax] = {
    11823166, 13561416, 17866658, 18115726, 19145956, 20430376, 22078510, 23299930, 24393308,
    26672742, 28086236, 33654196, 34685342, 36854556, 38430802, 39581284, 40717144, 42437170,
};
constexpr uint64_t kTableB[kBaseTransfersMax] = {
    122248318, 123986142, 128293504, 128542364, 129571826, 130856450, 132504582, 133726086, 134819134,
    137098874, 138512218, 144080544, 145111204, 147280430, 148857024, 150007248, 151143180, 152862954,
};

uint8_t selection_value(uint32_t track) { return track == 4 ? 4 : track == 5 ? 2 : 1; }

bool parse_stream(TransferEngine* e, uint32_t index, std::vector<TransferRecord>* out) {
  const TransferData* d = te_data(e);
  return index < d->stream_count && d->streams[index] != nullptr &&
         te_parse(e, d->streams[index], d->stream_sizes[index], out);
}

// The base stream, 1-18 transfers.
bool parse_base(TransferEngine* e, std::vector<TransferRecord>* out) {
  out->clear();
  return parse_stream(e, 0, out) && !out->empty() && out->size() <= kBaseTransfersMax;
}

bool timed_pass(TransferEngine* e, const std::vector<TransferRecord>& base, const uint64_t* table, uint8_t p1,
                uint8_t p2, uint8_t first_p3) {
  for (size_t i = 0; i < base.size(); ++i) {
    if (!te_wait_until(e, table[i], true)) return false;
    if (!vx2_command(p1, p2, i == 0 ? first_p3 : 0xFF)) {
      engine_print("timed command failed at transfer %zu\n", i);
      return false;
    }
    if (!te_upload_transfer(e, base[i])) {
      engine_print("timed upload failed at transfer %zu dest=%04X bytes=%zu\n", i, base[i].destination,
                   base[i].bytes.size());
      return false;
    }
  }
  return true;
}

// The track's own stream after one command, with a continuation between transfers.
bool own_stream_pass(TransferEngine* e, const std::vector<TransferRecord>& stream, uint8_t selection) {
  if (!te_wait_until(e, kSecondPassStart, true) || !vx2_command(0xFF, 0xFF, selection)) return false;
  for (size_t k = 0; k < stream.size(); ++k) {
    if (!te_upload_transfer(e, stream[k])) {
      engine_print("upload failed at transfer %zu dest=%04X bytes=%zu\n", k, stream[k].destination,
                   stream[k].bytes.size());
      return false;
    }
    if (k + 1 < stream.size() && !vx2_command(0xFF, 0xFF, 0xFF)) {
      engine_print("continuation command failed after transfer %zu\n", k);
      return false;
    }
  }
  return true;
}

int prepare_fresh(TransferEngine* e, uint32_t track, std::vector<TransferRecord>* streams) {
  const TransferData* d = te_data(e);
  if (!e->inst->load_aram_image(d->aram, d->aram_size, 25)) return 0;
  e->engine_time = 0;
  if (!parse_base(e, streams) || !timed_pass(e, *streams, kTableA, 0, 0, 0x00)) return 0;
  const uint8_t selection = selection_value(track);
  if (track == 0 || track == 4 || track == 5) {
    if (!parse_base(e, streams) || !timed_pass(e, *streams, kTableB, 0xFF, 0xFF, selection)) return 0;
  } else {
    streams->clear();
    if (!parse_stream(e, track, streams) || streams->empty() || !own_stream_pass(e, *streams, selection)) return 0;
  }
  e->next_tick_time = e->engine_time + kFrameClocks;
  return 1;
}

const TransferInstance kVx2Instance = {
    smp_aot_acquire_vx2,      smp_aot_release_vx2,         smp_aot_load_aram_image_vx2, smp_aot_set_sample_sink_vx2,
    smp_aot_set_callbacks_vx2, smp_aot_port_read_vx2,      smp_aot_port_write_vx2,      smp_aot_advance_to_vx2,
    smp_aot_get_status_vx2,   smp_aot_set_volume_vx2,      smp_aot_snapshot_capture_vx2, smp_aot_snapshot_restore_vx2,
};

const TransferKind kVx2 = {
    vx2_parse_stream, kTracks, &kVx2Instance, music_data_vx2, prepare_fresh,
    {{0xFF, 0xFF, 0xFF, 0x80}, {0, 0, 0, 0x00}, {0, 0, 0, 0x80}, {0, 0, 0, 0x00}}, 0,
};

TransferEngine g_vx2{&kVx2, &kVx2Instance, nullptr, 0, {}, 0, 0, 0, {}};

}  // namespace

uint8_t vx2_read_port(uint64_t time, uint32_t port, bool* ok) { return te_read_port(&g_vx2, time, port, ok); }
bool vx2_write_port(uint64_t time, uint32_t port, uint8_t value) { return te_write_port(&g_vx2, time, port, value); }
bool vx2_write_word(uint64_t time, uint16_t value) { return te_write_word(&g_vx2, time, value); }
bool vx2_advance(uint64_t delta) { return te_advance(&g_vx2, delta); }
bool vx2_wait_until(uint64_t target) { return te_wait_until(&g_vx2, target, true); }
bool vx2_wait_ready(uint64_t limit) { return te_wait_ready(&g_vx2, limit); }
bool vx2_wait_port(uint32_t port, uint8_t value, uint64_t limit) { return te_wait_port(&g_vx2, port, value, limit); }
bool vx2_command_step(uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p0) {
  return te_command_step(&g_vx2, p1, p2, p3, p0);
}
bool vx2_upload_transfer(const TransferRecord& record) { return te_upload_transfer(&g_vx2, record); }
uint64_t vx2_engine_time() { return g_vx2.engine_time; }
uint64_t vx2_next_tick_time() { return g_vx2.next_tick_time; }

bool vx2_command(uint8_t p1, uint8_t p2, uint8_t p3) {
  if (!te_wait_ready(&g_vx2, kReadyLimit)) {
    ApuInstanceStatus s{};
    g_vx2.inst->get_status(&s);
    engine_print("driver never ready77 pc=%04X aot=%llu fail=%u reason=%u master=%llu\n", s.pc,
                 static_cast<unsigned long long>(s.proved_instructions), s.smp_failed, s.failure_kind,
                 static_cast<unsigned long long>(g_vx2.engine_time));
    return false;
  }
  const uint8_t steps[4][4] = {{p1, p2, p3, 0x81}, {0, 0, 0, 0x00}, {0, 0, 0, 0x80}, {0, 0, 0, 0x00}};
  for (const auto& s : steps)
    if (!te_command_step(&g_vx2, s[0], s[1], s[2], s[3])) return false;
  return true;
}

int vx2_prepare_all() { return te_prepare_all(&g_vx2); }
int vx2_prepare_track(uint32_t track) { return te_prepare_track(&g_vx2, track); }
int vx2_available() { return te_available(&g_vx2); }
int vx2_next_sample(int16_t* left, int16_t* right) { return te_next_sample(&g_vx2, left, right); }
void vx2_volume(uint32_t percent) { te_volume(&g_vx2, percent); }
void vx2_release() { te_release(&g_vx2); }
int vx2_state_save(uint8_t* buffer, size_t size) { return te_state_save(&g_vx2, buffer, size); }
int vx2_state_load(const uint8_t* data, size_t size, char* message, size_t capacity) {
  return te_state_load(&g_vx2, data, size, message, capacity, "VX2");
}
void vx2_use_instance(const TransferInstance* table) { te_use_instance(&g_vx2, table); }
void vx2_use_data(const TransferData* data) { te_use_data(&g_vx2, data); }
