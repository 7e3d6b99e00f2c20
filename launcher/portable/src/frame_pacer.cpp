/*
 * Decides when the next game frame is due on a tick counter read through hooks, runs that frame,
 * and measures the presented frame rate. frame_pacer_set_frequency has to succeed first, because
 * the advance, slack and resync steps work from the period it stores; frame_pacer_reset then sets
 * a first deadline and arms the wake-up. From there frame_pacer_tick handles a wake, moves the
 * deadline and arms again, while frame_pacer_due_time turns the deadline into a wait. The FpsStats
 * functions keep separate state and take time and frame number from their caller.
 */
#include "launcher/frame_pacer.h"

#include <cstdio>

#include "launcher/product.h"
#include "launcher/text16.h"

namespace {

constexpr uint64_t kHundredNsPerSecond = 10000000;
constexpr uint64_t kLargestDueTime = 0x7FFFFFFFFFFFFFFFull;

int read(const FrameTickHooks* hooks, uint64_t* now) {
  return hooks && hooks->read_counter && hooks->read_counter(hooks->context, now);
}
int running(const FrameTickHooks* hooks) { return hooks && hooks->game_running && hooks->game_running(hooks->context); }
void poll(const FrameTickHooks* hooks) {
  if (hooks && hooks->poll_gamepad) hooks->poll_gamepad(hooks->context);
}
void run(const FrameTickHooks* hooks) {
  if (hooks && hooks->run_frame) hooks->run_frame(hooks->context);
}
void arm(const FrameTickHooks* hooks) {
  if (hooks && hooks->arm) hooks->arm(hooks->context);
}

}  // namespace

int frame_pacer_set_frequency(FramePacer* pacer, int64_t frequency) {
  if (!pacer || frequency <= 0) return 0;
  // 128-bit product: no counter frequency can overflow it.
  const unsigned __int128 product = static_cast<unsigned __int128>(frequency) * kFramePeriodNumerator;
  pacer->frequency = frequency;
  pacer->period = static_cast<uint64_t>(product / kFramePeriodDenominator);
  // The fraction of a tick lost in the division is kept here, so frame_pacer_advance can pay it
  // back over later frames.
  pacer->remainder = static_cast<uint32_t>(product % kFramePeriodDenominator);
  return 1;
}

// Carries the fractional tick so the average period stays exact. With a product of 10 and a
// denominator of 4, period and remainder are both 2, and successive steps are 2, 3, 2, 3.
uint64_t frame_pacer_advance(FramePacer* pacer) {
  uint64_t step = pacer->period;
  pacer->accumulator += pacer->remainder;
  if (pacer->accumulator >= kFramePeriodDenominator) {
    pacer->accumulator -= kFramePeriodDenominator;
    ++step;
  }
  pacer->deadline += step;
  return step;
}

uint64_t frame_pacer_slack(const FramePacer* pacer) {
  const uint64_t slack = pacer->period >> 3;
  return slack ? slack : 1;
}

int frame_pacer_resync(FramePacer* pacer, uint64_t now) {
  // Runs after the deadline has moved on by one period. With a period of 800 the slack is 100, so
  // for deadline 5000 a now of 5100 keeps the schedule, while 5101 restarts it from 5101.
  if (now <= pacer->deadline + frame_pacer_slack(pacer)) return 0;
  pacer->deadline = now;
  pacer->accumulator = 0;
  return 1;
}

uint64_t frame_pacer_millisecond(const FramePacer* pacer) {
  const uint64_t ms = pacer->frequency > 0 ? static_cast<uint64_t>(pacer->frequency) / 1000 : 0;
  return ms ? ms : 1;
}

void frame_pacer_tick(FramePacer* pacer, uint32_t frame_lock, const FrameTickHooks* hooks) {
  if (!pacer) return;
  uint64_t now = 0;
  // A failed counter read is treated like an early wake: the deadline stays as it is and only the
  // wake-up is armed again.
  if (!read(hooks, &now) || now < pacer->deadline) {
    arm(hooks);  // an early wake
    return;
  }
  poll(hooks);
  if (frame_lock) {
    if (running(hooks)) run(hooks);
    // Steps from the old deadline, not from now, so a late wake does not shift later frames. The
    // schedule also moves on while no game is running.
    frame_pacer_advance(pacer);
    if (!read(hooks, &now)) {
      // The reset arms the wake-up itself once it can read the counter, so this path returns
      // without calling arm.
      frame_pacer_reset(pacer, frame_lock, hooks);
      return;
    }
    frame_pacer_resync(pacer, now);  // missed frames are dropped, never run in a burst
    arm(hooks);
    return;
  }
  const int game = running(hooks);
  // A nonzero game already proves that hooks is not null, which is why it is dereferenced without
  // another check.
  const int full = game && hooks->queue_full && hooks->queue_full(hooks->context);
  if (game && !full) run(hooks);
  if (read(hooks, &now)) {
    // Without the frame lock the queue sets the pace: the next look comes a millisecond later, and
    // a frame is held back while queue_full reports true.
    pacer->accumulator = 0;
    pacer->deadline = now + frame_pacer_millisecond(pacer);
  }
  arm(hooks);
}

