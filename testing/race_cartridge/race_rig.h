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
inline constexpr const char* kRacePinnedOutcome[2] = {"3c416e859828e612 b0c09e65958d1abe 366897",
                                                      "f54575a3b256cc20 b0c09e65958d1abe 560773"};

// The frame wait at an edge of its fast path: the race loop sets the edge that work RAM holds at
// kRaceEdge up before each frame wait (race.s, 00:8400).
inline constexpr uint32_t kRaceEdge = 0x1E40;
inline constexpr uint8_t kEdgeNone = 0;          // the frame wait as the game has it
inline constexpr uint8_t kEdgeFlagHighByte = 1;  // the NMI sets the flag's high byte alone
inline constexpr uint8_t kEdgeWorkRamEnd = 2;    // D puts the flag at $1FFE, and at $1FFF across $2000
inline constexpr uint8_t kEdgePicturePorts = 3;  // D puts the flag on the picture ports ($2134)
inline constexpr uint8_t kEdgeIrqs = 4;          // a V, H or H and V IRQ switched on before the wait
inline constexpr uint8_t kEdgeJoypadRead = 5;    // the joypad read switched on, the NMI off until late
inline constexpr uint8_t kEdgeEightHdma = 6;     // eight HDMA channels (HDMAEN $FF)

struct RaceRig : FrameRig {
  // Creates the core with the 60 FPS mode requested or not and runs it into the race; 0 with a
  // reason in `message`.
  int start_race(int fps60, char* message, size_t capacity);
};
