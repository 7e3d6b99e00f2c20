#include <cstring>
#include <iterator>

#include <gtest/gtest.h>

#include "sdsp_fixture.h"
#include "sdsp_internal.h"
#include "testing/vector_level.h"

namespace {

TEST(SdspTables, GaussianTableHasItsStatedShape) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(kSdspGaussian[i], 0) << i;
  EXPECT_EQ(kSdspGaussian[511], 1305);
  for (int i = 1; i < 512; ++i) EXPECT_GE(kSdspGaussian[i], kSdspGaussian[i - 1]) << i;
  for (int p = 0; p < 256; ++p) {
    const int sum = kSdspGaussian[255 - p] + kSdspGaussian[511 - p] + kSdspGaussian[256 + p] + kSdspGaussian[p];
    EXPECT_GE(sum, 2047) << p;
    EXPECT_LE(sum, 2049) << p;
  }
}

TEST(SdspTables, RatesFireAtTheirPeriodAndOffset) {
  // rate, period, offset
  const int rows[32][3] = {{0, 0, 0},       {1, 2048, 0},    {2, 1536, 1040}, {3, 1280, 536}, {4, 1024, 0},
                           {5, 768, 1040},  {6, 640, 536},   {7, 512, 0},     {8, 384, 1040}, {9, 320, 536},
                           {10, 256, 0},    {11, 192, 1040}, {12, 160, 536},  {13, 128, 0},   {14, 96, 1040},
                           {15, 80, 536},   {16, 64, 0},     {17, 48, 1040},  {18, 40, 536},  {19, 32, 0},
                           {20, 24, 1040},  {21, 20, 536},   {22, 16, 0},     {23, 12, 1040}, {24, 10, 536},
                           {25, 8, 0},      {26, 6, 1040},   {27, 5, 536},    {28, 4, 0},     {29, 3, 1040},
                           {30, 2, 0},      {31, 1, 0}};
  for (const auto& row : rows) {
    int fires = 0, first = -1;
    for (int c = 0; c <= 30719; ++c) {
      if (sdsp_rate_fires(row[0], c)) {
        ++fires;
        if (first < 0) first = c;
      }
    }
    if (row[0] == 0) {
      EXPECT_EQ(fires, 0);
      continue;
    }
    EXPECT_EQ(fires, 30720 / row[1]) << "rate " << row[0];
    EXPECT_EQ(first, (row[1] - row[2] % row[1]) % row[1]) << "rate " << row[0];
  }
  // The division by the stored inverse is the remainder test for every 15-bit counter.
  for (uint32_t rate = 0; rate < 32; ++rate)
    for (uint32_t c = 0; c < 32768; ++c)
      ASSERT_EQ(sdsp_rate_fires(rate, c), (c + kSdspRates[rate].offset) % kSdspRates[rate].period == 0)
          << "rate " << rate << " counter " << c;
}

// The levels of the samples a whole frame starts from (sdsp_detail::frame_samples), its one site.
constexpr VectorSite kSamplesSite[] = {{"frame samples", 0b11}};
uint64_t samples_runs(int, int level) { return sdsp_detail::sample_runs(level); }
constexpr VectorLevel kSampleLevels[] = {
    {"portable_sdsp_samples", sdsp_detail::sample_level, 0, kSamplesSite, 1, samples_runs},
    {"avx_sdsp_samples", sdsp_detail::sample_level, 1, kSamplesSite, 1, samples_runs}};

class SdspSamplesAtLevel : public AtVectorLevel {};

// The samples a whole frame starts from at the level and in the portable form: for voices
// anywhere in their rings (positions past the tables too, voice 7 in the ninth record), and for
// full-scale and near-full-scale rings (constant, alternating, a step) at every ring position and
// weight row, where the first three taps' sum wraps and the last tap's add saturates.
TEST_P(SdspSamplesAtLevel, FrameSamplesMatchThePortableForm) {
  covers({0});
  const int level = GetParam().level;
  const uint64_t portable_runs = sdsp_detail::sample_runs(0);
  auto same_as_portable = [level](const SdspState* s) -> ::testing::AssertionResult {
    int16_t wide[8], portable[8];
    sdsp_detail::frame_samples(s, wide);
    sdsp_detail::sample_level(0);
    sdsp_detail::frame_samples(s, portable);
    sdsp_detail::sample_level(level);
    for (int v = 0; v < 8; ++v)
      if (wide[v] != portable[v])
        return ::testing::AssertionFailure() << "voice " << v << ": " << wide[v] << ", portable " << portable[v];
    return ::testing::AssertionSuccess();
  };
  uint32_t x = 0x5A3C9E11u;
  auto next = [&x](uint32_t range) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    return x % range;
  };
  for (int trial = 0; trial < 3000; ++trial) {
    DspRig r;
    SdspState* s = r.dsp.get();
    s->overlay_attached = trial % 5 == 0;
    for (SdspVoice& vc : s->voices) {
      vc.interp_pos = static_cast<int32_t>(next(8) ? next(0x8000) : next(0x20000));
      vc.ring_pos = static_cast<uint8_t>(next(4) ? 4 * next(3) : next(16));
      for (int16_t& v : vc.ring) v = static_cast<int16_t>(next(65536));
      vc.envelope = next(4) ? static_cast<int32_t>(next(2048)) : 0;
    }
    ASSERT_TRUE(same_as_portable(s)) << "trial " << trial;
  }
  // Rings of runs of two values (one value: a constant ring): the extremes that decoding stores
  // (doubled: 32766 and -32768) and values just inside them.
  const struct {
    int16_t a, b;
    int run;
  } rings[] = {{32766, 32766, 12}, {-32768, -32768, 12}, {32764, 32764, 12}, {32750, 32750, 12},
               {-32766, -32766, 12}, {-32750, -32750, 12}, {32766, -32768, 1}, {32766, -32768, 2},
               {32766, -32768, 6}};
  for (int ring = 0; ring < int(std::size(rings)); ++ring) {
    DspRig r;
    SdspState* s = r.dsp.get();
    for (SdspVoice& vc : s->voices)
      for (int k = 0; k < 12; ++k) vc.ring[k] = k / rings[ring].run % 2 ? rings[ring].b : rings[ring].a;
    // Every ring position and sample step (taps 0-18), and every weight row, eight at a time.
    for (int position = 0; position < 12 * 8 * 256; position += 8) {
      for (int v = 0; v < 8; ++v) {
        const int at = position + v;
        s->voices[v].ring_pos = static_cast<uint8_t>(at / (8 * 256));
        s->voices[v].interp_pos = (at / 256 % 8) << 12 | (at % 256) << 4;
      }
      ASSERT_TRUE(same_as_portable(s)) << "ring " << ring << ", position " << position;
    }
  }
  EXPECT_GT(sdsp_detail::sample_runs(0), portable_runs) << "the portable form never ran";
}

