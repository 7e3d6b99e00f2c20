// Frame pacing against a scripted counter: the exact NTSC steps, the resynchronisation, the
// early wake, pacing by the sound queue, the timer's due time, the frame-rate sample and the
// title.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "launcher/frame_pacer.h"

namespace {

// Drives the pacer without a clock or a timer. A test queues counter values here, hooks_for turns
// the record into the callbacks a tick uses, and the tick's effects come back as call counts and
// armed deadlines. A tick that gets past its early checks reads the counter twice, once to decide
// whether it is due and once after the frame, so a test queues two values for it. The pacer
// pointer must be set before any tick that arms, because the arm hook reads the deadline through
// it. Frame-rate sampling and the title are tested apart, with times passed in directly.
struct Script {
  std::deque<uint64_t> counter;  // values the reads return; an empty queue fails the read
  bool running = true;
  bool full = false;
  int polls = 0, runs = 0, arms = 0;
  std::vector<uint64_t> armed_deadlines;
  FramePacer* pacer = nullptr;
};

// The callbacks capture nothing and reach their state through the context pointer, so the Script
// must outlive the returned hooks.
FrameTickHooks hooks_for(Script* s) {
  FrameTickHooks h = {};
  h.context = s;
  h.read_counter = [](void* c, uint64_t* now) {
    auto* s = static_cast<Script*>(c);
    if (s->counter.empty()) return 0;
    *now = s->counter.front();
    s->counter.pop_front();
    return 1;
  };
  h.poll_gamepad = [](void* c) { ++static_cast<Script*>(c)->polls; };
  h.game_running = [](void* c) { return static_cast<Script*>(c)->running ? 1 : 0; };
  h.queue_full = [](void* c) { return static_cast<Script*>(c)->full ? 1 : 0; };
  h.run_frame = [](void* c) { ++static_cast<Script*>(c)->runs; };
  h.arm = [](void* c) {
    auto* s = static_cast<Script*>(c);
    ++s->arms;
    // Recording the deadline at the moment of arming shows that the tick stores the new deadline
    // first; arming earlier would record the old one.
    s->armed_deadlines.push_back(s->pacer->deadline);
    return 1;
  };
  return h;
}

// Uses EXPECT rather than ASSERT because a fatal assertion returns without a value, which does not
// compile in a function that returns a pacer.
FramePacer pacer_at(int64_t frequency) {
  FramePacer p = {};
  EXPECT_EQ(frame_pacer_set_frequency(&p, frequency), 1);
  return p;
}

// The period is frequency * 655171 / 39375000 in whole ticks, and the remainder is what that
// division leaves. At 10 MHz, 6551710000000 / 39375000 gives 166392 with 25000000 left over. A
// refused frequency must leave the earlier period in place.
TEST(FramePacer, PeriodAndRemainderOfTheCounterFrequency) {
  struct Case {
    int64_t frequency;
    uint64_t period;
    uint32_t remainder;
  };
  for (const Case& c : {Case{10000000, 166392, 25000000}, Case{3579545, 59560, 39077195}}) {
    const FramePacer p = pacer_at(c.frequency);
    EXPECT_EQ(p.period, c.period) << c.frequency;
    EXPECT_EQ(p.remainder, c.remainder) << c.frequency;
  }
  FramePacer untouched = pacer_at(10000000);
  EXPECT_EQ(frame_pacer_set_frequency(&untouched, 0), 0);
  EXPECT_EQ(frame_pacer_set_frequency(&untouched, -5), 0);
  EXPECT_EQ(untouched.period, 166392u);
}

TEST(FramePacer, StepsCarryTheRemainderSoTheMeanPeriodIsExact) {
  FramePacer p = pacer_at(10000000);
  const uint64_t steps[] = {166392, 166393, 166392, 166393, 166393, 166392};
  // Each step adds 25000000 and takes away 39375000 once the sum reaches it, which makes that step
  // one tick longer. The second step has 50000000, so it becomes 166393 and keeps 10625000; the
  // third reaches only 35625000 and stays at 166392.
  const uint32_t accumulators[] = {25000000, 10625000, 35625000, 21250000, 6875000, 31875000};
  uint64_t deadline = 0;
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(frame_pacer_advance(&p), steps[i]) << i;
    EXPECT_EQ(p.accumulator, accumulators[i]) << i;
    deadline += steps[i];
    EXPECT_EQ(p.deadline, deadline) << i;
  }

  FramePacer q = pacer_at(3579545);
  EXPECT_EQ(frame_pacer_advance(&q), 59560u);
  int long_steps = 0;
  // The remainder 39077195 is about 0.992 of the denominator, so roughly eight steps in a thousand
  // do not carry. The very first step starts from an empty accumulator and is one of the short
  // ones.
  for (int i = 0; i < 1000; ++i) long_steps += frame_pacer_advance(&q) == 59561u;
  EXPECT_GE(long_steps, 990) << "nearly every later step is one tick longer";

