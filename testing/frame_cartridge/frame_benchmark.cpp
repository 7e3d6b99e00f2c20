// Whole frames of the frame cartridge as a player runs them: translated code, the mode-1
// picture, HDMA, the NMI with its fixed handler, and the game's audio instance running its
// driver with eight voices and the echo (or idle). The first run of each checks the frame's
// digest, the S-DSP's output hash and the retired count against values pinned from the
// runtime's general paths.
#include <benchmark/benchmark.h>

#include "frame_bench.h"

namespace {

constexpr uint32_t kCheckedFrames = 8;

void run_frames(benchmark::State& state, int sound, const char* expected) {
  FrameRig rig;
  char message[256];
  const int started = rig.start(sound, message, sizeof message) && rig.frames(kCheckedFrames, message, sizeof message);
  bench_rig_frames(state, rig, started, message, expected);
}

void BM_WholeFrame(benchmark::State& state) { run_frames(state, 1, "d367d744b93e1dc2 a01213f8d7fa838e 262136"); }
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMicrosecond);

void BM_WholeFrameAudioIdle(benchmark::State& state) { run_frames(state, 0, "d367d744b93e1dc2 25817d0aefe463c5 262136"); }
BENCHMARK(BM_WholeFrameAudioIdle)->Unit(benchmark::kMicrosecond);

}  // namespace
