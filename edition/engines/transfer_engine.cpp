// The transfer engine's port routines, waits, command handshake, block upload, track
// preparation frame, sample pump, release and snapshot section (shared by VX2 and VX3).
#include "transfer_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/audio_snapshot.h"
#include "audio/smp_aot.h"
#include "core/failure.h"
#include "edition/music_engines.h"

namespace {

// Talks to a sound driver running in an audio instance by writing its four ports and waiting for
// answers. The engine time is the common clock: reads and writes are stamped with it, and
// advancing it runs the instance. Preparing a track loads the audio-RAM image, lets the kind's
// passes do their uploads and commands, and caches a snapshot that later preparations restore.
// Playback then runs batches, sending the tick sequence once per frame, while the sink collects
// samples for te_next_sample. A failed run or an unanswered wait travels up as false or 0.
constexpr uint64_t kWaitChunk = 200000;
// Coarser than the port step because its limit is longer: 12,000,000 clocks take 23,438 steps of
// 512, as many as 3,000,000 take at 128.
constexpr uint64_t kReadyStep = 512;
constexpr uint64_t kPortStep = 128;

bool is_vx3(const TransferEngine* e) { return e->kind->driver_diagnostics != 0; }

// The instance status into a zeroed record.
ApuInstanceStatus status_of(TransferEngine* e) {
  ApuInstanceStatus s;
  std::memset(&s, 0, sizeof s);
  e->inst->get_status(&s);
  return s;
}

bool run_to_engine_time(TransferEngine* e) {
  char message[256] = "";
  if (e->inst->advance_to(e->engine_time, message, sizeof message)) return true;
  engine_print("sync fail: %s\n", message);
  return false;
}

}  // namespace

// An explicit set without an audio-RAM image counts as absent; the built-in one is not tried in
// its place.
const TransferData* te_data(const TransferEngine* e) {
  const TransferData* d = e->data != nullptr ? e->data : e->kind->builtin_data();
  return d != nullptr && d->aram != nullptr ? d : nullptr;
}

bool te_parse(const TransferEngine* e, const uint8_t* bytes, size_t size, std::vector<TransferRecord>* out) {
  return e->kind->parse(bytes, size, out);
}

// A failed read returns 0, which a port can also hold, so a caller that must tell them apart
// passes `ok`.
uint8_t te_read_port(TransferEngine* e, uint64_t time, uint32_t port, bool* ok) {
  char message[256] = "";
  int good = 0;
  const uint8_t v = e->inst->port_read(time, port, &good, message, sizeof message);
  if (!good) engine_print("port read fail p%u: %s\n", port, message);
  if (ok != nullptr) *ok = good != 0;
  return good ? v : 0;
}

bool te_write_port(TransferEngine* e, uint64_t time, uint32_t port, uint8_t value) {
  char message[256] = "";
  if (e->inst->port_write(time, port, value, message, sizeof message)) return true;
  engine_print("port write fail p%u: %s\n", port, message);
  return false;
}

// Low byte on port 0, high byte on port 1, both at the same time: 0x1234 goes out as 0x34 and
// 0x12.
bool te_write_word(TransferEngine* e, uint64_t time, uint16_t value) {
  return te_write_port(e, time, 0, static_cast<uint8_t>(value)) &&
         te_write_port(e, time, 1, static_cast<uint8_t>(value >> 8));
}

bool te_advance(TransferEngine* e, uint64_t delta) {
  e->engine_time += delta;
  return run_to_engine_time(e);
}

bool te_wait_until(TransferEngine* e, uint64_t target, bool overrun_line) {
  // Standing exactly at the target is a success without a run; having passed it is a failure,
  // since advancing only goes forward.
  if (e->engine_time > target) {
    if (overrun_line)
      engine_print("timing overrun: master=%llu target=%llu delta=%lld\n",
                   static_cast<unsigned long long>(e->engine_time), static_cast<unsigned long long>(target),
                   static_cast<long long>(e->engine_time - target));
    return false;
  }
  while (e->engine_time < target)
    if (!te_advance(e, std::min(kWaitChunk, target - e->engine_time))) return false;
  return true;
}

namespace {

// Polls `port` until `match(value)`; 1 matched, 0 timed out, -1 a run failed.
template <typename Match>
int poll(TransferEngine* e, uint32_t port, uint64_t step, uint64_t limit, Match match) {
  const uint64_t start = e->engine_time;
  for (;;) {
    bool ok = false;
    const uint8_t v = te_read_port(e, e->engine_time, port, &ok);
    // A failed read counts as no match, and the polling goes on until the limit.
    if (ok && match(v)) return 1;
    if (e->engine_time - start >= limit) return 0;
    if (!te_advance(e, step)) return -1;
  }
}

}  // namespace

