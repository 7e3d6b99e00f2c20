// A synthetic cartridge in a running core, created from its image as the game host creates a
// game: the game's audio instance runs the cartridge's sound driver (at 00:A000, uploaded to
// $0800) on a proof table derived from the driver's bytes in the image. For the frame
// cartridge, the power-on code has run into the main loop.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/smp_proof.h"
#include "core/static_core.h"

// The assembled frame cartridge (524,288 bytes), read once; empty when it cannot be read.
const std::vector<uint8_t>& frame_cartridge_image();

// What the frames run so far produced: the first 16 hex digits of the last frame's digest, the
// game audio instance's S-DSP output hash and the retired count.
std::string frame_outcome(const StaticCore* core);

// A digest of what frames leave: the record (without its pointers and callbacks and without the
// event hook's own fields, so that runs with and without a hook compare) and the game's audio
// instance, FNV-1a over 64 bits; 0 when the audio instance's snapshot cannot be taken.
uint64_t machine_digest(const StaticCore* core);

struct FrameRig {
  StaticCore* core = nullptr;
  // Set before create: an event hook that takes no event is installed, so that the instruction
  // step and the bus take their general paths throughout.
  int general_paths = 0;
  std::unique_ptr<SmpProofTable> driver = std::make_unique<SmpProofTable>();
  FrameRig() = default;
  FrameRig(const FrameRig&) = delete;
  FrameRig& operator=(const FrameRig&) = delete;
  ~FrameRig();

  // Creates the core of the frame cartridge (the sound driver keys eight voices with echo when
  // `sound` is set, else it stays idle) and runs frames until the main loop runs; 0 with a
  // reason in `message`.
  int start(int sound, char* message, size_t capacity);
  // Creates the core of `image` with the proof table of its driver; 0 with a reason.
  int create(const std::vector<uint8_t>& image, char* message, size_t capacity);
  // Frame runs of `count` frames; 0 with the reason in `message`.
  int frames(uint32_t count, char* message, size_t capacity);
  // One frame run of one frame; 0 with the reason in `message`. (Out of line, so that a profile
  // can collect the benchmarks' frames alone.)
  int frame(char* message, size_t capacity);
};
