// One S-DSP with eight looping voices keyed on and the echo running, and one with no voice
// sounding: output frames per second. The first run of each checks the output hash of its first
// 16,384 samples against the one pinned from the general paths (single steps).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/sdsp.h"
#include "testing/bench_pinned.h"

namespace {

// The output hash after 512 x `blocks` more samples, drained as they are made.
std::string hash_after(SdspState* dsp, uint32_t blocks) {
  std::vector<int16_t> frames(2 * 512);
  for (uint32_t i = 0; i < blocks; ++i) {
    if (sdsp_run(dsp, 32 * 512) != 0) return "S-DSP error";
    sdsp_drain_frames(dsp, frames.data(), nullptr, 512);
  }
  char text[32];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(dsp->output_hash));
  return text;
}

void BM_SdspEightVoicesWithEcho(benchmark::State& st) {
  std::vector<uint8_t> aram(65536, 0), known(8192, 0xFF);
  auto dsp = std::make_unique<SdspState>();
  sdsp_reset(dsp.get(), aram.data(), known.data());
  // Four blocks of varied nybbles, filter 1, looping to the first.
  for (int b = 0; b < 4; ++b) {
    uint8_t* blk = &aram[0x300 + 9 * b];
    blk[0] = static_cast<uint8_t>(0xB4 | (b == 3 ? 3 : 0));
    for (int i = 1; i < 9; ++i) blk[i] = static_cast<uint8_t>(0x19 * (i + b) + 0x37);
  }
  aram[0x200] = 0x00; aram[0x201] = 0x03; aram[0x202] = 0x00; aram[0x203] = 0x03;
  auto w = [&](uint32_t r, uint8_t v) { sdsp_write(dsp.get(), r, v); };
  w(kDspDir, 0x02);
  w(kDspFlg, 0x00);
  w(kDspMvolL, 0x60); w(kDspMvolR, 0x60);
  w(kDspEvolL, 0x30); w(kDspEvolR, 0x30);
  w(kDspEsa, 0x80); w(kDspEdl, 0x04); w(kDspEfb, 0x40); w(kDspEon, 0xFF);
  const uint8_t fir[8] = {0x7F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  for (int i = 0; i < 8; ++i) w(static_cast<uint32_t>(i) * 16 + kDspFir0, fir[i]);
  for (int v = 0; v < 8; ++v) {
    w(v * 16 + kDspVolL, 0x30); w(v * 16 + kDspVolR, 0x30);
    w(v * 16 + kDspPitchL, 0x00); w(v * 16 + kDspPitchH, static_cast<uint8_t>(0x08 + v));
    w(v * 16 + kDspSrcn, 0);
    w(v * 16 + kDspAdsr1, 0x8F); w(v * 16 + kDspAdsr2, 0xE0);
  }
  w(kDspKon, 0xFF);
  if (!bench_pinned(st, hash_after(dsp.get(), 32), "acbe808a55b79365")) return;
  std::vector<int16_t> frames(2 * 512);
  uint64_t produced = 0;
  for (auto _ : st) {
    for (int i = 0; i < 512; ++i) {
      if (sdsp_run(dsp.get(), 32) != 0) st.SkipWithError("S-DSP error");
    }
    produced += sdsp_drain_frames(dsp.get(), frames.data(), nullptr, 512);
    benchmark::DoNotOptimize(frames.data());
  }
  if (dsp->voices[0].groups_decoded == 0 || dsp->aram_writes == 0) st.SkipWithError("voices or echo idle");
  st.counters["samples_per_second"] = benchmark::Counter(static_cast<double>(produced), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SdspEightVoicesWithEcho)->Unit(benchmark::kMicrosecond);

// A driver's set-up without a key-on: volumes, the directory, an echo buffer with writes on.
void BM_SdspNoVoiceSounding(benchmark::State& st) {
  std::vector<uint8_t> aram(65536, 0), known(8192, 0xFF);
  auto dsp = std::make_unique<SdspState>();
  sdsp_reset(dsp.get(), aram.data(), known.data());
  auto w = [&](uint32_t r, uint8_t v) { sdsp_write(dsp.get(), r, v); };
  w(kDspDir, 0x02);
  w(kDspFlg, 0x00);
  w(kDspMvolL, 0x60); w(kDspMvolR, 0x60);
  w(kDspEvolL, 0x30); w(kDspEvolR, 0x30);
  w(kDspEsa, 0x80); w(kDspEdl, 0x02); w(kDspEfb, 0x40); w(kDspEon, 0xFF);
  w(kDspFir0, 0x7F);
  for (int v = 0; v < 8; ++v) {
    w(v * 16 + kDspVolL, 0x30); w(v * 16 + kDspVolR, 0x30);
    w(v * 16 + kDspPitchH, 0x10);
  }
  if (!bench_pinned(st, hash_after(dsp.get(), 32), "eb05052ea5b62325")) return;
  std::vector<int16_t> frames(2 * 512);
  uint64_t produced = 0;
  for (auto _ : st) {
    if (sdsp_run(dsp.get(), 32 * 512) != 0) st.SkipWithError("S-DSP error");
    produced += sdsp_drain_frames(dsp.get(), frames.data(), nullptr, 512);
    benchmark::DoNotOptimize(frames.data());
  }
  st.counters["samples_per_second"] = benchmark::Counter(static_cast<double>(produced), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SdspNoVoiceSounding)->Unit(benchmark::kMicrosecond);

}  // namespace
