// FramePacer: the frame timer's state. One frame lasts 655171/39375000 s (60.0988 Hz); the
// period is kept as whole counter ticks with the remainder carried in an accumulator, so the
// long-run mean period is exact.
#pragma once
#include <cstdint>

constexpr uint64_t kFramePeriodNumerator = 655171;
constexpr uint32_t kFramePeriodDenominator = 39375000;

struct FramePacer {
  int64_t frequency;     // counter ticks per second; positive once start-up succeeded
  void* timer;           // the waitable timer
  uint64_t period;       // whole ticks per frame: frequency * 655171 / 39375000
  uint32_t remainder;    // frequency * 655171 mod 39375000
  uint32_t accumulator;  // carried remainder, 0..39,374,999
  uint64_t deadline;     // counter time of the next tick; 0 when pacing could not start
};

// Sets the frequency and the period with its remainder. 0, the record untouched, when the
// frequency is not positive.
int frame_pacer_set_frequency(FramePacer* pacer, int64_t frequency);