INSTANTIATE_TEST_SUITE_P(Level, SdspSamplesAtLevel, ::testing::Values(kSampleLevels[1]), vector_level_name);

TEST(SdspRegisters, ResetState) {
  DspRig r;
  for (uint32_t reg = 0; reg < 128; ++reg) {
    uint8_t v = 0xAA;
    ASSERT_EQ(sdsp_read(r.dsp.get(), reg, &v), 0) << reg;
    EXPECT_EQ(v, reg == kDspFlg ? 0xE0 : 0) << reg;
  }
  EXPECT_EQ(r.dsp->master_volume, 32768);
  EXPECT_EQ(r.dsp->noise, 0x4000);
  EXPECT_EQ(r.dsp->output_hash, kSdspHashBasis);
  EXPECT_EQ(r.dsp->every_other, 1);
  EXPECT_EQ(r.dsp->main_known[0] & r.dsp->main_known[1] & r.dsp->echo_out_known[0] & r.dsp->echo_out_known[1], 1);
  EXPECT_EQ(r.dsp->counter, 0);
}

TEST(SdspRegisters, WriteSideEffectsAndErrors) {
  DspRig r;
  SdspState* s = r.dsp.get();
  s->regs[kDspEndx] = 0xFF;
  s->endx_buf = 0xFF;
  r.w(kDspEndx, 0x12);
  EXPECT_EQ(s->regs[kDspEndx], 0);
  EXPECT_EQ(s->endx_buf, 0);
  r.w(0x38, 0x44);  // ENVX of voice 3 feeds the ENVX buffer
  r.w(0x59, 0x55);  // OUTX of voice 5 feeds the OUTX buffer
  EXPECT_EQ(s->envx_buf, 0x44);
  EXPECT_EQ(s->outx_buf, 0x55);
  r.w(kDspKon + 128, 0x81);  // index taken modulo 128
  EXPECT_EQ(s->new_kon, 0x81);

  uint8_t v;
  EXPECT_EQ(sdsp_read(nullptr, 0, &v), kSdspNoState);
  EXPECT_EQ(sdsp_read(s, 0, nullptr), kSdspNoState);
  EXPECT_EQ(sdsp_write(nullptr, 0, 0), kSdspNoState);
  EXPECT_EQ(sdsp_step(nullptr), kSdspNoState);
  EXPECT_EQ(sdsp_run(nullptr, 1), kSdspNoState);

  s->reg_written[0x22 >> 3] = 0;
  EXPECT_EQ(sdsp_read(s, 0x22, &v), kSdspUnwrittenRead);
  EXPECT_EQ(sdsp_step(s), kSdspUnwrittenRead);  // sticky
  EXPECT_EQ(sdsp_write(s, 0x22, 1), kSdspUnwrittenRead);
  EXPECT_EQ(s->regs[0x22], 1);  // the write is still done
}

TEST(SdspRegisters, BadStepIsSticky) {
  DspRig r;
  r.dsp->step = 40;
  EXPECT_EQ(sdsp_step(r.dsp.get()), kSdspBadStep);
  r.dsp->step = 0;
  EXPECT_EQ(sdsp_step(r.dsp.get()), kSdspBadStep);
}

TEST(SdspRegisters, SetVolumeTruncatesAndCaps) {
  DspRig r;
  const uint32_t rows[][2] = {{0, 0}, {33, 10813}, {50, 16384}, {100, 32768}, {150, 32768}};
  for (const auto& row : rows) {
    sdsp_set_volume(r.dsp.get(), row[0]);
    EXPECT_EQ(r.dsp->master_volume, row[1]) << row[0];
  }
  sdsp_set_volume(nullptr, 10);
}

TEST(SdspClock, CounterWrapsAndNoiseSteps) {
  DspRig r;
  r.w(kDspFlg, 0x1F);  // noise every sample period
  ASSERT_EQ(r.periods(1), 0);
  EXPECT_EQ(r.dsp->counter, 30719);
  EXPECT_EQ(r.dsp->noise, 0x2000);
  ASSERT_EQ(r.periods(1), 0);
  EXPECT_EQ(r.dsp->counter, 30718);
  EXPECT_EQ(r.dsp->sample_periods, 2u);
  EXPECT_EQ(r.dsp->steps_performed, 64u);
}

