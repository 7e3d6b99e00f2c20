/*
 * Replaces the audio bridge and its instances with a recorder: bridge calls go into one shared
 * log, and their answers come from fields a test sets beforehand, such as port values, refusals
 * and failure texts. No audio is run. An instance is only a snapshot blob with a header, which
 * capture copies out and restore replaces. Acquiring the audio prepares the music engines, and the
 * clock of later port accesses and frame syncs goes both to the core and into the game's blob, so
 * that a snapshot carries it. The state outlives a test, so a reset belongs between tests.
 */
#include "testing/audio_double.h"

#include <cstdio>
#include <cstring>

#include "core/failure.h"
#include "core/static_core.h"
#include "edition/music_engines.h"

namespace {

// Callers log before they check their arguments, so a refused call or one with a null core still
// shows up. Calls without a port use that field for an instance number, an ARAM address or a DSP
// register.
void record(AudioCallKind kind, StaticCore* core, uint64_t clock = 0, uint32_t port = 0, uint8_t value = 0) {
  audio_double().calls.push_back(AudioCall{kind, core, clock, port, value});
}

constexpr size_t kSizeV9 = 234696;
constexpr size_t kSizeV4 = 119032;

// Relies on the order of the instance constants: those up to kAudioPlayer have version 9
// snapshots, the later ones version 4.
uint32_t snapshot_version(uint32_t instance) { return instance <= kAudioPlayer ? 9 : 4; }

int capture(uint32_t instance, uint8_t* buffer, size_t capacity) {
  record(AudioCallKind::SnapshotCapture, nullptr, 0, instance);
  auto& d = audio_double();
  const auto& blob = d.snapshot[instance];
  // Copies the whole blob or nothing. A buffer larger than the blob is accepted, and its remaining
  // bytes stay as they were.
  if (d.capture_fails[instance] || !buffer || capacity < blob.size()) return 0;
  std::memcpy(buffer, blob.data(), blob.size());
  return 1;
}

int restore(uint32_t instance, const uint8_t* data, size_t size, char* message, size_t capacity) {
  record(AudioCallKind::SnapshotRestore, nullptr, 0, instance);
  auto& d = audio_double();
  auto& blob = d.snapshot[instance];
  const char* refusal = nullptr;
  // The first reason found wins: the test's own refusal, then the size, then the header. Data that
  // is null or of the wrong size therefore does not reach the header check.
  if (!d.restore_refusal[instance].empty()) {
    refusal = d.restore_refusal[instance].c_str();
  } else if (!data || size != blob.size()) {
    refusal = "Static audio snapshot size is invalid.";
  } else if (!audio_snapshot_header_matches(data, size, snapshot_version(instance))) {
    refusal = "Static audio snapshot is from another build.";
  }
  // Success copies an empty text, so an earlier message does not linger.
  core_copy_text(message, capacity, refusal ? refusal : "");
  if (refusal) return 0;
  // Reached only when nothing was refused, so a refused restore keeps the earlier blob for the
  // next capture. The blob's size cannot change here, since only an equal size passes.
  blob.assign(data, data + size);
  return 1;
}

// The game instance's master clock in its snapshot header, as a real instance keeps it.
void note_game_clock(uint64_t master_clock) {
  auto& blob = audio_double().snapshot[kAudioGame];
  // The clock fills bytes 40 to 47, so a blob that a test has cut below 48 bytes is left alone.
  if (blob.size() >= 48) std::memcpy(blob.data() + 40, &master_clock, 8);
}

int values_valid(uint32_t instance, const uint8_t* data, size_t size) {
  const auto& d = audio_double();
  // The size is compared before the header is looked at. This check leaves no entry in the call
  // log, unlike capture and restore.
  return data && size == d.snapshot[instance].size() &&
         audio_snapshot_header_matches(data, size, snapshot_version(instance)) && !d.values_refused[instance];
}

}  // namespace

