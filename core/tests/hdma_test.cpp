// HDMA: tables with repeat and plain entries, indirect channels, refusals, and the scheduler's
// line events.
#include <gtest/gtest.h>

#include "core/hdma.h"
#include "core/scheduler.h"
#include "ppu_scene.h"
#include "step_fixture.h"

namespace {

class HdmaTest : public CoreFixture {
 protected:
  // Channel registers $43n0-$43n7: DMAP, BBAD, table address in bank 7E, indirect bank 7E.
  void channel(uint32_t n, uint8_t dmap, uint8_t bbad, uint16_t table) {
    uint8_t* r = &core()->cpu_io_registers[0x100 + 16 * n];
    r[0] = dmap;
    r[1] = bbad;
    r[2] = uint8_t(table);
    r[3] = uint8_t(table >> 8);
    r[4] = 0x7E;
    r[7] = 0x7E;
  }
  void bytes(uint16_t at, std::initializer_list<uint8_t> values) {
    for (uint8_t v : values) core()->wram[at++] = v;
  }
  uint8_t bbus(uint32_t reg) const { return core()->bbus_registers[reg]; }
};

TEST_F(HdmaTest, RepeatEntryTransfersEveryLinePlainEntryOnlyTheFirst) {
  channel(0, 0x00, 0x26, 0x1000);
  bytes(0x1000, {0x83, 0x11, 0x22, 0x33, 0x00});
  channel(1, 0x00, 0x27, 0x1100);
  bytes(0x1100, {0x03, 0x44, 0x00});
  core()->hdmaen = 0x03;
  ASSERT_EQ(hdma_frame_init(core()), 1);
  const uint8_t expected[3][2] = {{0x11, 0x44}, {0x22, 0x44}, {0x33, 0x44}};
  for (const auto& line : expected) {
    ASSERT_EQ(hdma_run_line(core()), 1);
    EXPECT_EQ(bbus(0x26), line[0]);
    EXPECT_EQ(bbus(0x27), line[1]);
  }
  EXPECT_EQ(core()->hdma_active, 0x00);  // both read their zero entry after three lines
  EXPECT_EQ(core()->hdma_ended, 0x03);
  EXPECT_EQ(core()->hdma_bytes, 4u);
  EXPECT_EQ(core()->hdma_direct_bytes, 4u);
  ASSERT_EQ(hdma_run_line(core()), 1);
  EXPECT_EQ(core()->hdma_bytes, 4u);
}

TEST_F(HdmaTest, IndirectChannelReadsFromItsDataBank) {
  channel(2, 0x41, 0x0D, 0x1200);  // indirect, mode 1
  bytes(0x1200, {0x82, 0x00, 0x30, 0x00});
  bytes(0x3000, {0xAA, 0xBB, 0xCC, 0xDD});
  core()->hdmaen = 0x04;
  ASSERT_EQ(hdma_frame_init(core()), 1);
  EXPECT_EQ(core()->hdma_indirect_address[2], 0x3000);
  ASSERT_EQ(hdma_run_line(core()), 1);
  EXPECT_EQ(bbus(0x0D), 0xAA);
  EXPECT_EQ(bbus(0x0E), 0xBB);
  ASSERT_EQ(hdma_run_line(core()), 1);
  EXPECT_EQ(bbus(0x0D), 0xCC);
  EXPECT_EQ(bbus(0x0E), 0xDD);
  EXPECT_EQ(core()->hdma_indirect_bytes, 4u);
  EXPECT_EQ(core()->hdma_table_address[2], 0x1204);
  EXPECT_EQ(core()->hdma_ended, 0x04);
}

TEST_F(HdmaTest, ZeroFirstEntryEndsOnlyItsChannel) {
  channel(0, 0x00, 0x26, 0x1000);
  bytes(0x1000, {0x00, 0x99});
  channel(3, 0x02, 0x27, 0x1100);  // mode 2: two bytes to one register
  bytes(0x1100, {0x01, 0x12, 0x34, 0x00});
  core()->hdmaen = 0x09;
  ASSERT_EQ(hdma_frame_init(core()), 1);
  EXPECT_EQ(core()->hdma_active, 0x08);
  EXPECT_EQ(core()->hdma_ended, 0x01);
  ASSERT_EQ(hdma_run_line(core()), 1);
  EXPECT_EQ(bbus(0x26), 0x00);
  EXPECT_EQ(bbus(0x27), 0x34);
  EXPECT_EQ(core()->hdma_bytes, 2u);
}

TEST_F(HdmaTest, BBusAddressWrapsInsideThePorts) {
  channel(0, 0x01, 0xFF, 0x1000);  // mode 1 from $21FF: the second byte goes to $2100
  bytes(0x1000, {0x01, 0x77, 0x0F, 0x00});
  core()->hdmaen = 0x01;
  ASSERT_EQ(hdma_frame_init(core()), 1);
  ASSERT_EQ(hdma_run_line(core()), 1) << last_error();
  EXPECT_EQ(bbus(0xFF), 0x77);
  EXPECT_EQ(bbus(0x00), 0x0F);
  EXPECT_EQ(core()->brightness, 15);
}

TEST_F(HdmaTest, BToADirectionIsRefused) {
  channel(5, 0x80, 0x26, 0x1000);
  bytes(0x1000, {0x01, 0x11, 0x00});
  core()->hdmaen = 0x20;
  ASSERT_EQ(hdma_frame_init(core()), 1);
  EXPECT_EQ(hdma_run_line(core()), 0);
  EXPECT_EQ(last_error(), "Version 23 non-audio scheduler reached an unimplemented B-to-A HDMA transfer.");
  EXPECT_EQ(location(), "HDMA");
  EXPECT_EQ(hdma_reload_channel(core(), 8), 0);
}

TEST_F(HdmaTest, SchedulerRunsHdmaOnLines0To223AfterTheirRender) {
  channel(0, 0x00, 0x26, 0x1000);
  bytes(0x1000, {0xFF});  // repeat for 127 lines, then more below
  for (uint32_t i = 1; i < 0x200; ++i) core()->wram[0x1000 + i] = 0xFF;
  native(0x00, 0x8000);
  sched_init(core());
  core()->hdmaen = 0x01;
  // Set up at line 0 of the next frame; a change of HDMAEN in the middle of a frame waits.
  while (!(core()->sched.v == 0 && core()->sched.frame_counter == 1)) ASSERT_EQ(sched_advance(core(), 1000), 1);
  EXPECT_EQ(core()->hdma_active, 0x01);
  core()->hdmaen = 0x00;
  const uint64_t steps = core()->hdma_line_steps;
  while (core()->sched.v == 0 && core()->sched.h < 1103) ASSERT_EQ(sched_advance(core(), 1), 1);
  EXPECT_EQ(core()->sched.line_rendered, 0);  // line 0 is not shown
  EXPECT_EQ(core()->hdma_line_steps, steps);
  ASSERT_EQ(sched_advance(core(), 1), 1);
  EXPECT_EQ(core()->hdma_line_steps, steps + 1);
  EXPECT_EQ(core()->sched.h, 1104 + 2);
  while (!(core()->sched.v == 1 && core()->sched.h >= 1103)) ASSERT_EQ(sched_advance(core(), 1), 1);
  EXPECT_EQ(core()->sched.line_rendered, 1);  // line 1, before its HDMA step
  EXPECT_EQ(core()->hdma_line_steps, steps + 1);
  while (core()->sched.frame_counter == 1) ASSERT_EQ(sched_advance(core(), 1000), 1);
  EXPECT_EQ(core()->hdma_line_steps, 224u);  // lines 0-223 only
  EXPECT_EQ(core()->sched.lines_rendered, 2u * 224);  // lines 1-224 of both frames
  while (core()->sched.v != 1) ASSERT_EQ(sched_advance(core(), 1000), 1);
  EXPECT_EQ(core()->hdma_active, 0x00);  // HDMAEN 0 took effect at line 0
}

// Frame row r shows line r + 1, rendered after the HDMA steps of lines 0 to r: a scroll table's
// first entry shows on row 0.
TEST_F(HdmaTest, ScrollTableShowsFromFrameRowZero) {
  PpuScene scene(core());
  scene.line_numbered_bg1();
  channel(0, 0x02, 0x0E, 0x1000);  // mode 2: both bytes to BG1VOFS
  bytes(0x1000, {0x83, 10, 0, 20, 0, 30, 0, 0x01, 40, 0, 0x00});  // lines 0-2 repeat, line 3 on
  native(0x00, 0x8000);
  sched_init(core());
  core()->hdmaen = 0x01;
  // Set up at line 0 of the second frame, which is complete at its line 240.
  while (core()->sched.frame_counter < 2) ASSERT_EQ(sched_advance(core(), 1000), 1);
  const struct {
    uint32_t row;
    int line;  // the background line shown: row + 1 + the scroll of line row's step
  } rows[] = {{0, 1 + 10}, {1, 2 + 20}, {2, 3 + 30}, {3, 4 + 40}, {4, 5 + 40}, {223, (224 + 40) & 255}};
  for (const auto& r : rows) EXPECT_EQ(scene.bg_line_at(7, r.row), r.line) << "row " << r.row;
}

TEST_F(HdmaTest, FailedFrameSetUpStopsTheAdvance) {
  channel(0, 0x00, 0x26, 0x1000);
  bytes(0x1000, {0x01, 0x11, 0x00});
  core()->hdmaen = 0x01;
  native(0x00, 0x8000);
  sched_init(core());
  core()->sched.v = 261;
  core()->sched.h = 1300;
  events_.stop_on_type = kEventBusRead;  // the table read of the set-up is refused
  record(kEventMaskBus);
  EXPECT_EQ(sched_advance(core(), 1000), 0);
  EXPECT_EQ(core()->sched.v, 0);
  EXPECT_EQ(core()->sched.h, 0);
}

}  // namespace
