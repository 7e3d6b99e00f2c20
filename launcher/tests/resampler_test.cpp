/*
 * Checks a resampler that turns interleaved 16-bit stereo frames at one rate into frames at
 * another. The kernel is tested alone, as a function of four samples and a position between the
 * middle two; the other tests drive a Resampler from the fixture, mostly through
 * resampler_process. They probe the state it carries from call to call: the phase, the recent
 * samples, and the overflow, which holds output the caller had no room for and is handed out
 * before new output.
 */
#include "launcher/resampler.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct KernelCase {
  const char* name;
  double h[4];
  double t;
  uint32_t mode;
  int expected;
};

// The outer samples 5 and 7 in the rows at t 0 and 1 show that the cubic ignores them there.
// Linear cuts toward zero: from 0 to -3 at 0.5 is -1.5, which becomes -1, where rounding down
// would give -2. A cubic can swing past its inputs, so its result is held to the 16-bit range.
TEST(ResamplerKernel, Table) {
  const KernelCase cases[] = {
      {"cubic at 0 is h1", {5, 100, 200, 7}, 0.0, kResamplerCubic, 100},
      {"cubic at 1 is h2", {5, 100, 200, 7}, 1.0, kResamplerCubic, 200},
      {"cubic midway on a line", {0, 100, 200, 300}, 0.5, kResamplerCubic, 150},
      {"cubic overshoot limited", {-32768, 32767, 32767, -32768}, 0.5, kResamplerCubic, 32767},
      {"cubic undershoot limited", {32767, -32768, -32768, 32767}, 0.5, kResamplerCubic, -32768},
      {"unknown mode is cubic", {5, 100, 200, 7}, 1.0, 7, 200},
      {"linear at 0.25", {0, 0, 100, 0}, 0.25, kResamplerLinear, 25},
      {"linear truncates toward zero (positive)", {0, 0, 3, 0}, 0.5, kResamplerLinear, 1},
      {"linear truncates toward zero (negative)", {0, 0, -3, 0}, 0.5, kResamplerLinear, -1},
      {"nearest below half is h1", {0, 10, 20, 30}, 0.49, kResamplerNearest, 10},
      {"nearest at half is h2", {0, 10, 20, 30}, 0.5, kResamplerNearest, 20},
  };
  for (const KernelCase& c : cases) {
    EXPECT_EQ(resampler_kernel(c.h, c.t, c.mode), c.expected) << c.name;
  }
}

class ResamplerTest : public ::testing::Test {
 protected:
  // The reset can come last because it keeps the mode and a positive step.
  void SetUp() override {
    r = std::make_unique<Resampler>();
    resampler_set_ratio(r.get(), 32040, 48000);
    resampler_set_mode(r.get(), kResamplerCubic);
    resampler_reset(r.get());
  }
  std::unique_ptr<Resampler> r;
};

TEST_F(ResamplerTest, RatioModeAndResetRules) {
  EXPECT_DOUBLE_EQ(r->step, 0.6675);
  // A rate of zero or below is ignored and the earlier step of 32040 / 48000 = 0.6675 stays.
  resampler_set_ratio(r.get(), 0, 48000);
  resampler_set_ratio(r.get(), 32040, -1);
  EXPECT_DOUBLE_EQ(r->step, 0.6675);
  resampler_set_mode(r.get(), 3);
  EXPECT_EQ(r->mode, kResamplerCubic);
  resampler_set_mode(r.get(), kResamplerNearest);
  r->phase = 0.3;
  r->overflow_count = 5;
  r->left_history[2] = 9;
  resampler_reset(r.get());
  EXPECT_EQ(r->mode, kResamplerNearest);
  EXPECT_DOUBLE_EQ(r->step, 0.6675);
  EXPECT_EQ(r->phase, 0.0);
  EXPECT_EQ(r->overflow_count, 0u);
  EXPECT_EQ(r->left_history[2], 0.0);
  // A reset replaces a step of zero with 1.0, so processing can run again afterwards.
  r->step = 0;
  resampler_reset(r.get());
  EXPECT_EQ(r->step, 1.0);
}

TEST_F(ResamplerTest, RefusesMissingBuffersAndSteps) {
  int16_t out[8];
  int16_t in[4] = {1, 2, 3, 4};
  EXPECT_EQ(resampler_process(nullptr, in, 2, out, 4), 0u);
  // Null input is refused here because two frames are announced; with a count of 0 it is the way
  // to drain the overflow.
  EXPECT_EQ(resampler_process(r.get(), nullptr, 2, out, 4), 0u);
  EXPECT_EQ(resampler_process(r.get(), in, 2, nullptr, 4), 0u);
  r->step = 0;
  EXPECT_EQ(resampler_process(r.get(), in, 2, out, 4), 0u);
}