TEST(SdspVoices, KeyOnIsTakenOnceAndDecodesThreeGroups) {
  DspRig r;
  r.loud_loop();
  r.open_output();
  r.voice(0, 0);
  r.w(kDspKon, 0x01);
  ASSERT_EQ(r.periods(20), 0);
  EXPECT_EQ(r.dsp->key_ons, 1u);
  EXPECT_EQ(r.dsp->new_kon, 0);
  EXPECT_EQ(r.dsp->voices[0].started, 1);
  EXPECT_EQ(r.dsp->voices[0].kon_delay, 0);
  EXPECT_EQ(r.dsp->voices[0].groups_decoded, 3u);  // pitch 0: only the key-on groups
  EXPECT_EQ(r.dsp->voices[1].groups_decoded, 0u);
  EXPECT_EQ(r.dsp->voices[1].started, 0);
}

// Three groups of the first block land in ring entries 0-11.
TEST(SdspVoices, BrrFiltersAndShifts) {
  struct Row {
    const char* name;
    uint8_t header;
    uint8_t data[6];
    int16_t ring[12];
  } rows[] = {
      {"shift 12, filter 0", 0xC0, {0x17, 0x9F, 0x80, 0x7F, 0x01, 0x23},
       {4096, 28672, -28672, -4096, -32768, 0, 28672, -4096, 0, 4096, 8192, 12288}},
      {"shift 13", 0xD0, {0x8F, 0x07, 0x9A, 0x71, 0xFF, 0x00},
       {-4096, -4096, 0, 0, -4096, -4096, 0, 0, -4096, -4096, 0, 0}},
      {"shift 14", 0xE0, {0x8F, 0x07, 0x9A, 0x71, 0xFF, 0x00},
       {-4096, -4096, 0, 0, -4096, -4096, 0, 0, -4096, -4096, 0, 0}},
      {"shift 15", 0xF0, {0x8F, 0x07, 0x9A, 0x71, 0xFF, 0x00},
       {-4096, -4096, 0, 0, -4096, -4096, 0, 0, -4096, -4096, 0, 0}},
      {"filter 1", 0xB4, {0x70, 0, 0, 0, 0, 0},
       {14336, 13440, 12600, 11812, 11072, 10380, 9730, 9120, 8550, 8014, 7512, 7042}},
      {"filter 2 with 16-bit wrap", 0xB8, {0x70, 0, 0, 0, 0, 0},
       {14336, 27328, -26882, 0, 25200, -17500, 8550, 32704, -11210, 13506, -29284, 0}},
      {"filter 3", 0xBC, {0x70, 0, 0, 0, 0, 0},
       {14336, 25760, -30898, 0, 25104, -20428, 8430, 31742, -15350, 12160, -31216, 0}},
  };
  for (const Row& row : rows) {
    DspRig r;
    const uint8_t d[8] = {row.data[0], row.data[1], row.data[2], row.data[3], row.data[4], row.data[5], 0, 0};
    r.block(0x300, row.header, d);
    r.source(0, 0x300, 0x300);
    r.open_output();
    r.voice(0, 0);
    r.w(kDspKon, 0x01);
    ASSERT_EQ(r.periods(12), 0) << row.name;
    ASSERT_EQ(r.dsp->voices[0].groups_decoded, 3u) << row.name;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(r.dsp->voices[0].ring[i], row.ring[i]) << row.name << " entry " << i;
  }
}

// Envelope of voice 0 after each sample period from the key-on on.
std::vector<int32_t> envelope_trace(DspRig& r, uint8_t adsr1, uint8_t adsr2, uint8_t gain, int periods,
                                    std::vector<uint8_t>* modes = nullptr) {
  r.loud_loop();
  r.open_output();
  r.voice(0, 0x1000);
  r.w(kDspAdsr1, adsr1);
  r.w(kDspAdsr2, adsr2);
  r.w(kDspGain, gain);
  r.w(kDspKon, 0x01);
  std::vector<int32_t> env;
  for (int i = 0; i < periods; ++i) {
    EXPECT_EQ(r.periods(1), 0);
    if (r.dsp->voices[0].kon_delay != 0 || !r.dsp->voices[0].started) continue;
    env.push_back(r.dsp->voices[0].envelope);
    if (modes) modes->push_back(r.dsp->voices[0].env_mode);
  }
  return env;
}

TEST(SdspEnvelope, GainDirectSetsLevelAtOnce) {
  DspRig r;
  const auto env = envelope_trace(r, 0x00, 0x00, 0x7F, 10);
  ASSERT_FALSE(env.empty());
  EXPECT_EQ(env.front(), 2032);
  EXPECT_EQ(r.dsp->regs[kDspEnvx], 2032 >> 4);  // written back through V9
}

TEST(SdspEnvelope, FastAttackRisesBy1024AndTurnsToDecayAt2047) {
  DspRig r;
  std::vector<uint8_t> modes;
  const auto env = envelope_trace(r, 0x8F, 0xE0, 0, 12, &modes);
  ASSERT_GE(env.size(), 3u);
  EXPECT_EQ(env[0], 1024);
  EXPECT_EQ(modes[0], kEnvAttack);
  EXPECT_EQ(env[1], 2047);
  EXPECT_EQ(modes[1], kEnvDecay);
}