  // Over 39,375,000 frames the deadline advances by exactly frequency * 655171 ticks.
  FramePacer r = pacer_at(10000000);
  // After as many steps as the denominator, the remainders have carried exactly 25000000 whole
  // ticks, so the accumulator returns to zero and no rounding error is left.
  for (uint32_t i = 0; i < kFramePeriodDenominator; ++i) frame_pacer_advance(&r);
  EXPECT_EQ(r.deadline, 10000000ull * 655171);
  EXPECT_EQ(r.accumulator, 0u);
}

TEST(FramePacer, ALockedTickRunsOneFrameAdvancesFromTheOldDeadlineAndRearms) {
  FramePacer p = pacer_at(10000000);
  p.deadline = 1000000;
  Script s;
  s.pacer = &p;
  const FrameTickHooks h = hooks_for(&s);
  s.counter = {1000500, 1000600};  // 0.05 ms late: within the slack
  frame_pacer_tick(&p, 1, &h);
  EXPECT_EQ(s.polls, 1);
  EXPECT_EQ(s.runs, 1);
  // The new deadline is counted from the old one, not from the wake at 1000500. Counting from the
  // wake would add its 500 ticks of lateness to every following frame.
  EXPECT_EQ(p.deadline, 1000000u + 166392);
  EXPECT_EQ(p.accumulator, 25000000u);
  EXPECT_EQ(s.armed_deadlines, (std::vector<uint64_t>{1166392}));

  // Paused or without a game the gamepad is still polled and the timer keeps ticking.
  s.running = false;
  // A counter equal to the deadline is already due. This step carries, 25000000 + 25000000 passing
  // the denominator, so it is 166393 ticks long although no frame runs.
  s.counter = {p.deadline, p.deadline};
  frame_pacer_tick(&p, 1, &h);
  EXPECT_EQ(s.polls, 2);
  EXPECT_EQ(s.runs, 1);
  EXPECT_EQ(p.deadline, 1000000u + 166392 + 166393);
  EXPECT_EQ(s.arms, 2);
}

// Lateness is measured against the deadline after it has advanced, here 5166392. Up to 20799
// ticks, about 2.08 ms at 10 MHz, the schedule is kept and the next frames catch up. One tick more
// sets the deadline to the second read and clears the accumulator, so lost time is dropped instead
// of being replayed as several frames.
TEST(FramePacer, FallingBehindByMoreThanTheSlackMovesTheDeadlineToNow) {
  struct Case {
    const char* name;
    uint64_t late;  // past the new deadline at the second read
    bool resynced;
  };
  const Case cases[] = {
      {"3 ms late", 30000, true},
      {"exactly the slack", 20799, false},
      {"one tick past the slack", 20800, true},
  };
  for (const Case& c : cases) {
    FramePacer p = pacer_at(10000000);
    EXPECT_EQ(frame_pacer_slack(&p), 20799u);
    p.deadline = 5000000;
    Script s;
    s.pacer = &p;
    const FrameTickHooks h = hooks_for(&s);
    const uint64_t next = 5000000 + 166392;
    s.counter = {5000000, next + c.late};
    frame_pacer_tick(&p, 1, &h);
    EXPECT_EQ(s.runs, 1) << c.name << ": one frame, never a burst";
    EXPECT_EQ(p.deadline, c.resynced ? next + c.late : next) << c.name;
    EXPECT_EQ(p.accumulator, c.resynced ? 0u : 25000000u) << c.name;
    EXPECT_EQ(s.arms, 1) << c.name;
  }
}

// One tick before the deadline nothing may change, not even the accumulator, or the mean period
// would drift with each early wake. The timer is armed all the same in all three calls, since
// otherwise no further tick would follow. The third call shows that a failed read is handled alike
// without the lock.
TEST(FramePacer, AnEarlyWakeOrAnUnreadableCounterOnlyRearms) {
  FramePacer p = pacer_at(10000000);
  p.deadline = 2000000;
  p.accumulator = 123;
  Script s;
  s.pacer = &p;
  const FrameTickHooks h = hooks_for(&s);
  s.counter = {1999999};
  frame_pacer_tick(&p, 1, &h);
  s.counter = {};
  frame_pacer_tick(&p, 1, &h);
  frame_pacer_tick(&p, 0, &h);
  EXPECT_EQ(s.polls, 0);
  EXPECT_EQ(s.runs, 0);
  EXPECT_EQ(s.arms, 3);
  EXPECT_EQ(p.deadline, 2000000u);
  EXPECT_EQ(p.accumulator, 123u);
}

