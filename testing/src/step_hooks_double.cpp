/*
 * Hooks for tests that record their calls in one shared global, which a test presets and reads
 * through the accessor.
 */
#include "testing/step_hooks_double.h"

#include "core/failure.h"
#include "core/surfaces.h"
#include "edition/fps60.h"
#include "edition/rivals.h"

namespace {
StepHooksDouble g_double;
}

StepHooksDouble& step_hooks_double() { return g_double; }
void step_hooks_double_reset() { g_double = StepHooksDouble{0, 0, 0xFFFFFFFF, 0, 0, 0, ""}; }

void rival_step_hook(StaticCore* core, uint32_t pc) {
  ++g_double.rival_calls;
  g_double.rival_last_pc = pc;
  if (pc == g_double.rival_move_from) core->pc = g_double.rival_move_to;
  // The count has already been raised, so 1 fails the first call, while 0 leaves early calls
  // alone.
  if (g_double.rival_calls == g_double.rival_fail_on_call) core_fail(core, kRivalDoubleFailure, nullptr);
}

int fps60_active(const StaticCore* core) { return core && core->fps60_active ? 1 : 0; }

// Expanded per page entry in surfaces.def; each hook records itself, then still runs the real
// shard and returns its result.
#define REENTRY_PAGE_FPS60(bank, page)                            \
  int fps60_reentry_hook_##bank##_##page(StaticCore* core) {     \
    ++g_double.fps60_calls;                                       \
    g_double.fps60_last = "fps60_reentry_hook_" #bank "_" #page; \
    return reentry_shard_##bank##_##page(core);                   \
  }
#include "core/surfaces.def"
