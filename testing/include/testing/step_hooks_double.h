// Recording double of the edition calls that the instruction step and the scheduler make:
// rival_step_hook and the 60 FPS shard entries (the edition doubles, see
// edition_double.h). One process-wide record; reset it in every test.
#pragma once
#include <cstdint>

struct StepHooksDouble {
  uint32_t rival_calls;
  uint32_t rival_last_pc;
  uint32_t rival_move_from;     // PB << 16 | PC at which the hook moves PC; 0xFFFFFFFF: never
  uint16_t rival_move_to;
  uint32_t rival_fail_on_call;  // 1-based call that fails the core; 0: none
  uint32_t fps60_calls;
  const char* fps60_last;       // name of the last 60 FPS entry called, or ""
};

constexpr const char* kRivalDoubleFailure = "Rival double failed the core.";

StepHooksDouble& step_hooks_double();
void step_hooks_double_reset();
