// Race frames of the race cartridge as a player runs them: translated code of banks 00, 01 and
// 05 and of work RAM with the race flag set and the two extra rivals live, the later NMI, seven
// HDMA channels, the race picture with 64 overlay sprites and the race overlay, and the game's
// audio instance with eight voices and the echo; with the 60 FPS mode off and on. And cpu_step
// alone on the race loop (60 FPS on, so that it skips the frame wait). The first run of each
// checks what it produced against digests pinned from the runtime's general paths.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/digest.h"
#include "core/step.h"
#include "frame_bench.h"
#include "race_rig.h"
#include "testing/bench_pinned.h"

namespace {

constexpr uint32_t kCheckedSteps = 200000;

// The first 16 hex digits of the SHA-256 of work RAM, then PB:PC and the retired count.
std::string step_outcome(const StaticCore* core) {
  char hex[65], text[96];
  sha256_hex(core->wram, sizeof core->wram, hex);
  std::snprintf(text, sizeof text, "%.16s %02X:%04X %llu", hex, core->pb, core->pc,
                static_cast<unsigned long long>(core->instructions));
  return text;
}

void run_frames(benchmark::State& state, int fps60) {
  RaceRig rig;
  char message[256];
  const int started =
      rig.start_race(fps60, message, sizeof message) && rig.frames(kRaceCheckedFrames, message, sizeof message);
  bench_rig_frames(state, rig, started, message, kRacePinnedOutcome[fps60]);
}

void BM_RaceFrame(benchmark::State& state) { run_frames(state, 0); }
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond);

void BM_RaceFrame60Fps(benchmark::State& state) { run_frames(state, 1); }
BENCHMARK(BM_RaceFrame60Fps)->Unit(benchmark::kMicrosecond);

int steps(StaticCore* core, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (!cpu_step(core)) return 0;
  return 1;
}

void BM_CpuStepRace(benchmark::State& state) {
  RaceRig rig;
  char message[256];
  if (!rig.start_race(1, message, sizeof message)) {
    state.SkipWithError(message);
    return;
  }
  if (!steps(rig.core, kCheckedSteps)) {
    state.SkipWithError(rig.core->failure.reason);
    return;
  }
  if (!bench_pinned(state, step_outcome(rig.core), "82b43f4db30557ec 05:D40D 611665")) return;
  const uint64_t start = rig.core->instructions;
  for (auto _ : state)
    if (!steps(rig.core, 1024)) {
      state.SkipWithError(rig.core->failure.reason);
      return;
    }
  state.counters["instructions"] =
      benchmark::Counter(double(rig.core->instructions - start), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CpuStepRace);

}  // namespace
