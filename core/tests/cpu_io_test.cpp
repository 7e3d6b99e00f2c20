/*
 * Checks the CPU I/O registers from $4200 to $43FF, the VRAM address rotation and the DMA channels
 * by setting up core state, making one access or run, and comparing the fields it leaves behind.
 * Register tests mostly call cpu_io_read and cpu_io_write directly. DMA tests fill a channel with
 * set_channel, then start it through dma_run_channel for that channel alone or through a bus write
 * to $420B, whose bits pick the channels. Both groups share the array cpu_io_registers, indexed by
 * address minus $4200. Table tests call SetUp again for rows whose results would otherwise depend
 * on the row before.
 */
#include "bus_fixture.h"
#include "core/bus.h"
#include "core/cpu_io.h"
#include "edition/edition_state.h"

namespace {

using CpuIo = BusFixture;

// The value starts at 0xEE so that a read which reports success without storing anything shows up
// as a mismatch. EXPECT is used because gtest's ASSERT macros cannot return from a function with a
// result.
uint8_t io_read(StaticCore* core, uint16_t address) {
  uint8_t value = 0xEE;
  EXPECT_EQ(cpu_io_read(core, address, &value), 1);
  return value;
}

// Results must be readable with no wait after the second operand. A product lands in $4216-7 while
// $4214-5 echo the operands: 255 x 255 is 0xFE01, read as 0x01 then 0xFE. A quotient lands in
// $4214-5 and its remainder in $4216-7: 1000 / 7 gives 142 and 6. Division by zero gives quotient
// 0xFFFF and returns the dividend as remainder.
TEST_F(CpuIo, MultiplyAndDivideAnswerAtOnce) {
  struct Row {
    const char* name;
    uint16_t reg_a, reg_b;  // $4202/$4203, or $4204-5/$4206
    int divide;
    uint8_t r4214, r4215, r4216, r4217;
  } rows[] = {
      {"20 x 10", 20, 10, 0, 20, 10, 200, 0},
      {"255 x 255", 255, 255, 0, 255, 255, 0x01, 0xFE},
      {"x 0", 77, 0, 0, 77, 0, 0, 0},
      {"1000 / 7", 1000, 7, 1, 142, 0, 6, 0},
      {"$1234 / 0", 0x1234, 0, 1, 0xFF, 0xFF, 0x34, 0x12},
      {"$FFFF / 1", 0xFFFF, 1, 1, 0xFF, 0xFF, 0, 0},
      {"5 / 9", 5, 9, 1, 0, 0, 5, 0},
  };
  for (const Row& row : rows) {
    SetUp();
    if (row.divide) {
      ASSERT_EQ(cpu_io_write(core(), 0x4204, uint8_t(row.reg_a)), 1);
      ASSERT_EQ(cpu_io_write(core(), 0x4205, uint8_t(row.reg_a >> 8)), 1);
      // The divisor goes last because on this hardware the write to $4206 starts the division, so
      // both dividend bytes must already be in place.
      ASSERT_EQ(cpu_io_write(core(), 0x4206, uint8_t(row.reg_b)), 1);
    } else {
      ASSERT_EQ(cpu_io_write(core(), 0x4202, uint8_t(row.reg_a)), 1);
      ASSERT_EQ(cpu_io_write(core(), 0x4203, uint8_t(row.reg_b)), 1);
    }
    EXPECT_EQ(io_read(core(), 0x4214), row.r4214) << row.name;
    EXPECT_EQ(io_read(core(), 0x4215), row.r4215) << row.name;
    EXPECT_EQ(io_read(core(), 0x4216), row.r4216) << row.name;
    EXPECT_EQ(io_read(core(), 0x4217), row.r4217) << row.name;
  }
}

// Bit 7 carries the pending flag and the read itself clears it, so a second read sees only what is
// constant: 0x02 at $4210 and nothing at $4211.
TEST_F(CpuIo, StatusFlagsClearWhenRead) {
  core()->nmi_flag = 1;
  EXPECT_EQ(io_read(core(), 0x4210), 0x82);
  EXPECT_EQ(io_read(core(), 0x4210), 0x02);
  core()->irq_flag = 1;
  EXPECT_EQ(io_read(core(), 0x4211), 0x80);
  EXPECT_EQ(io_read(core(), 0x4211), 0x00);
}

TEST_F(CpuIo, HvbjoyFollowsTheBeam) {
  struct Row {
    uint16_t h, v;
    uint8_t autojoy;
    uint8_t expected;
  } rows[] = {
      {1096, 100, 0, 0x40}, {4, 225, 0, 0x80}, {1095, 0, 0, 0x00}, {3, 0, 0, 0x40},
      {0, 261, 1, 0xC1},    {500, 224, 1, 0x01}, {1363, 240, 0, 0xC0},
  };
  attach();
  for (const Row& row : rows) {
    core()->h_copy = row.h;
    core()->v_copy = row.v;
    core()->autojoy_busy = row.autojoy;
    EXPECT_EQ(io_read(core(), 0x4212), row.expected) << row.h << "," << row.v;
  }
  // Zero here proves that the answers came from the beam position and not from the alternating
  // path used on a detached core.
  EXPECT_EQ(core()->detached_hvbjoy_reads, 0u);
}

// The position stays at 1200 for all three reads, so the 0x00 in the middle can only come from the
// alternation. A loop polling for either level of the bit therefore ends within two reads.
TEST_F(CpuIo, HvbjoyOnADetachedCoreAlternatesTheHBlankBit) {
  core()->apu_route = 1;
  core()->h_copy = 1200;  // would read as H-blank
  EXPECT_EQ(io_read(core(), 0x4212), 0x40);
  EXPECT_EQ(io_read(core(), 0x4212), 0x00);
  EXPECT_EQ(io_read(core(), 0x4212), 0x40);
  EXPECT_EQ(core()->detached_hvbjoy_reads, 3u);
}

// Each timer is a 9-bit value written in two halves, and only bit 0 of the high byte counts: 0x34
// then 0x03 gives 0x134. Writing one half must leave the other alone, so a new low byte 0x10 gives
// 0x110.
TEST_F(CpuIo, TimerPositionsKeepTheOtherHalf) {
  ASSERT_EQ(cpu_io_write(core(), 0x4207, 0x34), 1);
  ASSERT_EQ(cpu_io_write(core(), 0x4208, 0x03), 1);
  EXPECT_EQ(core()->htime, 0x134);
  ASSERT_EQ(cpu_io_write(core(), 0x4207, 0x10), 1);
  EXPECT_EQ(core()->htime, 0x110);
  ASSERT_EQ(cpu_io_write(core(), 0x420A, 0x00), 1);
  // Only the high bit was written, so the low byte 0xFF is the value the timer held beforehand.
  EXPECT_EQ(core()->vtime, 0x0FF);
  ASSERT_EQ(cpu_io_write(core(), 0x4209, 0xE1), 1);
  EXPECT_EQ(core()->vtime, 0x0E1);
  ASSERT_EQ(cpu_io_write(core(), 0x4200, 0xB1), 1);
  EXPECT_EQ(core()->nmitimen, 0xB1);
  EXPECT_EQ(io_read(core(), 0x4200), 0xB1);  // the image answers the write-only registers
}

// The low four bits of a pad word are cleared on entry, so 0xFFFF is stored as 0xFFF0. Pad index 2
// and a null core are refused with 0, and the refused index must not spill into pad 1.
TEST_F(CpuIo, JoypadWordsDropTheirLowBits) {
  EXPECT_EQ(cpu_io_set_joypad(core(), 0, 0xFFFF), 1);
  EXPECT_EQ(core()->joypad_words[0], 0xFFF0);
  EXPECT_EQ(cpu_io_set_joypad(core(), 2, 0x8000), 0);
  EXPECT_EQ(core()->joypad_words[1], 0);
  EXPECT_EQ(cpu_io_set_joypad(nullptr, 0, 0x8000), 0);
}

// The addresses tried lie just outside the block at either end. A refusal returns 0 but leaves the
// core's failed flag clear, so it is not a core failure; a null result pointer is refused in the
// same way.
TEST_F(CpuIo, AddressesOutsideTheBlockAreRefused) {
  uint8_t value = 0;
  EXPECT_EQ(cpu_io_read(core(), 0x41FF, &value), 0);
  EXPECT_EQ(cpu_io_read(core(), 0x4400, &value), 0);
  EXPECT_EQ(cpu_io_read(core(), 0x4210, nullptr), 0);
  EXPECT_EQ(cpu_io_write(core(), 0x4400, 1), 0);
  EXPECT_EQ(core()->failed, 0);
}

// The race display is marked only when the value is 0x7F, the game menu flag is set and the
// edition menu is closed; each other row breaks one of these conditions. The register and its
// image take the value in either case.
TEST_F(CpuIo, HdmaenKeepsTheImageAndMarksTheRaceDisplay) {
  struct Row {
    uint8_t value, game_menu, menu_open;
    uint32_t calls;
  } rows[] = {{0x7F, 1, 0, 1}, {0x7F, 0, 0, 0}, {0x7F, 1, 1, 0}, {0x7E, 1, 0, 0}};
  for (const Row& row : rows) {
    SetUp();
    edition_byte(kGameMenuFlag) = row.game_menu;
    edition_byte(kEditionMenuActive) = row.menu_open;
    ASSERT_EQ(bus_write8(core(), 0x00420C, row.value), 1);
    EXPECT_EQ(core()->hdmaen, row.value);
    EXPECT_EQ(core()->cpu_io_registers[0x0C], row.value);
    EXPECT_EQ(edition_double().race_display_calls, row.calls) << int(row.value) << int(row.game_menu);
  }
}

// With the queue enabled, a read must match the address of the current entry and gets that entry's
// value. The index wraps from 7 to 0, so the entries form a ring of eight, and each match takes
// one off the pending count.
TEST_F(CpuIo, RetiredReadQueueAnswersInOrderOrFails) {
  core()->read_queue_enabled = 1;
  core()->read_queue_pending = 2;
  core()->read_queue_index = 7;
  core()->read_queue_address[7] = 0x4212;
  core()->read_queue_value[7] = 0x81;
  core()->read_queue_address[0] = 0x4210;
  EXPECT_EQ(io_read(core(), 0x4212), 0x81);
  EXPECT_EQ(core()->read_queue_index, 0);
  EXPECT_EQ(core()->read_queue_pending, 1);
  uint8_t value = 0;
  // The current entry now expects $4210, so reading $4211 breaks the order and fails the core with
  // a message.
  EXPECT_EQ(cpu_io_read(core(), 0x4211, &value), 0);
  EXPECT_STREQ(core()->last_error, "Version 16 timed CPU-I/O read order diverged from generated semantics.");
}

// Modes 1, 2 and 3 rotate the low 8, 9 or 10 bits left by three and keep the bits above. In mode
// 1, 0x0123 has low byte 0x23, which rotates to 0x19, giving 0x0119. Mode 5 matches mode 1, so bit
// 2 of the mode has no effect there.
TEST(VramRemap, RotatesTheLowBitsByThree) {
  struct Row {
    uint8_t mode;
    uint16_t address, expected;
  } rows[] = {
      {0, 0x0123, 0x0123}, {1, 0x0123, 0x0119}, {1, 0xABFF, 0xABFF}, {1, 0x0020, 0x0001},
      {2, 0x0123, 0x011C}, {2, 0x0040, 0x0001}, {3, 0x0123, 0x011A}, {3, 0x0080, 0x0001},
      {3, 0xFC01, 0xFC08}, {5, 0x0123, 0x0119},
  };
  StaticCore* core = new StaticCore{};
  for (const Row& row : rows) {
    core->vram_remap_mode = row.mode;
    core->vram_address = row.address;
    EXPECT_EQ(vram_remap_address(core), row.expected) << int(row.mode) << " " << std::hex << row.address;
  }
  delete core;
}

// DMA channel registers of channel n.
void set_channel(StaticCore* core, uint32_t n, uint8_t dmap, uint8_t bbad, uint32_t source, uint16_t das) {
  // Offset 0x100 is $4300 and each channel takes 16 bytes, so channel 2 starts at 0x120. Storing
  // straight into the array moves no bus counter and raises no event, which keeps the counts in
  // the tests exact.
  uint8_t* ch = &core->cpu_io_registers[0x100 + 16 * n];
  ch[0] = dmap;
  ch[1] = bbad;
  ch[2] = uint8_t(source);
  ch[3] = uint8_t(source >> 8);
  ch[4] = uint8_t(source >> 16);
  ch[5] = uint8_t(das);
  ch[6] = uint8_t(das >> 8);
}
// Gives the 16-bit source offset without its bank byte, which is held separately at offset 4 of
// the channel.
uint16_t channel_a1t(const StaticCore* core, uint32_t n) {
  return uint16_t(core->cpu_io_registers[0x102 + 16 * n] | core->cpu_io_registers[0x103 + 16 * n] << 8);
}
uint16_t channel_das(const StaticCore* core, uint32_t n) {
  return uint16_t(core->cpu_io_registers[0x105 + 16 * n] | core->cpu_io_registers[0x106 + 16 * n] << 8);
}

using Dma = BusFixture;

// The table lists the offset added to the B address for each unit; modes 5, 6 and 7 repeat 1, 2
// and 3. In mode 4, unit 7 has offset 3, so its byte 0x47 must end up in register 0x33.
TEST_F(Dma, ModesSpreadUnitsOverTheirBAddresses) {
  const uint8_t expected[8][8] = {
      {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 1, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 0, 0, 1, 1},
      {0, 1, 2, 3, 0, 1, 2, 3}, {0, 1, 0, 1, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 0, 0, 1, 1},
  };
  for (uint8_t mode = 0; mode < 8; ++mode) {
    SetUp();
    for (uint32_t i = 0; i < 8; ++i) core()->wram[0x300 + i] = uint8_t(0x40 + i);
    set_channel(core(), 2, mode, 0x30, 0x7E0300, 8);  // $2130-$2133 keep only their image
    ASSERT_EQ(dma_run_channel(core(), 2), 1);
    ASSERT_EQ(core()->dma_recent_count, 8);
    for (uint32_t i = 0; i < 8; ++i) {
      EXPECT_EQ(core()->dma_recent_b_address[i], 0x30 + expected[mode][i]) << int(mode) << " unit " << i;
      EXPECT_EQ(core()->dma_recent_value[i], 0x40 + i);
    }
    EXPECT_EQ(core()->bbus_registers[0x30 + expected[mode][7]], 0x47) << int(mode);
  }
}

// VRAM is addressed in words, so word 0x1000 is byte 0x2000. Mode 1 alternates between $2118 and
// $2119, and four bytes make two words, which moves the address to 0x1002.
TEST_F(Dma, ModeOneFillsVramWords) {
  core()->wram[0x10] = 0x34;
  core()->wram[0x11] = 0x12;
  core()->wram[0x12] = 0x78;
  core()->wram[0x13] = 0x56;
  ASSERT_EQ(bus_write8(core(), 0x002115, 0x80), 1);  // step after the high byte
  ASSERT_EQ(bus_write8(core(), 0x002116, 0x00), 1);
  ASSERT_EQ(bus_write8(core(), 0x002117, 0x10), 1);
  set_channel(core(), 0, 0x01, 0x18, 0x000010, 4);
  ASSERT_EQ(bus_write8(core(), 0x00420B, 0x01), 1);
  EXPECT_EQ(core()->vram[0x2000], 0x34);
  EXPECT_EQ(core()->vram[0x2001], 0x12);
  EXPECT_EQ(core()->vram[0x2002], 0x78);
  EXPECT_EQ(core()->vram[0x2003], 0x56);
  EXPECT_EQ(core()->vram_address, 0x1002);
  EXPECT_EQ(core()->dma_channels_done, 0x01);
}

// The total is 8 for the write, 16 + 4 x 8 = 48 for channel 0 and 16 + 2 x 8 = 32 for channel 1,
// together 88. A write of zero is still counted and clears the done mask, but adds no clocks.
TEST_F(Dma, ClockChargeIsEightPerWriteSixteenPerChannelAndEightPerUnit) {
  set_channel(core(), 0, 0x00, 0x30, 0x7E0000, 4);
  set_channel(core(), 1, 0x00, 0x30, 0x7E0000, 2);
  ASSERT_EQ(bus_write8(core(), 0x00420B, 0x03), 1);
  EXPECT_EQ(core()->dma_clock_total, 88u);
  EXPECT_EQ(core()->dma_byte_count, 6u);
  EXPECT_EQ(core()->dma_channel_count, 2u);
  EXPECT_EQ(core()->mdmaen_write_count, 1u);

  ASSERT_EQ(bus_write8(core(), 0x00420B, 0x00), 1);
  EXPECT_EQ(core()->dma_clock_total, 88u);
  EXPECT_EQ(core()->dma_channels_done, 0);
  EXPECT_EQ(core()->mdmaen_write_count, 2u);
}

TEST_F(Dma, ByteCountZeroMovesAWholeBank) {
  set_channel(core(), 3, 0x08, 0x30, 0x7E1234, 0);  // fixed source
  ASSERT_EQ(bus_write8(core(), 0x00420B, 0x08), 1);
  EXPECT_EQ(core()->dma_byte_count, 65536u);
  EXPECT_EQ(core()->dma_last_units, 65536u);
  EXPECT_EQ(core()->dma_full_count, 1u);
  EXPECT_EQ(core()->dma_clock_total, 8u + 16u + 65536u * 8u);
  EXPECT_EQ(channel_a1t(core(), 3), 0x1234);
}

// Bit 3 of the first register holds the source fixed, even with bit 4 set; otherwise bit 4 makes
// it count down. The offset wraps at 16 bits without carrying into the bank: 0xFFFE plus 3 is
// 0x0001.
TEST_F(Dma, AddressStepsAndRegistersAfterTheRun) {
  struct Row {
    uint8_t dmap;
    uint16_t start;
    uint16_t das;
    uint16_t final_a1t;
  } rows[] = {
      {0x00, 0x1000, 3, 0x1003}, {0x08, 0x1000, 3, 0x1000}, {0x10, 0x1000, 3, 0x0FFD},
      {0x18, 0x1000, 3, 0x1000}, {0x00, 0xFFFE, 3, 0x0001}, {0x10, 0x0001, 3, 0xFFFE},
  };
  for (const Row& row : rows) {
    SetUp();
    set_channel(core(), 5, row.dmap, 0x30, 0x7E0000u | row.start, row.das);
    ASSERT_EQ(dma_run_channel(core(), 5), 1);
    EXPECT_EQ(channel_a1t(core(), 5), row.final_a1t) << std::hex << int(row.dmap) << " " << row.start;
    EXPECT_EQ(channel_das(core(), 5), 0);
    EXPECT_EQ(core()->cpu_io_registers[0x154], 0x7E);  // the bank never changes
    EXPECT_EQ(core()->dma_last_source, 0x7E0000u | row.start);
  }
}

// Bit 7 of the first register reverses the direction, so the source registers name the
// destination. Each unit reads $2138, where the OAM address advances by itself. The stores are
// counted as bus writes, yet they raise no event and leave mdr as it was.
TEST_F(Dma, BToAStoresIntoWorkRamWithoutBusEffects) {
  for (uint32_t i = 0; i < 4; ++i) core()->oam[i] = uint8_t(0xC0 + i);
  EventLog log;
  log_events(&log);
  core()->mdr = 0x19;
  set_channel(core(), 0, 0x80, 0x38, 0x000400, 4);  // OAM reads into 7E:0400 via the low mirror
  ASSERT_EQ(dma_run_channel(core(), 0), 1);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(core()->wram[0x400 + i], 0xC0 + i);
  EXPECT_EQ(core()->bus_write_count, 4u);
  EXPECT_EQ(core()->mdr, 0x19);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(core()->dma_directions_seen, 0x02);
}

// The units still run and count as transferred, but no bus write takes place and the core does not
// fail.
TEST_F(Dma, BToAIntoAnythingButWorkRamDropsTheBytes) {
  core()->bbus_registers[0x30] = 0x99;
  for (uint32_t target : {0x002100u, 0x004300u, 0x008000u, 0x400000u, 0x006000u}) {
    SetUp();
    core()->bbus_registers[0x30] = 0x99;
    set_channel(core(), 0, 0x80, 0x30, target, 3);
    ASSERT_EQ(dma_run_channel(core(), 0), 1);
    EXPECT_EQ(core()->dma_byte_count, 3u);
    EXPECT_EQ(core()->bus_write_count, 0u) << std::hex << target;
    EXPECT_EQ(core()->failed, 0);
  }
}

// The image at offset 0x10 holds 0x77 and the NMI flag is set, so a real read of $4210 would show
// up both in the value sent and in a cleared flag.
TEST_F(Dma, AToBFromIoAddressesSendsZeroWithoutReading) {
  core()->cpu_io_registers[0x10] = 0x77;
  set_channel(core(), 1, 0x00, 0x32, 0x004210, 2);
  core()->nmi_flag = 1;
  ASSERT_EQ(dma_run_channel(core(), 1), 1);
  EXPECT_EQ(core()->bus_read_count, 0u);
  EXPECT_EQ(core()->nmi_flag, 1);  // RDNMI was not read
  EXPECT_EQ(core()->dma_recent_value[0], 0);
  EXPECT_EQ(core()->bbus_registers[0x32], 0);

  // A-to-B through the bus counts the reads and raises their events.
  EventLog log;
  log_events(&log);
  // The channel is filled again because a finished run leaves its byte count at zero, which would
  // mean 65536 units.
  set_channel(core(), 1, 0x00, 0x32, 0x018000, 2);
  ASSERT_EQ(dma_run_channel(core(), 1), 1);
  EXPECT_EQ(core()->bus_read_count, 2u);
  EXPECT_EQ(log.events.size(), 2u);
  EXPECT_EQ(core()->bbus_registers[0x32], rom(0x8001));
}

// The substitution is offered only for A-to-B runs to $2104 of at least 512 units. A byte count of
// 0 stands for 65536 and so qualifies, while 511 does not.
TEST_F(Dma, LargeOamTransfersOfferTheRivalsTheirSubstitutionFirst) {
  struct Row {
    uint8_t dmap, bbad;
    uint16_t das;
    uint32_t calls;
  } rows[] = {
      {0x00, 0x04, 544, 1}, {0x00, 0x04, 512, 1}, {0x00, 0x04, 511, 0},
      {0x00, 0x04, 0, 1},   {0x80, 0x04, 544, 0}, {0x00, 0x05, 544, 0},
  };
  for (const Row& row : rows) {
    SetUp();
    set_channel(core(), 0, row.dmap, row.bbad, 0x7E0000, row.das);
    ASSERT_EQ(bus_write8(core(), 0x00420B, 0x01), 1);
    EXPECT_EQ(edition_double().oam_substitute_calls, row.calls) << row.das;
  }
  SetUp();
  set_channel(core(), 0, 0x00, 0x04, 0x7E0220, 544);
  ASSERT_EQ(dma_run_channel(core(), 0), 1);
  EXPECT_EQ(edition_double().oam_substitute_source, 0x0220);
  // Both counts were taken at the moment of the call; zero shows that the offer comes before the
  // first source read and the first OAM write.
  EXPECT_EQ(edition_double().oam_substitute_bus_reads, 0u);
  EXPECT_EQ(edition_double().oam_substitute_oam_writes, 0u);
  EXPECT_EQ(core()->oam_write_count, 544u);
}

// The channel registers are written back only when a run completes. After a stop, one byte has
// moved but the count still reads 4, so the registers do not show partial progress.
TEST_F(Dma, FailureEndsTheWriteAndKeepsTheChannelRegisters) {
  // A stop request at the second source read ends channel 0; channel 1 is not run.
  EventLog log;
  log.stop_at = 2;
  log_events(&log);
  set_channel(core(), 0, 0x00, 0x30, 0x7E0100, 4);
  set_channel(core(), 1, 0x00, 0x31, 0x7E0200, 4);
  EXPECT_EQ(bus_write8(core(), 0x00420B, 0x03), 0);
  EXPECT_EQ(channel_a1t(core(), 0), 0x0100);
  EXPECT_EQ(channel_das(core(), 0), 4);
  EXPECT_EQ(core()->dma_channels_done, 0);
  EXPECT_EQ(core()->dma_byte_count, 1u);
  EXPECT_EQ(channel_das(core(), 1), 4);

  SetUp();
  // With timing capture on, the run is refused before any byte moves, and the bus write that
  // started it returns 0 as well.
  core()->dma_timing_capture = 1;
  set_channel(core(), 0, 0x00, 0x30, 0x7E0100, 4);
  EXPECT_EQ(bus_write8(core(), 0x00420B, 0x01), 0);
  EXPECT_STREQ(core()->last_error, "Version 15/16 DMA timing capture is unavailable in the current-runtime build.");
  EXPECT_EQ(core()->dma_byte_count, 0u);
  EXPECT_EQ(dma_run_channel(core(), 8), 0);
}

}  // namespace