TEST(SdspEnvelope, BentLineSlowsAbove0x600) {
  DspRig r;
  const auto env = envelope_trace(r, 0x00, 0, 0xFF, 80);
  bool seen = false;
  for (size_t i = 1; i < env.size(); ++i) {
    if (env[i - 1] == 0x600) {
      EXPECT_EQ(env[i], 0x608);
      seen = true;
    } else if (env[i - 1] < 0x600) {
      EXPECT_EQ(env[i], env[i - 1] + 32);
    }
  }
  EXPECT_TRUE(seen);
}

// The bent line compares the hidden envelope as unsigned: after a decrease below 0 it adds 8.
TEST(SdspEnvelope, BentLineAfterNegativeHiddenAddsEight) {
  DspRig r;
  envelope_trace(r, 0x00, 0, 0x9F, 10);  // linear decrease, rate 31
  ASSERT_EQ(r.dsp->voices[0].envelope, 0);
  ASSERT_LT(r.dsp->voices[0].hidden_envelope, 0);
  r.w(kDspGain, 0xFF);
  ASSERT_EQ(r.periods(1), 0);
  EXPECT_EQ(r.dsp->voices[0].envelope, 8);
}

TEST(SdspEnvelope, DecayReachesSustainAndReleaseFallsBy8) {
  DspRig r;
  std::vector<uint8_t> modes;
  // Fast attack, fastest decay (rate 30), sustain level 4: decay stops near 4 << 8.
  const auto env = envelope_trace(r, 0xFF, 0x80, 0, 400, &modes);
  ASSERT_EQ(modes.back(), kEnvSustain);
  EXPECT_GE(env.back(), 1024);
  EXPECT_LT(env.back(), 1300);
  r.w(kDspKof, 0x01);
  ASSERT_EQ(r.periods(3), 0);
  const int32_t a = r.dsp->voices[0].envelope;
  ASSERT_EQ(r.periods(1), 0);
  EXPECT_EQ(r.dsp->voices[0].env_mode, kEnvRelease);
  EXPECT_EQ(r.dsp->voices[0].envelope, a - 8);
}

TEST(SdspVoices, UnknownDirectoryFailsAtKeyOnDelayFive) {
  DspRig r;
  r.loud_loop();
  r.open_output();
  r.voice(0, 0x1000);
  r.forget(0x200, 4);
  r.w(kDspKon, 0x01);  // the write itself is fine
  int e = 0;
  for (int i = 0; i < 400 && e == 0; ++i) e = sdsp_step(r.dsp.get());
  EXPECT_EQ(e, kSdspUnknownByte);
  EXPECT_EQ(r.dsp->step, 30);  // V3c of voice 0
  EXPECT_EQ(r.dsp->voices[0].kon_delay, 5);
  EXPECT_EQ(r.dsp->error, kSdspUnknownByte);
  EXPECT_EQ(sdsp_step(r.dsp.get()), kSdspUnknownByte);
}

TEST(SdspVoices, UnknownBrrByteFails) {
  DspRig r;
  r.loud_loop();
  r.open_output();
  r.voice(0, 0x1000);
  r.forget(0x305, 1);
  r.w(kDspKon, 0x01);
  EXPECT_EQ(r.periods(20), kSdspUnknownByte);
}

TEST(SdspVoices, UnstartedVoicesReadNoAudioRam) {
  DspRig r;
  r.open_output();
  ASSERT_EQ(r.periods(50), 0);
  EXPECT_EQ(r.dsp->aram_reads, 50u * 4);  // only the echo reads, four bytes per period
  EXPECT_EQ(r.dsp->regs[kDspEndx], 0);
}

TEST(SdspVoices, LoopSetsEndxAndModulatedPitchIsCapped) {
  DspRig r;
  r.loud_loop();
  r.open_output();
  r.voice(0, 0x1000);
  r.voice(1, 0x3FFF);
  r.w(kDspPmon, 0x03);  // voice 0 is never modulated
  r.w(kDspKon, 0x03);
  int32_t top = 0;
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(sdsp_step(r.dsp.get()), 0);
    if (r.dsp->voices[1].interp_pos > top) top = r.dsp->voices[1].interp_pos;
  }
  for (int i = 0; i < 60 * 32; ++i) {
    ASSERT_EQ(sdsp_step(r.dsp.get()), 0);
    if (r.dsp->voices[1].interp_pos > top) top = r.dsp->voices[1].interp_pos;
  }
  EXPECT_EQ(top, 0x7FFF);
  EXPECT_EQ(r.dsp->regs[kDspEndx] & 0x03, 0x03);
  EXPECT_GT(r.dsp->voices[0].groups_decoded, 3u);
}

TEST(SdspVoices, NoiseReplacesTheSample) {
  DspRig r;
  r.loud_loop();
  r.open_output();
  r.voice(0, 0x1000);
  r.w(kDspFlg, 0x20 | 0x1F);
  r.w(kDspNon, 0x01);
  r.w(kDspKon, 0x01);
  ASSERT_EQ(r.periods(10), 0);
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(r.periods(1), 0);
    const int32_t expect = ((static_cast<int16_t>(r.dsp->noise * 2) * 2032) >> 11) & ~1;
    EXPECT_EQ(r.dsp->voices[0].last_output, expect) << i;
  }
}

}  // namespace