bool te_wait_ready(TransferEngine* e, uint64_t limit) {
  const int r = poll(e, 1, kReadyStep, limit, [](uint8_t v) { return v == 0x77; });
  // A result of -1 was already reported by the failed run, so only a time-out prints here.
  if (r == 0 && is_vx3(e)) {
    const ApuInstanceStatus s = status_of(e);
    engine_print("driver never ready77 pc=%04X fail=%u reason=%u expected=%02X actual=%02X master=%llu\n", s.pc,
                 s.smp_failed, s.failure_kind, s.failure_byte1, s.failure_byte2,
                 static_cast<unsigned long long>(e->engine_time));
  }
  return r == 1;
}

bool te_wait_port(TransferEngine* e, uint32_t port, uint8_t value, uint64_t limit) {
  const int r = poll(e, port, kPortStep, limit, [value](uint8_t v) { return v == value; });
  if (r != 0) return r == 1;
  bool ok = false;
  const uint8_t got = te_read_port(e, e->engine_time, port, &ok);
  const unsigned long long at = e->engine_time;
  if (is_vx3(e)) {
    const ApuInstanceStatus s = status_of(e);
    engine_print("timeout p%u=%02X got=%02X pc=%04X fail=%u reason=%u at %llu\n", port, value, got, s.pc,
                 s.smp_failed, s.failure_kind, at);
  } else {
    engine_print("timeout waiting p%u=%02X got=%02X at %llu\n", port, value, got, at);
  }
  return false;
}

// The three parameters go out before port 0, because the answer to port 0 is what ends the step.
bool te_command_step(TransferEngine* e, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p0) {
  const uint64_t t = e->engine_time;
  if (!te_write_port(e, t, 1, p1) || !te_write_port(e, t, 2, p2) || !te_write_port(e, t, 3, p3) ||
      !te_write_port(e, t, 0, p0) || !te_advance(e, kPortStep))
    return false;
  // Only the top bit is compared: for p0 = 0x85 an answer of 0x80 or above will do. A step whose
  // bit already shows on port 0 matches at the first read, so the wait tells something only when
  // successive steps alternate the bit.
  const uint8_t bit = p0 & 0x80;
  return poll(e, 0, kPortStep, kStepLimit, [bit](uint8_t v) { return (v & 0x80) == bit; }) == 1;
}

bool te_sequence(TransferEngine* e, const uint8_t steps[4][4]) {
  if (!te_wait_ready(e, kReadyLimit)) return false;
  for (int i = 0; i < 4; ++i)
    if (!te_command_step(e, steps[i][0], steps[i][1], steps[i][2], steps[i][3])) return false;
  return true;
}

// The four steps of a tick take at least 512 clocks, so the engine may end beyond `target`, which
// still counts as success. From the start of a track, with batches of 21,477 clocks, the first
// tick at 357,366 falls in the 17th batch.
bool te_run_ticks(TransferEngine* e, uint64_t target, const uint8_t steps[4][4], bool overrun_line) {
  while (e->engine_time < target) {
    if (!te_wait_until(e, std::min(target, e->next_tick_time), overrun_line)) return false;
    if (e->engine_time == e->next_tick_time) {
      if (!te_sequence(e, steps)) return false;
      // Counted from the scheduled time and not from the present one, so the length of a sequence
      // does not shift later ticks. If a sequence runs past the next tick and the loop goes on,
      // te_wait_until fails.
      e->next_tick_time += kFrameClocks;
    }
  }
  return true;
}

