/*
 * Holds stereo frames in a power-of-two ring inside the core's record. A push into a full ring
 * gives up the oldest frame and counts an overrun, so the newest sound is kept; pop and discard
 * both release frames through drop_oldest. The read index and the count decide where everything
 * lies, and the stored write index merely follows from them.
 */
#include "core/audio_ring.h"

namespace {

constexpr uint32_t kMask = kAudioRingFrames - 1;
static_assert((kAudioRingFrames & kMask) == 0);

// Indices and count as stored, kept inside the ring even when a loaded record holds others.
uint32_t queued(const StaticCore* core) {
  return core->audio_ring_count < kAudioRingFrames ? core->audio_ring_count : kAudioRingFrames;
}

// The caller must keep n within queued(core), or the unsigned count would wrap to a huge value.
void drop_oldest(StaticCore* core, uint32_t n) {
  core->audio_ring_read = (core->audio_ring_read + n) & kMask;
  core->audio_ring_count = queued(core) - n;
}

}  // namespace

void audio_ring_push(StaticCore* core, int16_t left, int16_t right) {
  if (!core) return;
  if (queued(core) == kAudioRingFrames) {
    drop_oldest(core, 1);
    ++core->audio_ring_overruns;
  }
  // The write index follows from the read index and the count (also in a damaged record).
  const uint32_t at = (core->audio_ring_read + queued(core)) & kMask;
  core->audio_ring_samples[2 * at] = left;
  core->audio_ring_samples[2 * at + 1] = right;
  core->audio_ring_write = (at + 1) & kMask;
  core->audio_ring_count = queued(core) + 1;
}

// Counts are in frames, so `out` needs room for 2 * max samples, left before right.
uint32_t audio_ring_pop(StaticCore* core, int16_t* out, uint32_t max) {
  if (!core || !out) return 0;
  const uint32_t n = max < queued(core) ? max : queued(core);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t at = (core->audio_ring_read + i) & kMask;
    out[2 * i] = core->audio_ring_samples[2 * at];
    out[2 * i + 1] = core->audio_ring_samples[2 * at + 1];
  }
  drop_oldest(core, n);
  return n;
}

uint32_t audio_ring_count(const StaticCore* core) { return core ? queued(core) : 0; }

uint32_t audio_ring_discard(StaticCore* core, uint32_t n) {
  if (!core) return 0;
  if (n > queued(core)) n = queued(core);
  drop_oldest(core, n);
  return n;
}

// Leaves the overrun count alone; audio_ring_clear_overrun resets that.
void audio_ring_clear(StaticCore* core) {
  if (!core) return;
  core->audio_ring_read = 0;
  core->audio_ring_write = 0;
  core->audio_ring_count = 0;
}

int audio_ring_has_overrun(const StaticCore* core) { return core && core->audio_ring_overruns != 0; }

void audio_ring_clear_overrun(StaticCore* core) {
  if (core) core->audio_ring_overruns = 0;
}