namespace {

// Twin S-DSPs on twin audio RAMs (with an overlay on their own RAMs when asked): one runs in
// whole frames through sdsp_run, the other one sdsp_step at a time.
struct TwinDsp {
  DspRig a, b;
  DspRig overlay_a, overlay_b;
  void attach_overlays() {
    sdsp_attach_overlay(a.dsp.get(), overlay_a.dsp.get());
    sdsp_attach_overlay(b.dsp.get(), overlay_b.dsp.get());
  }
  void write(uint32_t reg, uint8_t value) {
    sdsp_write(a.dsp.get(), reg, value);
    sdsp_write(b.dsp.get(), reg, value);
  }
  // Runs `steps`; both must stop alike.
  void run(uint64_t steps) {
    const int ea = sdsp_run(a.dsp.get(), steps);
    int eb = 0;
    for (uint64_t i = 0; i < steps && !eb; ++i) eb = sdsp_step(b.dsp.get());
    ASSERT_EQ(ea, eb);
  }
  static std::vector<uint8_t> image(const SdspState* s) {
    SdspState copy = *s;
    copy.aram = nullptr;
    copy.known = nullptr;
    copy.overlay = nullptr;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&copy);
    return std::vector<uint8_t>(p, p + sizeof copy);
  }
  static size_t first_difference(const std::vector<uint8_t>& x, const std::vector<uint8_t>& y) {
    size_t i = 0;
    while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
    return i;
  }
  void expect_same(int trial) {
    const std::vector<uint8_t> ia = image(a.dsp.get()), ib = image(b.dsp.get());
    ASSERT_EQ(ia, ib) << "trial " << trial << ", first different byte at " << first_difference(ia, ib);
    ASSERT_EQ(image(overlay_a.dsp.get()), image(overlay_b.dsp.get())) << "trial " << trial;
    ASSERT_EQ(a.aram, b.aram) << "trial " << trial;
    ASSERT_EQ(a.known, b.known) << "trial " << trial;
  }
};

// The fast paths' runs since the last call (the tests' build of the S-DSP counts them).
SdspPathCounts path_runs() {
  const SdspPathCounts runs = sdsp_path_counts();
  sdsp_path_counts() = {};
  return runs;
}

TEST(SdspRun, WholeFramesMatchSingleSteps) {
  path_runs();
  uint32_t x = 0xC0FFEE11u;
  auto next = [&x](uint32_t range) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    return x % range;
  };
  for (int trial = 0; trial < 24; ++trial) {
    TwinDsp t;
    for (uint32_t i = 0; i < 65536; ++i) t.a.aram[i] = t.b.aram[i] = uint8_t(next(256));
    if (trial % 4 == 3) {  // some unknown bytes: the frames stop at the same step with the same error
      const uint32_t first = next(60000);
      t.a.forget(first, 64);
      t.b.forget(first, 64);
    }
    if (trial % 3 == 2) t.attach_overlays();
    for (uint32_t reg = 0; reg < 128; ++reg) t.write(reg, uint8_t(next(256)));
    t.write(kDspFlg, uint8_t(next(2) ? 0x00 : 0x20));
    t.write(kDspEdl, uint8_t(next(3)));
    for (int round = 0; round < 12; ++round) {
      if (next(3) == 0) t.write(kDspKon, uint8_t(next(256)));
      if (next(4) == 0) t.write(kDspKof, uint8_t(next(256)));
      t.run(next(4) ? 32 * (1 + next(40)) : 1 + next(100));
      t.expect_same(trial);
    }
  }
  const SdspPathCounts runs = path_runs();
  EXPECT_GT(runs.whole_frames, 100u);
  EXPECT_GT(runs.fir_whole, 100u);
  EXPECT_GT(runs.echo_reads_at_once, 100u);
  EXPECT_GT(runs.echo_writes_at_once, 20u);
}


class SdspRunAtLevel : public AtVectorLevel {};

