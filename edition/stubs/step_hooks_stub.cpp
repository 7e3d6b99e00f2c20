// Stand-ins for the edition calls of the instruction step until the extra rivals and the
// 60 FPS mode exist: the rival hook does nothing, and every 60 FPS entry runs its shard.
#include "core/surfaces.h"
#include "edition/fps60.h"
#include "edition/rivals.h"

void rival_step_hook(StaticCore*, uint32_t) {}

int fps60_active(const StaticCore* core) { return core && core->fps60_active ? 1 : 0; }

#define REENTRY_PAGE_FPS60(bank, page) \
  int fps60_reentry_hook_##bank##_##page(StaticCore* core) { return reentry_shard_##bank##_##page(core); }
#include "core/surfaces.def"
