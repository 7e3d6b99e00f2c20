// The pump from the game host into the ring and the per-frame submit pass.
#include "host/game_host.h"
#include "launcher/audio_output.h"

namespace {

constexpr uint32_t kPumpInputFrames = 4096;
constexpr uint32_t kPumpOutputFrames = 16384;

// Software volume and the resume fade-in; integer gain in percent.
void apply_gain(AudioOutput* out, int16_t* frames, uint32_t count) {
  int32_t volume = out->settings.volume_percent;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t gain = volume;
    if (out->fade_remaining > 0 && out->fade_length > 0) {
      gain = static_cast<int32_t>(static_cast<int64_t>(out->fade_length - out->fade_remaining) * volume /
                                  out->fade_length);
      --out->fade_remaining;
    }
    frames[2 * i] = static_cast<int16_t>(frames[2 * i] * gain / 100);
    frames[2 * i + 1] = static_cast<int16_t>(frames[2 * i + 1] * gain / 100);
  }
}

// Counts an underrun when a playing queue is found empty, once per empty spell.
void watch_empty_queue(AudioOutput* out) {
  if (!out->ring || out->paused || !out->playing) return;
  uint32_t queued = audio_out_queued_frames(out);
  if (queued == 0 && !out->queue_was_empty) ++out->stats.underruns;
  out->queue_was_empty = queued == 0;
}

// Resamples and writes every frame the host holds; without a ring they are dropped.
void drain_host(AudioOutput* out, GameHost* host) {
  int16_t input[kPumpInputFrames * 2];
  int16_t output[kPumpOutputFrames * 2];
  while (uint32_t available = host_audio_frames_available(host)) {
    uint32_t read = host_read_audio_frames(host, input, available < kPumpInputFrames ? available : kPumpInputFrames);
    if (read == 0) break;
    if (!out || !out->ring) continue;
    uint32_t produced = resampler_process(&out->resampler, input, read, output, kPumpOutputFrames);
    apply_gain(out, output, produced);
    if (audio_out_write_frames(out, output, produced)) {
      out->stats.frames_consumed += read;
    } else {
      ++out->stats.write_failures;
    }
  }
}

// Starts playback from the waiting state once half the target is queued.
void start_when_ready(AudioOutput* out) {
  if (!out->waiting || out->paused || out->stats.queued < out->target / 2) return;
  if (sound_failed(sound_device()->play(out->ring, 0, 0, kSoundPlayLooping))) {
    ++out->stats.write_failures;
    return;
  }
  out->playing = 1;
  out->waiting = 0;
}

}  // namespace

void audio_out_pump(AudioOutput* out, GameHost* host, int submit) {
  if (out) watch_empty_queue(out);
  if (!host) return;
  drain_host(out, host);
  if (!out || !out->ring) return;

  uint32_t play, device_write;
  int have_positions = audio_out_positions(out, &play, &device_write);
  if (submit && have_positions) audio_out_check_underrun(out, device_write);
  out->stats.queued = have_positions ? audio_out_frames_ahead(out, play) : 0;
  out->stats.safe = have_positions ? audio_out_frames_ahead(out, device_write) : 0;
  if (out->stats.peak_queued < out->stats.queued) out->stats.peak_queued = out->stats.queued;

  start_when_ready(out);
  if (submit && !out->paused && !out->waiting && out->playing) {
    if (out->stats.queued > 0) out->queue_was_empty = 0;
    audio_out_drift_correct(out);
  }
}

void audio_out_submit(AudioOutput* out, GameHost* host) { audio_out_pump(out, host, 1); }