TEST(FramePacer, ASecondReadThatFailsRestartsPacing) {
  FramePacer p = pacer_at(10000000);
  p.deadline = 100;
  Script s;
  s.pacer = &p;
  const FrameTickHooks h = hooks_for(&s);
  // The only queued value makes the tick due and the frame runs. With no time to restart from, the
  // deadline becomes 0 and the timer stays unarmed until a later reset succeeds.
  s.counter = {100};  // the second read and the reset's read fail
  frame_pacer_tick(&p, 1, &h);
  EXPECT_EQ(s.runs, 1);
  EXPECT_EQ(p.deadline, 0u) << "pacing could not restart";
  EXPECT_EQ(s.arms, 0);

  s.counter = {777};
  frame_pacer_reset(&p, 1, &h);
  EXPECT_EQ(p.deadline, 777u);
  EXPECT_EQ(p.accumulator, 0u);
  EXPECT_EQ(s.arms, 1);
  s.counter = {777};
  frame_pacer_reset(&p, 0, &h);
  EXPECT_EQ(p.deadline, 777u + 10000) << "without the lock: one millisecond ahead";

  FramePacer none = {};
  // A value is queued, so the missing frequency alone stops this reset. The arm count stays at 2.
  s.counter = {5};
  frame_pacer_reset(&none, 1, &h);
  EXPECT_EQ(none.deadline, 0u) << "no frequency";
  EXPECT_EQ(s.arms, 2);
}

TEST(FramePacer, WithoutTheLockTheSoundQueueDecidesAndTheTimerTicksEachMillisecond) {
  // The limit is a thirtieth of a second of samples plus the third argument: 48000 / 30 + 4320 =
  // 5920. Only a queue above the limit counts as full.
  EXPECT_EQ(audio_queue_full(5920, 48000, 4320), 0);
  EXPECT_EQ(audio_queue_full(5921, 48000, 4320), 1);
  EXPECT_EQ(audio_queue_full(1066, 32000, 0), 0) << "32000 / 30 truncates to 1066";
  EXPECT_EQ(audio_queue_full(1067, 32000, 0), 1);

  struct Case {
    const char* name;
    bool running, full;
    int runs;
  };
  const Case cases[] = {
      {"playing, queue not full", true, false, 1},
      {"playing, queue full", true, true, 0},
      {"paused", false, false, 0},
  };
  for (const Case& c : cases) {
    FramePacer p = pacer_at(10000000);
    p.deadline = 50;
    p.accumulator = 999;
    Script s;
    s.pacer = &p;
    s.running = c.running;
    s.full = c.full;
    const FrameTickHooks h = hooks_for(&s);
    // Without the lock the next wake is one millisecond after the second read, 70 + 10000, and the
    // old deadline of 50 plays no part. The leftover 999 is cleared because the fractional steps
    // belong to locked pacing.
    s.counter = {60, 70};
    frame_pacer_tick(&p, 0, &h);
    EXPECT_EQ(s.polls, 1) << c.name;
    EXPECT_EQ(s.runs, c.runs) << c.name;
    EXPECT_EQ(p.deadline, 70u + 10000) << c.name;
    EXPECT_EQ(p.accumulator, 0u) << c.name;
    EXPECT_EQ(s.arms, 1) << c.name;
  }
}

// The result is in units of 100 ns, ticks * 10000000 / frequency rounded up, so that the timer
// does not fire before the deadline. Three ticks at 3579545 Hz are 8.38 units and become 9. It
// never falls below 1, and the last case saturates at the largest signed value, because the
// product needs more than 64 bits.
TEST(FramePacer, DueTimeIsTheCeilingOfTheExactWaitWithinItsBounds) {
  struct Case {
    uint64_t ticks;
    int64_t frequency;
    int64_t due;
  };
  const Case cases[] = {
      {1, 10000000, 1},
      {166392, 10000000, 166392},
      {3, 3579545, 9},  // 8.38 rounds up
      {59560, 3579545, 166390},
      {1, 1000000000, 1},  // below one unit: at least 1
      {3579545 * 5ull + 1, 3579545, 50000003},
      {0xFFFFFFFFFFFFFFFFull, 1, 0x7FFFFFFFFFFFFFFFll},
  };
  for (const Case& c : cases) EXPECT_EQ(frame_due_time(c.ticks, c.frequency), c.due) << c.ticks << " @ " << c.frequency;

  FramePacer p = pacer_at(10000000);
  p.deadline = 1000;
  EXPECT_EQ(frame_pacer_due_time(&p, 400), 600);
  EXPECT_EQ(frame_pacer_due_time(&p, 1000), 1) << "a deadline not later than now waits one tick";
  EXPECT_EQ(frame_pacer_due_time(&p, 5000), 1);
}

