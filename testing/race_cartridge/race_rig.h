// The race cartridge in a running core, in its race: the edition has prepared the race overlay
// (as its menu does when it starts a race), the 60 FPS mode is on or off, and the race loop has
// run until the extra rivals are live and their overlay sprites fill the live list.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame_rig.h"

// The assembled race cartridge (524,288 bytes), read once; empty when it cannot be read.
const std::vector<uint8_t>& race_cartridge_image();

// Overlay sprite records the race cartridge's object lists make: eight cars of eight pieces.
inline constexpr uint32_t kRaceOverlaySprites = 64;

// Frames the race runs past its start before its outcome (frame_outcome) is checked, and that
// outcome as the general paths produce it, with the 60 FPS mode off and on.
inline constexpr uint32_t kRaceCheckedFrames = 8;
inline constexpr const char* kRacePinnedOutcome[2] = {"2ccb2f387367cc4a b0c09e65958d1abe 366883",
                                                      "e4085e77b54ad10b b0c09e65958d1abe 563056"};

struct RaceRig : FrameRig {
  // Creates the core with the 60 FPS mode requested or not and runs it into the race; 0 with a
  // reason in `message`.
  int start_race(int fps60, char* message, size_t capacity);
};