// Port 3 carries the handshake: data goes on the lower ports first, then port 3 is written, and
// the expected answer there has to arrive before the next stage.
bool te_upload_transfer(TransferEngine* e, const TransferRecord& record) {
  if (!te_write_port(e, e->engine_time, 3, 0xAB) || !te_advance(e, 128) || !te_wait_port(e, 3, 0xCD, 6000000))
    return false;
  const size_t length = record.bytes.size();
  // The length is sent as a 16-bit word, so 65,535 is the most it can express.
  if (length < 1 || length > 65535) {
    engine_print("invalid transfer size %zu\n", length);
    return false;
  }
  if (!te_write_word(e, e->engine_time, static_cast<uint16_t>(length)) ||
      !te_write_port(e, e->engine_time, 3, 0xFF) || !te_advance(e, 128) || !te_wait_port(e, 3, 0xFF, kStepLimit))
    return false;
  if (!te_write_word(e, e->engine_time, record.destination) || !te_write_port(e, e->engine_time, 3, 0x00) ||
      !te_advance(e, 128) || !te_wait_port(e, 3, 0x00, kStepLimit))
    return false;
  // Port 3 last answered 0x00, so the first block uses 0xFF to have its echo told from the old
  // value.
  uint8_t toggle = 0xFF;
  // Seven bytes go as 3, 3 and 1 with toggles 0xFF, 0x00 and 0xFF. The last block leaves ports 1
  // and 2 with their earlier bytes.
  for (size_t at = 0; at < length; at += 3) {
    const uint64_t t = e->engine_time;
    for (size_t k = 0; k < 3 && at + k < length; ++k)
      if (!te_write_port(e, t, static_cast<uint32_t>(k), record.bytes[at + k])) return false;
    if (!te_write_port(e, t, 3, toggle) || !te_advance(e, 64) || !te_wait_port(e, 3, toggle, kStepLimit))
      return false;
    toggle = static_cast<uint8_t>(~toggle);
  }
  if (!te_write_word(e, e->engine_time, 0) || !te_write_port(e, e->engine_time, 3, toggle) ||
      !te_advance(e, 128) || !te_wait_port(e, 3, 0xBC, kStepLimit))
    return false;
  if (!te_write_port(e, e->engine_time, 3, 0xBC) || !te_advance(e, 128) || !te_wait_port(e, 3, 0x00, kStepLimit))
    return false;
  const uint64_t t = e->engine_time;
  return te_write_word(e, t, 0) && te_write_port(e, t, 2, 0) && te_write_port(e, t, 3, 0) && te_advance(e, 128);
}

int te_available(const TransferEngine* e) { return te_data(e) != nullptr; }

namespace {

bool claim(TransferEngine* e) {
  if (e->acquired) return true;
  char message[256];
  if (!e->inst->acquire(message, sizeof message)) return false;
  e->acquired = 1;
  return true;
}

void empty_collector(TransferEngine* e) {
  e->collector.active = 0;
  e->collector.values.clear();
  e->collector.values.reserve(kCollectorReserve);
  e->read_position = 0;
}

}  // namespace

int te_prepare_track(TransferEngine* e, uint32_t track) {
  if (track >= e->kind->tracks || !te_available(e)) return 0;
  if (!claim(e)) return 0;
  e->inst->set_sample_sink(engine_sample_sink, &e->collector);
  e->inst->set_callbacks(nullptr);
  empty_collector(e);
  TrackCache& cache = e->caches[track];
  if (!cache.bytes.empty()) {
    char message[256];
    if (!e->inst->snapshot_restore(cache.bytes.data(), cache.bytes.size(), message, sizeof message)) return 0;
    // Both times belong to the snapshot; setting them together keeps the first tick one frame
    // after the start of the track.
    e->engine_time = cache.engine_time;
    e->next_tick_time = cache.next_tick_time;
    e->collector.active = 1;
    return 1;
  }
  const TransferData* d = te_data(e);
  if (!e->inst->load_aram_image(d->aram, d->aram_size, e->kind->load_phase)) return 0;
  e->engine_time = 0;
  std::vector<TransferRecord> streams;
  if (!e->kind->prepare(e, track, &streams)) return 0;
  e->next_tick_time = e->engine_time + kFrameClocks;
  std::vector<TransferRecord>().swap(streams);
  std::vector<uint8_t> bytes(smp_aot_snapshot_size_v4(), 0);
  if (!e->inst->snapshot_capture(bytes.data(), bytes.size())) return 0;
  // Filled only after a successful capture, as a non-empty entry is taken for a prepared track.
  cache.bytes.swap(bytes);
  cache.engine_time = e->engine_time;
  cache.next_tick_time = e->next_tick_time;
  e->collector.active = 1;
  return 1;
}

int te_prepare_all(TransferEngine* e) {
  if (!te_available(e)) return claim(e) ? 1 : 0;
  for (uint32_t t = 0; t < e->kind->tracks; ++t)
    if (!te_prepare_track(e, t)) return 0;
  return 1;
}

