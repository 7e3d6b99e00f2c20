// AudioRing: 4,096 stereo frames at 32,040 Hz inside the StaticCore. The audio core pushes
// during a frame run; the game host pops afterwards. A full ring drops its oldest frame and
// counts an overrun, so the newest samples are always kept.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// Stores one frame, first dropping the oldest when 4,096 are queued. Null core: nothing.
void audio_ring_push(StaticCore* core, int16_t left, int16_t right);
// Moves up to `max` of the oldest frames into `out` (left, right, left, ...); the count moved.
uint32_t audio_ring_pop(StaticCore* core, int16_t* out, uint32_t max);
// Frames queued; 0 without a core.
uint32_t audio_ring_count(const StaticCore* core);
// Drops the oldest min(n, queued) frames; the count dropped.
uint32_t audio_ring_discard(StaticCore* core, uint32_t n);
// Empties the ring; the overrun counter is kept.
void audio_ring_clear(StaticCore* core);
// 1 when frames were dropped since the counter was last cleared.
int audio_ring_has_overrun(const StaticCore* core);
void audio_ring_clear_overrun(StaticCore* core);
