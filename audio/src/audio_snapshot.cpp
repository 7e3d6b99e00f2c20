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

// Operand bytes a staged instruction has fetched once `stage` of its stages have run: all of
// them in the first stage, except the high address byte of MOV !abs,r and MOV A,!abs (second
// stage) and the destination of MOV dd,ds (third stage).
uint32_t operand_bytes_fetched(uint32_t op, uint32_t stage) {
  switch (op) {
    case 0xC5: case 0xC9: case 0xCC: case 0xE5: return stage < 2 ? 1 : 2;
    case 0xFA: return stage < 3 ? 1 : 2;
    default: return smp_opcode_info(static_cast<uint8_t>(op))->length - 1u;
  }
}

// The cycle budget a run leaves: it stops once the budget is no longer negative, and its last
// step is at most the 12 cycles of DIV begun at -1.
constexpr int32_t kMaxBudgetAfterRun = 11;

inline bool in16(int32_t v) { return v >= -32768 && v <= 32767; }

// What the FIR has summed into echo_in when `step` is the next step: steps 22, 23 and 24 add 1,
// 2 and 3 taps of at most 32,768 each, step 25 clamps the sum to 16 bits. The overlay forms
// no FIR.
bool echo_in_valid(const SdspState& s, int32_t v) {
  const int32_t taps = s.is_overlay ? 0 : s.step == 23 ? 1 : s.step == 24 ? 3 : s.step == 25 ? 6 : 0;
  if (taps == 0) return in16(v);
  return v >= -32768 * taps && v <= 32768 * taps;
}

}  // namespace

int smp_image_valid(const SmpState& s, const SmpProofTable& driver) {
  if (s.cycle_budget < 0 || s.cycle_budget > kMaxBudgetAfterRun || s.scratch_bit > 7) return 0;
  // The failure latch: a kind of 1-5 while set, none while clear.
  if (s.failed > 1 || (s.failed ? s.fail_kind < kSmpFailFirst || s.fail_kind > kSmpFailLast : s.fail_kind != 0))
    return 0;
  if (s.timers[0].prescaler > 127 || s.timers[1].prescaler > 127 || s.timers[2].prescaler > 15) return 0;
  if (s.stage == 0) return 1;
  // A staged instruction was begun at a start its proof table holds with this opcode.
  if (s.opcode > 0xFF || s.stage >= stage_count(s.opcode)) return 0;
  const uint16_t start = static_cast<uint16_t>(s.pc - 1u - operand_bytes_fetched(s.opcode, s.stage));
  return driver.expected[start] == s.opcode;
}

int sdsp_image_valid(const SdspState& s) {
  if (s.step > 31 || s.counter > 30719 || s.echo_hist_pos > 7 || s.master_volume > 32768) return 0;
  if (s.error != 0 && (s.error < kSdspUnwrittenRead || s.error > kSdspBadStep)) return 0;
  if (s.ring_read >= kSdspRingFrames || s.ring_write >= kSdspRingFrames || s.frames_queued > kSdspRingFrames) return 0;
  if ((s.ring_write + kSdspRingFrames - s.ring_read) % kSdspRingFrames != s.frames_queued % kSdspRingFrames) return 0;
  // The sums each step clamps to 16 bits, and the FIR's partial sum.
  for (int ch = 0; ch < 2; ++ch)
    if (!in16(s.main_out[ch]) || !in16(s.exempt_out[ch]) || !in16(s.echo_out[ch]) || !echo_in_valid(s, s.echo_in[ch]))
      return 0;
  if (!in16(s.voice_out)) return 0;
  for (const SdspVoice& v : s.voices) {
    if (v.ring_pos % 4 != 0 || v.ring_pos > 8) return 0;
    if (v.interp_pos < 0 || v.interp_pos > 0x7FFF) return 0;
    if (v.kon_delay > 5 || v.env_mode > 3 || v.brr_offset > 7) return 0;
    // The envelope as the steps keep it, and the value before the rate gate: at most 1,024
    // above it (a fast attack), at most 32 below 0 (a linear decrease).
    if (v.envelope < 0 || v.envelope > 2047 || v.hidden_envelope < -32 || v.hidden_envelope > 2047 + 1024) return 0;
  }
  return 1;
}

int dsp_error_latch_valid(uint8_t set, uint8_t code, uint8_t step) {
  if (set > 1) return 0;
  if (!set) return code == 0 && step == 0;
  return code >= uint8_t(kSdspUnwrittenRead) && code <= uint8_t(kSdspBadStep) && step <= 31;
}

}  // namespace audio_snapshot

size_t smp_aot_snapshot_size_v9() { return audio_snapshot::kSizeV9; }
size_t smp_aot_snapshot_size_v4() { return audio_snapshot::kSizeV4; }
