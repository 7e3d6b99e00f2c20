// Resampler: converts the game's 32,040 Hz stereo frames to the output rate by cubic Hermite,
// linear or nearest-neighbour interpolation over the last four input frames (65,632 bytes).
// Output beyond the caller's capacity waits in the overflow and is handed out first next call.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kResamplerOverflowFrames = 16384;

constexpr uint32_t kResamplerCubic = 0;
constexpr uint32_t kResamplerLinear = 1;
constexpr uint32_t kResamplerNearest = 2;

struct Resampler {
  double left_history[4];   // 0      oldest first: h0 h1 h2 h3
  double right_history[4];  // 32
  double step;              // 64     input frames per output frame
  double phase;             // 72     position between h1 (0.0) and h2 (1.0)
  int16_t last_left;        // 80     the most recent output samples
  int16_t last_right;       // 82
  uint32_t mode;            // 84     kResamplerCubic, kResamplerLinear or kResamplerNearest
  int16_t overflow[kResamplerOverflowFrames * 2];  // 88  left, right, ...
  uint64_t overflow_count;  // 65,624 frames waiting in the overflow
};
static_assert(sizeof(Resampler) == 65632);
static_assert(offsetof(Resampler, step) == 64 && offsetof(Resampler, phase) == 72);
static_assert(offsetof(Resampler, mode) == 84 && offsetof(Resampler, overflow) == 88);
static_assert(offsetof(Resampler, overflow_count) == 65624);

// step = input / output when both rates are above 0; otherwise nothing changes.
void resampler_set_ratio(Resampler* r, double input_rate, double output_rate);
// Interpolation kernel; 3 and above select cubic.
void resampler_set_mode(Resampler* r, uint32_t mode);
// Zeroes histories, phase, last samples and overflow; a step not above 0 becomes 1.0.
void resampler_reset(Resampler* r);
// Converts `input_count` frames (left, right, ...) into at most `capacity` output frames after
// the overflow's; the frames placed in `output`. Step exactly 1.0 passes the input through.
uint32_t resampler_process(Resampler* r, const int16_t* input, uint32_t input_count, int16_t* output,
                           uint32_t capacity);
// One sample at position t between h[1] and h[2], limited to -32,768..32,767 and truncated.
int resampler_kernel(const double h[4], double t, uint32_t mode);
