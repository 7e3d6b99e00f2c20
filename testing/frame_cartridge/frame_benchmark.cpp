// Whole frames of the frame cartridge as a player runs them: translated code, the mode-1
// picture, HDMA, the NMI with its fixed handler, and the game's audio instance running its
// driver with eight voices and the echo (or idle).
#include <benchmark/benchmark.h>

#include "frame_rig.h"

namespace {

void run_frames(benchmark::State& state, int sound) {
  FrameRig rig;
  char message[256];
  if (!rig.start(sound, message, sizeof message)) {
    state.SkipWithError(message);
    return;
  }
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

void BM_WholeFrame(benchmark::State& state) { run_frames(state, 1); }
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMicrosecond);

void BM_WholeFrameAudioIdle(benchmark::State& state) { run_frames(state, 0); }
BENCHMARK(BM_WholeFrameAudioIdle)->Unit(benchmark::kMicrosecond);

}  // namespace