AudioDouble::AudioDouble() {
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t version = snapshot_version(i);
    auto& blob = snapshot[i];
    blob.resize(version == 9 ? kSizeV9 : kSizeV4);
    // The fill differs between instances at the same offset, so a blob that lands in the wrong
    // instance shows. For instance 1, byte 50 is 350 + 61 + 1 = 412, stored as 156.
    for (size_t k = 0; k < blob.size(); ++k) blob[k] = static_cast<uint8_t>(k * 7 + i * 61 + 1);
    std::memcpy(blob.data(), version == 9 ? "VXAPU009" : "VXAPU004", 8);
    // Four 32-bit words fill bytes 8 to 23 behind the eight-character tag; bytes 24 to 39 keep the
    // pattern.
    const uint32_t words[4] = {version, kAudioSnapshotSmpSize, kAudioSnapshotAramSize, kAudioSnapshotDspSize};
    std::memcpy(blob.data() + 8, words, sizeof words);
    std::memset(blob.data() + 40, 0, 8);  // the master clock of an instance just claimed
  }
}

size_t AudioDouble::count(AudioCallKind kind) const {
  size_t n = 0;
  for (const auto& call : calls) n += call.kind == kind;
  return n;
}

AudioDouble& audio_double() {
  // Built on first use, so it is ready even for a caller that runs during static initialization.
  static AudioDouble instance;
  return instance;
}

// Assigns over the same object: a reference to the double stays valid, but references into its
// call list or blobs do not.
void audio_double_reset() { audio_double() = AudioDouble{}; }

int apu_acquire(StaticCore* core, char* message, size_t capacity) {
  // The logged value is the acquired flag from before this call, which tells a first claim from a
  // repeated one.
  record(AudioCallKind::Acquire, core, 0, 0, core ? core->audio_acquired : 0);
  if (!core) return 0;
  auto& d = audio_double();
  core_copy_text(message, capacity, d.acquire_refusal.c_str());
  // A refusal only returns 0 with its text, while acquire_report below also marks the core's audio
  // as failed.
  if (!d.acquire_refusal.empty()) return 0;
  if (!d.acquire_report.empty()) return apu_report_failure(core, "initialization", d.acquire_report.c_str());
  core->apu_last_access_clock = 0;
  note_game_clock(0);
  // The engines claim their instances as with the bridge (without data they prepare nothing).
  if ((!trace_player_prepare_all() || !vx2_prepare_all() || !vx3_prepare_all()))
    return apu_report_failure(core, "initialization", "imported ROM-derived music preparation failed");
  // Set only after the engines have prepared, so a failure above leaves the flag as it was.
  core->audio_acquired = 1;
  core->audio_failed = 0;
  return 1;
}

void apu_release(StaticCore* core) {
  record(AudioCallKind::Release, core);
  // A core that does not hold the audio gets its release logged, but the engines are not released
  // a second time.
  if (core && core->audio_acquired) {
    trace_player_release();
    vx2_release();
    vx3_release();
  }
  if (core) core->audio_acquired = 0;
}

int apu_port_read(StaticCore* core, uint64_t master_clock, uint32_t port, uint8_t* out) {
  auto& d = audio_double();
  // Taken before the port is checked because the log needs a value; a port above 3 logs 0 and is
  // then refused.
  const uint8_t value = port < 4 ? d.port_values[port] : 0;
  record(AudioCallKind::PortRead, core, master_clock, port, value);
  if (!core || !out || port > 3) return 0;
  if (!d.port_failure.empty()) return apu_report_failure(core, "CPU port read", d.port_failure.c_str());
  *out = value;
  // The core's copy of the port and both clocks move only on a successful read.
  core->apu_port_read[port] = value;
  core->apu_last_access_clock = master_clock;
  note_game_clock(master_clock);
  return 1;
}

// A write does not alter port_values, so a later read still answers what the test set. What was
// written can be found only in the call log.
int apu_port_write(StaticCore* core, uint64_t master_clock, uint32_t port, uint8_t value) {
  record(AudioCallKind::PortWrite, core, master_clock, port, value);
  if (!core || port > 3) return 0;
  auto& d = audio_double();
  if (!d.port_failure.empty()) return apu_report_failure(core, "CPU port write", d.port_failure.c_str());
  core->apu_last_access_clock = master_clock;
  note_game_clock(master_clock);
  return 1;
}

int apu_frame_sync(StaticCore* core, uint64_t master_clock) {
  record(AudioCallKind::FrameSync, core, master_clock);
  if (!core) return 0;
  auto& d = audio_double();
  // A set failure is reported before the clock moves, so the core and the game's blob keep the
  // time of the last call that succeeded.
  if (!d.sync_failure.empty()) return apu_report_failure(core, "synchronization", d.sync_failure.c_str());
  core->apu_last_access_clock = master_clock;
  note_game_clock(master_clock);
  return 1;
}

