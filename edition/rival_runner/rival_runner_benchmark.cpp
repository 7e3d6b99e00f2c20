// One game loop's two rival runs: each allocates and copies the whole core, runs a short
// scripted stretch of the slot-1 car code (16 instructions) and copies the rival back.
#include <benchmark/benchmark.h>

#include "edition/edition_layout.h"
#include "edition/rivals.h"
#include "testing/edition_fixture.h"
#include "testing/fake_surfaces.h"

namespace {

int to_end(StaticCore* core) { return fake_retire(core, 0xE3B9); }

void BM_RivalRunsOfOneLoop(benchmark::State& state) {
  EditionFixture core;
  if (!core.ok()) {
    state.SkipWithError(core.message().c_str());
    return;
  }
  fake_surfaces_reset();
  fake_case_range(kFakeReentry, fake_key(0, 0, 0, 0x05, 0xED92), 15, fake_nop1);
  fake_case(kFakeReentry, fake_key(0, 0, 0, 0x05, 0xED92 + 15), to_end);
  RivalRecord* rivals = core->edition_rivals.rivals;
  rivals[0].car = 2;
  rivals[1].car = 3;
  for (auto _ : state) {
    if (!rival_native_run(core.get(), &rivals[0], 36) || !rival_native_run(core.get(), &rivals[1], 54)) {
      state.SkipWithError(core->last_error);
      break;
    }
    benchmark::DoNotOptimize(rivals[1].speed);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RivalRunsOfOneLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
