/*
 * Drives the sound CPU's I/O page on a bare instance with no interpreter running: registers are
 * read and written directly, and time passes only through timer ticks or advances. Each tick moves
 * the timers and adds one owed DSP step, which is performed when a DSP data read or an explicit
 * catch-up needs it. The fixture resets one shared vx3 instance before each of its tests and hooks
 * recorders into its callbacks, so the tests can compare registers, timer fields, owed steps and
 * reported calls. The last test works without the fixture and checks that the instances do not
 * share state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "apu_instance.h"
#include "audio/smp_link.h"

namespace {

struct PortCall {
  uint16_t pc;
  uint32_t direction, port;
  uint8_t value;
};
std::vector<PortCall> g_port_calls;
// Both recorders ignore their first argument and append to these globals, so SetUp has to empty
// them or calls from an earlier test would be counted.
std::vector<std::pair<uint8_t, uint8_t>> g_dsp_writes;

void record_port(void*, uint16_t pc, uint32_t direction, uint32_t port, uint8_t value) {
  g_port_calls.push_back({pc, direction, port, value});
}
void record_dsp(void*, uint16_t, uint8_t reg, uint8_t value) { g_dsp_writes.push_back({reg, value}); }

// The vx3 instance's I/O page on a freshly reset S-SMP and S-DSP.
class SmpLink : public ::testing::Test {
 protected:
  ApuInstance* inst = apu_instance_vx3();
  SmpState* s = &inst->smp;

  // Also called from inside TimerPeriods to start each row from a fresh reset, so it must stay
  // repeatable.
  void SetUp() override {
    smp_reset(s);
    sdsp_sync_reset_vx3(&inst->sync);
    std::memset(inst->port_in, 0, sizeof inst->port_in);
    inst->dsp_error_set = inst->dsp_error_code = inst->dsp_error_step = 0;
    inst->callbacks = ApuCallbacks{nullptr, nullptr, record_dsp, record_port, nullptr};
    // The port callback reports this value as its pc; PortsAndControl expects it back.
    inst->noted_pc = 0x1234;
    g_port_calls.clear();
    g_dsp_writes.clear();
  }
  // The instance outlives the fixture, so the recorders are unhooked here.
  void TearDown() override { inst->callbacks = ApuCallbacks{}; }
  uint8_t rd(uint16_t a) { return smp_io_read_vx3(s, a); }
  void wr(uint16_t a, uint8_t v) { smp_io_write_vx3(s, a, v); }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) smp_timers_tick_vx3(s);
  }
};

TEST_F(SmpLink, ResetValues) {
  EXPECT_EQ(s->pc, 0xFFC0);
  EXPECT_EQ(s->sp, 0xEF);
  EXPECT_EQ(s->flag_z, 1);
  EXPECT_EQ(s->ipl_visible, 1);
  EXPECT_EQ(s->fail_expected, 0xFF);
  EXPECT_EQ(s->aram, inst->aram);
  // One bit for each ARAM byte, 8192 * 8 = 65536: after a reset the whole RAM counts as known.
  for (int i = 0; i < 8192; ++i) ASSERT_EQ(inst->known[i], 0xFF);
  EXPECT_EQ(inst->sync.dsp.aram, inst->aram);
  EXPECT_EQ(inst->sync.dsp.regs[kDspFlg], 0xE0);
  EXPECT_EQ(inst->sync.dsp.master_volume, 32768);
  EXPECT_EQ(inst->sync.dsp.noise, 0x4000);
  EXPECT_EQ(inst->sync.pending_steps, 0);
}

// Timers 0 and 1 divide by 128 and timer 2 by 16, then by the target. Target 3 on timer 1 gives 3
// * 128 = 384 cycles; target 0 counts as 256, so timer 2 needs 256 * 16 = 4096.
TEST_F(SmpLink, TimerPeriods) {
  struct Row {
    int timer;
    uint8_t target;
    int cycles_per_step;
  } rows[] = {{0, 1, 128}, {1, 3, 384}, {2, 0, 4096}, {2, 1, 16}};
  for (const Row& row : rows) {
    SetUp();
    wr(0xFA + row.timer, row.target);
    wr(0xF1, static_cast<uint8_t>(1u << row.timer));
    ticks(row.cycles_per_step - 1);
    EXPECT_EQ(s->timers[row.timer].output, 0) << row.timer << "/" << int(row.target);
    ticks(1);
    EXPECT_EQ(s->timers[row.timer].output, 1) << row.timer << "/" << int(row.target);
    // Fifteen more steps after the first make 16, which wraps to 0 in four bits.
    ticks(row.cycles_per_step * 15);
    EXPECT_EQ(s->timers[row.timer].output, 0) << "output is four bits";
  }
}

TEST_F(SmpLink, OutputReadClearsAndPrescalerRunsWhileDisabled) {
  wr(0xFB, 1);
  ticks(100);
  EXPECT_EQ(s->timers[1].prescaler, 100);
  EXPECT_EQ(s->timers[1].output, 0);
  wr(0xF1, 0x02);  // enabling keeps the prescaler: the first step comes early
  // The prescaler stood at 100, so 28 cycles complete the 128 of the first step.
  ticks(28);
  EXPECT_EQ(rd(0xFE), 1);
  EXPECT_EQ(rd(0xFE), 0);
  ticks(128 * 3);
  wr(0xF1, 0x02);  // already on: counter and output kept
  EXPECT_EQ(s->timers[1].output, 3);
  wr(0xF1, 0x00);
  wr(0xF1, 0x02);  // off then on: cleared
  EXPECT_EQ(s->timers[1].output, 0);
  // Register accesses cost no cycles here; only ticks raise the budget. The same sum is still owed
  // to the DSP because nothing has touched its data register.
  EXPECT_EQ(s->cycle_budget, 100 + 28 + 384);
  EXPECT_EQ(inst->sync.pending_steps, 100 + 28 + 384);
}

TEST_F(SmpLink, AdvanceMatchesTicks) {
  // 15 + 11 = 26 cycles: one step of 16 and a remainder of 10.
  s->timers[2].prescaler = 15;
  s->timers[2].enabled = 1;
  s->timers[2].target = 1;
  smp_timers_advance_vx3(s, 11);
  EXPECT_EQ(s->timers[2].prescaler, 10);
  EXPECT_EQ(s->timers[2].output, 1);
  EXPECT_EQ(s->cycle_budget, 11);
  EXPECT_EQ(inst->sync.pending_steps, 11);
  // Every advance the interpreter uses equals the same number of ticks.
  for (uint32_t n : {2u, 3u, 4u, 8u, 11u, 16u}) {
    for (uint8_t start : {uint8_t{0}, uint8_t{5}, uint8_t{15}, uint8_t{127}}) {
      SmpState a{}, b{};
      for (int t = 0; t < 3; ++t) {
        // Timer 2's prescaler stays below 16, so the start is masked: 127 becomes 15, and all
        // three timers then step on the first cycle.
        a.timers[t] = SmpTimer{1, 2, static_cast<uint8_t>(t == 2 ? start & 15 : start), 1, 3};
      }
      b = a;
      smp_timers_advance_vx3(&a, n);
      for (uint32_t i = 0; i < n; ++i) smp_timers_tick_vx3(&b);
      EXPECT_EQ(std::memcmp(a.timers, b.timers, sizeof a.timers), 0) << n << " from " << int(start);
    }
  }
}

TEST_F(SmpLink, DspAddressAndData) {
  inst->sync.dsp.regs[0x05] = 0x9A;
  // Bit 7 stays in the address register, but a data read drops it: $85 reads register $05.
  wr(0xF2, 0x85);
  EXPECT_EQ(rd(0xF2), 0x85);
  EXPECT_EQ(rd(0xF3), 0x9A);  // reads mirror $00-$7F
  wr(0xF3, 0x11);
  EXPECT_EQ(inst->sync.dsp.regs[0x05], 0x9A);  // writes above $7F go nowhere
  EXPECT_TRUE(g_dsp_writes.empty());
  wr(0xF2, 0x4C);
  wr(0xF3, 0x81);
  // A write to $4C shows up in new_kon, and the callback gets the register with its value.
  EXPECT_EQ(inst->sync.dsp.new_kon, 0x81);
  ASSERT_EQ(g_dsp_writes.size(), 1u);
  EXPECT_EQ(g_dsp_writes[0], std::make_pair(uint8_t{0x4C}, uint8_t{0x81}));
}

TEST_F(SmpLink, DspSeesAccessesAtTheirCycle) {
  ticks(64);
  EXPECT_EQ(inst->sync.pending_steps, 64);
  EXPECT_EQ(inst->sync.dsp.steps_performed, 0u);
  wr(0xF2, 0x6C);
  EXPECT_EQ(rd(0xF3), 0xE0);  // the read first runs the owed steps
  EXPECT_EQ(inst->sync.dsp.steps_performed, 64u);
  EXPECT_EQ(inst->sync.pending_steps, 0);
  ticks(5);
  sdsp_catch_up_vx3(&inst->sync);
  // The step counter wraps at 32, so 64 + 5 steps leave it at 5.
  EXPECT_EQ(inst->sync.dsp.step, 69 % 32);
}

TEST_F(SmpLink, DspErrorsGoToTheLatchAndKeepTheFirst) {
  inst->sync.dsp.reg_written[0] = 0;  // register $02 now unreadable
  wr(0xF2, 0x02);
  ticks(3);
  EXPECT_EQ(rd(0xF3), 0);
  EXPECT_EQ(inst->dsp_error_set, 1);
  EXPECT_EQ(inst->dsp_error_code, kSdspUnwrittenRead & 0xFF);
  // The latch holds the step at which the error arose: three ticks were owed, and the read
  // performed them first.
  EXPECT_EQ(inst->dsp_error_step, 3);
  // Clears the DSP's own error but not the instance's latch, then sets a step outside 0 to 31 to
  // raise a second error. The DSP must report the new one while the latch keeps the old.
  inst->sync.dsp.error = 0;
  inst->sync.dsp.step = 40;
  ticks(1);
  sdsp_catch_up_vx3(&inst->sync);
  EXPECT_EQ(inst->sync.dsp.error, kSdspBadStep);
  EXPECT_EQ(inst->dsp_error_code, kSdspUnwrittenRead & 0xFF);
  // Owed steps are dropped even when the catch-up fails.
  EXPECT_EQ(inst->sync.pending_steps, 0);
}

TEST_F(SmpLink, PortsAndControl) {
  inst->port_in[0] = 0xAA;
  inst->port_in[3] = 0x33;
  EXPECT_EQ(rd(0xF4), 0xAA);
  wr(0xF4, 0x5C);
  EXPECT_EQ(inst->aram[0xF4], 0x5C);  // where the CPU side reads it
  EXPECT_EQ(rd(0xF4), 0xAA);          // the S-SMP reads the CPU's latch
  wr(0xF7, 0x77);
  // Two reads and two writes, in call order: direction 0 is a read by the S-SMP, 1 a write, and
  // the port is the address less $F4.
  ASSERT_EQ(g_port_calls.size(), 4u);
  EXPECT_EQ(g_port_calls[0].direction, 0u);
  EXPECT_EQ(g_port_calls[0].value, 0xAA);
  EXPECT_EQ(g_port_calls[1].direction, 1u);
  EXPECT_EQ(g_port_calls[1].value, 0x5C);
  EXPECT_EQ(g_port_calls[3].port, 3u);
  EXPECT_EQ(g_port_calls[3].pc, 0x1234);

  // Bit 4 clears input ports 0 and 1, bit 5 ports 2 and 3, and bit 7 shows the boot program. $10
  // therefore leaves port 3 alone, and $30 clears all four and hides the boot program.
  wr(0xF1, 0x10);
  EXPECT_EQ(inst->port_in[0], 0);
  EXPECT_EQ(inst->port_in[3], 0x33);
  inst->port_in[1] = 1;
  wr(0xF1, 0x30);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(inst->port_in[i], 0) << i;
  EXPECT_EQ(s->ipl_visible, 0);
  wr(0xF1, 0x80);
  EXPECT_EQ(s->ipl_visible, 1);
  // The control register reads 0 although $80 was just written to it.
  EXPECT_EQ(rd(0xF1), 0);
  EXPECT_EQ(rd(0xF0), 0);
  EXPECT_EQ(rd(0xFA), 0);

  // $F8 and $F9 act as plain storage.
  wr(0xF8, 0x12);
  wr(0xF9, 0x34);
  EXPECT_EQ(rd(0xF8), 0x12);
  EXPECT_EQ(rd(0xF9), 0x34);
}

TEST(SmpLinkInstances, EachInstanceHasItsOwnState) {
  ApuInstance* all[4] = {apu_instance_game(), apu_instance_player(), apu_instance_vx2(), apu_instance_vx3()};
  for (ApuInstance* a : all) {
    smp_reset(&a->smp);
    std::memset(a->port_in, 0, 4);
  }
  // Only vx2's latch is set, so a read through the game instance must still give 0; the single
  // player tick must likewise add no owed step to the game.
  apu_instance_vx2()->port_in[0] = 0x42;
  EXPECT_EQ(smp_io_read_vx2(&apu_instance_vx2()->smp, 0xF4), 0x42);
  EXPECT_EQ(smp_io_read_game(&apu_instance_game()->smp, 0xF4), 0);
  smp_timers_tick_player(&apu_instance_player()->smp);
  EXPECT_EQ(apu_instance_player()->sync.pending_steps, 1);
  EXPECT_EQ(apu_instance_game()->sync.pending_steps, 0);
}

}  // namespace