// A whole video frame (534 samples) of eight voices playing a full-scale square wave (a rising
// block that reaches 32766 and holds it, then a block of -32768, looped), each at its own pitch
// so that the interpolation takes every weight row: whole frames at the level as single steps
// leave them, the interpolated sum clamped at both extremes.
TEST_P(SdspRunAtLevel, FullScaleSquareWaveMatchesSingleSteps) {
  covers({0});
  path_runs();
  TwinDsp t;
  const uint8_t rise[8] = {0x0C, 0x4E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
  const uint8_t low[8] = {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88};
  const uint16_t pitches[8] = {0x1000, 0x0FFF, 0x1234, 0x0800, 0x2001, 0x0333, 0x3FFF, 0x0777};
  for (DspRig* r : {&t.a, &t.b}) {
    r->block(0x300, 0xB4, rise);  // filter 1, shift 11
    r->block(0x309, 0xC3, low);   // filter 0, shift 12, end with loop
    r->source(0, 0x300, 0x300);
    r->open_output();
    for (int v = 0; v < 8; ++v) r->voice(v, pitches[v]);
  }
  t.write(kDspKon, 0xFF);
  int tops = 0, bottoms = 0;
  for (int round = 0; round < 6; ++round) {
    t.run(32 * 89);
    t.expect_same(round);
    for (const SdspVoice& vc : t.a.dsp->voices)
      for (int16_t v : vc.ring) tops += v == 32766, bottoms += v == -32768;
  }
  EXPECT_GT(tops, 0);
  EXPECT_GT(bottoms, 0);
  EXPECT_GT(path_runs().clean_frames, 500u);
}

INSTANTIATE_TEST_SUITE_P(Level, SdspRunAtLevel, ::testing::ValuesIn(kSampleLevels), vector_level_name);


// Whole frames that stop part-way (a directory word, BRR byte or echo sample half unknown, an
// unknown byte in the overlay's RAM, a full ring) stop at the same step as single steps, with
// the same step count and last access.
TEST(SdspRun, WholeFramesStopLikeSingleSteps) {
  path_runs();
  uint32_t x = 0xBADC0DE5u;
  auto next = [&x](uint32_t range) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    return x % range;
  };
  int stopped = 0;
  for (int trial = 0; trial < 40; ++trial) {
    TwinDsp t;
    for (uint32_t i = 0; i < 65536; ++i) t.a.aram[i] = t.b.aram[i] = uint8_t(next(256));
    const bool overlay = trial % 3 == 1;
    if (overlay) {
      for (uint32_t i = 0; i < 65536; ++i) t.overlay_a.aram[i] = t.overlay_b.aram[i] = uint8_t(next(256));
      t.attach_overlays();
    }
    for (uint32_t reg = 0; reg < 128; ++reg) t.write(reg, uint8_t(next(256)));
    t.write(kDspFlg, uint8_t(next(2) ? 0x00 : 0x20));
    t.write(kDspEdl, uint8_t(next(3)));
    const uint32_t dir = t.a.dsp->regs[kDspDir] * 256u;
    const uint32_t echo = t.a.dsp->regs[kDspEsa] * 256u;
    for (int n = 0; n < 24; ++n) {  // single bytes: words read with one half known
      const uint32_t at[3] = {dir + next(256), echo + next(0x1000), next(65536)};
      for (uint32_t a : at) {
        t.a.forget(a & 0xFFFF, 1);
        t.b.forget(a & 0xFFFF, 1);
      }
      if (overlay) {
        const uint32_t o = next(65536);
        t.overlay_a.forget(o, 1);
        t.overlay_b.forget(o, 1);
      }
    }
    if (overlay) {  // its voice 7 reads the directory entry at 0 and its blocks
      const uint32_t o = trial % 2 ? next(4) : 4 + next(2048);
      t.overlay_a.forget(o, 1);
      t.overlay_b.forget(o, 1);
      sdsp_write(t.overlay_a.dsp.get(), kDspKon, 0x80);
      sdsp_write(t.overlay_b.dsp.get(), kDspKon, 0x80);
    }
    const bool fill_ring = trial % 8 == 5;  // no overlay: nothing drains the ring
    for (int round = 0; round < 12 && t.a.dsp->error == 0; ++round) {
      if (next(2) == 0) t.write(kDspKon, uint8_t(next(256)));
      if (next(4) == 0) t.write(kDspKof, uint8_t(next(256)));
      t.run(fill_ring ? 32 * 1000 : 32 * (1 + next(40)));
      t.expect_same(trial);
    }
    stopped += t.a.dsp->error != 0;
  }
  EXPECT_GE(stopped, 20);
  const SdspPathCounts runs = path_runs();
  EXPECT_GT(runs.whole_frames, 100u);
  EXPECT_GT(runs.echo_reads_at_once, 20u);
}

// Voices reading a small directory and a few blocks, while single bytes there turn unknown and
// known again between runs: whole frames whose voices read only known bytes run voice by voice,
// the others step by step, and both must match single steps (reads, counts, stops).
TEST(SdspRun, WholeFramesMatchSingleStepsAroundUnknownVoiceBytes) {
  path_runs();
  uint32_t x = 0x7A11ED5Eu;
  auto next = [&x](uint32_t range) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    return x % range;
  };
  constexpr uint32_t kDir = 0x0200, kBlocks = 0x0300, kBlockBytes = 0x60;
  int stopped = 0;
  for (int trial = 0; trial < 48; ++trial) {
    TwinDsp t;
    for (uint32_t i = 0; i < 65536; ++i) t.a.aram[i] = t.b.aram[i] = uint8_t(next(256));
    for (uint32_t n = 0; n < 4; ++n) {  // start and loop addresses inside the blocks
      for (DspRig* r : {&t.a, &t.b}) r->source(uint8_t(n), uint16_t(kBlocks + 9 * n), uint16_t(kBlocks + 9 * (n + 1)));
    }
    for (uint32_t reg = 0; reg < 128; ++reg) t.write(reg, uint8_t(next(256)));
    t.write(kDspFlg, uint8_t(next(2) ? 0x00 : 0x20));
    t.write(kDspDir, kDir >> 8);
    t.write(kDspEdl, uint8_t(next(3)));
    t.write(kDspEsa, 0x80);
    for (int v = 0; v < 8; ++v) {
      t.write(v * 16 + kDspSrcn, uint8_t(next(4)));
      t.write(v * 16 + kDspPitchH, uint8_t(next(0x40)));
    }
    t.write(kDspKon, 0xFF);
    t.run(32 * 8);  // past the key-on delay
    for (int round = 0; round < 40 && t.a.dsp->error == 0; ++round) {
      const uint32_t a = next(2) ? kDir + next(16) : kBlocks + next(kBlockBytes);
      const uint8_t bit = uint8_t(1u << (a & 7));
      const bool forget = next(3) != 0;
      for (DspRig* r : {&t.a, &t.b}) r->known[a >> 3] = uint8_t(forget ? r->known[a >> 3] & ~bit : r->known[a >> 3] | bit);
      if (next(8) == 0) t.write(kDspKon, uint8_t(next(256)));
      t.run(32 * (1 + next(3)));
      t.expect_same(trial);
    }
    stopped += t.a.dsp->error != 0;
  }
  EXPECT_GE(stopped, 10);
  const SdspPathCounts runs = path_runs();
  EXPECT_GT(runs.clean_frames, 200u);
  EXPECT_GT(runs.whole_frames - runs.clean_frames, 200u);
}

