/*
 * Stands in for the native runner and the scaling routines by noting each call in one shared
 * object, which tests read and script. That object outlives a test, so it has to be reset before
 * the next one.
 */
#include "rival_runner_double.h"

#include "core/failure.h"
#include "edition/fps60.h"
#include "edition/rivals.h"

RivalRunnerDouble& rival_runner_double() {
  static RivalRunnerDouble d;
  return d;
}

void rival_runner_double_reset() { rival_runner_double() = RivalRunnerDouble{}; }

int rival_native_run(StaticCore* core, RivalRecord* rival, uint32_t offset) {
  RivalRunnerDouble& d = rival_runner_double();
  const uint32_t n = d.runs++;
  // Runs past the sixteenth are still counted but not recorded, which keeps the writes inside the
  // arrays.
  if (n < 16) {
    d.run_cars[n] = rival->car;
    d.run_offsets[n] = offset;
  }
  // The count has already gone up, so it starts at 1 here and a setting of 0 never matches.
  if (d.runs == d.fail_on_run) {
    core_fail(core, kRivalRunFailure, nullptr);
    return 0;
  }
  if (d.script) d.script(*rival);
  return 1;
}

void rival_shadow_check(StaticCore*, uint32_t pc) {
  ++rival_runner_double().shadow_calls;
  rival_runner_double().shadow_last_pc = pc;
}

void fps60_clear_remainders(StaticCore*) { ++rival_runner_double().remainder_clears; }

namespace {
void note_kind(uint32_t kind) {
  // Shifting a 32-bit value by 32 or more is undefined, so larger kinds are not noted.
  if (kind < 32) rival_runner_double().scale_kinds |= 1u << kind;
}
}  // namespace

int32_t fps60_scale_signed(StaticCore*, uint32_t kind, int32_t value) {
  note_kind(kind);
  return value;
}
uint32_t fps60_scale_unsigned(StaticCore*, uint32_t kind, uint32_t value) {
  note_kind(kind);
  return value;
}
uint32_t fps60_scaled_127(StaticCore*, uint32_t kind) {
  note_kind(kind);
  return 127;
}
