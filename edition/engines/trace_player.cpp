// The trace player: seven tracks of the game's own music, replayed from recorded port traffic
// into the player instance (driver A) up to each track's song command, then played on.
#include <cstring>
#include <vector>

#include "audio/audio_snapshot.h"
#include "core/failure.h"
#include "edition/music_engines.h"
#include "transfer_engine.h"

namespace {

// Turns a track number into a stream of stereo samples. Selecting a track replays its port writes
// into a reset instance and captures a snapshot, or restores the snapshot of an earlier selection.
// Pulling samples then advances the instance one batch at a time, and while it runs it calls the
// sink, which fills the buffer that the pull reads from. The single record g_tp holds all of this
// state, so a successful select or state load has to come before the first pull. Releasing keeps
// the snapshots; changing the data drops them.
struct TraceCache {
  std::vector<uint8_t> bytes;
  uint64_t engine_time;
};

// Filled by position, so the entries must follow the field order of TraceInstance.
const TraceInstance kPlayerInstance = {
    smp_aot_acquire_player,    smp_aot_reset_player,           smp_aot_release_player,
    smp_aot_port_write_player, smp_aot_advance_to_player,      smp_aot_set_sample_sink_player,
    smp_aot_set_volume_player, smp_aot_snapshot_capture_player, smp_aot_snapshot_restore_player,
};

struct TracePlayer {
  const TraceInstance* inst = &kPlayerInstance;
  const TraceData* data = nullptr;  // null: the built-in set
  uint8_t acquired = 0;
  uint8_t active = 0;
  // Left and right alternate here, and read_position indexes values rather than frames, so it
  // moves by two.
  std::vector<uint16_t> values;
  uint32_t read_position = 0;
  uint64_t engine_time = 0;
  TraceCache caches[kTraceTracks];
} g_tp;

const TraceData* trace_data() { return g_tp.data != nullptr ? g_tp.data : music_data_trace(); }

bool claim() {
  if (g_tp.acquired) return true;
  char message[256];
  if (!g_tp.inst->acquire(message, sizeof message)) return false;
  g_tp.acquired = 1;
  return true;
}

// Replays the track's trace from a reset instance; the engine time ends at its last record.
bool replay(const TraceData* d, uint32_t track) {
  const PortTraceRecord* records = d->records[track];
  const uint32_t n = d->counts[track];
  if (records == nullptr || n == 0) return false;
  // The records carry absolute times, so the clock left by an earlier track has to go first.
  g_tp.inst->reset();
  char message[256];
  for (uint32_t i = 0; i < n; ++i) {
    if (!g_tp.inst->port_write(records[i].time, records[i].port, records[i].value, message, sizeof message)) {
      engine_print("VX player: %s\n", message);
      return false;
    }
  }
  g_tp.engine_time = records[n - 1].time;
  return true;
}

}  // namespace

int trace_player_select(uint32_t track) {
  const TraceData* d = trace_data();
  if (track >= kTraceTracks || d == nullptr) return 0;
  if (!claim()) return 0;
  // Inactive until the end: the sink drops what the replay produces, and a failure below leaves
  // the player silent.
  g_tp.active = 0;
  g_tp.values.clear();
  g_tp.values.reserve(kCollectorReserve);
  g_tp.read_position = 0;
  g_tp.inst->set_sample_sink(trace_player_sink, nullptr);
  TraceCache& cache = g_tp.caches[track];
  if (cache.bytes.empty()) {
    if (!replay(d, track)) return 0;
    // Captured into a local buffer, since an empty cache entry means not yet prepared; a failed
    // capture must leave it empty so that the next select replays.
    std::vector<uint8_t> bytes(smp_aot_snapshot_size_v9(), 0);
    if (!g_tp.inst->snapshot_capture(bytes.data(), bytes.size())) return 0;
    cache.bytes.swap(bytes);
    cache.engine_time = g_tp.engine_time;
  } else {
    char message[256];
    if (!g_tp.inst->snapshot_restore(cache.bytes.data(), cache.bytes.size(), message, sizeof message)) return 0;
    // The restore moves the instance's clock back, so the player's target time has to go back with
    // it.
    g_tp.engine_time = cache.engine_time;
  }
  g_tp.active = 1;
  return 1;
}

// With data, the last track stays selected and active; without it, only the instance is claimed.
int trace_player_prepare_all() {
  if (trace_data() == nullptr) return claim() ? 1 : 0;
  for (uint32_t t = 0; t < kTraceTracks; ++t)
    if (!trace_player_select(t)) return 0;
  return 1;
}

