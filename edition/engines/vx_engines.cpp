// The VX2 and VX3 engines: one transfer engine each (transfer_engine.cpp), told apart by the data
// of their kind records (driver instance, data set, tracks, load phase, tick and diagnostics) and
// by the passes that prepare a track:
//   VX2, six tracks of driver B: the base stream at the times of table A, then the base stream
//   again at the times of table B or the track's own stream.
//   VX3, seven tracks of driver C: a warm-up of the driver, the check of its package directory,
//   one command before each transfer and the start sequence.
// Either is then ticked once a frame.
#include "edition/music_engines.h"
#include "transfer_engine.h"

namespace {

// VX2.
constexpr size_t kBaseTransfersMax = 18;
// Equal to the first entry of table B, so the second pass starts at the same clock whichever
// stream it sends.
constexpr uint64_t kSecondPassStart = 122248318;

// Entry i is the engine time at which the command for base transfer i is sent. A shorter stream
// uses the first entries; a longer one has to be refused beforehand, as the passes index the table
// without a check.
constexpr uint64_t kTableA[kBaseTransfersMax] = {
    11823166, 13561416, 17866658, 18115726, 19145956, 20430376, 22078510, 23299930, 24393308,
    26672742, 28086236, 33654196, 34685342, 36854556, 38430802, 39581284, 40717144, 42437170,
};
constexpr uint64_t kTableB[kBaseTransfersMax] = {
    122248318, 123986142, 128293504, 128542364, 129571826, 130856450, 132504582, 133726086, 134819134,
    137098874, 138512218, 144080544, 145111204, 147280430, 148857024, 150007248, 151143180, 152862954,
};

// VX3.
constexpr uint64_t kWarmUpEnd = 96888258;
// The columns are p1, p2, p3 and p0, as te_command_step takes them. Bit 7 of p0 alternates from
// row to row and ends clear, so the driver's echo of a step differs from that of the step before,
// also across two sequences.
const uint8_t kWarmUpTick[4][4] = {{0, 0, 0xFF, 0x80}, {0, 0, 0, 0x00}, {0, 0, 0, 0x80}, {0, 0, 0, 0x00}};
const uint8_t kStart[4][4] = {{0x7F, 0x7F, 0x01, 0x80}, {0, 0x7F, 0, 0x40}, {0, 0, 0, 0x80}, {0, 0, 0, 0x00}};

// Goes out on p3 with the first command of the second pass: 4 for track 4, 2 for track 5 and 1 for
// the rest.
uint8_t vx2_selection(uint32_t track) { return track == 4 ? 4 : track == 5 ? 2 : 1; }

// The index is the track's number. For VX2, stream 0 is also the base stream. Records are
// appended, so a caller reusing a vector must clear it first.
bool parse_stream(TransferEngine* e, uint32_t index, std::vector<TransferRecord>* out) {
  const TransferData* d = te_data(e);
  return index < d->stream_count && d->streams[index] != nullptr &&
         te_parse(e, d->streams[index], d->stream_sizes[index], out);
}

// The base stream, 1-18 transfers.
bool parse_base(TransferEngine* e, std::vector<TransferRecord>* out) {
  // The same vector is parsed into twice when a track repeats the base stream. Without the clear,
  // three transfers would become six in the second pass and take the times of entries 3-5 as well.
  out->clear();
  return parse_stream(e, 0, out) && !out->empty() && out->size() <= kBaseTransfersMax;
}

// Sends transfer i at table[i]: wait for the time, send the command, upload. first_p3 goes with
// transfer 0 and $FF with the others. The caller guarantees at most 18 transfers.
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
  // Only this first command is timed. The uploads and continuations after it follow as fast as the
  // driver answers.
  if (!te_wait_until(e, kSecondPassStart, true) || !vx2_command(0xFF, 0xFF, selection)) return false;
  for (size_t k = 0; k < stream.size(); ++k) {
    if (!te_upload_transfer(e, stream[k])) {
      engine_print("upload failed at transfer %zu dest=%04X bytes=%zu\n", k, stream[k].destination,
                   stream[k].bytes.size());
      return false;
    }
    // The continuation announces a further transfer, so none follows the last one. A stream of two
    // gives command, upload, continuation, upload.
    if (k + 1 < stream.size() && !vx2_command(0xFF, 0xFF, 0xFF)) {
      engine_print("continuation command failed after transfer %zu\n", k);
      return false;
    }
  }
  return true;
}

