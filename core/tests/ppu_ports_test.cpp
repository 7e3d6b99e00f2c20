/*
 * Writes and reads the $21xx ports through put and get, then compares the core's own fields, so
 * the visible byte and the hidden latches, addresses and counters are checked together. Latches
 * and addresses carry over from one access to the next, which makes the order of accesses inside a
 * test part of what it checks. Where the ports cannot lead straight to a state, a test sets the
 * field directly. Tests that loop over rows either start each row afresh with SetUp or let the
 * rows build on one another.
 */
#include "bus_fixture.h"
#include "core/ppu_ports.h"

namespace {

class PpuPorts : public BusFixture {
 protected:
  // ASSERT_EQ returns from put alone, so a refused write marks the test as failed while the
  // calling test body runs on.
  void put(uint16_t address, uint8_t value) { ASSERT_EQ(ppu_port_write(core(), address, value), 1); }
  uint8_t get(uint16_t address) {
    // Starts at 0xEE so that a read which stores nothing shows as a wrong byte, not as a plausible
    // zero.
    uint8_t value = 0xEE;
    EXPECT_EQ(ppu_port_read(core(), address, &value), 1);
    return value;
  }
};

TEST_F(PpuPorts, OamWordsWaitForTheirOddByte) {
  core()->oam[0] = 0x11;
  core()->oam[2] = 0x22;
  put(0x2102, 0x00);
  put(0x2104, 0xA0);  // even: latched only
  EXPECT_EQ(core()->oam[0], 0x11);
  EXPECT_EQ(core()->oam_write_count, 0u);
  put(0x2104, 0xA1);
  EXPECT_EQ(core()->oam[0], 0xA0);
  EXPECT_EQ(core()->oam[1], 0xA1);
  EXPECT_EQ(core()->oam_write_count, 2u);

  // An odd byte with nothing pending leaves the even byte alone.
  put(0x2102, 0x01);  // byte address 2
  put(0x2103, 0x00);
  EXPECT_EQ(core()->oam_address, 2);
  put(0x2104, 0xB0);
  put(0x2102, 0x01);  // resets the latch
  // $2102 holds a word address and so yields even byte addresses; the odd start has to be set by
  // hand.
  core()->oam_address = 3;
  put(0x2104, 0xB3);
  EXPECT_EQ(core()->oam[2], 0x22);
  EXPECT_EQ(core()->oam[3], 0xB3);
  // Up from 2: the odd write adds two to the count although the even byte kept its value.
  EXPECT_EQ(core()->oam_write_count, 4u);
}

TEST_F(PpuPorts, OamHighTableTakesSingleBytes) {
  put(0x2102, 0x00);
  put(0x2103, 0x01);  // byte address 512
  EXPECT_EQ(core()->oam_address, 512);
  put(0x2104, 0x5A);
  EXPECT_EQ(core()->oam[512], 0x5A);
  EXPECT_EQ(core()->oam_write_count, 1u);
  // The last of the 544 bytes, so the step after the write goes back to 0.
  core()->oam_address = 543;
  put(0x2104, 0x6B);
  EXPECT_EQ(core()->oam[543], 0x6B);
  EXPECT_EQ(core()->oam_address, 0);  // wrapped
}

TEST_F(PpuPorts, OamAddressesAbove543AreTakenModulo544) {
  put(0x2102, 0xFF);  // byte address 510
  put(0x2103, 0x81);  // bit 0 set: 512 + 510 = 1022; bit 7 the priority rotation
  EXPECT_EQ(core()->oam_address, 1022);
  EXPECT_EQ(core()->obj_priority_rotation, 1);
  // The address register keeps 1022 as written and is reduced on access: 1022 - 544 = 478. The
  // step then stores the reduced value, 479.
  core()->oam[478] = 0x3C;
  EXPECT_EQ(get(0x2138), 0x3C);
  EXPECT_EQ(core()->oam_address, 479);

  core()->oam_address = 1022;
  put(0x2104, 0x44);  // 478 is even: latched
  EXPECT_EQ(core()->oam_address, 479);
  put(0x2104, 0x55);
  EXPECT_EQ(core()->oam[478], 0x44);
  EXPECT_EQ(core()->oam[479], 0x55);
}

TEST_F(PpuPorts, CgramColoursArriveInPairsWithBitSevenCleared) {
  put(0x2121, 0x02);
  // Colour index 2 is byte address 4, as a colour takes two bytes.
  EXPECT_EQ(core()->cgram_address, 4);
  put(0x2122, 0xFF);
  EXPECT_EQ(core()->cgram[4], 0x00);
  EXPECT_EQ(core()->cgram_latch_full, 1);
  put(0x2122, 0xFF);
  EXPECT_EQ(core()->cgram[4], 0xFF);
  EXPECT_EQ(core()->cgram[5], 0x7F);
  EXPECT_EQ(core()->cgram_address, 6);
  EXPECT_EQ(core()->cgram_write_count, 2u);

  put(0x2122, 0x12);  // pending low byte dropped by a new CGADD
  put(0x2121, 0xFF);
  put(0x2122, 0x34);
  put(0x2122, 0x56);
  // Index 0xFF is byte 510. The dropped 0x12 would otherwise have paired with 0x34, and finishing
  // this pair wraps the address from 512 to 0.
  EXPECT_EQ(core()->cgram[510], 0x34);
  EXPECT_EQ(core()->cgram[511], 0x56);
  EXPECT_EQ(core()->cgram_address, 0);

  // Bit 7 is planted directly because a port write clears it. The read must mask it too: 0xC1
  // comes back as 0x41.
  core()->cgram[7] = 0xC1;
  core()->cgram[6] = 0x83;
  core()->cgram_address = 6;
  EXPECT_EQ(get(0x213B), 0x83);
  EXPECT_EQ(get(0x213B), 0x41);
  EXPECT_EQ(core()->cgram_address, 8);
}

TEST_F(PpuPorts, VramDataPortsStepByTheVmainIncrement) {
  struct Row {
    uint8_t vmain;
    uint16_t step;
    // Set when bit 7 of vmain is: the address then steps after $2119 instead of after $2118.
    int after_high;
  } rows[] = {{0x00, 1, 0}, {0x01, 32, 0}, {0x02, 128, 0}, {0x03, 128, 0}, {0x80, 1, 1}, {0x81, 32, 1}};
  for (const Row& row : rows) {
    // A fresh core for the row; without it the write count of 2 checked below would add up over
    // the rows.
    SetUp();
    put(0x2115, row.vmain);
    put(0x2116, 0x40);
    put(0x2117, 0x00);
    put(0x2118, 0xCD);
    EXPECT_EQ(core()->vram_address, row.after_high ? 0x40 : 0x40 + row.step) << int(row.vmain);
    // In the low-byte mode the address has already moved, so it is put back to send the high byte
    // to the same word, bytes 0x80 and 0x81.
    core()->vram_address = 0x40;
    put(0x2119, 0xAB);
    EXPECT_EQ(core()->vram_address, row.after_high ? 0x40 + row.step : 0x40) << int(row.vmain);
    EXPECT_EQ(core()->vram[0x80], 0xCD);
    EXPECT_EQ(core()->vram[0x81], 0xAB);
    EXPECT_EQ(core()->vram_write_count, 2u);
  }
}

TEST_F(PpuPorts, VramWritesGoThroughTheRemap) {
  put(0x2115, 0x04);  // remap mode 1, step 1 after the low byte
  // Mode 1 rotates the low eight bits left by three: 0x23 is 001 00011 and becomes 00011 001, or
  // 0x19. The rotation applies to the access alone, so the stored address steps from 0x0123 to
  // 0x0124.
  put(0x2116, 0x23);
  put(0x2117, 0x01);  // $0123 -> word $0119
  put(0x2118, 0x5E);
  EXPECT_EQ(core()->vram[2 * 0x0119], 0x5E);
  EXPECT_EQ(core()->vram_address, 0x0124);

  core()->vram_remap_mode = 0;
  core()->vram_address = 0xC000;  // word addresses use 15 bits
  put(0x2119, 0x6F);
  EXPECT_EQ(core()->vram[2 * 0x4000 + 1], 0x6F);
}

TEST_F(PpuPorts, VramReadsComeFromThePrefetchBuffer) {
  for (uint32_t w = 0; w < 4; ++w) {
    // Word 0x200 + w holds 0x2010 + 0x0101 * w, so a byte read back tells both its word and its
    // half.
    core()->vram[2 * (0x200 + w)] = uint8_t(0x10 + w);
    core()->vram[2 * (0x200 + w) + 1] = uint8_t(0x20 + w);
  }
  put(0x2115, 0x00);
  put(0x2116, 0x00);
  put(0x2117, 0x02);
  EXPECT_EQ(core()->vram_address, 0x200);  // refill only, no step
  EXPECT_EQ(core()->vram_read_buffer, 0x2010);
  EXPECT_EQ(get(0x213A), 0x20);  // high byte: no step in low mode
  EXPECT_EQ(core()->vram_address, 0x200);
  EXPECT_EQ(get(0x2139), 0x10);  // steps; buffer holds the word before the step
  EXPECT_EQ(core()->vram_address, 0x201);
  EXPECT_EQ(core()->vram_read_buffer, 0x2010);
  // The first word comes out twice after an address is set: the refill runs before the step, and
  // this read is the one that fetches word 0x201.
  EXPECT_EQ(get(0x2139), 0x10);
  EXPECT_EQ(core()->vram_read_buffer, 0x2111);

  put(0x2115, 0x80);
  // Writing the low address byte alone keeps the high byte 0x02, giving 0x203, and refills the
  // buffer with 0x2313.
  put(0x2116, 0x03);
  EXPECT_EQ(get(0x2139), 0x13);
  EXPECT_EQ(core()->vram_address, 0x203);
  EXPECT_EQ(get(0x213A), 0x23);
  EXPECT_EQ(core()->vram_address, 0x204);
}

TEST_F(PpuPorts, Mode7ProductIsSignedAndTakenTo24Bits) {
  struct Row {
    // The product's bytes, lowest first. For 32767 x -128 = -4194176 the 24-bit form is 0xC00080,
    // hence 0x80, 0x00, 0xC0.
    uint16_t m7a;
    uint8_t m7b_high;
    uint8_t b0, b1, b2;
  } rows[] = {
      {0x8000, 0xFF, 0x00, 0x80, 0x00},  // -32768 x -1
      {0x0100, 0x02, 0x00, 0x02, 0x00},
      {0xFFFE, 0x03, 0xFA, 0xFF, 0xFF},  // -2 x 3
      {0x7FFF, 0x80, 0x80, 0x00, 0xC0},  // 32767 x -128
      {0x1234, 0x00, 0x00, 0x00, 0x00},
  };
  for (const Row& row : rows) {
    SetUp();
    put(0x211B, uint8_t(row.m7a));
    put(0x211B, uint8_t(row.m7a >> 8));
    put(0x211C, 0x77);  // low byte of M7B does not take part
    put(0x211C, row.m7b_high);
    EXPECT_EQ(core()->m7a, row.m7a);
    EXPECT_EQ(get(0x2134), row.b0) << std::hex << row.m7a;
    EXPECT_EQ(get(0x2135), row.b1) << std::hex << row.m7a;
    EXPECT_EQ(get(0x2136), row.b2) << std::hex << row.m7a;
  }
  EXPECT_EQ(core()->m7a_last_byte, 0x12);
  EXPECT_EQ(core()->m7b_last_byte, 0x00);
}

TEST_F(PpuPorts, ScrollRegistersShareTheirLatches) {
  put(0x210D, 0x34);
  put(0x210D, 0x01);
  EXPECT_EQ(core()->m7_hofs, 0x0134);
  EXPECT_EQ(core()->bg_scroll[0][0], 0x0130 | (0x34 & 7));
  EXPECT_EQ(core()->bg1_scroll_copy[0], core()->bg_scroll[0][0]);

  put(0x2110, 0x78);  // BG2 vertical
  put(0x2110, 0x02);
  EXPECT_EQ(core()->bg_scroll[1][1], 0x0278);
  put(0x2113, 0xFF);  // BG4 horizontal, after the vertical writes
  // The low byte mixes two latches: bits 3 to 7 come from the last scroll byte written, 0x02, and
  // bits 0 to 2 from the last horizontal one, 0x01. The result is 0xFF01.
  EXPECT_EQ(core()->bg_scroll[3][0], 0xFF00 | (0x02 & 0xF8) | (0x01 & 7));

  // Mode-7 registers share one latch with $210D/$210E.
  put(0x211F, 0x99);
  put(0x210E, 0x03);
  // The low byte is the 0x01 last written to $210D, not the 0xFF from $2113, which leaves the
  // mode-7 latch alone. $210E then uses both latches: 0x99 for m7_vofs and 0xFF for the BG1
  // scroll.
  EXPECT_EQ(core()->m7x, 0x9901);
  EXPECT_EQ(core()->m7_vofs, 0x0399);
  EXPECT_EQ(core()->bg_scroll[0][1], 0x03FF);
  EXPECT_EQ(core()->bg1_scroll_copy[1], 0x03FF);
}

TEST_F(PpuPorts, ColdataSetsTheSelectedChannels) {
  struct Row {
    uint8_t value;
    uint16_t expected;
  } rows[] = {{0x3F, 0x001F}, {0x45, 0x00BF}, {0x82, 0x08BF}, {0xE0, 0x0000}, {0x71, 0x0231}};
  // The rows build on one another without a reset. After 0x3F sets red to 31, 0x45 sets green to 5
  // and keeps red: 0x001F + (5 << 5) = 0x00BF.
  for (const Row& row : rows) {
    put(0x2132, row.value);
    EXPECT_EQ(core()->fixed_colour, row.expected) << std::hex << int(row.value);
  }
}

TEST_F(PpuPorts, WorkRamPortWrapsAfter17Bits) {
  put(0x2181, 0xFF);
  put(0x2182, 0xFF);
  put(0x2183, 0xFF);  // only bit 0
  EXPECT_EQ(core()->wram_port_address, 0x1FFFFu);
  put(0x2180, 0x61);
  EXPECT_EQ(core()->wram[0x1FFFF], 0x61);
  EXPECT_EQ(core()->wram_port_address, 0u);
  core()->wram[0] = 0x62;
  EXPECT_EQ(get(0x2180), 0x62);
  EXPECT_EQ(core()->wram_port_address, 1u);
  // $2183 replaces bit 16 alone; the 1 left in the low bits by the read must survive.
  put(0x2183, 0x00);
  EXPECT_EQ(core()->wram_port_address, 1u);
}

TEST_F(PpuPorts, OtherAddressesKeepAndAnswerTheirImageByte) {
  put(0x2140, 0x4D);  // an APU port reached through DMA
  EXPECT_EQ(get(0x2140), 0x4D);
  // The byte lands in the register image and is not flagged as a write to the audio port.
  EXPECT_EQ(core()->apu_port_written[0], 0);
  put(0x2137, 0x12);
  EXPECT_EQ(get(0x2137), 0x12);
  EXPECT_EQ(get(0x21FF), 0x00);
  put(0x2100, 0x8F);
  EXPECT_EQ(core()->force_blank, 1);
  EXPECT_EQ(core()->brightness, 0x0F);
  EXPECT_EQ(core()->bbus_registers[0], 0x8F);
  put(0x2100, 0x03);
  EXPECT_EQ(core()->force_blank, 0);
  put(0x2105, 0x09);
  put(0x2105, 0x01);
  // A bit per mode seen, taken from the low three bits: 0x09 and 0x01 are both mode 1, so bit 1
  // alone is set.
  EXPECT_EQ(core()->bg_modes_seen, 0x02);

  uint8_t value = 0;
  EXPECT_EQ(ppu_port_read(core(), 0x2200, &value), 0);
  EXPECT_EQ(ppu_port_read(core(), 0x20FF, &value), 0);
  EXPECT_EQ(ppu_port_write(core(), 0x2200, 1), 0);
  EXPECT_EQ(ppu_port_read(nullptr, 0x2100, &value), 0);
}

}  // namespace