// Each input frame covers 1 / 0.6675, about 1.498 output frames, hence one or two per call and
// 32040 / 0.6675 = 48000 in total. The tolerance of 2 allows for the phase at either end.
TEST_F(ResamplerTest, At48kEachInputFrameGivesOneOrTwoFrames) {
  int16_t out[8];
  uint32_t total = 0;
  for (int i = 0; i < 32040; ++i) {
    int16_t frame[2] = {static_cast<int16_t>(i), static_cast<int16_t>(-i)};
    uint32_t n = resampler_process(r.get(), frame, 1, out, 4);
    ASSERT_TRUE(n == 1 || n == 2) << "input " << i << " gave " << n;
    total += n;
  }
  EXPECT_NEAR(total, 48000, 2);
}

TEST_F(ResamplerTest, OverflowIsHandedOutFirstAndKeepsTheSequence) {
  std::vector<int16_t> in(2 * 1000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(i * 7);
  // Copied before any input is processed, so both resamplers start from the same state and must
  // give the same sequence.
  auto reference = std::make_unique<Resampler>(*r);
  std::vector<int16_t> whole(2 * 4000);
  uint32_t expected = resampler_process(reference.get(), in.data(), 1000, whole.data(), 4000);

  std::vector<int16_t> got(2 * 4000);
  uint32_t first = resampler_process(r.get(), in.data(), 1000, got.data(), 600);
  EXPECT_EQ(first, 600u);
  EXPECT_EQ(r->overflow_count, expected - 600);
  // Counts are in frames but the buffer holds two samples per frame, so the write position is 2 *
  // 600.
  uint32_t second = resampler_process(r.get(), nullptr, 0, got.data() + 2 * 600, 500);
  EXPECT_EQ(second, 500u);
  uint32_t third = resampler_process(r.get(), nullptr, 0, got.data() + 2 * 1100, 4000);
  EXPECT_EQ(600 + 500 + third, expected);
  got.resize(2 * expected);
  whole.resize(2 * expected);
  EXPECT_EQ(got, whole);
}

TEST_F(ResamplerTest, FullOverflowLosesFurtherOutput) {
  // A step of 0.5 makes about 18000 frames from 9000, more than the caller's 10 and the overflow
  // together can take.
  resampler_set_ratio(r.get(), 1, 2);
  std::vector<int16_t> in(2 * 9000, 100);
  int16_t out[2 * 10];
  EXPECT_EQ(resampler_process(r.get(), in.data(), 9000, out, 10), 10u);
  EXPECT_EQ(r->overflow_count, kResamplerOverflowFrames);
}

TEST_F(ResamplerTest, PassThroughCopiesAndSpillsIntoTheOverflow) {
  resampler_set_ratio(r.get(), 32040, 32040);
  std::vector<int16_t> in(2 * 20000);
  // The cast wraps past 32767, but 40000 samples are fewer than 65536, so no two are equal and a
  // misplaced one shows.
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(i);
  std::vector<int16_t> out(2 * 100);
  EXPECT_EQ(resampler_process(r.get(), in.data(), 20000, out.data(), 100), 100u);
  EXPECT_EQ(out, std::vector<int16_t>(in.begin(), in.begin() + 200));
  EXPECT_EQ(r->overflow_count, kResamplerOverflowFrames);
  // The last frame placed is the overflow's last.
  uint32_t last = 100 + kResamplerOverflowFrames - 1;
  EXPECT_EQ(r->last_left, in[2 * last]);
  EXPECT_EQ(r->last_right, in[2 * last + 1]);
  EXPECT_EQ(resampler_process(r.get(), nullptr, 0, out.data(), 100), 100u);
  EXPECT_EQ(out, std::vector<int16_t>(in.begin() + 200, in.begin() + 400));
}

TEST_F(ResamplerTest, LeavingPassThroughStartsFromTheRecentSamples) {
  resampler_set_ratio(r.get(), 32040, 32040);
  std::vector<int16_t> level(2 * 64, 12000);
  std::vector<int16_t> out(2 * 128);
  ASSERT_EQ(resampler_process(r.get(), level.data(), 64, out.data(), 128), 64u);
  EXPECT_EQ(out[0], 12000);

  // The step drops just below 1, so interpolation begins. Had the copying not kept the history up
  // to date, the first outputs would blend in old zeros and fall below 12000.
  resampler_set_ratio(r.get(), 32040, 32040 * 1.0025);
  uint32_t n = resampler_process(r.get(), level.data(), 16, out.data(), 128);
  ASSERT_GE(n, 16u);
  for (uint32_t i = 0; i < 2 * n; ++i) EXPECT_EQ(out[i], 12000) << "sample " << i;
}

}  // namespace
