// APU port bridge: binds a StaticCore to the game instance, clocks the game's port accesses
// into it, catches it up once a frame and mixes its frames with the selected engine's sample
// into the core's AudioRing.
#include "audio/apu_bridge.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "audio/smp_aot.h"
#include "core/audio_ring.h"
#include "core/failure.h"
#include "core/scheduler.h"
#include "core/static_core.h"
#include "edition/edition_state.h"
#include "edition/menu_cues.h"
#include "edition/music_engines.h"

namespace {

// Room for the instance's message: 223 characters and a terminator. apu_report_failure keeps at
// most 220 of them.
constexpr size_t kInstanceText = 224;
constexpr const char* kNotAcquired = "static APU is not acquired";

// The inputs are sums of two 16-bit samples, which int32_t holds exactly. 30000 + 10000 = 40000
// becomes 32767 here, where a bare cast would wrap to -25536.
int16_t saturate(int32_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// 0: the game's own sound only. Otherwise the engine whose sample is mixed in.
enum Engine { kNoEngine, kTracePlayer, kVx2, kVx3 };

// Read again for every sample, so a changed selection takes effect at the next one. Player state 1
// outranks the game's music source: row 6 picks the trace player, 7 and 12 pick vx2, 13 picks vx3.
Engine selected_engine(const StaticCore* core) {
  const uint8_t source = edition_byte(core, kGameMusicSource);
  const uint8_t state = edition_byte(core, kMusicPlayerState);
  if (state == 1) {
    const uint8_t row = edition_byte(core, kMusicPlayerRow);
    return row <= 6 ? kTracePlayer : row <= 12 ? kVx2 : kVx3;
  }
  // State 2 adds no engine sample whatever the source is, yet apply_volumes still counts it as
  // replaced and sets the game volume to 0.
  if (state == 2 || source == 0) return kNoEngine;
  // Any source other than 0 and 1 ends up at vx3.
  return source == 1 ? kVx2 : kVx3;
}

// The volume percent and the exempt voices that the options and screens ask for.
void apply_volumes(StaticCore* core) {
  const int muted = edition_byte(core, kMuteOption) != 0;
  const int menu = edition_game_menu_active(core) || edition_menu_open(core);
  const int race = edition_byte(core, kRaceMusicFlag) != 0;
  // Mute wins over everything; a menu and a race together still give 50, not 25.
  const uint32_t volume = muted ? 0 : (menu || race) ? 50 : 100;
  // Bits 4-7 are set only in a race with no menu open. Opening a menu clears the mask again,
  // because this runs after every successful frame sync.
  smp_aot_set_volume_exempt_mask_game(race && !menu ? 0xF0 : 0);
  const int replaced = edition_byte(core, kGameMusicSource) != 0 || edition_byte(core, kMusicPlayerState) != 0;
  // The game goes to 0 when its music is replaced, while the engines below get the full figure.
  // All three can be set alike, since apu_sample_mix pulls samples from the selected one only.
  smp_aot_set_volume_game(replaced ? 0 : volume);
  trace_player_volume(volume);
  vx2_volume(volume);
  vx3_volume(volume);
}

// The game instance is never more than a frame behind the core: each frame end catches it up. A
// longer catch-up (only a damaged state asks for one) fails before it runs, as a catch-up of
// minutes on the UI thread would not be the game either.
int catch_up_too_long(StaticCore* core, const char* what, uint64_t master_clock) {
  const uint64_t at = smp_aot_master_clock_game();
  // The first test keeps the unsigned subtraction from wrapping when the requested clock is at or
  // behind the instance. A gap of exactly kLongFrameClocks still passes.
  if (master_clock <= at || master_clock - at <= kLongFrameClocks) return 0;
  char text[160];
  std::snprintf(text, sizeof text, "the game instance is %llu master clocks behind the core, more than one frame",
                static_cast<unsigned long long>(master_clock - at));
  // The failure is recorded here, so callers just return 0 and must not report it a second time.
  apu_report_failure(core, what, text);
  return 1;
}

}  // namespace

// Callers return this result as their own, so what core_fail returns becomes the result of the
// port access or sync. Without a core there is nowhere to record the failure.
int apu_report_failure(StaticCore* core, const char* what, const char* detail) {
  if (!core) return 0;
  char text[320];
  // The detail is cut at 220 characters so that it fits with the fixed words and the operation's
  // name: 18 + 28 + 9 + 220 = 275 for the ARAM write, below 320.
  std::snprintf(text, sizeof text, "Full Static audio %s failed: %.220s", what ? what : "",
                detail && detail[0] ? detail : "unspecified error");
  core->audio_failed = 1;
  return core_fail(core, text, "STATIC-APU");
}

// Works for a first start and for a restart: an instance already held is reset instead of acquired
// again. If acquiring fails, the reason is left in `message` and the core is not failed.
int apu_acquire(StaticCore* core, char* message, size_t capacity) {
  if (!core) return 0;
  core->apu_last_access_clock = 0;
  if (!core->audio_acquired) {
    if (!smp_aot_acquire_game(message, capacity)) return 0;
    // Set before the engines are prepared, so if that fails apu_release still frees the instance
    // and another call takes the reset path.
    core->audio_acquired = 1;
  } else {
    smp_aot_reset_game();
    core_copy_text(message, capacity, "");
  }
  if (!trace_player_prepare_all() || !vx2_prepare_all() || !vx3_prepare_all())
    return apu_report_failure(core, "initialization", "imported ROM-derived music preparation failed");
  // The core travels as the sink's user pointer and comes back in apu_sample_mix, so it must stay
  // valid while the sink can be called.
  smp_aot_set_sample_sink_game(apu_sample_mix, core);
  smp_aot_set_callbacks_game(nullptr);
  core->audio_failed = 0;
  return 1;
}

// The flag makes a repeated call harmless and lets the engines go before the instance whose
// samples they are mixed with.
void apu_release(StaticCore* core) {
  if (!core || !core->audio_acquired) return;
  trace_player_release();
  vx2_release();
  vx3_release();
  smp_aot_release_game();
  core->audio_acquired = 0;
}

// A failure recorded while the instance ran (an engine sample inside the run) fails the
// access too, so no caller goes on as if the core were running.
int apu_port_read(StaticCore* core, uint64_t master_clock, uint32_t port, uint8_t* out) {
  if (!core) return 0;
  if (!out) return apu_report_failure(core, "CPU port read", "no output for the port value");
  // Must come before the port indexes core->apu_port_read below.
  if (port > 3) return apu_report_failure(core, "CPU port read", "Invalid static APUIO port.");
  if (!core->audio_acquired) return apu_report_failure(core, "CPU port read", kNotAcquired);
  if (catch_up_too_long(core, "CPU port read", master_clock)) return 0;
  char text[kInstanceText];
  int ok = 0;
  *out = smp_aot_port_read_game(master_clock, port, &ok, text, sizeof text);
  // `*out` has already been overwritten at this point, so callers must go by the return value.
  if (!ok) return apu_report_failure(core, "CPU port read", text);
  core->apu_last_access_clock = master_clock;
  core->apu_port_read[port] = *out;
  return core->failed ? 0 : 1;
}

int apu_port_write(StaticCore* core, uint64_t master_clock, uint32_t port, uint8_t value) {
  if (!core) return 0;
  if (port > 3) return apu_report_failure(core, "CPU port write", "Invalid static APUIO port.");
  if (!core->audio_acquired) return apu_report_failure(core, "CPU port write", kNotAcquired);
  if (catch_up_too_long(core, "CPU port write", master_clock)) return 0;
  char text[kInstanceText];
  if (!smp_aot_port_write_game(master_clock, port, value, text, sizeof text))
    return apu_report_failure(core, "CPU port write", text);
  core->apu_last_access_clock = master_clock;
  return core->failed ? 0 : 1;
}

// The instance runs first, then the cues, then the volumes. New volumes therefore apply to samples
// made after this call, not to those the catch-up just produced.
int apu_frame_sync(StaticCore* core, uint64_t master_clock) {
  if (!core) return 0;
  if (!core->audio_acquired) return apu_report_failure(core, "synchronization", kNotAcquired);
  if (catch_up_too_long(core, "synchronization", master_clock)) return 0;
  char text[kInstanceText];
  if (!smp_aot_advance_to_game(master_clock, text, sizeof text))
    return apu_report_failure(core, "synchronization", text);
  core->apu_last_access_clock = master_clock;
  // The run can succeed while a sample inside it failed the core; cues and volumes are then left
  // alone.
  if (core->failed) return 0;
  if (!cue_update(core, master_clock)) return 0;
  apply_volumes(core);
  return 1;
}

// Called by the instance for each sample while it runs, so it has no result to return. Failures
// reach the port and sync routines through core->failed.
void apu_sample_mix(void* user, int16_t left, int16_t right) {
  StaticCore* core = static_cast<StaticCore*>(user);
  if (!core) return;
  // Stay zero when no engine is selected, so the game's sample passes through unchanged.
  int16_t engine_left = 0;
  int16_t engine_right = 0;
  int ok = 1;
  switch (selected_engine(core)) {
    case kTracePlayer: ok = trace_player_next_sample(&engine_left, &engine_right); break;
    case kVx2: ok = vx2_next_sample(&engine_left, &engine_right); break;
    case kVx3: ok = vx3_next_sample(&engine_left, &engine_right); break;
    case kNoEngine: break;
  }
  // A failed sample is neither pushed nor counted.
  if (!ok) {
    core->audio_failed = 1;
    core_fail(core, "Imported music sample failed.", "STATIC-MUSIC");
    return;
  }
  audio_ring_push(core, saturate(int32_t(left) + engine_left), saturate(int32_t(right) + engine_right));
  ++core->audio_sink_frames;
}

// Returns 0 quietly when audio is not acquired, but a refused range fails the whole core.
int apu_mod_aram_write(StaticCore* core, uint32_t aram_address, const uint8_t* bytes, uint32_t length) {
  if (!core || !core->audio_acquired) return 0;
  if (!smp_aot_overlay_aram_write_game(aram_address, bytes, length))
    return apu_report_failure(core, "accessibility-mod ARAM write",
                              "requested range is invalid or overlaps statically compiled S-SMP code");
  return 1;
}

int apu_mod_dsp_write(StaticCore* core, uint8_t dsp_register, uint8_t value) {
  if (!core || !core->audio_acquired) return 0;
  if (!smp_aot_overlay_dsp_write_game(dsp_register, value))
    return apu_report_failure(core, "accessibility-mod DSP write", "requested S-DSP register write failed");
  return 1;
}

int apu_get_status(StaticCore* core, AudioStatusRecord* out) {
  if (!core || !out || !core->audio_acquired) return 0;
  ApuInstanceStatus s;
  std::memset(&s, 0, sizeof s);
  // On failure the caller's record is left untouched.
  if (!smp_aot_get_status_game(&s)) return 0;
  // Clears from ring_overruns to the end of the record only. A field placed before it keeps the
  // caller's bytes unless it is assigned below.
  std::memset(&out->ring_overruns, 0, sizeof *out - offsetof(AudioStatusRecord, ring_overruns));
  out->master_clock = s.last_master_clock;
  out->smp_cycles = s.smp_cycles_owed;
  out->fetched_instructions = s.fetched_instructions;
  out->proved_instructions = s.proved_instructions;
  out->frames_produced = s.frames_produced;
  out->known_frames = s.known_frames;
  out->unknown_frames = s.unknown_frames;
  out->output_hash = s.output_hash;
  out->ring_full_events = s.ring_full_events;
  // Counted by the core's ring, unlike ring_full_events, which comes from the instance.
  out->ring_overruns = core->audio_ring_overruns;
  out->synchronisations = s.synchronisations;
  out->sync_trace_hash = s.sync_trace_hash;
  out->port_accesses = s.port_accesses;
  out->port_trace_hash = s.port_trace_hash;
  out->dormant_counter1 = s.dormant_counter1;
  out->dormant_counter2 = s.dormant_counter2;
  out->smp_pc = s.pc;
  out->failure_pc = s.failure_pc;
  out->refused_code_writes = s.refused_code_writes;
  out->clock_numerator = s.clock_numerator;
  out->clock_denominator = s.clock_denominator;
  out->clock_remainder = s.remainder;
  out->failure_byte1 = s.failure_byte1;
  out->failure_byte2 = s.failure_byte2;
  out->smp_failed = s.smp_failed;
  out->failure_kind = s.failure_kind;
  out->dsp_error_latched = s.dsp_error_latched;
  out->sdsp_step = s.sdsp_step;
  out->timer_enables = s.timer_enables;
  out->status_valid = 1;
  out->record_version = 1;
  std::snprintf(out->backend_name, sizeof out->backend_name, "%s", "full-static-aot-smp-sdsp");
  std::snprintf(out->clock_model_name, sizeof out->clock_model_name, "%s", "vantorix-ntsc-measured-32040");
  return 1;
}
