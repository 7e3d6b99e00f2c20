// The whole-frame benchmarks' loop: a started rig's frames once its outcome matches the pinned
// one, counted in frames per second and retired instructions per frame.
#pragma once
#include <benchmark/benchmark.h>

#include "frame_rig.h"
#include "testing/bench_pinned.h"

// Fails the benchmark when `started` is 0 (with `message`) or the rig's outcome is not `pinned`.
inline void bench_rig_frames(benchmark::State& state, FrameRig& rig, int started, char (&message)[256],
                             const char* pinned) {
  if (!started) {
    state.SkipWithError(message);
    return;
  }
  if (!bench_pinned(state, frame_outcome(rig.core), pinned)) return;
  const uint64_t start = rig.core->instructions;
  for (auto _ : state)
    if (!rig.frame(message, sizeof message)) {
      state.SkipWithError(message);
      return;
    }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["instructions/frame"] =
      benchmark::Counter(double(rig.core->instructions - start) / double(state.iterations()));
}
