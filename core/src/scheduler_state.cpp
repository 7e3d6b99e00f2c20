// The scheduler states the frame loop reaches, for the snapshot load.
#include "core/scheduler.h"

namespace {

// The master clock at line v, position h of the frame that began after `frames` whole frames
// (every other one, from the second on, 4 clocks short).
uint64_t clock_at(uint64_t frames, uint32_t parity, uint32_t v, uint32_t h) {
  const uint64_t short_line = parity && v > kFrameEndLine ? kLineClocks - kShortLineClocks : 0;
  return frames * kLongFrameClocks - (frames / 2) * (kLineClocks - kShortLineClocks) + uint64_t(v) * kLineClocks -
         short_line + h;
}

}  // namespace

int sched_state_valid(const StaticCore* core) {
  if (!core) return 0;
  const SchedulerBlock& s = core->sched;
  if (s.active > 1 || s.active != s.setup_done) return 0;
  if (!s.setup_done) return 1;
  if (s.parity > 1 || s.v >= kLinesPerFrame || s.phase != s.master_clock % 8) return 0;
  if (s.line_length != ((s.parity && s.v == kFrameEndLine) ? kShortLineClocks : kLineClocks) || s.h > s.line_length)
    return 0;
  // 538 less the phase at the line's start, 536 on the set-up's first line.
  if (s.refresh_position < kRefreshBase - 7 || s.refresh_position > kRefreshBase) return 0;
  if (s.autojoy_clocks_left > kAutojoyClocks) return 0;
  // The frame end at the start of line 240 counts the frame (unless the audio failed there).
  const uint64_t counted = s.v >= kFrameEndLine;
  const uint64_t frames = s.frame_counter - counted;
  auto placed = [&](uint64_t k) { return k % 2 == s.parity && clock_at(k, s.parity, s.v, s.h) == s.master_clock; };
  return placed(frames) || (core->failed && s.v == kFrameEndLine && placed(s.frame_counter));
}
