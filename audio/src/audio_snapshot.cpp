// Range checks of loaded AudioSnapshot images, shared by the instance copies.
#include "audio/smp_aot.h"
#include "audio/smp_proof.h"
#include "audio_snapshot_format.h"

namespace audio_snapshot {

namespace {

// Stages of each staged opcode: a stored stage lies below it.
uint32_t stage_count(uint32_t op) {
  switch (op) {
    case 0x7E: case 0xAA: case 0xAF: case 0xE4: case 0xE6: case 0xEB: case 0xEC: case 0xF4: case 0xF5:
    case 0xF6: case 0xF8: case 0xFB:
      return 2;
    case 0x8F: case 0xBA: case 0xC4: case 0xC6: case 0xCB: case 0xD4: case 0xD5: case 0xD6: case 0xD8:
    case 0xDB: case 0xE5:
      return 3;
    case 0xC5: case 0xC9: case 0xCC: case 0xDA: case 0xE7: case 0xF7: case 0xFA:
      return 4;
    case 0xD7:
      return 5;
    default:
      return 0;
  }
}

}  // namespace

int smp_image_valid(const SmpState& s) {
  if (s.stage != 0 && (s.opcode > 0xFF || s.stage >= stage_count(s.opcode))) return 0;
  if (s.timers[0].prescaler > 127 || s.timers[1].prescaler > 127 || s.timers[2].prescaler > 15) return 0;
  return 1;
}

int sdsp_image_valid(const SdspState& s) {
  if (s.step > 31 || s.counter > 30719 || s.echo_hist_pos > 7) return 0;
  if (s.ring_read >= kSdspRingFrames || s.ring_write >= kSdspRingFrames || s.frames_queued > kSdspRingFrames) return 0;
  if ((s.ring_write + kSdspRingFrames - s.ring_read) % kSdspRingFrames != s.frames_queued % kSdspRingFrames) return 0;
  for (const SdspVoice& v : s.voices) {
    if (v.ring_pos % 4 != 0 || v.ring_pos > 8) return 0;
    if (v.interp_pos < 0 || v.interp_pos > 0x7FFF) return 0;
    if (v.kon_delay > 5 || v.env_mode > 3 || v.brr_offset > 7) return 0;
  }
  return 1;
}

}  // namespace audio_snapshot

size_t smp_aot_snapshot_size_v9() { return audio_snapshot::kSizeV9; }
size_t smp_aot_snapshot_size_v4() { return audio_snapshot::kSizeV4; }
