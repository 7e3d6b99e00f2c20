// Double of the native rival runner, the shadow checks and the 60 FPS routines that the extra
// rivals call: a run moves the rival as the test's script says (or fails the core), the
// shadow checks and remainder clears are counted, every scaling returns its input.
#pragma once
#include <cstdint>
#include <functional>

#include "core/static_core.h"

struct RivalRunnerDouble {
  uint32_t runs;
  uint8_t run_cars[16];       // car number of each run, in order (the first 16)
  uint32_t run_offsets[16];   // car-table offset of each run
  uint32_t fail_on_run;       // 1-based run that fails the core; 0: none
  std::function<void(RivalRecord&)> script;  // what a run does to the rival
  uint32_t shadow_calls;
  uint32_t shadow_last_pc;
  uint32_t remainder_clears;
  uint32_t scale_kinds;       // bit k: a scaling used remainder slot k
};

constexpr const char* kRivalRunFailure = "Native rival double failed.";

RivalRunnerDouble& rival_runner_double();
void rival_runner_double_reset();