int trace_player_available() { return trace_data() != nullptr; }

void trace_player_sink(void*, int16_t left, int16_t right) {
  if (!g_tp.active) return;
  g_tp.values.push_back(static_cast<uint16_t>(left));
  g_tp.values.push_back(static_cast<uint16_t>(right));
}

int trace_player_next_sample(int16_t* left, int16_t* right) {
  if (!g_tp.acquired || !g_tp.active) return 0;
  // The used-up buffer is emptied before the instance runs, because the sink appends during
  // advance_to.
  if (g_tp.read_position == g_tp.values.size()) {
    g_tp.values.clear();
    g_tp.read_position = 0;
    g_tp.engine_time += kBatchClocks;
    char message[256];
    if (!g_tp.inst->advance_to(g_tp.engine_time, message, sizeof message)) return 0;
  }
  // If a batch brings no frame, the caller gets 0 and the next call runs another batch.
  if (g_tp.values.size() - g_tp.read_position < 2) return 0;
  if (left != nullptr) *left = static_cast<int16_t>(g_tp.values[g_tp.read_position]);
  if (right != nullptr) *right = static_cast<int16_t>(g_tp.values[g_tp.read_position + 1]);
  g_tp.read_position += 2;
  return 1;
}

void trace_player_volume(uint32_t percent) {
  if (g_tp.acquired) g_tp.inst->set_volume(percent);
}

void trace_player_release() {
  if (g_tp.acquired) g_tp.inst->release();
  g_tp.acquired = 0;
  g_tp.active = 0;
  g_tp.read_position = 0;
  g_tp.values.clear();
}

size_t trace_player_state_size() { return smp_aot_snapshot_size_v9() + sizeof(TracePlayerStateHeader); }

int trace_player_state_save(uint8_t* buffer, size_t size) {
  // The header stores the values in a fixed array, so a longer buffer is refused instead of
  // copied.
  if (buffer == nullptr || size != trace_player_state_size() || g_tp.values.size() > kEngineMaxValues) return 0;
  TracePlayerStateHeader h;
  std::memset(&h, 0, sizeof h);
  h.engine_time = g_tp.engine_time;
  h.count = static_cast<uint32_t>(g_tp.values.size());
  h.read_position = g_tp.read_position;
  h.active = g_tp.active ? 1 : 0;
  std::copy(g_tp.values.begin(), g_tp.values.end(), h.values);
  std::memcpy(buffer, &h, sizeof h);
  return g_tp.inst->snapshot_capture(buffer + sizeof h, size - sizeof h);
}

int trace_player_state_load(const uint8_t* data, size_t size, char* message, size_t capacity) {
  core_copy_text(message, capacity, "");
  if (data == nullptr || size != trace_player_state_size()) return 0;
  TracePlayerStateHeader h;
  std::memcpy(&h, data, sizeof h);
  if (!trace_player_state_header_valid(&h) ||
      !engine_time_valid(h.engine_time, audio_snapshot_master_clock(data + sizeof h)))
    return 0;
  if (!g_tp.acquired) {
    core_copy_text(message, capacity, "The trace player does not hold its audio instance.");
    return 0;
  }
  if (h.active && trace_data() == nullptr) {
    core_copy_text(message, capacity, "The snapshot plays recorded music, which this build does not include.");
    return 0;
  }
  // The last step that can fail; the player's own fields change only once the instance has been
  // restored.
  if (!g_tp.inst->snapshot_restore(data + sizeof h, size - sizeof h, message, capacity)) return 0;
  g_tp.engine_time = h.engine_time;
  g_tp.values.assign(h.values, h.values + h.count);
  g_tp.active = h.active != 0;
  g_tp.read_position = h.read_position;
  // An instance claimed by trace_player_prepare_all without data has not been given the sink yet.
  g_tp.inst->set_sample_sink(trace_player_sink, nullptr);
  return 1;
}

// Releasing goes through the current table, so a held instance has to be released before the table
// changes.
void trace_player_use_instance(const TraceInstance* table) { g_tp.inst = table != nullptr ? table : &kPlayerInstance; }

void trace_player_use_data(const TraceData* data) {
  g_tp.data = data;
  for (TraceCache& c : g_tp.caches) {
    std::vector<uint8_t>().swap(c.bytes);
    c.engine_time = 0;
  }
}
