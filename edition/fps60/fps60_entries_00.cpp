// The 60 FPS entries of the bank-00 windows: the frame wait and the once-per-loop store of the
// main loop (00:8400), the refuelling (00:9000), the computer cars' ramp (00:A000) and per-loop
// steps (00:AC00), and two per-loop counters (00:B000). Keys are M0X0 ContextKeys; every other
// key, and these when their conditions fail, go to the window's shard.
#include "core/cpu.h"
#include "core/surfaces.h"
#include "edition/edition_state.h"
#include "edition/fps60.h"
#include "edition/game_code.h"
#include "edition/game_ram.h"
#include "fps60_internal.h"

using fps60::retire;
using namespace game_code;

namespace {

// Runs `shard` with the WRAM word at `address` replaced by its signed-scaled value on `slot`,
// then puts the two saved bytes back whatever the shard returned.
int scaled_word_around(StaticCore* core, uint32_t address, uint32_t* slot, StepFunction shard) {
  const uint8_t low = core->wram[address], high = core->wram[address + 1];
  const int16_t word = int16_t(low | high << 8);
  fps60::set_wram16(core, address, uint16_t(fps60::scale_signed(slot, word, fps60::step(core))));
  const int result = shard(core);
  core->wram[address] = low;
  core->wram[address + 1] = high;
  return result;
}

// The computer-car sites also need time trial off.
int car_sites_apply(const StaticCore* core) { return fps60::applies(core) && !edition_time_trial_active(core); }

}  // namespace

int fps60_reentry_hook_00_8400(StaticCore* core) {
  if (!core) return reentry_shard_00_8400(core);
  const ContextKey key = cpu_context_key(core);
  if (key == m0x0_key(kFps60FrameWait)) {
    // The frame wait: the switch happens here; with the mode on the loop does not wait.
    fps60_apply_toggle(core);
    if (fps60::in_race(core)) return retire(core, 0x86C9);
    return reentry_shard_00_8400(core);
  }
  if (!core->fps60_active) return reentry_shard_00_8400(core);
  uint32_t& once = core->fps60_remainders.once_per_loop;
  switch (key) {
    case m0x0_key(kFps60OnceStore):
      if (!fps60::in_race(core)) break;
      if (once) return retire(core, 0x870F);
      once = 1;
      break;
    case m0x0_key(kFps60OnceClear):
      once = 0;
      break;
    case m0x0_key(kFps60LoopCountdown):
      if (fps60::applies(core)) return fps60_scaled_decrement(core, game_ram::kLoopCountdown, 0, 0x87F4);
      break;
    default:
      break;
  }
  return reentry_shard_00_8400(core);
}

int fps60_reentry_hook_00_9000(StaticCore* core) {
  if (!core || !core->fps60_active) return reentry_shard_00_9000(core);
  const ContextKey key = cpu_context_key(core);
  if ((key == m0x0_key(kFps60Refuel0) || key == m0x0_key(kFps60Refuel1)) && fps60::applies(core)) {
    const uint32_t site = key == m0x0_key(kFps60Refuel0) ? 0 : 1;
    cpu_adc16(core, uint16_t(fps60_scaled_127(core, site)));
    return retire(core, site ? 0x92D2 : 0x9179);
  }
  return reentry_shard_00_9000(core);
}

int fps60_reentry_hook_00_A000(StaticCore* core) {
  if (!core || !core->fps60_active) return reentry_shard_00_A000(core);
  const ContextKey key = cpu_context_key(core);
  if ((key == m0x0_key(kFps60RampStep) || key == m0x0_key(kFps60RampCount)) && car_sites_apply(core)) {
    // The record of the car being updated lies 18 bytes before X (D = $0200 here).
    const uint32_t car = fps60_computer_car_slot(core, core->x >= 18 ? core->x - 18u : 360u);
    if (car < fps60::kNoCar) {
      FpsRemainderBlock& b = core->fps60_remainders;
      if (key == m0x0_key(kFps60RampCount))
        return fps60::scaled_decrement_at(
            core, uint16_t(game_ram::kCarTable + game_ram::kCarRampCount - game_ram::kCarRecordSize + core->x),
            &b.ramp_count[car], 0xA187);
      const int result =
          scaled_word_around(core, game_ram::kCarTable + game_ram::kCarRampStep - game_ram::kCarRecordSize + core->x,
                             &b.ramp_step[car], reentry_shard_00_A000);
      ++b.ramp_step_count[car];
      return result;
    }
  }
  return reentry_shard_00_A000(core);
}

int fps60_reentry_hook_00_AC00(StaticCore* core) {
  if (!core || !core->fps60_active) return reentry_shard_00_AC00(core);
  const ContextKey key = cpu_context_key(core);
  if ((key == m0x0_key(kFps60LoopStep0) || key == m0x0_key(kFps60LoopStep1)) && car_sites_apply(core)) {
    const uint32_t car = fps60_computer_car_slot(core, core->x);
    if (car < fps60::kNoCar) {
      FpsRemainderBlock& b = core->fps60_remainders;
      const int result = scaled_word_around(core, game_ram::kCarTable + game_ram::kCarStep + core->x, &b.loop_step[car],
                                            reentry_shard_00_AC00);
      ++b.loop_step_count[car];
      return result;
    }
  }
  return reentry_shard_00_AC00(core);
}

int fps60_reentry_hook_00_B000(StaticCore* core) {
  if (!core || !core->fps60_active) return reentry_shard_00_B000(core);
  const ContextKey key = cpu_context_key(core);
  if (key == m0x0_key(kFps60CountdownB) && fps60::applies(core))
    return fps60_scaled_decrement(core, game_ram::kCountdownB, 1, 0xB3CD);
  if (key == m0x0_key(kFps60CountdownC) && fps60::applies(core))
    return fps60_scaled_decrement(core, game_ram::kCountdownC, 2, 0xB3F1);
  return reentry_shard_00_B000(core);
}
