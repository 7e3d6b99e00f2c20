// How long recomp takes to check and emit about 25,000 cases (the filler cartridge).
#include <benchmark/benchmark.h>

#include "filler.h"
#include "recomp/emit.h"
#include "recomp/manifest.h"
#include "recomp/walk.h"

namespace {

void BM_WalkAndEmitFiller(benchmark::State& state) {
  // Built once outside the timed loop, so neither making nor accepting the image counts.
  const recomp::Filler filler = recomp::make_filler(290);
  std::string error;
  recomp::Image image;
  if (!recomp::image_accept("filler.sfc", filler.image, &image, &error)) state.SkipWithError(error.c_str());
  for (auto _ : state) {
    // Sized before it is filled because the pointers vector keeps addresses of its elements, which
    // growth would move.
    std::vector<recomp::Manifest> manifests(filler.manifests.size());
    std::vector<const recomp::Manifest*> pointers;
    std::vector<recomp::SurfaceCases> walked(manifests.size());
    for (size_t i = 0; i < manifests.size(); ++i) {
      // Parsing is timed too; the walk reads the parsed manifest, so it runs only after a parse
      // that succeeded.
      if (!recomp::manifest_parse(filler.manifests[i].first, filler.manifests[i].second, &manifests[i], &error) ||
          !recomp::walk_surface(manifests[i], image, &walked[i], &error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      pointers.push_back(&manifests[i]);
    }
    recomp::Outputs outputs;
    if (!recomp::emit_surfaces(recomp::surface_list(), pointers, walked, &image, &outputs, &error))
      state.SkipWithError(error.c_str());
    // Keeps the compiler from dropping work whose result nothing reads.
    benchmark::DoNotOptimize(outputs);
  }
  state.counters["cases"] = filler.keys;
}
BENCHMARK(BM_WalkAndEmitFiller)->Unit(benchmark::kMillisecond);

}  // namespace