bool vx2_passes(TransferEngine* e, uint32_t track, std::vector<TransferRecord>* streams) {
  // The first pass is the same for all tracks: zeros on p1 and p2, and $00 on p3 to begin with.
  if (!parse_base(e, streams) || !timed_pass(e, *streams, kTableA, 0, 0, 0x00)) return false;
  const uint8_t selection = vx2_selection(track);
  if (track == 0 || track == 4 || track == 5)
    return parse_base(e, streams) && timed_pass(e, *streams, kTableB, 0xFF, 0xFF, selection);
  // The vector still holds the base stream, which would otherwise be uploaded again ahead of the
  // track's own. A bad stream of tracks 1-3 is therefore noticed only after the first pass.
  streams->clear();
  return parse_stream(e, track, streams) && !streams->empty() && own_stream_pass(e, *streams, selection);
}

bool vx3_passes(TransferEngine* e, uint32_t track, std::vector<TransferRecord>* stream) {
  // Parsed before the warm-up, so a malformed stream fails without running the driver. The records
  // are appended, so the vector has to come in empty.
  if (!parse_stream(e, track, stream)) return false;
  // The driver's first 4.5 seconds of frames, ticked once a frame.
  if (!te_wait_ready(e, kReadyLimit)) return false;
  // The beat counts from the moment the driver is ready. If that is clock 0, the first tick falls
  // at 357,366.
  e->next_tick_time = e->engine_time + kFrameClocks;
  // The test for an empty stream has to stay ahead of back() below, which needs at least one
  // record.
  if (!te_run_ticks(e, kWarmUpEnd, kWarmUpTick, false) || stream->empty()) return false;
  // The package directory is the stream's last transfer. Its place decides the value announced
  // before every transfer, so it is looked up before the first upload.
  const uint16_t directory = stream->back().destination;
  if (directory != 0x4000 && directory != 0x2000) {
    engine_print("unrecognized package directory transfer dest=%04X\n", directory);
    return false;
  }
  // Both accepted addresses have a low byte of zero, so the high byte says it all: $4000 gives $40
  // and $2000 gives $20.
  const uint8_t value = static_cast<uint8_t>(directory >> 8);
  // The value takes the place of a $00 step. Bit 7 is clear in $40 and in $20, so the alternation
  // of the echo holds: $81, value, $80, $00.
  const uint8_t announce[4][4] = {{0, 0, 0xFF, 0x81}, {0, 0, 0, value}, {0, 0, 0, 0x80}, {0, 0, 0, 0x00}};
  for (size_t k = 0; k < stream->size(); ++k) {
    const TransferRecord& r = (*stream)[k];
    if (!te_sequence(e, announce)) {
      engine_print("transfer command failed at %zu\n", k);
      return false;
    }
    if (!te_upload_transfer(e, r)) {
      engine_print("upload failed at transfer %zu dest=%04X bytes=%zu\n", k, r.destination, r.bytes.size());
      return false;
    }
  }
  // Sent once all transfers are in place, the directory included.
  return te_sequence(e, kStart);
}

// The instance routines of one driver's instance.
#define VX_INSTANCE(vx)                                                                                       \
  {smp_aot_acquire_##vx, smp_aot_release_##vx, smp_aot_load_aram_image_##vx,                                  \
   smp_aot_set_sample_sink_##vx, smp_aot_set_callbacks_##vx, smp_aot_port_read_##vx,                          \
   smp_aot_port_write_##vx, smp_aot_advance_to_##vx, smp_aot_get_status_##vx,                                 \
   smp_aot_set_volume_##vx, smp_aot_snapshot_capture_##vx, smp_aot_snapshot_restore_##vx}

// The macro fills the table by position, so its order must stay that of the TransferInstance
// fields. The two tables differ only in the suffix of the routines.
const TransferInstance kVx2Instance = VX_INSTANCE(vx2);
const TransferInstance kVx3Instance = VX_INSTANCE(vx3);

// Filled by position as well. The four rows are the tick sent once a frame during play, in the
// order p1, p2, p3, p0.
const TransferKind kVx2 = {
    "VX2", vx2_parse_stream, 6, &kVx2Instance, music_data_vx2, 25, vx2_passes,
    {{0xFF, 0xFF, 0xFF, 0x80}, {0, 0, 0, 0x00}, {0, 0, 0, 0x80}, {0, 0, 0, 0x00}}, 0,
};
// The tick differs from the start sequence in one byte: p3 of the first row is $FF here and $01
// there.
const TransferKind kVx3 = {
    "VX3", vx3_parse_stream, 7, &kVx3Instance, music_data_vx3, 20, vx3_passes,
    {{0x7F, 0x7F, 0xFF, 0x80}, {0, 0x7F, 0, 0x40}, {0, 0, 0, 0x80}, {0, 0, 0, 0x00}}, 1,
};

// The whole state of an engine lives in its object. The vx2_ and vx3_ routines take no handle and
// act on these two, so callers share one playing position per engine.
TransferEngine g_vx2{&kVx2, &kVx2Instance, nullptr, 0, {}, 0, 0, 0, {}};
TransferEngine g_vx3{&kVx3, &kVx3Instance, nullptr, 0, {}, 0, 0, 0, {}};

}  // namespace

