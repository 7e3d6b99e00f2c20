// Retired instructions per second of translated code through the instruction step: the test
// cartridge's loop at 0F:8000 (loads, stores, arithmetic, logic, index steps and branches). The
// first run checks work RAM and the registers after its first 100,000 steps against values
// pinned from the general paths.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/digest.h"
#include "core/step.h"
#include "testing/bench_pinned.h"
#include "testing/cartridge_state.h"

namespace {

// The first 16 hex digits of the SHA-256 of work RAM, then A, X, Y, P and PB:PC.
std::string outcome(const StaticCore* core) {
  char hex[65], text[96];
  sha256_hex(core->wram, sizeof core->wram, hex);
  std::snprintf(text, sizeof text, "%.16s %04X %04X %04X %02X %02X:%04X", hex, core->a, core->x, core->y, core->p,
                core->pb, core->pc);
  return text;
}

void BM_CpuStepLoop(benchmark::State& state) {
  auto core = test_cartridge_core();
  core->pb = 0x0F;
  core->pc = 0x8000;
  core->s = 0x1FF0;
  for (int i = 0; i < 100000; ++i)
    if (!cpu_step(core.get())) {
      state.SkipWithError(core->failure.reason);
      return;
    }
  if (!bench_pinned(state, outcome(core.get()), "bced54c166d7365f 00D2 00EC 0000 00 0F:8006")) return;
  const uint64_t start = core->instructions;
  for (auto _ : state)
    for (int i = 0; i < 1024; ++i)
      if (!cpu_step(core.get())) {
        state.SkipWithError(core->failure.reason);
        return;
      }
  const double retired = double(core->instructions - start);
  state.counters["instructions"] = benchmark::Counter(retired, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CpuStepLoop);

}  // namespace
