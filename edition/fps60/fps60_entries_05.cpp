// The 60 FPS entries of the bank-05 windows: the slot-0 and slot-1 cars' speed and steering code
// and the start of the slot-1 car-motion code that the rivals run. Keys are M0X0 ContextKeys;
// every other key, and these when their conditions fail, go to the window's shard.
#include "core/cpu.h"
#include "core/surfaces.h"
#include "edition/fps60.h"
#include "edition/game_code.h"
#include "edition/game_ram.h"
#include "fps60_internal.h"

using fps60::retire;
using namespace game_code;

namespace {

// The bank and address part of a key. A key with any other bit set, such as one from outside M0X0,
// never equals it.
constexpr ContextKey key05(uint16_t pc) { return 0x050000u | pc; }

// The one remainder block of the core, which the entries here share with the routines in
// fps60_scaling.cpp.
FpsRemainderBlock& block(StaticCore* core) { return core->fps60_remainders; }

// Records the speed word at `address` on index `index` (the race screen only, any step).
void capture(StaticCore* core, uint32_t index, uint32_t address) {
  // The step is not tested here, so a loop with a step of 0 or 256 still captures. rescale() then
  // drops that capture.
  if (!fps60::in_race(core)) return;
  block(core).captured_speed[index] = fps60::wram16(core, address);
  block(core).captured_flag[index] = 1;
}

// The word at `address` = captured + the signed-scaled change since the capture; the flag is
// cleared whatever the step.
void rescale(StaticCore* core, uint32_t index, uint32_t address) {
  FpsRemainderBlock& b = block(core);
  // Without a capture the word is left alone, so reaching the rescale point twice scales a change
  // once.
  if (!b.captured_flag[index]) return;
  // Cleared before the step test: a capture left behind by an invalid step would otherwise be used
  // as the base of a later loop's change.
  b.captured_flag[index] = 0;
  if (!fps60::step_valid(core)) return;
  const uint16_t captured = uint16_t(b.captured_speed[index]);
  // The difference is taken modulo 65536 and read as signed, so a slowdown gives a negative
  // change. Captured 1000 and now 1300 at step 1: the change is 300, scaled to 100, and the word
  // becomes 1100.
  const int16_t change = int16_t(uint16_t(fps60::wram16(core, address) - captured));
  const int32_t scaled = fps60::scale_signed(&b.speed_change[index], change, fps60::step(core));
  fps60::set_wram16(core, address, uint16_t(captured + scaled));
  ++b.speed_change_count[index];
}

// Runs `shard` with the WRAM word at `address` = `value`, then puts the saved bytes back.
int word_around(StaticCore* core, uint32_t address, uint16_t value, StepFunction shard) {
  // Both bytes are saved first because the stored word must outlive the instruction. Whatever the
  // shard itself writes to this word is lost, so this fits only instructions that read it.
  const uint8_t low = core->wram[address], high = core->wram[address + 1];
  fps60::set_wram16(core, address, value);
  const int result = shard(core);
  core->wram[address] = low;
  core->wram[address + 1] = high;
  return result;
}

// The word at `address` unsigned-scaled on `slot` for one instruction of `shard`.
int scaled_around(StaticCore* core, uint32_t address, uint32_t* slot, StepFunction shard) {
  // The slot advances before the shard runs and stays advanced if the shard fails. At step 1 a
  // word of 301 is seen as 100 and leaves 1 on the slot.
  const uint32_t scaled = fps60::scale_unsigned(slot, fps60::wram16(core, address), fps60::step(core));
  return word_around(core, address, uint16_t(scaled), shard);
}

// Performs the ADC in place of the shard: the operand is cut to 16 bits and PC goes to `next`, the
// address of the following instruction.
int adc(StaticCore* core, uint32_t operand, uint16_t next) {
  cpu_adc16(core, uint16_t(operand));
  return retire(core, next);
}
int sbc(StaticCore* core, uint32_t operand, uint16_t next) {
  cpu_sbc16(core, uint16_t(operand));
  return retire(core, next);
}
// Only the flags change; A keeps its value for the ADC or SBC that may follow.
int cmp(StaticCore* core, uint32_t operand, uint16_t next) {
  cpu_cmp16(core, core->a, uint16_t(operand));
  return retire(core, next);
}

// SBC #$0100 as SBC with the signed-scaled 256 on `slot`.
int sbc_scaled_256(StaticCore* core, uint32_t* slot, uint16_t next) {
  // 256 is not a multiple of 3, so the slot carries the rest: at step 1 three loops subtract 85,
  // 85 and 86, which is 256 in all.
  return sbc(core, uint32_t(fps60::scale_signed(slot, 256, fps60::step(core))), next);
}

// The operand of 05:F3A8 and 05:F3B9: (($1EEE + 640) x step + slot) / 3.
uint32_t lane_push_step(StaticCore* core, uint32_t kind) {
  // The sum is formed in 32 bits, so a large push cannot wrap before it is scaled. A push of 100
  // at step 1 gives 740 / 3 = 246 with 2 left over. The push is already part of this operand,
  // which is why the instructions that apply it separately run with a zero word.
  return fps60::scale_unsigned(&block(core).lateral[kind], fps60::wram16(core, game_ram::kSlot1Push) + 640u,
                               fps60::step(core));
}

}  // namespace

