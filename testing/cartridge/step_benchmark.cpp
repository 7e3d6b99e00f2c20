// Retired instructions per second of translated code through the instruction step: the test
// cartridge's loop at 0F:8000 (loads, stores, arithmetic, logic, index steps and branches).
#include <benchmark/benchmark.h>

#include "core/step.h"
#include "testing/cartridge_state.h"

namespace {

void BM_CpuStepLoop(benchmark::State& state) {
  auto core = test_cartridge_core();
  core->pb = 0x0F;
  core->pc = 0x8000;
  core->s = 0x1FF0;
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
