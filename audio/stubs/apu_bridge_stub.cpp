// Stand-in for the APU port bridge and the game audio instance until they exist.
//
// It keeps a core runnable without sound:
// - apu_acquire marks the core acquired, clears the audio-failed flag and the last access
//   clock, empties the message and succeeds; apu_release clears the acquired flag.
// - Port reads answer the byte last read from that port (the reset values $AA $BB 0 0 until
//   something changes them); port writes, frame syncs and the menu-cue write paths are accepted
//   and dropped. Ports above 3 and a null output return 0, as the bridge does.
// - No sample is ever produced; no status is available (so the core reports the legacy S-SMP
//   register view).
// - apu_report_failure is the bridge's own: it formats the text and stops the core.
#include <cstdio>

#include "audio/apu_bridge.h"
#include "audio/smp_aot.h"
#include "core/failure.h"
#include "core/static_core.h"

int apu_acquire(StaticCore* core, char* message, size_t capacity) {
  if (!core) return 0;
  core->apu_last_access_clock = 0;
  core->audio_acquired = 1;
  core->audio_failed = 0;
  core_copy_text(message, capacity, "");
  return 1;
}

void apu_release(StaticCore* core) {
  if (core) core->audio_acquired = 0;
}

int apu_port_read(StaticCore* core, uint64_t master_clock, uint32_t port, uint8_t* out) {
  if (!core || !out || port > 3) return 0;
  if (!core->audio_acquired) return apu_report_failure(core, "CPU port read", "static APU is not acquired");
  *out = core->apu_port_read[port];
  core->apu_last_access_clock = master_clock;
  return 1;
}

int apu_port_write(StaticCore* core, uint64_t master_clock, uint32_t port, uint8_t value) {
  if (!core || port > 3) return 0;
  if (!core->audio_acquired) return apu_report_failure(core, "CPU port write", "static APU is not acquired");
  core->apu_last_access_clock = master_clock;
  return 1;
}

int apu_frame_sync(StaticCore* core, uint64_t master_clock) {
  if (!core) return 0;
  if (!core->audio_acquired) return apu_report_failure(core, "synchronization", "static APU is not acquired");
  core->apu_last_access_clock = master_clock;
  return 1;
}

void apu_sample_mix(void* user, int16_t left, int16_t right) {}

int apu_mod_aram_write(StaticCore* core, uint32_t aram_address, const uint8_t* bytes, uint32_t length) {
  return core && core->audio_acquired ? 1 : 0;
}

int apu_mod_dsp_write(StaticCore* core, uint8_t dsp_register, uint8_t value) {
  return core && core->audio_acquired ? 1 : 0;
}

int apu_get_status(StaticCore* core, AudioStatusRecord* out) { return 0; }

int apu_report_failure(StaticCore* core, const char* what, const char* detail) {
  if (!core) return 0;
  char text[320];
  std::snprintf(text, sizeof text, "Full Static audio %s failed: %.220s", what ? what : "",
                detail && detail[0] ? detail : "unspecified error");
  core->audio_failed = 1;
  return core_fail(core, text, "STATIC-APU");
}

int smp_aot_get_status_game(ApuInstanceStatus* out) { return 0; }