int fps60_reentry_hook_05_D000(StaticCore* core) {
  if (!core || !core->fps60_active) return reentry_shard_05_D000(core);
  // A case that returns has performed the instruction or run the shard itself. One that breaks has
  // at most prepared state, and the shard below then executes the instruction.
  switch (cpu_context_key(core)) {
    case m0x0_key(kFps60Capture0):
      capture(core, 0, game_ram::kSlot0Speed);
      break;
    case m0x0_key(kFps60Sbc16Slot0):
      // 48 / 3 is exactly 16, so this needs no remainder slot: 16 at step 1, 32 at step 2, 48 at
      // step 3.
      if (fps60::applies(core)) return sbc(core, 16 * fps60::step(core), 0xD31E);
      break;
    case m0x0_key(kFps60Sbc256Slot0):
      if (fps60::applies(core)) return sbc_scaled_256(core, &block(core).scale_signed[0], 0xD33F);
      break;
    default:
      break;
  }
  return reentry_shard_05_D000(core);
}

int fps60_reentry_hook_05_D400(StaticCore* core) {
  if (!core || !core->fps60_active) return reentry_shard_05_D400(core);
  switch (cpu_context_key(core)) {
    case m0x0_key(kFps60Rescale0):
      // Done before the shard runs, so the instruction at this address already sees the rescaled
      // word.
      rescale(core, 0, game_ram::kSlot0Speed);
      break;
    case m0x0_key(kFps60ScaleA0):
      // Replaces A before the shard's instruction uses it; outside the scaling conditions A stays
      // as it is.
      fps60_scale_a(core, 0);
      break;
    default:
      break;
  }
  return reentry_shard_05_D400(core);
}

int fps60_reentry_hook_05_D800(StaticCore* core) {
  if (!core || !core->fps60_active) return reentry_shard_05_D800(core);
  switch (cpu_context_key(core)) {
    case m0x0_key(kFps60SbcPush0):
    case m0x0_key(kFps60AdcPush0):
      // The subtracting and the adding site share one slot, so a remainder left by one direction
      // carries into the other.
      if (fps60::applies(core))
        return scaled_around(core, game_ram::kSlot0Push, &block(core).lateral[0], reentry_shard_05_D800);
      break;
    case m0x0_key(kFps60Capture1):
      capture(core, 1, game_ram::kSlot1Speed);
      break;
    case m0x0_key(kFps60Sbc16Slot1):
      if (fps60::applies(core)) return sbc(core, 16 * fps60::step(core), 0xDB9B);
      break;
    case m0x0_key(kFps60Sbc256Slot1):
      if (fps60::applies(core)) return sbc_scaled_256(core, &block(core).scale_signed[1], 0xDBBC);
      break;
    default:
      break;
  }
  return reentry_shard_05_D800(core);
}

int fps60_reentry_hook_05_DC00(StaticCore* core) {
  if (!core || !core->fps60_active) return reentry_shard_05_DC00(core);
  switch (cpu_context_key(core)) {
    case m0x0_key(kFps60Rescale1):
      // Uses the index captured in the D800 window, so both windows must keep the same number.
      rescale(core, 1, game_ram::kSlot1Speed);
      break;
    case m0x0_key(kFps60ScaleA1):
      fps60_scale_a(core, 1);
      break;
    default:
      break;
  }
  return reentry_shard_05_DC00(core);
}

