// Menu sound cues.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// The game switched its race display on (HDMAEN $7F) while its menu flag was set: clears it.
void cue_mark_race_display(StaticCore* core);

// Once per frame at line 240 with the frame's master clock: one step of the cue machine;
// 0 after reporting a failure.
int cue_update(StaticCore* core, uint64_t master_clock);
