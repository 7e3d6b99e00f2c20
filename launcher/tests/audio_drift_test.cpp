// Drift correction over a playing output at 48,000 Hz with the 90 ms target (4,320 frames,
// 48 frames a millisecond).
#include <vector>

#include "audio_output_fixture.h"

namespace {

constexpr double kPpm = 0.000001;

// Averaging over one frame and no integral term make each measured queue act at once and alone;
// tests that need a window or the integral switch them back on before opening.
class AudioDriftTest : public AudioOutputTest {
 protected:
  void SetUp() override {
    AudioOutputTest::SetUp();
    settings.integral_correction_enabled = 0;
    settings.averaging_frames = 1;
  }
  // One correction per measured queue.
  void correct(const std::vector<uint32_t>& queued) {
    for (uint32_t q : queued) {
      set_queue(q);
      audio_out_drift_correct(out.get());
    }
  }
  // The factor divides the resampler's step: a queue that is too long gives a factor below 1, a
  // larger step and so fewer output frames from the same input.
  void expect_factor(double factor) {
    EXPECT_DOUBLE_EQ(out->rate_factor, factor);
    EXPECT_FLOAT_EQ(out->stats.rate_ratio, static_cast<float>(factor));
    EXPECT_DOUBLE_EQ(out->resampler.step, 32040 / (48000 * factor));
  }
};

std::vector<uint32_t> repeat(uint32_t q, int n) { return std::vector<uint32_t>(n, q); }

struct ProportionalCase {
  const char* name;
  int32_t averaging;
  std::vector<uint32_t> queued;
  double factor;
};

// Up to 3 ms of error changes nothing. Beyond that, each started 0.125 ms adds 31.25 ppm: 4,471
// frames are 151 over the target, or 3.146 ms, which starts a second eighth and gives 62.5 ppm. At
// 13 ms, 80 eighths reach the 2,500 ppm limit.
TEST_F(AudioDriftTest, ProportionalStepGrowsByStartedEighthsOfAMillisecond) {
  std::vector<uint32_t> error_3_01 = repeat(4465, 12);  // 4,464.48 frames on average
  // Twelve values of 4,465 and thirteen of 4,464 fill the window of 25 exactly.
  error_3_01.resize(25, 4464);
  const ProportionalCase cases[] = {
      {"3.01 ms", 25, error_3_01, 1 - 31.25 * kPpm},
      {"exactly 3.125 ms", 1, {4470}, 1 - 31.25 * kPpm},
      {"3.146 ms", 1, {4471}, 1 - 62.5 * kPpm},
      {"4 ms", 1, {4512}, 1 - 250 * kPpm},
      {"13 ms reaches the limit", 1, {4944}, 1 - 2500 * kPpm},
      {"20 ms stays at the limit", 1, {5280}, 1 - 2500 * kPpm},
      {"-4 ms", 1, {4128}, 1 + 250 * kPpm},
      {"exactly 3 ms keeps the factor", 1, {4464}, 1.0},
  };
  for (const ProportionalCase& c : cases) {
    SCOPED_TRACE(c.name);
    settings.averaging_frames = c.averaging;
    open_playing(3000);
    correct(c.queued);
    expect_factor(c.factor);
  }
}

// Until the window is full, neither the factor nor the average latency moves; the 60th measurement
// completes it at 4,512 frames, or 94 ms.
TEST_F(AudioDriftTest, FirstCorrectionWaitsForAFullWindow) {
  settings.averaging_frames = 60;
  open_playing(3000);
  correct(repeat(4512, 59));
  EXPECT_EQ(out->rate_factor, 1.0);
  EXPECT_EQ(out->stats.average_latency, 0.0f);
  correct({4512});
  expect_factor(1 - 250 * kPpm);
  EXPECT_FLOAT_EQ(out->stats.average_latency, 94.0f);
  // One 4,128 replaces one 4,512, lowering the average by 384 / 60 = 6.4 frames. The 0.87 ms
  // beyond 3 ms start seven eighths: 7 * 31.25 = 218.75 ppm.
  correct({4128});  // the window slides: 4,505.6 frames, 3.87 ms
  expect_factor(1 - 218.75 * kPpm);
}

TEST_F(AudioDriftTest, SingleFrameAveragingFollowsTheLatestMeasurement) {
  open_playing(3000);
  correct({4512});
  expect_factor(1 - 250 * kPpm);
  correct({4128});
  expect_factor(1 + 250 * kPpm);
  EXPECT_FLOAT_EQ(out->stats.average_latency, 86.0f);
}

// Each correction moves the integral by one against the sign of the error, within 3,600 either
// way. The extra correction in each run shows the limit holding: 7,201 steps down from 3,600 still
// end at -3,600.
TEST_F(AudioDriftTest, IntegralTermIsLimitedAndActsAloneWithinAMillisecond) {
  settings.integral_correction_enabled = 1;
  open_playing(3000);
  correct(repeat(4296, 3601));  // -0.5 ms
  EXPECT_EQ(out->integral, 3600);
  expect_factor(1 + 3600 * 0.00003125 / 180);
  correct(repeat(4344, 7201));  // +0.5 ms
  EXPECT_EQ(out->integral, -3600);
  expect_factor(1 - 3600 * 0.00003125 / 180);
  // Beyond 3 ms both terms add up: 250 ppm proportional and 625 ppm integral.
  correct({4512});  // 4 ms
  EXPECT_EQ(out->integral, -3600);
  expect_factor(1 - 250 * kPpm - 3600 * 0.00003125 / 180);
}

// With a limit of 0, an error of 2 ms still counts into the integral but leaves the factor alone.
// The level queue at the end is within a millisecond, so the factor then takes up all three
// counted steps.
TEST_F(AudioDriftTest, WithoutAProportionalLimitOnlyTheIntegralActsBelowOneMillisecond) {
  settings.integral_correction_enabled = 1;
  settings.max_rate_adjustment_ppm = 0;
  open_playing(3000);
  correct({4296});  // -0.5 ms
  expect_factor(1 + 0.00003125 / 180);
  correct({4224, 4224});  // -2 ms: the integral moves, the factor stays
  EXPECT_EQ(out->integral, 3);
  expect_factor(1 + 0.00003125 / 180);
  correct({4320});
  EXPECT_EQ(out->integral, 3);
  expect_factor(1 + 3 * 0.00003125 / 180);
}

TEST_F(AudioDriftTest, CorrectionOffIsNeutral) {
  settings.drift_correction_enabled = 0;
  settings.integral_correction_enabled = 1;
  open_playing(3000);
  // Planted to show that a correction while switched off clears an old integral as well.
  out->integral = 40;
  correct({4512});
  EXPECT_EQ(out->integral, 0);
  expect_factor(1.0);
}

// An opened output is still waiting, so the measurement must not enter the window. The zeroed
// device frequency shows that the call sets it again even so.
TEST_F(AudioDriftTest, NothingButTheFrequencyUnlessPlaying) {
  open();
  dev->frequency = 0;
  correct({4512});
  EXPECT_EQ(dev->frequency, 48000u);
  EXPECT_EQ(out->window_fill, 0u);
  EXPECT_EQ(out->rate_factor, 1.0);
  audio_out_drift_correct(nullptr);
}

struct RecoveryCase {
  const char* name;
  int32_t threshold, averaging, correction;
  std::vector<uint32_t> queued;
  bool recovers;
};

TEST_F(AudioDriftTest, RecoveryBeyondTheThreshold) {
  // The sum of 33,624 over five gives 6,724.8 frames, 50.1 ms above the target and just past the
  // threshold.
  std::vector<uint32_t> error_50_1 = {6725, 6725, 6725, 6725, 6724};  // 140.1 ms on average
  const RecoveryCase cases[] = {
      {"exactly 50 ms", 50, 1, 1, {6720}, false},
      {"50.1 ms", 50, 5, 1, error_50_1, true},
      {"50.1 ms with the correction off", 50, 5, 0, error_50_1, true},
      {"far below the target", 50, 1, 1, {100}, true},
      {"an empty queue never recovers", 10, 1, 1, {0}, false},
  };
  for (const RecoveryCase& c : cases) {
    SCOPED_TRACE(c.name);
    settings.recovery_threshold_ms = c.threshold;
    settings.averaging_frames = c.averaging;
    settings.drift_correction_enabled = c.correction;
    open_playing(3000);
    // Stale values and a dirty ring, so that the checks after a recovery see real resets.
    out->queue_was_empty = 1;
    out->stats.safe = 9;
    dev->fill_ring(0x33);
    correct(c.queued);
    EXPECT_EQ(out->stats.recoveries, c.recovers ? 1u : 0u);
    EXPECT_EQ(out->playing, c.recovers ? 0u : 1u);
    EXPECT_EQ(out->waiting, c.recovers ? 1u : 0u);
    EXPECT_EQ(dev->playing, !c.recovers);
    if (c.recovers) {
      EXPECT_EQ(dev->ring, std::vector<uint8_t>(65536, 0));
      EXPECT_EQ(out->write_position, 0u);
      EXPECT_EQ(out->queue_was_empty, 0u);
      EXPECT_EQ(out->window_fill, 0u);
      EXPECT_EQ(out->stats.queued, 0u);
      EXPECT_EQ(out->stats.safe, 0u);
      expect_factor(1.0);
    }
  }
}

// The queue of 100 frames, about 2 ms, calls for a recovery, but the failing lock stops the ring
// from being cleared. That counts as a write failure and not as a recovery, and the output is
// still stopped and left waiting.
TEST_F(AudioDriftTest, RecoveryWhoseClearFailsWaitsToRestart) {
  open_playing(3000);
  dev->fail[SoundCall::Lock] = kSoundErrorFail;
  correct({100});
  EXPECT_EQ(out->stats.recoveries, 0u);
  EXPECT_EQ(out->stats.write_failures, 1u);
  EXPECT_EQ(out->playing, 0u);
  EXPECT_EQ(out->waiting, 1u);
  EXPECT_FALSE(dev->playing);
}

}  // namespace