int fps60_reentry_hook_05_E000(StaticCore* core) {
  if (!core || !core->fps60_active) return reentry_shard_05_E000(core);
  const ContextKey key = cpu_context_key(core);
  // The slot is always lateral[1] here, the one the lane push of kind 1 also advances.
  if ((key == m0x0_key(kFps60SbcPush1) || key == m0x0_key(kFps60AdcPush1)) && fps60::applies(core))
    return scaled_around(core, game_ram::kSlot1Push, &block(core).lateral[1], reentry_shard_05_E000);
  return reentry_shard_05_E000(core);
}

int fps60_reentry_hook_05_EC00(StaticCore* core) {
  if (!core || !core->fps60_active) return reentry_shard_05_EC00(core);
  switch (cpu_context_key(core)) {
    case m0x0_key(kFps60CaptureKind):
      // The kind is looked up again at the rescale, so the record offset at kSlot1Offset must name
      // the same car at both points; otherwise the capture stays under another index.
      capture(core, fps60_car_kind(core), game_ram::kSlot1Speed);
      break;
    case m0x0_key(kFps60RescaleKind):
      rescale(core, fps60_car_kind(core), game_ram::kSlot1Speed);
      break;
    case m0x0_key(kFps60ScaleAKind):
      fps60_scale_a(core, fps60_car_kind(core));
      break;
    default:
      break;
  }
  return reentry_shard_05_EC00(core);
}

int fps60_reentry_hook_05_F000(StaticCore* core) {
  if (!core || !core->fps60_active) return reentry_shard_05_F000(core);
  const ContextKey key = cpu_context_key(core);
  // Leaves early for other contexts and for addresses below F2EB, where the first site of this
  // window lies, so the car lookup runs only near the sites.
  if ((key & 0xFFFFFC00u) != key05(0xF000) || (key & 0x3FF) < 0x2EB || !fps60::applies(core))
    return reentry_shard_05_F000(core);
  const uint32_t k = fps60_car_kind(core);
  FpsRemainderBlock& b = block(core);
  switch (key) {
    case m0x0_key(kFps60StepValues):
      // Computed once per pass and stored by kind, so the compares and the additions below agree
      // and the 1280 slot advances once. At step 1 they are 200 and 426. The sites below read what
      // is stored, which is 0 after a clear until this one has run.
      b.p600[k] = 200 * fps60::step(core);
      b.p1280[k] = fps60::scale_unsigned(&b.p1280_slot[k], 1280, fps60::step(core));
      break;
    // 601 is the step of 600 plus one, so the limit follows the scaled step: 201 at step 1.
    case m0x0_key(kFps60Cmp601A): return cmp(core, b.p600[k] + 1, 0xF2F6);
    case m0x0_key(kFps60Cmp601B): return cmp(core, b.p600[k] + 1, 0xF31C);
    case m0x0_key(kFps60Adc600): return adc(core, b.p600[k], 0xF2FF);
    case m0x0_key(kFps60Sbc600): return sbc(core, b.p600[k], 0xF325);
    // $FAFF is the complement of 1280, so the scaled limit is the complement of the scaled step:
    // 426 gives $FE55 once cut to 16 bits.
    case m0x0_key(kFps60CmpFAFFA): return cmp(core, ~b.p1280[k], 0xF306);
    case m0x0_key(kFps60CmpFAFFB): return cmp(core, ~b.p1280[k], 0xF32C);
    case m0x0_key(kFps60Sbc1280): return sbc(core, b.p1280[k], 0xF30F);
    case m0x0_key(kFps60Adc1280): return adc(core, b.p1280[k], 0xF335);
    case m0x0_key(kFps60SbcLanePush): return sbc(core, lane_push_step(core, k), 0xF3AB);
    case m0x0_key(kFps60AdcLanePush): return adc(core, lane_push_step(core, k), 0xF3BC);
    case m0x0_key(kFps60SbcPushZero):
    case m0x0_key(kFps60AdcPushZero):
      // The lane push operand already contains this word; reading it again here would apply the
      // push twice.
      return word_around(core, game_ram::kSlot1Push, 0, reentry_shard_05_F000);
    default:
      break;
  }
  return reentry_shard_05_F000(core);
}
