// The race cartridge in a running core, in its race: the edition has prepared the race overlay
// (as its menu does when it starts a race), the 60 FPS mode is on or off, and the race loop has
// run until the extra rivals are live and their overlay sprites fill the live list.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame_rig.h"

// The assembled race cartridge (524,288 bytes), read once; empty when it cannot be read.
const std::vector<uint8_t>& race_cartridge_image();

// Overlay sprite records the race cartridge's object lists make: eight cars of eight pieces.
inline constexpr uint32_t kRaceOverlaySprites = 64;

struct RaceRig : FrameRig {
  // Creates the core with the 60 FPS mode requested or not and runs it into the race; 0 with a
  // reason in `message`.
  int start_race(int fps60, char* message, size_t capacity);
};