void apu_sample_mix(void*, int16_t, int16_t) {}

// As the bridge: 0 without a report when the core does not hold the audio.
int apu_mod_aram_write(StaticCore* core, uint32_t aram_address, const uint8_t* bytes, uint32_t length) {
  // Only the low eight bits of the length fit the logged value, so 256 bytes log as 0. The list
  // below keeps the full data.
  record(AudioCallKind::ModAramWrite, core, 0, aram_address, static_cast<uint8_t>(length));
  auto& d = audio_double();
  // Kept even for a write that fails below; null bytes become an empty entry instead of being
  // read.
  d.aram_writes.push_back({aram_address, bytes ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>{}});
  if (!core || !core->audio_acquired) return 0;
  // Compares the count from before this write: with mod_fail_at 2, the third write fails and the
  // fourth passes again. Writes refused for want of the audio are not counted.
  if (d.mod_writes++ == d.mod_fail_at)
    return apu_report_failure(core, "accessibility-mod ARAM write",
                              "requested range is invalid or overlaps statically compiled S-SMP code");
  return 1;
}

int apu_mod_dsp_write(StaticCore* core, uint8_t dsp_register, uint8_t value) {
  record(AudioCallKind::ModDspWrite, core, 0, dsp_register, value);
  if (!core || !core->audio_acquired) return 0;
  auto& d = audio_double();
  // The counter is shared with the ARAM writes, so mod_fail_at picks a position in the mixed
  // sequence of both.
  if (d.mod_writes++ == d.mod_fail_at)
    return apu_report_failure(core, "accessibility-mod DSP write", "requested S-DSP register write failed");
  return 1;
}

int smp_aot_overlay_endx_read_game(uint8_t* out) {
  auto& d = audio_double();
  record(AudioCallKind::OverlayEndx, nullptr, 0, 0, d.endx);
  // On failure `out` stays unwritten, though the log already holds the value.
  if (!out || d.endx_fails) return 0;
  *out = d.endx;
  return 1;
}

// Reports no status: the record is left unwritten and the result is 0.
int apu_get_status(StaticCore* core, AudioStatusRecord*) {
  record(AudioCallKind::GetStatus, core);
  return 0;
}

int apu_report_failure(StaticCore* core, const char* what, const char* detail) {
  if (!core) return 0;
  char text[320];
  // The fixed text takes 27 characters and the detail at most 220, which with the terminator
  // leaves 72 of the 320 for `what`; snprintf cuts anything longer.
  std::snprintf(text, sizeof text, "Full Static audio %s failed: %.220s", what ? what : "",
                detail && detail[0] ? detail : "unspecified error");
  core->audio_failed = 1;
  return core_fail(core, text, "STATIC-APU");
}

int smp_aot_get_status_game(ApuInstanceStatus* out) {
  record(AudioCallKind::SmpStatus, nullptr);
  auto& d = audio_double();
  // Without a status set available by the test, the caller's record keeps its contents.
  if (!out || !d.status_available) return 0;
  *out = d.status;
  return 1;
}

// The constructor builds the blobs with these same constants, so a buffer sized by this call fits
// a capture.
size_t smp_aot_snapshot_size_v9() { return kSizeV9; }
size_t smp_aot_snapshot_size_v4() { return kSizeV4; }

int smp_aot_snapshot_capture_game(uint8_t* buffer, size_t capacity) { return capture(kAudioGame, buffer, capacity); }
int smp_aot_snapshot_capture_player(uint8_t* buffer, size_t capacity) { return capture(kAudioPlayer, buffer, capacity); }
int smp_aot_snapshot_capture_vx2(uint8_t* buffer, size_t capacity) { return capture(kAudioVx2, buffer, capacity); }
int smp_aot_snapshot_capture_vx3(uint8_t* buffer, size_t capacity) { return capture(kAudioVx3, buffer, capacity); }

