// S-DSP output ring draining and the overlay (the echo steps are in sdsp_echo_steps.h).
#include <cstring>

#include "sdsp_internal.h"

// Drains the output ring oldest frame first, and attaches or detaches an overlay, holding voice 7
// in slot 8 meanwhile.
size_t sdsp_drain_frames(SdspState* s, int16_t* frames, uint8_t* known, size_t maximum) {
  if (s == nullptr || frames == nullptr) return 0;
  size_t n = 0;
  while (n < maximum && s->frames_queued > 0) {
    const uint32_t i = static_cast<uint32_t>(s->ring_read % kSdspRingFrames);
    frames[2 * n] = s->ring[i][0];
    frames[2 * n + 1] = s->ring[i][1];
    if (known != nullptr) known[n] = s->ring_known[i];
    s->ring_read = (s->ring_read + 1) % kSdspRingFrames;
    s->frames_queued--;
    ++n;
  }
  return n;
}

void sdsp_attach_overlay(SdspState* s, SdspState* overlay) {
  if (s == nullptr || s == overlay) return;
  s->overlay = overlay;
  const uint8_t attach = overlay != nullptr;
  // Swapping one overlay for another skips the move, which would overwrite the voice held in slot
  // 8.
  if (s->overlay_attached != attach) {
    if (attach) {
      s->voices[8] = s->voices[7];
      std::memset(&s->voices[7], 0, sizeof(SdspVoice));
    } else {
      s->voices[7] = s->voices[8];
      std::memset(&s->voices[8], 0, sizeof(SdspVoice));
    }
    s->overlay_attached = attach;
  }
  if (overlay != nullptr) {
    overlay->is_overlay = 1;
    // The overlay takes the same place in the schedule, as echo_27 pops one of its frames per
    // output frame and returns kSdspBadStep when none is queued.
    overlay->step = s->step;
    overlay->counter = s->counter;
    overlay->every_other = s->every_other;
  }
}
