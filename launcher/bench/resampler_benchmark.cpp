// Cubic Hermite resampling of the game's 32,040 Hz output to 48,000 Hz, one host read
// (4,096 frames) per call: input frames per second, and the multiple of real time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "launcher/resampler.h"

namespace {

void BM_ResampleCubicTo48k(benchmark::State& st) {
  auto r = std::make_unique<Resampler>();
  resampler_set_ratio(r.get(), 32040, 48000);
  resampler_set_mode(r.get(), kResamplerCubic);
  resampler_reset(r.get());
  std::vector<int16_t> in(2 * 4096);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(12000 * std::sin(0.013 * i));
  std::vector<int16_t> out(2 * 16384);
  for (auto _ : st) {
    uint32_t n = resampler_process(r.get(), in.data(), 4096, out.data(), 16384);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(out.data());
  }
  const double frames = static_cast<double>(st.iterations()) * 4096;
  st.SetItemsProcessed(static_cast<int64_t>(frames));
  st.counters["x_real_time"] = benchmark::Counter(frames / 32040.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResampleCubicTo48k);

}  // namespace
