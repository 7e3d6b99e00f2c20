// Doubles of the 60 FPS mode's routines that the instruction step and the scheduler call.
#include "core/surfaces.h"
#include "edition/fps60.h"
#include "testing/step_hooks_double.h"

// The double records every call of an entry.
const uint8_t fps60_entries_always = 1;

#define REENTRY_PAGE_FPS60(bank, page)                              \
  int fps60_reentry_hook_##bank##_##page(StaticCore* core) {       \
    StepHooksDouble& d = step_hooks_double();                       \
    ++d.fps60_calls;                                                \
    d.fps60_last = "fps60_reentry_hook_" #bank "_" #page;           \
    return reentry_shard_##bank##_##page(core);                     \
  }
#include "core/surfaces.def"
