// Menu sound cues.
#pragma once

#include "core/static_core.h"

// The game switched its race display on (HDMAEN $7F) while its menu flag was set: clears it.
void cue_mark_race_display(StaticCore* core);
