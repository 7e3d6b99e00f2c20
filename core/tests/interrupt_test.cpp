// Interrupt service: entry, trampolines, the first-epoch handler with its palette DMA, the later
// handlers, the loop limits, and interrupts inside whole frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/interrupt.h"
#include "core/ppu_ports.h"
#include "core/scheduler.h"
#include "ppu_scene.h"
#include "step_fixture.h"

namespace {

constexpr uint64_t kBudget = 50000000;
constexpr const char* kLaterNmiText = "Version 22 later NMI trampoline target is outside the ROM-proved epoch family.";
constexpr const char* kIrqText = "Version 22 IRQ trampoline target is outside the ROM-proved epoch family.";
constexpr const char* kTrampolineText = "Version 22 semantic interrupt did not find a proved low-WRAM JML trampoline.";
constexpr const char* kLaterNoReturn =
    "Version 22 later interrupt handler did not return to the interrupted main-core boundary.";
constexpr const char* kFirstNoReturn =
    "Version 22 first-epoch semantic NMI did not RTI to its interrupted main-core boundary.";

// A palette of 256 BGR555 colours, low byte first (bit 15 clear).
uint8_t palette_byte(uint32_t i) { return uint8_t((i * 5 + 1) & (i & 1 ? 0x7F : 0xFF)); }

class InterruptTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    set_vectors(0x0000, 0x0004);
    trampoline(0, 0x0F8000);
    trampoline(4, 0x00EC5B);
    // The interrupted boundary: native, 8-bit A and index, a stack in page $1F.
    native(0x00, 0x8123, 1, 1);
    core()->s = 0x1FF0;
    core()->d = 0x1234;
    core()->db = 0x7E;
    core()->a = 0xAB01;
    core()->x = 0x0002;
    core()->y = 0x0003;
  }
  void set_vectors(uint16_t nmi, uint16_t irq) {
    image()[0x7FEA] = uint8_t(nmi);
    image()[0x7FEB] = uint8_t(nmi >> 8);
    image()[0x7FEE] = uint8_t(irq);
    image()[0x7FEF] = uint8_t(irq >> 8);
  }
  void trampoline(uint32_t at, uint32_t target, uint8_t opcode = 0x5C) {
    core()->wram[at] = opcode;
    core()->wram[at + 1] = uint8_t(target);
    core()->wram[at + 2] = uint8_t(target >> 8);
    core()->wram[at + 3] = uint8_t(target >> 16);
  }
  uint16_t wram16(uint32_t at) const { return uint16_t(core()->wram[at] | core()->wram[at + 1] << 8); }
  void set_wram16(uint32_t at, uint16_t v) {
    core()->wram[at] = uint8_t(v);
    core()->wram[at + 1] = uint8_t(v >> 8);
  }
  void expect_boundary() {
    EXPECT_EQ(core()->pb, 0x00);
    EXPECT_EQ(core()->pc, 0x8123);
    EXPECT_EQ(core()->s, 0x1FF0);
  }
  // A native main program spinning at 00:8000 with 8-bit registers.
  void main_spin() {
    fake_case(kFakeRomWide, fake_key(0, 1, 1, 0x00, 0x8000), fake_spin, 3);
    native(0x00, 0x8000, 1, 1);
    core()->s = 0x1FF0;
  }
  // The later handlers: an RTI at each entry.
  void later_rti() {
    for (uint16_t entry : {0xEC1A, 0xEC5B}) {
      fake_case(kFakeLater, fake_key(0, 1, 1, 0x00, entry), fake_rti);
      fake_case(kFakeLater, fake_key(0, 0, 0, 0x00, entry), fake_rti);
    }
  }
};

struct TrampolineRow {
  const char* name;
  int is_nmi;
  uint16_t vector;
  uint8_t opcode;
  uint32_t target;
  const char* text;
  const char* location;
};

class TrampolineTest : public InterruptTest, public ::testing::WithParamInterface<TrampolineRow> {};

