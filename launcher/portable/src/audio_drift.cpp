// The drift correction of the submit pass: the averaged queue against its target steers the
// resampling ratio, and a queue far off target restarts the ring.
#include <cmath>
#include <cstring>

#include "launcher/audio_output.h"

namespace {

constexpr double kRateStep = 0.00003125;  // 31.25 ppm for each started eighth of a millisecond
constexpr int32_t kIntegralLimit = 3600;

// Stops the ring and re-buffers from silence; a failed clear still returns to waiting, so the
// next pump restarts playback.
void recover(AudioOutput* out) {
  sound_device()->stop(out->ring);
  out->playing = 0;
  out->waiting = 1;
  if (!audio_out_clear_ring(out)) {
    ++out->stats.write_failures;
    return;
  }
  ++out->stats.recoveries;
  out->queue_was_empty = 0;
  audio_out_reset_averaging(out);
  out->stats.queued = 0;
  out->stats.safe = 0;
}

// The proportional and integral terms; `error` and the tolerance in ms.
void correct_rate(AudioOutput* out, double error) {
  const AudioCopiedSettings& s = out->settings;
  double limit = s.max_rate_adjustment_ppm / 1000000.0;
  double step = std::ceil((std::fabs(error) - s.drift_tolerance_ms) * 8) * kRateStep;
  if (step < 0) step = 0;
  if (step > limit) step = limit;

  if (s.integral_correction_enabled) {
    if (error < 0) {
      if (out->integral < kIntegralLimit) ++out->integral;
    } else if (error > 0) {
      if (out->integral > -kIntegralLimit) --out->integral;
    }
  } else {
    out->integral = 0;
  }
  double integral_term = out->integral * kRateStep / 180;

  double factor = out->rate_factor;
  if (step > 0) {
    if (error > s.drift_tolerance_ms) {
      factor = 1 - step + integral_term;
    } else if (error < -s.drift_tolerance_ms) {
      factor = 1 + step + integral_term;
    }
  } else if (std::fabs(error) < 1.0) {
    factor = 1 + integral_term;
  }
  out->rate_factor = factor;
  resampler_set_ratio(&out->resampler, kAudioInputRate, s.output_sample_rate * factor);
  out->stats.rate_ratio = static_cast<float>(factor);
}

}  // namespace

void audio_out_drift_correct(AudioOutput* out) {
  if (!out || !out->ring) return;
  const AudioCopiedSettings& s = out->settings;
  sound_device()->set_frequency(out->ring, static_cast<uint32_t>(s.output_sample_rate));
  if (out->waiting || out->paused || !out->playing) return;

  uint32_t frames = static_cast<uint32_t>(s.averaging_frames);
  out->queue_window[out->window_index] = audio_out_queued_frames(out);
  out->window_index = (out->window_index + 1) % frames;
  if (out->window_fill < frames) {
    ++out->window_fill;
    if (out->window_fill < frames) return;
  }

  uint64_t sum = 0;
  for (uint32_t i = 0; i < frames; ++i) sum += out->queue_window[i];
  double rate = s.output_sample_rate;
  double average = static_cast<double>(sum) / frames * 1000 / rate;
  double error = average - out->target * 1000.0 / rate;
  out->stats.average_latency = static_cast<float>(average);

  if (s.drift_correction_enabled) {
    correct_rate(out, error);
  } else {
    out->integral = 0;
    out->rate_factor = 1.0;
    resampler_set_ratio(&out->resampler, kAudioInputRate, rate);
    out->stats.rate_ratio = 1.0f;
  }

  if (s.recovery_enabled && average > 0 && std::fabs(error) > s.recovery_threshold_ms) recover(out);
}

void audio_out_reset_averaging(AudioOutput* out) {
  std::memset(out->queue_window, 0, sizeof out->queue_window);
  out->window_index = 0;
  out->window_fill = 0;
  out->integral = 0;
  out->rate_factor = 1.0;
  out->stats.rate_ratio = 1.0f;
  resampler_set_ratio(&out->resampler, kAudioInputRate, out->settings.output_sample_rate);
  resampler_reset(&out->resampler);
}
