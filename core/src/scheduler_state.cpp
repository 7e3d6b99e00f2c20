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

// The interrupt bytes as a frame run leaves them: flags of 0 or 1 and none before the set-up;
// no service under way (a handler returns within the turn that took it; a failure inside one
// leaves the byte set, but a failed core never steps); the NMI marked raised only from line 225,
// where it is raised, until line 0; and one still pending at line 225 or later raised in this
// frame (a turn services it before the next instruction: only one long DMA or handler can
// carry it past line 0, and line 225 raises it again while the NMI is enabled).
int interrupts_valid(const StaticCore* core) {
  const SchedulerBlock& s = core->sched;
  const uint8_t any = s.nmi_pending | s.irq_pending | s.irq_condition | s.nmi_this_frame | s.in_service;
  if (any > 1) return 0;
  if (!s.setup_done) return any == 0;
  if (core->failed) return 1;
  if (s.in_service) return 0;
  if (s.nmi_this_frame && s.v < kVblankLine) return 0;
  return !(s.nmi_pending && !s.nmi_this_frame && s.v >= kVblankLine);
}

}  // namespace

int sched_state_valid(const StaticCore* core) {
  if (!core) return 0;
  const SchedulerBlock& s = core->sched;
  if (s.active > 1 || s.active != s.setup_done || !interrupts_valid(core)) return 0;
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