TEST_P(TrampolineTest, RefusesUnprovedTargets) {
  const TrampolineRow& row = GetParam();
  set_vectors(row.vector, row.vector);
  trampoline(row.vector <= 4 ? row.vector : 0, row.target, row.opcode);
  EXPECT_EQ(cpu_service_interrupt(core(), row.is_nmi), 0);
  EXPECT_EQ(last_error(), row.text);
  EXPECT_EQ(location(), row.location);
  EXPECT_EQ(core()->s, 0x1FF0 - 4);  // PB, PC and P were pushed
  EXPECT_EQ(row.is_nmi ? core()->nmi_services : core()->irq_services, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TrampolineTest,
    ::testing::Values(
        TrampolineRow{"LaterNmiOffByOne", 1, 0x0000, 0x5C, 0x00EC1B, kLaterNmiText, "00:0000"},
        TrampolineRow{"NmiToTheIrqHandler", 1, 0x0000, 0x5C, 0x00EC5B, kLaterNmiText, "00:0000"},
        TrampolineRow{"IrqToTheFirstEpoch", 0, 0x0004, 0x5C, 0x0F8000, kIrqText, "00:0004"},
        TrampolineRow{"IrqNotAJml", 0, 0x0004, 0xDC, 0x00EC5B, kTrampolineText, "00:0004"},
        TrampolineRow{"VectorAboveFour", 1, 0x0005, 0x5C, 0x0F8000, kTrampolineText, "00:0005"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InterruptTest, EmulationModeIsRefusedBeforeAnyPush) {
  core()->e = 1;
  EXPECT_EQ(cpu_service_nmi(core()), 0);
  EXPECT_EQ(last_error(), "Version 22 main-core semantic interrupt service requires the reached native-mode CPU state.");
  EXPECT_EQ(location(), "00:8123");
  EXPECT_EQ(core()->s, 0x1FF0);
  EXPECT_EQ(core()->nmi_services, 0u);
}

TEST_F(InterruptTest, FirstEpochHandlerWithPaletteDma) {
  set_wram16(0x90, 0x004C);  // D+$90 asks for the palette upload
  for (uint32_t i = 0; i < 512; ++i) core()->wram[0x046C + i] = palette_byte(i);
  core()->wram[0x42] = 0x0F;  // INIDISP value
  core()->wram[0x08] = 5;
  set_wram16(0x1FFC, 0x1234);
  core()->cpu_io_registers[0x18] = 0x80;  // joypad 1 word $1080
  core()->cpu_io_registers[0x19] = 0x10;
  core()->cpu_io_registers[0x1A] = 0x40;  // joypad 2 word $0040
  set_wram16(0x0A, 0x0080);  // previous joypad 1 word
  set_wram16(0x0E, 0x0001);  // pressed buttons so far
  set_wram16(0x0C, 0x0000);
  set_wram16(0x10, 0x0000);
  record(kEventMaskInstruction);
  const uint8_t p_before = core()->p;

  ASSERT_EQ(cpu_service_nmi(core()), 1) << last_error();
  expect_boundary();
  EXPECT_EQ(core()->p, p_before);
  EXPECT_EQ(core()->a, 0xAB01);
  EXPECT_EQ(core()->x, 0x0002);
  EXPECT_EQ(core()->y, 0x0003);
  EXPECT_EQ(core()->d, 0x1234);
  EXPECT_EQ(core()->db, 0x7E);
  for (uint32_t i = 0; i < 512; ++i) ASSERT_EQ(core()->cgram[i], palette_byte(i)) << i;
  EXPECT_EQ(wram16(0x90), 0x0000);
  EXPECT_EQ(core()->wram[0x0424], 0x00);  // cleared after starting the DMA
  EXPECT_EQ(core()->cpu_io_registers[0x112], 0x6C);  // channel 1's A1T moved past the palette
  EXPECT_EQ(core()->cpu_io_registers[0x113], 0x06);
  EXPECT_EQ(core()->force_blank, 0);
  EXPECT_EQ(core()->brightness, 15);
  EXPECT_EQ(core()->nmi_flag, 0);  // acknowledged through $4210
  EXPECT_EQ(core()->wram[0x08], 6);
  EXPECT_EQ(wram16(0x1FFC), 0x1235);
  EXPECT_EQ(wram16(0x0A), 0x1080);
  EXPECT_EQ(wram16(0x0E), 0x1000);
  EXPECT_EQ(wram16(0x0C), 0x0040);
  EXPECT_EQ(wram16(0x10), 0x0040);

  // JML, REP #$34, then the handler and the DMA block: the palette path passes 0F:A21A-0F:A23D
  // and returns to 0F:8019.
  const auto before = events_.of_type(kEventBeforeInstruction);
  ASSERT_GE(before.size(), 4u);
  EXPECT_EQ(before[0].value, 0x000000u);  // the JML at 00:0000
  EXPECT_EQ(before[1].value, 0x0F8000u);
  EXPECT_EQ(before[2].value, 0x0F8002u);
  std::vector<uint32_t> addresses;
  for (const auto& e : before) addresses.push_back(e.value);
  auto index_of = [&](uint32_t a) { return std::find(addresses.begin(), addresses.end(), a) - addresses.begin(); };
  ASSERT_LT(size_t(index_of(0x0FA23D)), addresses.size());
  EXPECT_EQ(addresses[index_of(0x0FA23D) + 1], 0x0F8019u);
  EXPECT_EQ(addresses.back(), 0x0F806Bu);
  EXPECT_EQ(core()->instructions, addresses.size());
}

TEST_F(InterruptTest, FirstEpochHandlerWithoutPaletteSkipsTheDmaBlock) {
  record(kEventMaskInstruction);
  ASSERT_EQ(cpu_service_nmi(core()), 1) << last_error();
  expect_boundary();
  for (const auto& e : events_.of_type(kEventBeforeInstruction)) {
    EXPECT_FALSE(e.value >= 0x0FA21A && e.value <= 0x0FA23D);
    EXPECT_FALSE(e.value >= 0x0F8014 && e.value <= 0x0F801C);
  }
  EXPECT_EQ(core()->cgram[0], 0);
}

TEST_F(InterruptTest, FirstEpochHandlerThatNeverReturns) {
  core()->autojoy_busy = 1;  // with the scheduler stopped the joypad wait never ends
  EXPECT_EQ(cpu_service_nmi(core()), 0);
  EXPECT_EQ(last_error(), kFirstNoReturn);
  EXPECT_EQ(location(), "0F:8000");
  EXPECT_EQ(core()->instructions, 2u + kFirstEpochInstructionLimit);
}

TEST_F(InterruptTest, HandlerContextChecks) {
  native(0x0F, 0x8002, 1, 0);
  EXPECT_EQ(first_nmi_shard(core()), 0);
  EXPECT_EQ(location(), "0F:8002");
  EXPECT_EQ(last_error().rfind("Generated context mismatch at 0F:8002: expected E0M0X0", 0), 0u) << last_error();

  SetUp();
  native(0x0F, 0xA21C, 1, 0);
  core()->db = 0x0F;
  core()->d = 0x0100;  // D must be $0000
  EXPECT_EQ(nmi_dma_shard(core()), 0);
  EXPECT_EQ(location(), "0F:A21C");

  struct {
    int (*fn)(StaticCore*);
    uint8_t bank;
    uint16_t pc;
    const char* text;
  } unknown[] = {{first_nmi_shard, 0x0F, 0x8001, "Unknown Version 16 first-NMI semantic context."},
                 {first_nmi_shard, 0x00, 0x8002, "Unknown Version 16 first-NMI semantic context."},
                 {nmi_dma_shard, 0x0F, 0xA23E, "Unknown Version 18 optional NMI DMA semantic context."},
                 {nmi_dma_shard, 0x0F, 0xA21B, "Unknown Version 18 optional NMI DMA semantic context."}};
  for (const auto& row : unknown) {
    SetUp();
    native(row.bank, row.pc);
    EXPECT_EQ(row.fn(core()), 0);
    EXPECT_EQ(last_error(), row.text);
  }
}

TEST_F(InterruptTest, LaterHandlersRunToTheirReturn) {
  later_rti();
  trampoline(0, 0x00EC1A);
  ASSERT_EQ(cpu_service_nmi(core()), 1) << last_error();
  expect_boundary();
  EXPECT_EQ(core()->nmi_flag, 1);
  EXPECT_EQ(core()->instructions, 2u);  // the JML and the RTI
  ASSERT_EQ(cpu_service_irq(core()), 1) << last_error();
  expect_boundary();
  EXPECT_EQ(core()->irq_flag, 1);
  EXPECT_EQ(core()->irq_services, 1u);
}

TEST_F(InterruptTest, LaterHandlerThatNeverReturns) {
  fake_case(kFakeLater, fake_key(0, 1, 1, 0x00, 0xEC5B), fake_spin);
  EXPECT_EQ(cpu_service_irq(core()), 0);
  EXPECT_EQ(last_error(), kLaterNoReturn);
  EXPECT_EQ(location(), "00:EC5B");
  EXPECT_EQ(core()->instructions, 1u + kLaterHandlerInstructionLimit);
}

TEST_F(InterruptTest, LaterHandlerKeepsTheFirstFailure) {
  EXPECT_EQ(cpu_service_irq(core()), 0);  // no case at 00:EC5B
  EXPECT_EQ(last_error(), "Unknown Version 22 later interrupt fixed context.");
  EXPECT_EQ(core()->instructions, 1u);
}

TEST_F(InterruptTest, FramesWithTheFirstEpochNmi) {
  main_spin();
  core()->nmitimen = 0x81;  // NMI and automatic joypad read
  set_wram16(0x0A, 0x0000);
  record(kEventMaskFrameEnd);
  for (uint64_t frame = 1; frame <= 3; ++frame) {
    ASSERT_EQ(sched_run_until_frame_end(core(), 0x8000, 0x0000, kBudget), 1) << last_error();
    EXPECT_EQ(core()->sched.nmi_completed, frame);
    EXPECT_EQ(core()->wram[0x08], frame);
    EXPECT_EQ(core()->pc, 0x8000);
  }
  EXPECT_EQ(core()->sched.autojoy_completed, 3u);
  EXPECT_EQ(wram16(0x0A), 0x8000);  // the handler waited for the read and took its word
  EXPECT_EQ(wram16(0x0E), 0x8000);  // B newly pressed in the first frame
  EXPECT_EQ(core()->sched.in_service, 0);
  EXPECT_EQ(sched_frame_counter(core()), 3u);
}

TEST_F(InterruptTest, FrameEndFailureInsideTheHandlerKeepsItsCause) {
  main_spin();
  fake_case(kFakeLater, fake_key(0, 1, 1, 0x00, 0xEC1A), fake_spin);  // spins past line 240
  trampoline(0, 0x00EC1A);
  core()->nmitimen = 0x80;
  core()->audio_acquired = 0;
  EXPECT_EQ(sched_run_until_frame_end(core(), 0, 0, kBudget), 0);
  EXPECT_EQ(last_error(), "Full Static audio synchronization failed: static APU is not acquired");
  EXPECT_EQ(core()->sched.v, 240);
  core()->audio_acquired = 1;  // so that destruction gives the claim back
}

TEST_F(InterruptTest, NmiOncePerFrameAndLateNmi) {
  later_rti();
  trampoline(0, 0x00EC1A);
  main_spin();
  core()->nmitimen = 0x81;
  ASSERT_EQ(sched_run_until_frame_end(core(), 0, 0, kBudget), 1);
  EXPECT_EQ(core()->sched.nmi_completed, 1u);
  // The rest of vertical blanking brings no second NMI.
  ASSERT_EQ(sched_run_until_frame_end(core(), 0, 0, kBudget), 1);
  EXPECT_EQ(core()->sched.nmi_completed, 2u);

  // Enabling the NMI on line 230 of a frame without one raises it after that instruction.
  core()->nmitimen = 0;
  ASSERT_EQ(sched_run_until_frame_end(core(), 0, 0, kBudget), 1);  // to line 240 without NMI
  EXPECT_EQ(core()->sched.nmi_completed, 2u);
  fake_surfaces_reset();
  later_rti();
  fake_case(kFakeRomWide, fake_key(0, 1, 1, 0x00, 0x8000), [](StaticCore* c) {
    if (c->sched.v == 230) c->nmitimen = 0x80;  // the game writes NMITIMEN
    return fake_spin(c);
  }, 3);
  ASSERT_EQ(sched_run_until_frame_end(core(), 0, 0, kBudget), 1);
  EXPECT_EQ(core()->sched.nmi_completed, 3u);
}

TEST_F(InterruptTest, IrqWaitsWhileIIsSet) {
  later_rti();
  main_spin();
  core()->p |= kFlagI;
  core()->nmitimen = 0x10;  // H-IRQ at H 4 of every line
  core()->htime = 0;
  ASSERT_EQ(sched_run_until_frame_end(core(), 0, 0, 1000), 0);
  EXPECT_EQ(core()->sched.irq_pending, 1);
  EXPECT_EQ(core()->sched.irq_completed, 0u);
  core()->p &= uint8_t(~kFlagI);  // CLI
  ASSERT_EQ(sched_run_until_frame_end(core(), 0, 0, 1000), 0);
  EXPECT_GT(core()->sched.irq_completed, 0u);
  EXPECT_EQ(core()->pc, 0x8000);
}

// A raster interrupt: the handler at 00:EC5B writes BG1's vertical scroll 64 and returns.
struct RasterRow {
  const char* name;
  uint8_t nmitimen;  // V IRQ, or H and V IRQ
  uint16_t htime;
  uint32_t first_row;  // the first frame row that shows the new scroll
};

class RasterIrqTest : public InterruptTest, public ::testing::WithParamInterface<RasterRow> {};

int write_bg1_vscroll(StaticCore* core) {
  if (!ppu_port_write(core, 0x210E, 64) || !ppu_port_write(core, 0x210E, 0)) return 0;
  return fake_rti(core);
}

// The write shows from the row of the next line rendered after it (line V on row V - 1): an IRQ
// on line 100 before its render position changes row 99 on, one after it row 100 on.
TEST_P(RasterIrqTest, WriteShowsFromTheNextRowRendered) {
  const RasterRow& row = GetParam();
  PpuScene scene(core());
  scene.line_numbered_bg1();
  main_spin();
  for (uint32_t m = 0; m < 2; ++m) fake_case(kFakeLater, fake_key(0, m, m, 0x00, 0xEC5B), write_bg1_vscroll);
  core()->nmitimen = row.nmitimen;
  core()->vtime = 100;
  core()->htime = row.htime;
  ASSERT_EQ(sched_run_until_frame_end(core(), 0, 0, kBudget), 1) << last_error();
  EXPECT_EQ(core()->sched.irq_completed, 1u);
  for (uint32_t r : {0u, row.first_row - 1, row.first_row, 223u}) {
    const int line = int((r + 1 + (r >= row.first_row ? 64 : 0)) & 255);
    EXPECT_EQ(scene.bg_line_at(9, r), line) << "row " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, RasterIrqTest,
                         ::testing::Values(RasterRow{"VIrqAtLine100", 0x20, 0, 99},
                                           RasterRow{"HvIrqBeforeTheRenderPosition", 0x30, 99, 99},    // H 400
                                           RasterRow{"HvIrqAfterTheRenderPosition", 0x30, 300, 100}),  // H 1204
                         [](const auto& info) { return std::string(info.param.name); });

uint32_t interrupt_random(uint32_t range) {
  static uint32_t x = 0x2468ACEu;
  x ^= x << 13, x ^= x >> 17, x ^= x << 5;
  return x % range;
}

// Wherever a frame run stops (at its frame end or at a budget spent at any instruction) with the
// NMI and the V-IRQ on, the game turning the NMI on and off, setting and clearing I, and taking
// DMA time of up to a frame and a half, the interrupt state is one the snapshot load takes:
// nothing in service, the NMI raised and pending only where the frame raises it.
TEST_F(InterruptTest, EveryStopWithInterruptsIsAValidState) {
  later_rti();
  trampoline(0, 0x00EC1A);
  main_spin();
  fake_case(kFakeRomWide, fake_key(0, 1, 1, 0x00, 0x8000), [](StaticCore* c) {
    const uint32_t r = interrupt_random(20000);
    if (r < 5) c->dma_clock_total += interrupt_random(r == 0 ? 540000 : 60000);
    else if (r < 40) c->nmitimen ^= 0x80;
    else if (r < 200) c->p ^= kFlagI;
    else if (r < 210) c->vtime = uint16_t(interrupt_random(262));
    return fake_spin(c);
  }, 3);
  core()->nmitimen = 0xA1;  // NMI, V-IRQ, automatic joypad read
  core()->vtime = 100;
  int stops = 0, pending = 0, carried = 0;
  while (core()->sched.frame_counter < 30) {
    ASSERT_GE(sched_run_until_frame_end(core(), 0, 0, 1 + interrupt_random(1500)), 0);
    ASSERT_FALSE(core()->failed) << last_error();
    const SchedulerBlock& s = core()->sched;
    ASSERT_EQ(sched_state_valid(core()), 1) << "frame " << s.frame_counter << " line " << s.v << " h " << s.h
                                            << " NMI pending " << int(s.nmi_pending) << " raised "
                                            << int(s.nmi_this_frame) << " IRQ pending " << int(s.irq_pending);
    pending += s.nmi_pending || s.irq_pending;
    carried += s.nmi_pending && !s.nmi_this_frame;  // past line 0 by a DMA
    ++stops;
  }
  EXPECT_GT(stops, 100);
  EXPECT_GT(pending, 5);
  EXPECT_GT(carried, 0);
  EXPECT_GT(core()->sched.nmi_completed, 10u);
  EXPECT_GT(core()->sched.irq_completed, 5u);
}

}  // namespace
