// HDMA: per-line transfers from tables in CPU memory into picture-processor registers, set up
// at line 0 and stepped at H 1,104 of every visible line. Only CPU-to-B-bus exists.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// Starts the channels of the HDMAEN image and reads their first entries.
int hdma_frame_init(StaticCore* core);
// One line step of every active channel; 0 after a failure.
int hdma_run_line(StaticCore* core);
// Reads a channel's next table entry (line count, and indirect address).
int hdma_reload_channel(StaticCore* core, uint32_t channel);

// Bytes per step and B-bus offsets of the transfer modes.
struct HdmaPattern {
  uint8_t length;
  uint8_t offsets[4];
};
extern const HdmaPattern kHdmaPatterns[8];