int te_next_sample(TransferEngine* e, int16_t* left, int16_t* right) {
  if (!e->acquired || !e->collector.active) return 0;
  std::vector<uint16_t>& values = e->collector.values;
  if (e->read_position == values.size()) {
    values.clear();
    e->read_position = 0;
    // A tick can carry the run past the batch, so one refill may bring more than a millisecond of
    // samples.
    if (!te_run_ticks(e, e->engine_time + kBatchClocks, e->kind->tick, !is_vx3(e))) return 0;
  }
  if (values.size() - e->read_position < 2) return 0;
  if (left != nullptr) *left = static_cast<int16_t>(values[e->read_position]);
  if (right != nullptr) *right = static_cast<int16_t>(values[e->read_position + 1]);
  e->read_position += 2;
  return 1;
}

void te_volume(TransferEngine* e, uint32_t percent) { e->inst->set_volume(percent); }

// The caches stay, so a later preparation restores the track instead of uploading it again.
void te_release(TransferEngine* e) {
  if (e->acquired) e->inst->release();
  e->acquired = 0;
  e->collector.active = 0;
  e->collector.values.clear();
  e->read_position = 0;
}

int te_state_save(TransferEngine* e, uint8_t* buffer, size_t size) {
  if (buffer == nullptr || size != vx2_state_size() || e->collector.values.size() > kEngineMaxValues) return 0;
  EngineStateHeader h;
  std::memset(&h, 0, sizeof h);
  h.engine_time = e->engine_time;
  h.next_tick_time = e->next_tick_time;
  h.count = static_cast<uint32_t>(e->collector.values.size());
  h.read_position = e->read_position;
  h.active = e->collector.active ? 1 : 0;
  std::copy(e->collector.values.begin(), e->collector.values.end(), h.values);
  std::memcpy(buffer, &h, sizeof h);
  return e->inst->snapshot_capture(buffer + sizeof h, size - sizeof h);
}

int te_state_load(TransferEngine* e, const uint8_t* data, size_t size, char* message, size_t capacity,
                  const char* name) {
  core_copy_text(message, capacity, "");
  if (data == nullptr || size != vx2_state_size()) return 0;
  EngineStateHeader h;
  std::memcpy(&h, data, sizeof h);
  // h.count later sets how much is copied out of h.values, so the header is checked first.
  if (!engine_state_header_valid(&h) || !engine_time_valid(h.engine_time, audio_snapshot_master_clock(data + sizeof h)))
    return 0;
  char text[192];
  if (!e->acquired) {
    std::snprintf(text, sizeof text, "The %s music engine does not hold its audio instance.", name);
    core_copy_text(message, capacity, text);
    return 0;
  }
  if (h.active && !te_available(e)) {
    std::snprintf(text, sizeof text, "The snapshot plays %s music, which this build does not include.", name);
    core_copy_text(message, capacity, text);
    return 0;
  }
  // Nothing in the engine record has changed up to here, so a section refused above leaves the
  // current track playing.
  if (!e->inst->snapshot_restore(data + sizeof h, size - sizeof h, message, capacity)) return 0;
  e->engine_time = h.engine_time;
  e->next_tick_time = h.next_tick_time;
  e->collector.values.assign(h.values, h.values + h.count);
  e->collector.active = h.active != 0;
  e->read_position = h.read_position;
  e->inst->set_sample_sink(engine_sample_sink, &e->collector);
  return 1;
}

void te_use_instance(TransferEngine* e, const TransferInstance* table) {
  e->inst = table != nullptr ? table : e->kind->instance;
}

// Empties the caches even when the same pointer is passed again. The pointer is kept, so the data
// must outlive its use; the swap gives back memory that clear() would hold.
void te_use_data(TransferEngine* e, const TransferData* data) {
  e->data = data;
  for (TrackCache& c : e->caches) {
    std::vector<uint8_t>().swap(c.bytes);
    c.engine_time = c.next_tick_time = 0;
  }
}

// `user` is the engine's collector, registered by address, so the engine record must stay in place
// while the sink is set.
void engine_sample_sink(void* user, int16_t left, int16_t right) {
  EngineCollector* c = static_cast<EngineCollector*>(user);
  if (c == nullptr || !c->active) return;
  c->values.push_back(static_cast<uint16_t>(left));
  c->values.push_back(static_cast<uint16_t>(right));
}

// Save and load check against this size for both kinds, so a VX3 section is as long as a VX2 one.
size_t vx2_state_size() { return smp_aot_snapshot_size_v4() + sizeof(EngineStateHeader); }
