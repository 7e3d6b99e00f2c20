// What the cues' installation and their state machine share.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/static_core.h"
#include "edition/music_data.h"

constexpr const char* kCueLocation = "MOD-INSERT-AUDIO";

// The cue samples in use, or null when there are none (also for a set with a sample of the
// wrong size, which would overlap its neighbour in the audio RAM).
const CueSampleData* cue_samples();
// Writes directory entry (start, loop) at `at` of the overlay's audio RAM; 0 when it failed.
int cue_write_entry(StaticCore* core, uint32_t at, uint16_t start, uint16_t loop);
