// The 60 FPS mode: its flags and the shard entries that reentry_dispatch calls for twelve pages.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// The flags as 0/1; 0 for no core.
int fps60_active(const StaticCore* core);

// fps60_reentry_hook_BB_PPPP: performs one instruction of its window itself, or adjusts state
// and returns the result of reentry_shard_BB_PPPP.
#define REENTRY_PAGE_FPS60(bank, page) int fps60_reentry_hook_##bank##_##page(StaticCore* core);
#include "core/surfaces.def"
