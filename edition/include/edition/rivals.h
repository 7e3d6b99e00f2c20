// Extra computer rivals: the per-instruction hook of the instruction step.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// Called before every instruction with PB << 16 | PC; may move PC and Y, or fail the core.
void rival_step_hook(StaticCore* core, uint32_t pc);