// Clean frames take the rare cases of a voice (pitch modulation, noise, soft reset, keys, a voice
// exempt from the master volume percent or left out of the echo) only for the voices that have
// them: each case set and cleared while eight voices sound.
TEST(SdspRun, CleanFramesMatchSingleStepsThroughTheirRareCases) {
  path_runs();
  const struct {
    const char* name;
    void (*apply)(TwinDsp&, bool);
  } cases[] = {
      {"PMON", [](TwinDsp& t, bool on) { t.write(kDspPmon, on ? 0x5A : 0x00); }},
      {"NON", [](TwinDsp& t, bool on) { t.write(kDspNon, on ? 0x24 : 0x00); }},
      {"FLG", [](TwinDsp& t, bool on) { t.write(kDspFlg, on ? 0xA0 : 0x20); }},
      {"KOF", [](TwinDsp& t, bool on) { t.write(kDspKof, on ? 0x81 : 0x00); }},
      {"KON", [](TwinDsp& t, bool on) { t.write(kDspKon, on ? 0x42 : 0x00); }},
      {"EON", [](TwinDsp& t, bool on) { t.write(kDspEon, on ? 0x3C : 0xFF); }},
      {"exempt", [](TwinDsp& t, bool on) { t.a.dsp->exempt_mask = t.b.dsp->exempt_mask = on ? 0xC6 : 0x00; }},
  };
  for (const auto& c : cases) {
    TwinDsp t;
    for (DspRig* r : {&t.a, &t.b}) {
      r->loud_loop();
      r->open_output();
      for (int v = 0; v < 8; ++v) r->voice(v, static_cast<uint16_t>(0x0800 + 0x0230 * v));
    }
    t.write(kDspEon, 0xFF);
    t.write(kDspKon, 0xFF);
    t.run(32 * 8);
    for (int round = 0; round < 6; ++round) {
      c.apply(t, round % 2 == 0);
      t.run(32 * (1 + round));
      SCOPED_TRACE(c.name);
      t.expect_same(round);
    }
  }
  EXPECT_GT(path_runs().clean_frames, 100u);
}

// A restored directory entry of $FFFD: voice 1's loop word is read from $FFFF and $0000, by a
// whole frame as by single steps.
TEST(SdspRun, LoopWordAtTheEndOfAudioRamWraps) {
  path_runs();
  TwinDsp t;
  for (DspRig* r : {&t.a, &t.b}) {
    r->loud_loop();
    r->open_output();
    r->voice(1, 0x1000);
    r->aram[0xFFFF] = 0x34;
    r->aram[0x0000] = 0x12;
  }
  t.write(kDspKon, 0x02);
  t.run(32 * 8);
  for (DspRig* r : {&t.a, &t.b}) r->dsp->dir_entry = 0xFFFD;
  t.run(32);
  t.expect_same(0);
  EXPECT_EQ(t.a.dsp->next_brr, 0x1234);  // voice 0 reads no directory (not started)
  EXPECT_GT(path_runs().clean_frames, 0u);
}

// Frames with no voice ever keyed take a path of their own: with random registers (pitch
// modulation, noise, echo, soft reset, key-offs) it must match single steps, up to and after
// the first key-on.
TEST(SdspRun, QuietFramesMatchSingleSteps) {
  path_runs();
  uint32_t x = 0x5EED0001u;
  auto next = [&x](uint32_t range) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    return x % range;
  };
  for (int trial = 0; trial < 16; ++trial) {
    TwinDsp t;
    for (uint32_t i = 0; i < 65536; ++i) t.a.aram[i] = t.b.aram[i] = uint8_t(next(256));
    if (trial % 3 == 1) t.attach_overlays();
    for (uint32_t reg = 0; reg < 128; ++reg) t.write(reg, uint8_t(next(256)));
    t.write(kDspKon, 0);
    t.write(kDspFlg, uint8_t(next(4) == 0 ? 0x80 : next(2) ? 0x00 : 0x20));
    t.write(kDspEdl, uint8_t(next(3)));
    if (trial % 4 == 2)  // sums past 16 bits, as a restored state may hold them
      for (SdspState* d : {t.a.dsp.get(), t.b.dsp.get()}) {
        int32_t* sums[3] = {&d->main_out[1], &d->echo_out[0], &d->exempt_out[0]};
        *sums[(trial / 4) % 3] = trial & 8 ? -50000 : 70000;
      }
    for (int round = 0; round < 16; ++round) {
      if (next(4) == 0) t.write(kDspKof, uint8_t(next(256)));
      if (next(5) == 0) t.write(kDspPmon, uint8_t(next(256)));
      if (round == 10) t.write(kDspKon, uint8_t(1u << next(8)));
      t.run(next(4) ? 32 * (1 + next(20)) : 1 + next(100));
      t.expect_same(trial);
    }
  }
  const SdspPathCounts runs = path_runs();
  EXPECT_GT(runs.quiet_frames, 100u);
  EXPECT_GT(runs.zero_sum_frames, 100u);
  EXPECT_GT(runs.quiet_whole_frames, 20u);  // with an overlay
}