int smp_aot_snapshot_values_valid_game(const uint8_t* data, size_t size) {
  return values_valid(kAudioGame, data, size);
}
int smp_aot_snapshot_values_valid_player(const uint8_t* data, size_t size) {
  return values_valid(kAudioPlayer, data, size);
}
int smp_aot_snapshot_values_valid_vx2(const uint8_t* data, size_t size) { return values_valid(kAudioVx2, data, size); }
int smp_aot_snapshot_values_valid_vx3(const uint8_t* data, size_t size) { return values_valid(kAudioVx3, data, size); }

int smp_aot_snapshot_restore_game(const uint8_t* data, size_t size, char* message, size_t capacity) {
  return restore(kAudioGame, data, size, message, capacity);
}
int smp_aot_snapshot_restore_player(const uint8_t* data, size_t size, char* message, size_t capacity) {
  return restore(kAudioPlayer, data, size, message, capacity);
}
int smp_aot_snapshot_restore_vx2(const uint8_t* data, size_t size, char* message, size_t capacity) {
  return restore(kAudioVx2, data, size, message, capacity);
}
int smp_aot_snapshot_restore_vx3(const uint8_t* data, size_t size, char* message, size_t capacity) {
  return restore(kAudioVx3, data, size, message, capacity);
}

// The engines' instance claims (made by the engines' stand-ins beside their snapshot sections):
// always granted, not recorded.
int smp_aot_acquire_player(char*, size_t) { return 1; }
int smp_aot_acquire_vx2(char*, size_t) { return 1; }
int smp_aot_acquire_vx3(char*, size_t) { return 1; }
void smp_aot_release_player() {}
void smp_aot_release_vx2() {}
void smp_aot_release_vx3() {}

// The rest of what the engines call on their instances: an instance that never runs. The
// engines reach these only with a data set, which core tests never give them.
void smp_aot_reset_player() {}
int smp_aot_load_aram_image_vx2(const uint8_t*, size_t, uint32_t) { return 0; }
int smp_aot_load_aram_image_vx3(const uint8_t*, size_t, uint32_t) { return 0; }
void smp_aot_set_sample_sink_player(ApuSampleSink, void*) {}
void smp_aot_set_sample_sink_vx2(ApuSampleSink, void*) {}
void smp_aot_set_sample_sink_vx3(ApuSampleSink, void*) {}
void smp_aot_set_callbacks_vx2(const ApuCallbacks*) {}
void smp_aot_set_callbacks_vx3(const ApuCallbacks*) {}
// Gives the calls that would need a running instance one shared failure: 0, with a reason where
// the caller supplied room for it.
static int never_runs(char* message, size_t capacity) {
  if (message && capacity) std::snprintf(message, capacity, "The audio double does not run instances.");
  return 0;
}
uint8_t smp_aot_port_read_vx2(uint64_t, uint32_t, int* ok, char* message, size_t capacity) {
  // The returned byte is 0, which could also be a port value, so `ok` is what marks the failure.
  if (ok) *ok = 0;
  return static_cast<uint8_t>(never_runs(message, capacity));
}
uint8_t smp_aot_port_read_vx3(uint64_t, uint32_t, int* ok, char* message, size_t capacity) {
  if (ok) *ok = 0;
  return static_cast<uint8_t>(never_runs(message, capacity));
}
int smp_aot_port_write_player(uint64_t, uint32_t, uint8_t, char* message, size_t capacity) {
  return never_runs(message, capacity);
}
int smp_aot_port_write_vx2(uint64_t, uint32_t, uint8_t, char* message, size_t capacity) {
  return never_runs(message, capacity);
}
int smp_aot_port_write_vx3(uint64_t, uint32_t, uint8_t, char* message, size_t capacity) {
  return never_runs(message, capacity);
}
int smp_aot_advance_to_player(uint64_t, char* message, size_t capacity) { return never_runs(message, capacity); }
int smp_aot_advance_to_vx2(uint64_t, char* message, size_t capacity) { return never_runs(message, capacity); }
int smp_aot_advance_to_vx3(uint64_t, char* message, size_t capacity) { return never_runs(message, capacity); }
int smp_aot_get_status_vx2(ApuInstanceStatus*) { return 0; }
int smp_aot_get_status_vx3(ApuInstanceStatus*) { return 0; }
int smp_aot_set_volume_player(uint32_t) { return 0; }
int smp_aot_set_volume_vx2(uint32_t) { return 0; }
int smp_aot_set_volume_vx3(uint32_t) { return 0; }
