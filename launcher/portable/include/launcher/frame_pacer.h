// FramePacer: the frame timer's state. One frame lasts 655171/39375000 s (60.0988 Hz); the
// period is kept as whole counter ticks with the remainder carried in an accumulator, so the
// long-run mean period is exact. FpsStats: the presented-frame rate shown in the title.
//
// The tick and the reset reach the counter, the gamepad, the game and the timer through
// FrameTickHooks, so the pacing runs against a scripted counter in tests.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint64_t kFramePeriodNumerator = 655171;
constexpr uint32_t kFramePeriodDenominator = 39375000;
// Longest window title, the terminator included.
constexpr size_t kWindowTitleSize = 128;

struct FramePacer {
  int64_t frequency;     // counter ticks per second; positive once start-up succeeded
  void* timer;           // the waitable timer
  uint64_t period;       // whole ticks per frame: frequency * 655171 / 39375000
  uint32_t remainder;    // frequency * 655171 mod 39375000
  uint32_t accumulator;  // carried remainder, 0..39,374,999
  uint64_t deadline;     // counter time of the next tick; 0 when pacing could not start
};

struct FpsStats {
  uint64_t sample_time;           // counter time of the last sample; 0 when none
  uint32_t sample_frame;          // the core's frame number (low 32 bits) at the last sample
  uint32_t last_presented_frame;  // frame number of the last presented picture; all ones when none
  uint64_t presented_count;       // pictures presented so far
  uint64_t presented_at_sample;   // presented count at the last sample
  double presented_fps;           // presented pictures per second over the last interval
  uint32_t rate_ready;            // 1 once presented_fps spans a full sample of play since play resumed
};

// What a tick reaches outside the pacer; `context` is handed to every call.
struct FrameTickHooks {
  void* context;
  int (*read_counter)(void* context, uint64_t* now);  // 1 with the counter's value
  void (*poll_gamepad)(void* context);
  int (*game_running)(void* context);  // a game is installed and not paused
  int (*queue_full)(void* context);    // the sound output is open and its queue is full
  void (*run_frame)(void* context);
  int (*arm)(void* context);           // sets the timer to the deadline
};

// Sets the frequency and the period with its remainder. 0, the record untouched, when the
// frequency is not positive.
int frame_pacer_set_frequency(FramePacer* pacer, int64_t frequency);

// Adds the remainder to the accumulator and advances the deadline by the period, plus one tick
// when the accumulator reached 39,375,000 (which is then subtracted). The step taken.
uint64_t frame_pacer_advance(FramePacer* pacer);
// One eighth of the period, at least 1.
uint64_t frame_pacer_slack(const FramePacer* pacer);
// Falling behind: when `now` is strictly past deadline + slack, the deadline becomes `now` and
// the accumulator 0. 1 when it did.
int frame_pacer_resync(FramePacer* pacer, uint64_t now);
// One millisecond of ticks, at least 1.
uint64_t frame_pacer_millisecond(const FramePacer* pacer);

// One tick of the frame timer (its signal): with `frame_lock` the NTSC deadlines, otherwise
// pacing by the sound queue at about one tick a millisecond.
void frame_pacer_tick(FramePacer* pacer, uint32_t frame_lock, const FrameTickHooks* hooks);
// Restarts pacing from now (deadline now, or now + 1 ms without the lock) and arms the timer;
// the deadline becomes 0, unarmed, when the frequency is not positive or the counter unread.
void frame_pacer_reset(FramePacer* pacer, uint32_t frame_lock, const FrameTickHooks* hooks);

// The timer's due time in 100-ns units for `ticks` counter ticks at `frequency`: the ceiling
// of the exact wait, at least 1, at most the largest signed 64-bit value.
int64_t frame_due_time(uint64_t ticks, int64_t frequency);
// The due time from `now` to the deadline (1 tick when the deadline is not later than now).
int64_t frame_pacer_due_time(const FramePacer* pacer, uint64_t now);

// Pacing by the sound queue: the queue is full when more than rate / 30 + target frames are
// queued (compared as unsigned 32-bit values).
int audio_queue_full(uint32_t queued, int32_t output_rate, uint32_t target);

// Every field 0, the last presented frame all ones.
void fps_stats_clear(FpsStats* stats);
// Sample, presented count and last presented frame restarted; no rate until a full sample.
void fps_stats_restart(FpsStats* stats);
// Play resumes at the core's frame `frame` (after a pause, a load or a snapshot load): the next
// frame starts a new sample, and no rate is shown until it has run a full second.
void fps_stats_resume(FpsStats* stats, uint32_t frame);
// Takes a sample at `now` for the core's frame number `frame`: after at least one second of
// ticks the rate is computed and the sample moves on (1: the title shows a new rate); without a
// sample, or when the frame number went backwards, a new sample starts (0).
int fps_stats_sample(FpsStats* stats, uint64_t now, int64_t frequency, uint32_t frame);
// A painted picture of `frame`: counted once per frame number.
void fps_stats_presented(FpsStats* stats, uint32_t frame);

// The playing title: the product name, or "%s - %.1f FPS" with the rate when `show_fps`; cut
// to `capacity` - 1 units. The units written.
size_t format_window_title(char16_t* out, size_t capacity, uint32_t show_fps, double fps);