// Echo offsets that are not multiples of 4, as a restored state may hold them (odd ones, and
// one whose pointer wraps past $FFFF), read and write as single steps do.
TEST(SdspRun, WholeFramesMatchSingleStepsAtAnyEchoOffset) {
  path_runs();
  uint32_t x = 0x0FF5E7u;
  auto next = [&x](uint32_t range) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    return x % range;
  };
  for (uint16_t offset : {uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{0x0FFF}}) {
    TwinDsp t;
    for (uint32_t i = 0; i < 65536; ++i) t.a.aram[i] = t.b.aram[i] = uint8_t(next(256));
    for (int n = 0; n < 64; ++n) {
      const uint32_t a = (offset == 0x0FFF ? 0xF000 : 0x4000) + next(0x1000);
      t.a.forget(a & 0xFFFF, 1);
      t.b.forget(a & 0xFFFF, 1);
    }
    for (uint32_t tap = 0; tap < 8; ++tap) t.write(tap * 16 + kDspFir0, uint8_t(next(256)));
    t.write(kDspFlg, 0x00);
    t.write(kDspEfb, 0x50);
    t.write(kDspEvolL, 0x40);
    t.write(kDspEvolR, 0xC0);
    t.write(kDspEdl, 0x02);
    t.write(kDspEsa, offset == 0x0FFF ? 0xF0 : 0x40);
    t.run(32);  // ESA latched
    for (SdspState* d : {t.a.dsp.get(), t.b.dsp.get()}) d->echo_offset = offset;
    for (int round = 0; round < 6; ++round) {
      t.run(32 * (1 + next(8)));
      t.expect_same(offset);
    }
  }
  const SdspPathCounts runs = path_runs();  // no voice sounds: the quiet frames' echo
  EXPECT_GT(runs.quiet_frames, 20u);
  EXPECT_GT(runs.fir_whole, 20u);
}

// A frame without an overlay that stops at a full ring, with no voice reading audio RAM after
// the echo samples: the last access is the second echo word's, whose high byte is unknown.
TEST(SdspRun, FullRingStopKeepsTheEchoReadsLastAccess) {
  TwinDsp t;
  t.write(kDspFlg, 0x20);
  t.write(kDspEsa, 0x40);
  t.write(kDspEdl, 0x01);
  t.write(kDspFir0, 0x40);
  t.write(kDspEvolL, 0x40);
  for (uint32_t a = 0x4000; a < 0x4800; a += 2) {
    t.a.forget(a + 1, 1);
    t.b.forget(a + 1, 1);
  }
  t.run(32ull * (kSdspRingFrames + 1));
  ASSERT_EQ(t.a.dsp->error, kSdspRingFull);
  EXPECT_EQ(t.a.dsp->last_access_step, 23);
  EXPECT_EQ(t.a.dsp->last_access_known, 0);
  t.expect_same(0);
}

}  // namespace

namespace {

// Quiet frames from states a snapshot may hold (voice fields the frame overwrites, latches,
// voice 7 in the ninth record with no overlay, a ring a few frames from full, sums left in
// the output) match single steps.
TEST(SdspRun, QuietFramesFromRestoredStatesMatchSingleSteps) {
  path_runs();
  uint32_t x = 0x0D15EA5Eu;
  auto next = [&x](uint32_t range) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    return x % range;
  };
  for (int trial = 0; trial < 24; ++trial) {
    TwinDsp t;
    for (uint32_t i = 0; i < 65536; ++i) t.a.aram[i] = t.b.aram[i] = uint8_t(next(256));
    for (uint32_t reg = 0; reg < 128; ++reg) t.write(reg, uint8_t(next(256)));
    t.write(kDspKon, 0);
    t.write(kDspFlg, uint8_t(next(2) ? 0x00 : 0x20));
    t.write(kDspEdl, uint8_t(next(3)));
    SdspState* a = t.a.dsp.get();
    a->overlay_attached = trial % 4 == 1;
    for (SdspVoice& vc : a->voices) {
      vc.interp_pos = static_cast<int32_t>(next(0x8000));
      vc.envx = uint8_t(next(256));
      vc.last_output = int16_t(next(65536));
      vc.hidden_envelope = static_cast<int32_t>(next(4096)) - 2048;
      vc.brr_address = uint16_t(next(65536));
    }
    a->every_other = uint8_t(next(2));
    a->kof_latch = uint8_t(next(256));
    a->endx_buf = uint8_t(next(256));
    a->outx_buf = uint8_t(next(256));
    a->envx_buf = uint8_t(next(256));
    a->dir_entry = uint16_t(next(65536));
    a->srcn_latch = uint8_t(next(256));
    a->pitch = uint16_t(next(0x4000));
    a->looped = uint8_t(next(256));
    a->counter = uint16_t(next(30720));
    for (uint8_t& b : a->reg_written) b = uint8_t(next(256));
    if (trial % 2 == 1) {  // one sum within 16 bits, or its known bit, as the frame finds it
      const int ch = (trial / 2) % 2;
      const int32_t sum = static_cast<int32_t>(next(65535)) - 32767;
      switch ((trial / 4) % 3) {
        case 0: a->main_out[ch] = sum; break;
        case 1: a->exempt_out[ch] = sum; break;
        default:  // with a known echo history, so the known bit shows in the output
          a->main_known[ch] = 0;
          std::memset(a->echo_hist_known, 1, sizeof a->echo_hist_known);
      }
    }
    if (trial % 3 == 2) {  // the frame that fills the ring, and the one that finds it full
      a->frames_queued = kSdspRingFrames - 1 - next(2);
      a->ring_write = a->frames_queued;
    }
    *t.b.dsp = *a;
    t.b.dsp->aram = t.b.aram.data();
    t.b.dsp->known = t.b.known.data();
    for (int round = 0; round < 6 && a->error == 0; ++round) {
      if (next(3) == 0) t.write(kDspKof, uint8_t(next(256)));
      t.run(32 * (1 + next(3)));
      t.expect_same(trial);
    }
  }
  const SdspPathCounts runs = path_runs();
  EXPECT_GT(runs.quiet_frames, 20u);
  EXPECT_GT(runs.zero_sum_frames, 10u);
}

}  // namespace