// The public routines of one engine (music_engines.h, music_engine_seams.h, transfer_engine.h).
#define VX_ROUTINES(vx, engine)                                                                               \
  uint8_t vx##_read_port(uint64_t time, uint32_t port, bool* ok) {                                            \
    return te_read_port(&engine, time, port, ok);                                                             \
  }                                                                                                           \
  bool vx##_write_port(uint64_t time, uint32_t port, uint8_t value) {                                         \
    return te_write_port(&engine, time, port, value);                                                         \
  }                                                                                                           \
  bool vx##_write_word(uint64_t time, uint16_t value) { return te_write_word(&engine, time, value); }         \
  bool vx##_advance(uint64_t delta) { return te_advance(&engine, delta); }                                    \
  bool vx##_wait_ready(uint64_t limit) { return te_wait_ready(&engine, limit); }                              \
  bool vx##_wait_port(uint32_t port, uint8_t value, uint64_t limit) {                                         \
    return te_wait_port(&engine, port, value, limit);                                                         \
  }                                                                                                           \
  bool vx##_command_step(uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p0) {                                    \
    return te_command_step(&engine, p1, p2, p3, p0);                                                          \
  }                                                                                                           \
  bool vx##_upload_transfer(const TransferRecord& record) {                                                   \
    return te_upload_transfer(&engine, record);                                                               \
  }                                                                                                           \
  uint64_t vx##_engine_time() { return engine.engine_time; }                                                  \
  uint64_t vx##_next_tick_time() { return engine.next_tick_time; }                                            \
  int vx##_prepare_all() { return te_prepare_all(&engine); }                                                  \
  int vx##_prepare_track(uint32_t track) { return te_prepare_track(&engine, track); }                         \
  int vx##_available() { return te_available(&engine); }                                                      \
  int vx##_next_sample(int16_t* left, int16_t* right) { return te_next_sample(&engine, left, right); }        \
  void vx##_volume(uint32_t percent) { te_volume(&engine, percent); }                                         \
  void vx##_release() { te_release(&engine); }                                                                \
  int vx##_state_save(uint8_t* buffer, size_t size) { return te_state_save(&engine, buffer, size); }          \
  int vx##_state_load(const uint8_t* data, size_t size, char* message, size_t capacity) {                     \
    return te_state_load(&engine, data, size, message, capacity, engine.kind->name);                          \
  }                                                                                                           \
  void vx##_use_instance(const TransferInstance* table) { te_use_instance(&engine, table); }                  \
  void vx##_use_data(const TransferData* data) { te_use_data(&engine, data); }

// The macro makes thin wrappers that pass the engine's object on to the te_ routines. Behaviour
// that differs between the two belongs in their kind records or passes, not here.
VX_ROUTINES(vx2, g_vx2)
VX_ROUTINES(vx3, g_vx3)

bool vx2_wait_until(uint64_t target) { return te_wait_until(&g_vx2, target, true); }

// A VX2 command: the driver ready, then the four steps.
bool vx2_command(uint8_t p1, uint8_t p2, uint8_t p3) {
  // A command sent to a driver that is not ready could be missed, so nothing is written until the
  // wait succeeds. The wait itself is silent for VX2, which is why the line is printed here.
  if (!te_wait_ready(&g_vx2, kReadyLimit)) {
    ApuInstanceStatus s{};
    // Asked through the engine's instance table, so the line describes whichever instance the
    // engine is using, a test's fake included.
    g_vx2.inst->get_status(&s);
    engine_print("driver never ready77 pc=%04X aot=%llu fail=%u reason=%u master=%llu\n", s.pc,
                 static_cast<unsigned long long>(s.proved_instructions), s.smp_failed, s.failure_kind,
                 static_cast<unsigned long long>(g_vx2.engine_time));
    return false;
  }
  // Only the first row carries the arguments. The other three clear the ports and move bit 7 of p0
  // through clear, set and clear, which leaves it ready for the $81 of the next command.
  const uint8_t steps[4][4] = {{p1, p2, p3, 0x81}, {0, 0, 0, 0x00}, {0, 0, 0, 0x80}, {0, 0, 0, 0x00}};
  for (const auto& s : steps)
    if (!te_command_step(&g_vx2, s[0], s[1], s[2], s[3])) return false;
  return true;
}
