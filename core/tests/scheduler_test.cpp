// Scheduler: set-up, line events, frame lengths, IRQ/NMI timing, joypad read, frame loop.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/digest.h"
#include "core/scheduler.h"
#include "core/step.h"
#include "step_fixture.h"

namespace {

// An instruction limit well beyond one frame: at 32 clocks a turn the spin program needs roughly
// 11,000 turns for a frame.
constexpr uint64_t kBudget = 50000000;

// Drives the scheduler in two ways. start with advance_until or to_line moves the clock without
// running instructions; spin_program gives the frame loop an instruction to repeat.
class SchedulerTest : public CoreFixture {
 protected:
  // For tests that call sched_advance directly, which refuses to run before the set-up. The frame
  // loop does its own set-up, so tests of it call native alone.
  void start() {
    native(0x00, 0x8000);
    sched_init(core());
  }
  // Advances one clock at a time until `done` holds; returns the clocks taken.
  template <typename Pred>
  uint64_t advance_until(Pred done, uint64_t limit = 2000000) {
    // The result is a difference of master clocks, so it includes the 40 clocks of a refresh
    // crossed on the way. The default limit is more than five frames; a condition that does not
    // come true ends the loop there instead of hanging.
    const uint64_t start = core()->sched.master_clock;
    while (!done() && core()->sched.master_clock - start < limit) EXPECT_EQ(sched_advance(core(), 1), 1);
    return core()->sched.master_clock - start;
  }
  void to_line(uint16_t v) {
    // Stepping by single clocks is what lets H be seen at exactly 0. If the beam already stands
    // there, this returns at once and does not wait a frame.
    advance_until([&] { return core()->sched.v == v && core()->sched.h == 0; });
  }
  // A main program that never leaves 00:8000 (4 cycles a turn).
  void spin_program() { fake_case(kFakeRomWide, fake_key(0, 0, 0, 0x00, 0x8000), fake_spin, 4); }
};

TEST_F(SchedulerTest, FirstInstructionStartsAtClock186) {
  record(kEventMaskInstruction);
  spin_program();
  native(0x00, 0x8000);
  ASSERT_EQ(sched_run_until_frame_end(core(), 0, 0, 1), 0);  // budget of one instruction
  ASSERT_FALSE(events_.events.empty());
  // The event carries the clock before the instruction is charged; its four cycles then add 4 * 8
  // = 32.
  EXPECT_EQ(events_.events[0].master_clock, 186u);
  const SchedulerBlock& s = core()->sched;
  EXPECT_EQ(s.active, 1);
  EXPECT_EQ(s.setup_done, 1);
  EXPECT_EQ(core()->apu_route, 1);
  EXPECT_EQ(s.master_clock, 186u + 32);
  EXPECT_EQ(s.h, 186 + 32);
  EXPECT_EQ(s.v, 0);
  EXPECT_EQ(core()->master_clock_copy, s.master_clock);
  EXPECT_EQ(core()->h_copy, s.h);
  EXPECT_EQ(s.cpu_cycles, 4u);
  EXPECT_EQ(core()->trace_hash, kTraceHashBasis);
}

TEST_F(SchedulerTest, RefreshAtItsPositionTakesFortyClocks) {
  start();
  EXPECT_EQ(core()->sched.h, 186);
  // Advances 349 clocks to H 535, one short of the refresh. The single clock after it reaches 536
  // and takes the 40 extra clocks with it.
  ASSERT_EQ(sched_advance(core(), 536 - 186 - 1), 1);
  EXPECT_EQ(core()->sched.refreshes, 0u);
  ASSERT_EQ(sched_advance(core(), 1), 1);
  EXPECT_EQ(core()->sched.refreshes, 1u);
  EXPECT_EQ(core()->sched.h, 536 + 40);
  EXPECT_EQ(core()->sched.master_clock, 536u + 40);
  // The next line's refresh follows the clock phase: 538 - (master clock mod 8).
  to_line(1);
  EXPECT_EQ(core()->sched.refresh_position, 538 - core()->sched.master_clock % 8);
}

TEST_F(SchedulerTest, FramesAlternateInLength) {
  record(kEventMaskFrameEnd);
  start();
  // Longer than a frame, so three advances pass at least three frame ends.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sched_advance(core(), 400000), 1);
  const auto ends = events_.of_type(kEventFrameEnd);
  ASSERT_GE(ends.size(), 3u);
  const uint64_t a = ends[1].master_clock - ends[0].master_clock;
  const uint64_t b = ends[2].master_clock - ends[1].master_clock;
  // A long frame is 262 lines of 1364 clocks, 357368; the short one is four clocks less. The test
  // accepts either order.
  EXPECT_EQ(a + b, 2u * 357366);
  EXPECT_TRUE((a == 357368 && b == 357364) || (a == 357364 && b == 357368)) << a << " " << b;
  EXPECT_EQ(core()->sched.frame_counter, ends.size());
  // The frame digest is the picture's SHA-256.
  char expected[65];
  sha256_hex(core()->frame_buffer, sizeof core()->frame_buffer, expected);
  EXPECT_STREQ(core()->sched.frame_digest, expected);
}

TEST_F(SchedulerTest, VblankRaisesTheNmiAtLine225) {
  start();
  // Bit 7 enables the NMI.
  core()->nmitimen = 0x80;
  to_line(224);
  EXPECT_EQ(core()->nmi_flag, 0);
  EXPECT_EQ(core()->sched.nmi_pending, 0);
  to_line(225);
  EXPECT_EQ(core()->nmi_flag, 1);
  EXPECT_EQ(core()->sched.nmi_pending, 1);
  EXPECT_EQ(core()->sched.nmi_this_frame, 1);
  // Starting a new frame drops the flag and the once-per-frame mark. No instruction loop runs here
  // to service the NMI, so nmi_pending is left out of the check.
  to_line(0);
  EXPECT_EQ(core()->nmi_flag, 0);
  EXPECT_EQ(core()->sched.nmi_this_frame, 0);
}

TEST_F(SchedulerTest, AutomaticJoypadReadLasts4224Clocks) {
  start();
  core()->nmitimen = 0x01;
  core()->joypad_words[0] = 0x8010;
  core()->joypad_words[1] = 0x0F20;
  // A stale value that the read must overwrite with 0, showing that it also fills registers beyond
  // the first two joypad words.
  core()->cpu_io_registers[0x1C] = 0x55;
  to_line(225);
  EXPECT_EQ(core()->autojoy_busy, 1);
  EXPECT_EQ(core()->sched.autojoy_started, 1u);
  // Master clocks with the refresh pauses included: three lines of 1364 and 132 clocks of a
  // fourth.
  EXPECT_EQ(advance_until([&] { return core()->autojoy_busy == 0; }), 4224u);
  EXPECT_EQ(core()->joypad_latched[0], 0x8010);
  EXPECT_EQ(core()->joypad_latched[1], 0x0F20);
  // The words are stored low byte first, so 0x8010 becomes 0x10 then 0x80.
  EXPECT_EQ(core()->cpu_io_registers[0x18], 0x10);
  EXPECT_EQ(core()->cpu_io_registers[0x19], 0x80);
  EXPECT_EQ(core()->cpu_io_registers[0x1A], 0x20);
  EXPECT_EQ(core()->cpu_io_registers[0x1B], 0x0F);
  EXPECT_EQ(core()->cpu_io_registers[0x1C], 0x00);
  EXPECT_EQ(core()->sched.autojoy_completed, 1u);
}

TEST_F(SchedulerTest, HIrqWithHtimeZeroFiresAtH4OfEveryLine) {
  start();
  to_line(10);
  core()->nmitimen = 0x10;
  // The position is 4 * (htime + 1): 0 gives H 4 here, and 99 gives H 400 in the next test.
  core()->htime = 0;
  for (uint16_t line = 10; line < 13; ++line) {
    EXPECT_EQ(advance_until([&] { return core()->sched.irq_pending == 1; }), 4u) << line;
    EXPECT_EQ(core()->sched.h, 4);
    EXPECT_EQ(core()->irq_flag, 1);
    // Nothing services the interrupt in this test. Left set, it would end the next line's wait
    // after 0 clocks.
    core()->sched.irq_pending = 0;
    core()->irq_flag = 0;
    to_line(uint16_t(line + 1));
    EXPECT_EQ(core()->sched.irq_pending, 0);  // once per line
  }
}

TEST_F(SchedulerTest, VIrqAndHvIrqFireOncePerFrame) {
  start();
  // With the V condition alone the IRQ is already pending at H 0 of the chosen line.
  core()->nmitimen = 0x20;
  core()->vtime = 100;
  to_line(99);
  EXPECT_EQ(core()->sched.irq_pending, 0);
  to_line(100);
  EXPECT_EQ(core()->sched.irq_pending, 1);
  core()->sched.irq_pending = 0;
  to_line(101);
  EXPECT_EQ(core()->sched.irq_pending, 0);

  core()->nmitimen = 0x30;
  core()->htime = 99;  // H 400
  to_line(100);
  EXPECT_EQ(advance_until([&] { return core()->sched.irq_pending == 1; }), 400u);
}

TEST_F(SchedulerTest, BudgetRunsOutWithoutAFailure) {
  spin_program();
  native(0x00, 0x8000);
  // A result of 0 covers both a spent budget and a failure; the failed flag and the error text
  // tell them apart.
  EXPECT_EQ(sched_run_until_frame_end(core(), 0, 0, 1000), 0);
  EXPECT_EQ(core()->instructions, 1000u);
  EXPECT_EQ(core()->failed, 0);
  EXPECT_EQ(last_error(), "");
  EXPECT_EQ(sched_run_until_frame_end(core(), 0, 0, kBudget), 1);  // continues where it stopped
  EXPECT_EQ(core()->sched.frame_counter, 1u);
}

TEST_F(SchedulerTest, FrameLoopRefusals) {
  // Bad arguments, a null core or a zero budget, give -1. An earlier failure gives 0 and keeps its
  // first text.
  EXPECT_EQ(sched_run_until_frame_end(nullptr, 0, 0, kBudget), -1);
  EXPECT_EQ(sched_run_until_frame_end(core(), 0, 0, 0), -1);
  EXPECT_EQ(sched_advance(core(), 10), 0);  // not set up yet
  EXPECT_EQ(sched_charge_cycles(core(), 1), 0);
  EXPECT_EQ(sched_frame_counter(nullptr), 0u);
  core_fail(core(), "earlier", nullptr);
  EXPECT_EQ(sched_run_until_frame_end(core(), 0, 0, kBudget), 0);
  EXPECT_EQ(last_error(), "earlier");
}

// A frame loop whose turns can neither service an interrupt nor run an instruction (one pending
// inside interrupt service) fails closed where it stands, naming that state; an IRQ that waits
// while I is set lets the instructions run.
TEST_F(SchedulerTest, AStalledFrameLoopFailsClosed) {
  const std::string kStalled = std::string(kFrameLoopStalled) + ": ";
  const struct {
    const char* name;
    uint8_t nmi_pending, irq_pending, i_flag, nmitimen;
    int result;
    std::string text;
  } rows[] = {
      {"NMI pending", 1, 0, 0, 0x00, 0,
       kStalled + "NMI pending 1, IRQ pending 0, I 0, inside interrupt service 1, line 0, H 186."},
      {"IRQ pending, I clear", 0, 1, 0, 0x00, 0,
       kStalled + "NMI pending 0, IRQ pending 1, I 0, inside interrupt service 1, line 0, H 186."},
      {"the NMI raised at line 225", 0, 0, 1, 0x80, 0,
       kStalled + "NMI pending 1, IRQ pending 0, I 1, inside interrupt service 1, line 225, H 14."},
      {"IRQ pending, I set", 0, 1, 1, 0x00, 1, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // A failure sticks to the core, so the row needs a fresh one.
    SetUp();
    spin_program();
    native(0x00, 0x8000);
    if (r.i_flag) core()->p |= kFlagI;
    core()->nmitimen = r.nmitimen;
    // Set before the frame loop has done its set-up, which must leave this and the pending flags
    // as they are; the expected texts depend on it.
    core()->sched.in_service = 1;
    core()->sched.nmi_pending = r.nmi_pending;
    core()->sched.irq_pending = r.irq_pending;
    EXPECT_EQ(sched_run_until_frame_end(core(), 0, 0, kBudget), r.result);
    EXPECT_EQ(last_error(), r.text);
    EXPECT_EQ(core()->failed, r.result == 0);
    if (r.result == 0) {
      EXPECT_EQ(location(), "00:8000");
    }
  }
}

TEST_F(SchedulerTest, FrameRunStoresJoypadWordsAndCountsFrames) {
  spin_program();
  native(0x00, 0x8000);
  ASSERT_EQ(sched_run_until_frame_end(core(), 0xFFFF, 0x1234, kBudget), 1);
  // The low four bits of a joypad word are cleared: 0x1234 is stored as 0x1230.
  EXPECT_EQ(core()->joypad_words[0], 0xFFF0);
  EXPECT_EQ(core()->joypad_words[1], 0x1230);
  EXPECT_EQ(core()->sched.v, 240);
  EXPECT_EQ(sched_frame_counter(core()), 1u);
  ASSERT_EQ(sched_run_until_frame_end(core(), 0, 0, kBudget), 1);
  EXPECT_EQ(sched_frame_counter(core()), 2u);
}

TEST_F(SchedulerTest, FailedAudioCatchUpKeepsItsCause) {
  spin_program();
  native(0x00, 0x8000);
  core()->audio_acquired = 0;  // the bridge refuses the frame sync
  EXPECT_EQ(sched_run_until_frame_end(core(), 0, 0, kBudget), 0);
  EXPECT_EQ(last_error(), "Full Static audio synchronization failed: static APU is not acquired");
  EXPECT_EQ(location(), "STATIC-APU");
  EXPECT_EQ(core()->sched.frame_counter, 0u);
  EXPECT_EQ(core()->sched.v, 240);
  EXPECT_EQ(sched_state_valid(core()), 1);  // a snapshot of it loads, as failed
  core()->failed = 0;
  EXPECT_EQ(sched_state_valid(core()), 0);  // uncounted, it is not where a running core stands
  core()->failed = 1;
  core()->audio_acquired = 1;  // so that destruction gives the claim back
}

TEST_F(SchedulerTest, DmaTimeIsChargedAfterTheInstruction) {
  // The case starts a DMA that took 88 clocks.
  fake_case(kFakeRomWide, fake_key(0, 0, 0, 0x00, 0x8000), [](StaticCore* c) {
    // The loop charges the growth of this total on top of the instruction: 186 + 2 * 8 + 88 = 290.
    // The CPU cycle count takes in the two cycles alone.
    c->dma_clock_total += 88;
    return fake_spin(c);
  }, 2);
  native(0x00, 0x8000);
  ASSERT_EQ(sched_run_until_frame_end(core(), 0, 0, 1), 0);
  EXPECT_EQ(core()->sched.master_clock, 186u + 16 + 88);
  EXPECT_EQ(core()->sched.cpu_cycles, 2u);
}

TEST_F(SchedulerTest, UnknownCycleCountChargesThree) {
  fake_case(kFakeRomWide, fake_key(0, 0, 0, 0x00, 0x8000), fake_spin);
  native(0x00, 0x8000);
  ASSERT_EQ(sched_run_until_frame_end(core(), 0, 0, 2), 0);
  // Without a cycle count for the case, each of the two turns costs 3 * 8 = 24 clocks and is
  // counted as an unknown step.
  EXPECT_EQ(core()->sched.master_clock, 186u + 48);
  EXPECT_EQ(core()->sched.unknown_cycle_steps, 2u);
}

// A CPU position with the mode state around it, and the clocks expected for the instruction there.
// A result of 0 means that the reduced cost does not apply.
struct Fps60Row {
  const char* name;
  uint8_t bank;
  uint16_t pc;
  uint32_t active;
  uint8_t hdmaen;
  uint8_t menu;
  uint8_t in_service;
  int clocks;
};

class Fps60CostTest : public SchedulerTest, public ::testing::WithParamInterface<Fps60Row> {};

TEST_P(Fps60CostTest, CostOfTheInstruction) {
  const Fps60Row& row = GetParam();
  native(row.bank, row.pc);
  core()->fps60_active = row.active;
  core()->hdmaen = row.hdmaen;
  core_byte_at(core(), 0x73320) = row.menu;
  core()->sched.in_service = row.in_service;
  EXPECT_EQ(sched_fps60_step_clocks(core()), row.clocks);
}

// Bank 0 qualifies from ABFC up to and including B18B. The last four rows repeat the RaceCode
// position and change one condition apiece, so that each condition is shown to switch the cost off
// by itself.
INSTANTIATE_TEST_SUITE_P(
    Rows, Fps60CostTest,
    ::testing::Values(Fps60Row{"RaceCode", 0x01, 0x9000, 1, 0x7F, 0, 0, 2},
                      Fps60Row{"Bank00Start", 0x00, 0xABFC, 1, 0x7F, 0, 0, 2},
                      Fps60Row{"Bank00End", 0x00, 0xB18B, 1, 0x7F, 0, 0, 2},
                      Fps60Row{"Bank00After", 0x00, 0xB18C, 1, 0x7F, 0, 0, 0},
                      Fps60Row{"Wram", 0x7E, 0x3FFF, 1, 0x7F, 0, 0, 2},
                      Fps60Row{"WramBelow", 0x7E, 0x1FFF, 1, 0x7F, 0, 0, 0},
                      Fps60Row{"ModeOff", 0x01, 0x9000, 0, 0x7F, 0, 0, 0},
                      Fps60Row{"NoRaceDisplay", 0x01, 0x9000, 1, 0x3F, 0, 0, 0},
                      Fps60Row{"MenuOpen", 0x01, 0x9000, 1, 0x7F, 1, 0, 0},
                      Fps60Row{"InsideService", 0x01, 0x9000, 1, 0x7F, 0, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, Fps60InstructionCostsTwoClocksAndOneCycle) {
  // The case declares 5 cycles, normally 40 clocks; the reduced cost replaces both figures instead
  // of adding to them.
  fake_case(kFakeReentry, fake_key(0, 0, 0, 0x01, 0x9000), fake_spin, 5);
  native(0x01, 0x9000);
  core()->fps60_active = 1;
  core()->hdmaen = 0x7F;
  ASSERT_EQ(sched_run_until_frame_end(core(), 0, 0, 1), 0);
  EXPECT_EQ(core()->sched.master_clock, 186u + 2);
  EXPECT_EQ(core()->sched.cpu_cycles, 1u);
}

TEST_F(SchedulerTest, FrameTraceChainsDigests) {
  struct Lines {
    std::vector<std::string> lines;
    // The callback is a plain function, so the object that collects the lines travels through the
    // user pointer.
    static void add(void* user, const char* line) { static_cast<Lines*>(user)->lines.push_back(line); }
  } lines;
  start();
  core()->trace_enabled = 1;
  core()->frame_trace_callback = &Lines::add;
  core()->frame_trace_user = &lines;
  ASSERT_EQ(sched_advance(core(), 2 * 357368), 1);
  ASSERT_EQ(lines.lines.size(), 2u);
  // rfind with position 0 is a prefix test. frame_digest belongs to the latest frame by now, so
  // this also relies on both frames showing the same picture.
  EXPECT_EQ(lines.lines[0].rfind("1 " + std::string(core()->sched.frame_digest), 0), 0u);
  EXPECT_STREQ(core()->trace_first_digest, core()->sched.frame_digest);
  EXPECT_NE(core()->trace_hash, kTraceHashBasis);
}

}  // namespace

namespace {

// The frame loop's advance and the general one leave the same record from random scheduler
// states (beam positions, pending line events, H and V IRQs, a running joypad read), away from
// the frame end whose audio catch-up has one holder.
TEST_F(SchedulerTest, AdvanceWithinMatchesTheGeneralAdvance) {
  start();
  // A fixed seed repeats the same trials in each run. It must not be zero, because these shifts
  // and XORs would then yield zero for good.
  uint32_t x = 0x2545F491u;
  auto next = [&x](uint32_t range) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    return x % range;
  };
  const uint8_t nmitimen[] = {0x00, 0x01, 0x10, 0x20, 0x30, 0x81};
  const uint32_t clocks[] = {2, 8, 16, 24, 40, 64, 200, 1364, 3000};
  auto general = std::make_unique<StaticCore>();
  int fast_steps = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    SchedulerBlock& s = core()->sched;
    do s.v = uint16_t(next(262)); while (s.v >= 236 && s.v <= 240);
    s.line_length = next(4) ? kLineClocks : kShortLineClocks;
    s.h = uint16_t(next(s.line_length));
    s.refresh_done = uint8_t(next(2));
    s.refresh_position = uint16_t(531 + next(8));
    s.line_rendered = uint8_t(next(2));
    s.phase = uint8_t(next(8));
    core()->hdma_active = uint8_t(next(3) == 0 ? 1 : 0);
    core()->nmitimen = nmitimen[next(6)];
    core()->htime = uint16_t(next(340));
    core()->vtime = uint16_t(next(262));
    s.irq_condition = uint8_t(next(2));
    core()->autojoy_busy = uint8_t(next(4) == 0);
    // The two fields go together: no clocks left when idle, and 1 to 4224 while the read runs.
    s.autojoy_clocks_left = core()->autojoy_busy ? next(4224) + 1 : 0;
    const uint32_t n = clocks[next(9)] + (next(2) ? 0 : next(9));
    // Copied before either advance, so that both records start equal. The memcmp below then covers
    // the whole record, not just the scheduler block.
    std::memcpy(general.get(), core(), sizeof *general);
    // Taken now because s refers to the record that sched_advance_within is about to change.
    const uint32_t stop = core()->sched.h + n;
    EXPECT_EQ(sched_advance(general.get(), n), 1);
    EXPECT_EQ(sched_advance_within(core(), n), 1);
    fast_steps += general->sched.v == s.v && stop < kRenderPosition;
    ASSERT_EQ(std::memcmp(general.get(), core(), sizeof *general), 0) << "trial " << trial;
  }
  // Guards the test itself: over 500 of the 3000 trials must stop short of kRenderPosition, or the
  // random states would hardly cover that case.
  EXPECT_GT(fast_steps, 500);
}

// Wherever the frame loop stops (a budget spent at any instruction, DMA time of any length, the
// joypad read running, both frame lengths), the scheduler holds a state the snapshot load takes.
uint32_t stop_random(uint32_t range) {
  // Static, so the sequence goes on from call to call; the lambda that uses it in the next test
  // captures nothing and cannot hold the state. A range of 0 would divide by zero.
  static uint32_t x = 0x1234567u;
  x ^= x << 13, x ^= x >> 17, x ^= x << 5;
  return x % range;
}

TEST_F(SchedulerTest, EveryStopOfTheFrameLoopIsAValidState) {
  fake_case(kFakeRomWide, fake_key(0, 0, 0, 0x00, 0x8000), [](StaticCore* c) {
    // About one instruction in 400 adds up to 59,999 clocks, nearly 44 lines, so a single charge
    // can jump over several line events at once.
    if (stop_random(400) == 0) c->dma_clock_total += stop_random(60000);
    return fake_spin(c);
  }, 3);
  native(0x00, 0x8000);
  core()->nmitimen = 0x01;  // the automatic joypad read
  EXPECT_EQ(sched_state_valid(core()), 1);  // before the set-up
  int stops = 0;
  while (core()->sched.frame_counter < 12) {
    // Budgets of 1 to 600 instructions, far below a frame, leave the loop at many different beam
    // positions.
    ASSERT_GE(sched_run_until_frame_end(core(), 0, 0, 1 + stop_random(600)), 0);
    ASSERT_FALSE(core()->failed) << last_error();
    ASSERT_EQ(sched_state_valid(core()), 1) << "frame " << core()->sched.frame_counter << " line " << core()->sched.v
                                            << " h " << core()->sched.h;
    ++stops;
  }
  EXPECT_GT(stops, 100);
}

}  // namespace
