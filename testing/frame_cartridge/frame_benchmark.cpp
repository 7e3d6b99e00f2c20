// Whole frames of the frame cartridge as a player runs them: translated code, the mode-1
// picture, HDMA, the NMI with its fixed handler, and the game's audio instance running its
// driver with eight voices and the echo (or idle). The first run of each checks the frame's
// digest, the S-DSP's output hash and the retired count against values pinned from the
// runtime's general paths.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "apu_instance.h"
#include "frame_rig.h"
#include "testing/bench_pinned.h"

namespace {

constexpr uint32_t kCheckedFrames = 8;

// The first 16 hex digits of the frame's digest, the S-DSP's output hash and the retired count.
std::string outcome(const StaticCore* core) {
  char text[96];
  std::snprintf(text, sizeof text, "%.16s %016llx %llu", core->sched.frame_digest,
                static_cast<unsigned long long>(apu_instance_game()->sync.dsp.output_hash),
                static_cast<unsigned long long>(core->instructions));
  return text;
}

void run_frames(benchmark::State& state, int sound, const char* expected) {
  FrameRig rig;
  char message[256];
  if (!rig.start(sound, message, sizeof message) || !rig.frames(kCheckedFrames, message, sizeof message)) {
    state.SkipWithError(message);
    return;
  }
  if (!bench_pinned(state, outcome(rig.core), expected)) return;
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

void BM_WholeFrame(benchmark::State& state) { run_frames(state, 1, "5f1f916c9521d2b3 a01213f8d7fa838e 262136"); }
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMicrosecond);

void BM_WholeFrameAudioIdle(benchmark::State& state) { run_frames(state, 0, "5f1f916c9521d2b3 25817d0aefe463c5 262136"); }
BENCHMARK(BM_WholeFrameAudioIdle)->Unit(benchmark::kMicrosecond);

}  // namespace