void frame_pacer_reset(FramePacer* pacer, uint32_t frame_lock, const FrameTickHooks* hooks) {
  if (!pacer) return;
  uint64_t now = 0;
  if (pacer->frequency <= 0 || !read(hooks, &now)) {
    pacer->deadline = 0;
    return;
  }
  // Under the frame lock the first frame is due at once.
  pacer->deadline = frame_lock ? now : now + frame_pacer_millisecond(pacer);
  pacer->accumulator = 0;
  arm(hooks);
}

int64_t frame_due_time(uint64_t ticks, int64_t frequency) {
  if (frequency <= 0) return 1;
  const uint64_t f = static_cast<uint64_t>(frequency);
  // Rounds up so the wait is not shorter than the ticks asked for. With frequency 3 and 4 ticks,
  // part is 3333334 and whole is 10000000, giving 13333334.
  const unsigned __int128 part = (static_cast<unsigned __int128>(ticks % f) * kHundredNsPerSecond + f - 1) / f;
  const unsigned __int128 whole = static_cast<unsigned __int128>(ticks / f) * kHundredNsPerSecond;
  const unsigned __int128 due = part + whole;
  if (due < 1) return 1;
  if (due > kLargestDueTime) return static_cast<int64_t>(kLargestDueTime);
  return static_cast<int64_t>(due);
}

int64_t frame_pacer_due_time(const FramePacer* pacer, uint64_t now) {
  // A deadline already reached still yields one tick, so the wait stays positive.
  const uint64_t ticks = pacer->deadline > now ? pacer->deadline - now : 1;
  return frame_due_time(ticks, pacer->frequency);
}

int audio_queue_full(uint32_t queued, int32_t output_rate, uint32_t target) {
  // The allowance is a thirtieth of output_rate on top of the target: 48000 and 1024 give 2624, so
  // 2624 queued is not full and 2625 is.
  const uint32_t limit = static_cast<uint32_t>(output_rate / 30) + target;
  return queued > limit ? 1 : 0;
}

void fps_stats_clear(FpsStats* stats) {
  if (!stats) return;
  *stats = FpsStats{};
  // All ones stands for no frame presented yet, so frame 0 is counted when it arrives.
  stats->last_presented_frame = 0xFFFFFFFFu;
}

// Leaves presented_fps alone, unlike fps_stats_clear; rate_ready tells whether a new measurement
// has replaced it.
void fps_stats_restart(FpsStats* stats) {
  if (!stats) return;
  stats->sample_time = 0;
  stats->sample_frame = 0;
  stats->presented_at_sample = 0;
  stats->presented_count = 0;
  stats->last_presented_frame = 0xFFFFFFFFu;
  stats->rate_ready = 0;
}

void fps_stats_resume(FpsStats* stats, uint32_t frame) {
  if (!stats) return;
  // Zero means no open window. The next sample only opens one, so the time spent stopped does not
  // lower the rate.
  stats->sample_time = 0;
  stats->sample_frame = frame;
  stats->presented_at_sample = stats->presented_count;
  stats->rate_ready = 0;
}

int fps_stats_sample(FpsStats* stats, uint64_t now, int64_t frequency, uint32_t frame) {
  if (!stats || frequency <= 0) return 0;
  // A frame number below the one at the window's start also falls through and opens a new window.
  if (stats->sample_time != 0 && frame >= stats->sample_frame) {
    if (now < stats->sample_time || now - stats->sample_time < static_cast<uint64_t>(frequency)) return 0;
    // The window lasts at least one second. With frequency 1000, 90 frames over 1500 ticks give
    // 60.0.
    stats->presented_fps = static_cast<double>(stats->presented_count - stats->presented_at_sample) *
                           static_cast<double>(frequency) / static_cast<double>(now - stats->sample_time);
    stats->sample_time = now;
    stats->sample_frame = frame;
    stats->presented_at_sample = stats->presented_count;
    stats->rate_ready = 1;
    return 1;
  }
  stats->sample_time = now;
  stats->presented_at_sample = stats->presented_count;
  stats->sample_frame = frame;
  return 0;
}

void fps_stats_presented(FpsStats* stats, uint32_t frame) {
  // Showing the same frame twice in a row counts once.
  if (!stats || frame == stats->last_presented_frame) return;
  ++stats->presented_count;
  stats->last_presented_frame = frame;
}

size_t format_window_title(char16_t* out, size_t capacity, uint32_t show_fps, double fps) {
  if (!out || capacity == 0) return 0;
  if (!show_fps) return text16_copy(out, capacity, kProductName16);
  char narrow[512];
  const int n = std::snprintf(narrow, sizeof narrow, "%s - %.1f FPS", kProductName8, fps);
  if (n < 0) return text16_copy(out, capacity, kProductName16);
  size_t i = 0;
  // Stops one short of capacity to leave room for the terminator, so a long title is cut.
  for (; i + 1 < capacity && narrow[i]; ++i) out[i] = static_cast<char16_t>(static_cast<unsigned char>(narrow[i]));
  out[i] = 0;
  return i;
}
