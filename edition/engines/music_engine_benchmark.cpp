// Preparing a VX2 track on the real vx2 instance (two passes, about 153 million master clocks,
// with a driver that only answers the handshakes), and restoring a prepared one from its cache.
#include <benchmark/benchmark.h>

#include "apu_instance.h"
#include "edition/music_engine_seams.h"
#include "edition/music_engines.h"
#include "handshake_driver.h"

namespace {

struct Rig {
  HandshakeDriver driver;
  Rig() {
    smp_aot_use_driver_vx2(driver.table.get());
    vx2_use_data(driver.vx2_data());
  }
  ~Rig() {
    vx2_release();
    vx2_use_data(nullptr);
    smp_aot_use_driver_vx2(nullptr);
  }
};

void BM_Vx2PrepareTrack(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    vx2_use_data(&rig.driver.data);  // empties the caches
    if (!vx2_prepare_track(0)) state.SkipWithError("preparation failed");
  }
}
BENCHMARK(BM_Vx2PrepareTrack)->Unit(benchmark::kMillisecond);

void BM_Vx2RestoreCachedTrack(benchmark::State& state) {
  Rig rig;
  if (!vx2_prepare_track(0)) state.SkipWithError("preparation failed");
  for (auto _ : state)
    if (!vx2_prepare_track(0)) state.SkipWithError("restore failed");
}
BENCHMARK(BM_Vx2RestoreCachedTrack)->Unit(benchmark::kMicrosecond);

}  // namespace
