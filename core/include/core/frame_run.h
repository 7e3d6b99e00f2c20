// Frame runs and the converted picture: the face that the running core shows the game host.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/static_core.h"

constexpr uint64_t kFrameInstructionBudget = 50000000;
constexpr uint32_t kXrgbPixels = kFrameWidth * kFrameHeight;

// 208 bytes: the result of core_run_frames, zero-filled at the start of each run.
struct FrameRunResult {
  uint8_t completed;        // 0   1 when the last frame requested was completed
  uint8_t completed_again;  // 1   the same value
  uint16_t pad1;            // 2   joypad word 1 as given
  uint16_t pad2;            // 4   joypad word 2 as given
  uint8_t zero[2];          // 6
  uint32_t frames_before;   // 8   frame counter before the run (low 32 bits)
  uint32_t frames_after;    // 12  frame counter after the run (low 32 bits)
  char error[192];          // 16  why the last frame did not complete; empty when it did
};
static_assert(sizeof(FrameRunResult) == 208);
static_assert(offsetof(FrameRunResult, pad1) == 2 && offsetof(FrameRunResult, pad2) == 4);
static_assert(offsetof(FrameRunResult, frames_before) == 8 && offsetof(FrameRunResult, frames_after) == 12);
static_assert(offsetof(FrameRunResult, error) == 16);

// Runs `count` frames, each at most kFrameInstructionBudget retired instructions, with the
// edition's pad filter before and its per-frame tracking after each; 1 when all completed.
// A null core or a count of 0 gives 0.
int core_run_frames(StaticCore* core, uint16_t pad1, uint16_t pad2, uint32_t count, FrameRunResult* result);
// The same with a per-frame budget of its own.
int core_run_frames_budget(StaticCore* core, uint16_t pad1, uint16_t pad2, uint32_t count, uint64_t budget,
                           FrameRunResult* result);

// The scheduler's frame counter; 0 without a core.
uint64_t core_frame_counter(const StaticCore* core);

// Converts the picture into kXrgbPixels pixels 0xFFRRGGBB, top line first, with the centre
// placement of the race view when it is active; 0 (nothing written) for a null core or buffer
// or a capacity below kXrgbPixels. The core's picture is not changed.
int core_frame_to_xrgb(const StaticCore* core, uint32_t* out, size_t capacity);