TEST(FpsStats, SamplesAfterASecondAndRestartsWhenTheFrameNumberGoesBack) {
  FpsStats s;
  fps_stats_clear(&s);
  EXPECT_EQ(s.last_presented_frame, 0xFFFFFFFFu);
  const int64_t f = 10000000;
  EXPECT_EQ(fps_stats_sample(&s, 1000, f, 10), 0) << "the first sample only starts";
  EXPECT_EQ(s.sample_time, 1000u);
  // Frames 11 to 70 make 60 presentations. Over exactly one second that gives a rate of 60.0, and
  // the sample one tick short of the second must leave the start time alone.
  for (uint32_t frame = 11; frame <= 70; ++frame) fps_stats_presented(&s, frame);
  fps_stats_presented(&s, 70);  // a repaint of the same frame counts once
  EXPECT_EQ(s.presented_count, 60u);
  EXPECT_EQ(fps_stats_sample(&s, 1000 + f - 1, f, 70), 0) << "less than a second";
  EXPECT_EQ(s.sample_time, 1000u);
  EXPECT_EQ(fps_stats_sample(&s, 1000 + f, f, 70), 1);
  EXPECT_DOUBLE_EQ(s.presented_fps, 60.0);
  EXPECT_EQ(s.sample_frame, 70u);
  EXPECT_EQ(s.presented_at_sample, 60u);

  // A snapshot load to an earlier frame: a new sample, no negative rate.
  EXPECT_EQ(fps_stats_sample(&s, 1000 + 3 * f, f, 5), 0);
  EXPECT_DOUBLE_EQ(s.presented_fps, 60.0);
  EXPECT_EQ(s.sample_frame, 5u);
  EXPECT_EQ(s.sample_time, 1000u + 3 * f);

  fps_stats_restart(&s);
  EXPECT_EQ(s.presented_count, 0u);
  EXPECT_EQ(s.sample_time, 0u);
  EXPECT_EQ(s.last_presented_frame, 0xFFFFFFFFu);
  EXPECT_EQ(s.rate_ready, 0u) << "no rate is shown until the next full sample";
}

// A second of play at 60 pictures, a pause of `pause` seconds, then play at 60 pictures a second
// again: the first rate after the resume counts the play only, and none is shown before it.
TEST(FpsStats, AResumeStartsANewSampleAndShowsNoRateBeforeAFullSecondOfPlay) {
  const int64_t f = 10000000;
  for (const uint64_t pause : {1u, 3u, 60u}) {
    FpsStats s;
    fps_stats_clear(&s);
    uint32_t frame = 0;
    uint64_t now = 1000;
    // 60 frames a second at `now`, sampled after each one.
    auto play = [&](int n) {
      for (int i = 0; i < n; ++i) {
        ++frame;
        // 10000000 / 60 truncates to 166666, so 60 frames last 9999960 ticks, just under a second.
        // That is why 61 frames are played before the rate is expected.
        now += static_cast<uint64_t>(f / 60);
        fps_stats_presented(&s, frame);
        fps_stats_sample(&s, now, f, frame);
      }
    };
    fps_stats_sample(&s, now, f, frame);
    play(61);
    ASSERT_EQ(s.rate_ready, 1u);
    now += pause * static_cast<uint64_t>(f);  // paused: no frame, no sample
    fps_stats_resume(&s, frame);
    EXPECT_EQ(s.rate_ready, 0u) << pause;
    // The resume gets no time, so the first sample after it only sets the start. The 59 frames
    // stay below a second; with three more, 61 intervals or 10166626 ticks have passed and the
    // rate is ready.
    play(59);
    EXPECT_EQ(s.rate_ready, 0u) << "less than a second of play: " << pause;
    play(3);
    EXPECT_EQ(s.rate_ready, 1u) << pause;
    EXPECT_NEAR(s.presented_fps, 60.0, 0.5) << "after a pause of " << pause << " s";
  }
}

TEST(WindowTitle, ProductNameWithTheRateAndTheCut) {
  char16_t title[kWindowTitleSize];
  format_window_title(title, kWindowTitleSize, 0, 60.1);
  EXPECT_EQ(std::u16string(title), u"Vantorix: Belmorrian Edition (SNES)");
  format_window_title(title, kWindowTitleSize, 1, 60.0988);
  EXPECT_EQ(std::u16string(title), u"Vantorix: Belmorrian Edition (SNES) - 60.1 FPS");
  // A rate of 1e200 prints with more than 200 digits and overruns the title, which must be cut
  // with its terminator kept. The returned length counts what was stored, not what was wanted.
  const size_t n = format_window_title(title, kWindowTitleSize, 1, 1e200);
  EXPECT_EQ(n, kWindowTitleSize - 1);
  EXPECT_EQ(std::u16string(title).size(), kWindowTitleSize - 1);
  EXPECT_EQ(std::u16string(title).substr(0, 38), u"Vantorix: Belmorrian Edition (SNES) - ");
}

}  // namespace
