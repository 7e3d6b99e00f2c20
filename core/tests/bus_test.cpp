/*
 * These tests drive the core's bus through its read and write calls and check the returned value
 * and the traces an access leaves in the core: open-bus value, counters, events and failure text.
 * The suites share one fixture under several names, and it builds a new core before a test. Tests
 * that run table rows or scenarios needing a clean state call SetUp again, so options, registers
 * and hooks must be set after that call. Later suites cover serial joypad reads, bytes the edition
 * options replace, and the audio ports' routes, which depend on flags put straight into the core.
 */
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "audio/apu_ipl.h"
#include "bus_fixture.h"
#include "core/bus.h"
#include "core/cpu_io.h"
#include "edition/edition_state.h"

namespace {

using BusMap = BusFixture;

// ROM rows follow one rule: the bank's low four bits choose a 32 KiB block and the low 15 address
// bits choose the byte. For $8F:8000 that gives block 15, so index 0x78000; for $40:5000 it gives
// block 0 and index 0x5000.
TEST_F(BusMap, ReadsFollowTheMemoryMap) {
  // The step of 13 gives neighbouring bytes different values, so an index that is off by one shows
  // up as a wrong byte.
  for (uint32_t i = 0; i < kWramSize; ++i) core()->wram[i] = uint8_t(i * 13 + 1);
  struct Row {
    uint32_t address;
    int from_wram;
    // Index into work RAM or into the image, as from_wram says; bank $7F starts at 0x10000 in work
    // RAM.
    uint32_t index;
  } rows[] = {
      {0x7E1234, 1, 0x1234},   {0x7F0010, 1, 0x10010},  {0x801234, 1, 0x1234},  {0x3F1FFF, 1, 0x1FFF},
      {0x00D000, 0, 0x5000},   {0x405000, 0, 0x5000},   {0x40D000, 0, 0x5000},  {0x018000, 0, 0x8000},
      {0x0FFFFF, 0, 0x7FFFF},  {0x108000, 0, 0x00000},  {0x8F8000, 0, 0x78000}, {0xC00000, 0, 0x00000},
      {0x7DFFFF, 0, 0x6FFFF},  {0xFFFFFF, 0, 0x7FFFF},
  };
  for (const Row& row : rows) {
    uint8_t value = 0;
    ASSERT_EQ(bus_read8(core(), row.address, &value), 1) << std::hex << row.address;
    const uint8_t expected = row.from_wram ? core()->wram[row.index] : rom(row.index);
    EXPECT_EQ(value, expected) << std::hex << row.address;
  }
  // Work-RAM and ROM reads share this counter, and one byte read adds one.
  EXPECT_EQ(core()->bus_read_count, std::size(rows));
}

TEST_F(BusMap, WritesToTheLowMirrorReachWorkRam) {
  ASSERT_EQ(bus_write8(core(), 0x3F0000, 0x77), 1);
  ASSERT_EQ(bus_write8(core(), 0x7F0000, 0x66), 1);
  EXPECT_EQ(core()->wram[0], 0x77);
  EXPECT_EQ(core()->wram[0x10000], 0x66);
  // The open-bus value is the last byte written, so the second write's 0x66 has replaced 0x77.
  EXPECT_EQ(core()->mdr, 0x66);
  EXPECT_EQ(core()->bus_write_count, 2u);
}

// A rejected write must leave no trace but the failure: the open-bus value stays as it was and no
// event is raised.
TEST_F(BusMap, WritesOutsideTheMapFailWithTheirAddress) {
  struct Row {
    uint32_t address;
    const char* text;
  } rows[] = {
      {0x008000, "Unsupported Version 03 bus write to 00:8000."},
      {0xC00000, "Unsupported Version 03 bus write to C0:0000."},
      {0x401234, "Unsupported Version 03 bus write to 40:1234."},
      {0xBFFFFF, "Unsupported Version 03 bus write to BF:FFFF."},
  };
  for (const Row& row : rows) {
    // A failure stays recorded in the core, so a row needs a new one. The hook belongs to the core
    // it was set on and is therefore installed after this call.
    SetUp();
    EventLog log;
    log_events(&log);
    // The failure location comes from PB and PC, while the reason text carries the bus address;
    // different numbers keep the two apart.
    core()->pb = 0x0F;
    core()->pc = 0x91D8;
    core()->mdr = 0x3C;
    EXPECT_EQ(bus_write8(core(), row.address, 0x99), 0);
    EXPECT_STREQ(core()->failure.reason, row.text);
    EXPECT_STREQ(core()->last_error, row.text);
    EXPECT_STREQ(core()->failure.location, "0F:91D8");
    EXPECT_EQ(core()->failed, 1);
    EXPECT_EQ(core()->mdr, 0x3C);
    EXPECT_TRUE(log.events.empty());
  }
}

TEST_F(BusMap, OpenBusAddressesAnswerAndKeepTheOpenBusValue) {
  core()->mdr = 0x5D;
  for (uint32_t address : {0x002000u, 0x005000u, 0x807FFFu, 0x004015u, 0x0041FFu}) {
    uint8_t value = 0;
    ASSERT_EQ(bus_read8(core(), address, &value), 1);
    EXPECT_EQ(value, 0x5D) << std::hex << address;
  }
  // The five reads above are counted as open-bus reads, although they succeed like mapped ones.
  EXPECT_EQ(core()->open_bus_read_count, 5u);

  // A write to a gap is accepted: it is counted and its byte becomes the open-bus value, unlike a
  // write to ROM, which fails the core.
  ASSERT_EQ(bus_write8(core(), 0x005000, 0x42), 1);
  EXPECT_EQ(core()->open_bus_write_count, 1u);
  EXPECT_EQ(core()->mdr, 0x42);
  EXPECT_EQ(core()->failed, 0);
}

// The rows sit on both sides of the gaps' edges, such as $20FF open and $2100 not. Banks $40, $7E
// and $C0 have no gaps at these offsets, because ROM or work RAM answers there.
TEST(BusOpenBusSet, CoversTheGapsBetweenThePorts) {
  struct Row {
    uint8_t bank;
    uint16_t offset;
    int open;
  } rows[] = {
      {0x00, 0x1FFF, 0}, {0x00, 0x2000, 1}, {0x00, 0x20FF, 1}, {0x00, 0x2100, 0}, {0x00, 0x2183, 0},
      {0x00, 0x2184, 1}, {0x00, 0x3FFF, 1}, {0x00, 0x4015, 1}, {0x00, 0x4016, 0}, {0x00, 0x4017, 0},
      {0x00, 0x4018, 1}, {0x00, 0x41FF, 1}, {0x00, 0x4200, 0}, {0x00, 0x43FF, 0}, {0x00, 0x4400, 1},
      {0x00, 0x7FFF, 1}, {0x00, 0x8000, 0}, {0xBF, 0x5000, 1}, {0x40, 0x5000, 0}, {0x7E, 0x2000, 0},
      {0xC0, 0x2000, 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(bus_is_open_bus(row.bank, row.offset), row.open) << std::hex << int(row.bank) << ":" << row.offset;
}

TEST_F(BusMap, OnlyReadsOutsideTheIoBlockSetTheOpenBusValue) {
  core()->wram[0x10] = 0x81;
  // 0x11 differs from the bytes read below, so an unwanted update after the $4210 or $4016 read
  // would be seen.
  core()->mdr = 0x11;
  uint8_t value = 0;
  ASSERT_EQ(bus_read8(core(), 0x004210, &value), 1);
  EXPECT_EQ(core()->mdr, 0x11);
  ASSERT_EQ(bus_read8(core(), 0x004016, &value), 1);
  EXPECT_EQ(core()->mdr, 0x11);
  ASSERT_EQ(bus_read8(core(), 0x7E0010, &value), 1);
  EXPECT_EQ(core()->mdr, 0x81);
  ASSERT_EQ(bus_read8(core(), 0x008000, &value), 1);
  EXPECT_EQ(core()->mdr, rom(0));
  // The picture-processor ports are outside the $4000-$43FF block.
  core()->bbus_registers[0x05] = 0x07;
  // The value comes from the register image filled just above and, being outside the I/O block,
  // also lands on the open bus.
  ASSERT_EQ(bus_read8(core(), 0x002105, &value), 1);
  EXPECT_EQ(core()->mdr, 0x07);
}

TEST_F(BusMap, WordAccessesWrapInsideTheBank) {
  core()->wram[0xFFFF] = 0x12;
  core()->wram[0x0000] = 0x34;
  core()->wram[0x0001] = 0x56;
  // This byte follows $7E:FFFF in the array. A word read that ran on into bank $7F would return
  // 0xEE as its high byte instead of 0x34.
  core()->wram[0x10000] = 0xEE;
  uint16_t word = 0;
  ASSERT_EQ(bus_read16(core(), 0x7EFFFF, &word), 1);
  EXPECT_EQ(word, 0x3412);
  // The two bytes come from different memories: the low one is the last byte of the first ROM
  // block, the high one is $00:0000, which mirrors work RAM.
  ASSERT_EQ(bus_read16(core(), 0x00FFFF, &word), 1);
  EXPECT_EQ(word, uint16_t(rom(0x7FFF) | 0x34 << 8));
  uint32_t triple = 0;
  ASSERT_EQ(bus_read24(core(), 0x7EFFFF, &triple), 1);
  EXPECT_EQ(triple, 0x563412u);

  // The low byte 0xEF goes to the bank's last address, and the high byte 0xBE wraps to $7F:0000,
  // index 0x10000.
  ASSERT_EQ(bus_write16(core(), 0x7FFFFF, 0xBEEF), 1);
  EXPECT_EQ(core()->wram[0x1FFFF], 0xEF);
  EXPECT_EQ(core()->wram[0x10000], 0xBE);
}

// The quiet work-RAM paths of the inline accesses against the same accesses made byte by byte
// through the routed forms: the same answer, value and record bytes, at the edges of work RAM,
// the player-count word, the bank wraps, ROM and open bus, with and without a stop request.
TEST_F(BusMap, QuietWorkRamPathsMatchTheRoutedBytes) {
  const uint8_t banks[] = {0x00, 0x01, 0x3F, 0x40, 0x7D, 0x7E, 0x7F, 0x80, 0xBF, 0xC0, 0xFF};
  const uint16_t offsets[] = {0x0000, 0x0100, 0x1F02, 0x1F03, 0x1F04, 0x1F05, 0x1F06,
                              0x1FFE, 0x1FFF, 0x2000, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
  // The fixed seed makes the sequence repeat, so a round number in a failure message leads back to
  // the same access.
  std::mt19937 random(51);
  for (uint32_t i = 0; i < kWramSize; ++i) core()->wram[i] = uint8_t(random());
  core()->pb = 0x05;
  core()->pc = 0xEDEE;
  std::vector<uint8_t> before(sizeof(StaticCore)), fast(sizeof(StaticCore));
  for (int round = 0; round < 2000; ++round) {
    // Three rounds in four take a bank from the edge list; the rest take any bank, so the banks
    // between the edges are tried too.
    const uint8_t bank = random() % 4 ? banks[random() % std::size(banks)] : uint8_t(random());
    uint16_t offset = offsets[random() % std::size(offsets)];
    // One round in four replaces the edge offset by a random one, either below 0x2000 or in the
    // upper half of the bank.
    if (random() % 4 == 0) offset = uint16_t(random() % 2 ? random() % 0x2000 : 0x8000 | random());
    const uint32_t address = uint32_t(bank) << 16 | offset;
    // The cast to 16 bits wraps the second byte's address inside the bank: after $7E:FFFF comes
    // $7E:0000.
    const uint32_t next = uint32_t(bank) << 16 | uint16_t(offset + 1);
    const uint16_t word = uint16_t(random());
    const int op = int(random() % 5);
    core()->mdr = uint8_t(random());
    // The counters start from random numbers, so the comparison checks that both roads add the
    // same amount, whatever the start.
    core()->bus_read_count = random();
    core()->bus_write_count = random();
    core()->stop_requested = random() % 8 == 0;
    edition_byte(kCenterScreen) = random() % 2;
    // The whole core is saved after the random settings are in place, so both roads can start from
    // identical bytes.
    std::memcpy(before.data(), core(), sizeof(StaticCore));

    // Both results start at 0, so a word read that fails without giving out a value still compares
    // equal.
    uint16_t got = 0;
    int done = 0;
    switch (op) {
      case 0: {
        uint8_t b = 0;
        done = bus_read8(core(), address, &b);
        got = b;
        break;
      }
      case 1: done = bus_read16(core(), address, &got); break;
      case 2: done = bus_write8(core(), address, uint8_t(word)); break;
      case 3: done = bus_write16(core(), address, word); break;
      default: done = bus_write16_high_first(core(), address, word); break;
    }
    std::memcpy(fast.data(), core(), sizeof(StaticCore));
    // Going back to the saved bytes undoes the first road's stores, counts and flags before the
    // routed one runs. Without this the second road would start from changed state.
    std::memcpy(core(), before.data(), sizeof(StaticCore));

    uint16_t want = 0;
    int routed = 0;
    uint8_t lo = 0, hi = 0;
    switch (op) {
      // The byte is compared even when the call reports 0, because a read stopped by a request
      // still hands its byte out.
      case 0: routed = bus_read8_routed(core(), address, &lo); want = lo; break;
      case 1:  // a word is out only when both bytes are
        routed = bus_read8_routed(core(), address, &lo) && bus_read8_routed(core(), next, &hi);
        want = routed ? uint16_t(lo | hi << 8) : 0;
        break;
      case 2: routed = bus_write8_routed(core(), address, uint8_t(word)); break;
      case 3:
        // The && matters: when the low byte's write reports 0, the high byte must not be written.
        routed = bus_write8_routed(core(), address, uint8_t(word)) && bus_write8_routed(core(), next, uint8_t(word >> 8));
        break;
      default:
        // The same rule in reverse order: the high byte goes to the next address first, and the
        // low byte is skipped if that reports 0.
        routed = bus_write8_routed(core(), next, uint8_t(word >> 8)) && bus_write8_routed(core(), address, uint8_t(word));
        break;
    }
    const std::string where = "round " + std::to_string(round) + " op " + std::to_string(op) + " at " +
                              std::to_string(bank) + ":" + std::to_string(offset);
    ASSERT_EQ(done, routed) << where;
    ASSERT_EQ(got, want) << where;
    // Comparing the raw bytes of the core covers work RAM, counters, open-bus value and failure
    // record in one test, so a field added to the struct is included without a change here.
    ASSERT_EQ(std::memcmp(fast.data(), core(), sizeof(StaticCore)), 0) << where;
  }
}

TEST_F(BusMap, HighFirstWritesTheHighByteFirstAndStopsAtAFailure) {
  EventLog log;
  log_events(&log);
  // The event order shows the store order: 0xA1 at $7E:0101 comes before 0xB2 at $7E:0100.
  ASSERT_EQ(bus_write16_high_first(core(), 0x7E0100, 0xA1B2), 1);
  ASSERT_EQ(log.events.size(), 2u);
  EXPECT_EQ(log.events[0].value, 0x7E0101u);
  EXPECT_EQ(log.events[0].data, 0xA1);
  EXPECT_EQ(log.events[1].value, 0x7E0100u);
  EXPECT_EQ(log.events[1].data, 0xB2);

  // The high byte wraps to 00:0000 (work RAM) and stays written; the low byte's ROM write fails.
  EXPECT_EQ(bus_write16_high_first(core(), 0x00FFFF, 0x7788), 0);
  EXPECT_EQ(core()->wram[0], 0x77);
  EXPECT_STREQ(core()->last_error, "Unsupported Version 03 bus write to 00:FFFF.");
}

TEST_F(BusMap, AccessesRaiseEventsAndHonourAStopRequest) {
  EventLog log;
  // The hook returns non-zero at its second event, which is the write further down; the first read
  // must pass undisturbed.
  log.stop_at = 2;
  log_events(&log);
  core()->wram[5] = 0x44;
  uint8_t value = 0;
  ASSERT_EQ(bus_read8(core(), 0x000005, &value), 1);
  ASSERT_EQ(log.events.size(), 1u);
  EXPECT_EQ(log.events[0].type, kEventBusRead);
  EXPECT_EQ(log.events[0].value, 0x000005u);
  EXPECT_EQ(log.events[0].data, 0x44);

  // The hook asks to stop at this write: it took effect, but the access reports 0.
  EXPECT_EQ(bus_write8(core(), 0x7E0006, 0x55), 0);
  EXPECT_EQ(core()->wram[6], 0x55);
  EXPECT_EQ(log.events[1].type, kEventBusWrite);
  EXPECT_EQ(core()->failed, 0);
  value = 0;
  // The hook asked for a stop at its second event alone, so this 0 comes from the request still
  // standing in the core.
  EXPECT_EQ(bus_read8(core(), 0x000005, &value), 0);
  EXPECT_EQ(value, 0x44);  // the byte is out before the stop is reported
  // A stop is not a failure and leaves the error text empty.
  EXPECT_EQ(core()->last_error[0], '\0');
}

TEST_F(BusMap, NullArgumentsFailWithoutCounting) {
  uint8_t value = 0;
  EXPECT_EQ(bus_read8(nullptr, 0, &value), 0);
  EXPECT_EQ(bus_read8(core(), 0, nullptr), 0);
  EXPECT_EQ(bus_write8(nullptr, 0, 1), 0);
  // The read with a null result pointer was made on this core, so the zero shows that arguments
  // are checked before the access is counted.
  EXPECT_EQ(core()->bus_read_count, 0u);
}

using JoypadSerial = BusFixture;

TEST_F(JoypadSerial, ShiftsTheLatchedWordOutBitByBit) {
  const uint16_t word = 0x8000 | 0x1000 | 0x0100 | 0x0080 | 0x0010;  // B, Start, Right, A, R
  ASSERT_EQ(cpu_io_set_joypad(core(), 0, word), 1);
  // Writing 1 and then 0 to $4016 latches the pad word and lets the reads begin to shift it.
  ASSERT_EQ(bus_write8(core(), 0x004016, 1), 1);
  ASSERT_EQ(bus_write8(core(), 0x004016, 0), 1);
  // Set after the two writes, because a written byte becomes the open-bus value. Its high bits
  // fill the part of the answer the pad does not drive.
  core()->mdr = 0xF0;
  for (int i = 0; i < 17; ++i) {
    uint8_t value = 0;
    ASSERT_EQ(bus_read8(core(), 0x004016, &value), 1);
    // The highest bit comes out first. The word is 0x9190, so read 0 gives bit 15, which is 1, and
    // read 3 gives bit 12, also 1; read 16 is past the word and gives 0.
    const int bit = i < 16 ? (word >> (15 - i)) & 1 : 0;
    EXPECT_EQ(value, 0xF0 | bit) << "read " << i;
  }
  EXPECT_EQ(core()->joypad_serial_read_count, 17u);
}

TEST_F(JoypadSerial, WhileLatchedReadsRepeatTheFirstBit) {
  ASSERT_EQ(cpu_io_set_joypad(core(), 0, 0x8000), 1);
  // The latch is left at 1, so reads do not advance and keep returning bit 15.
  ASSERT_EQ(bus_write8(core(), 0x004016, 1), 1);
  for (int i = 0; i < 3; ++i) {
    uint8_t value = 0;
    ASSERT_EQ(bus_read8(core(), 0x004016, &value), 1);
    EXPECT_EQ(value & 1, 1);
  }
}

TEST_F(JoypadSerial, PortTwoAlwaysSetsBitsTwoToFour) {
  ASSERT_EQ(cpu_io_set_joypad(core(), 1, 0x4000), 1);  // Y: second bit
  ASSERT_EQ(bus_write8(core(), 0x004016, 1), 1);
  ASSERT_EQ(bus_write8(core(), 0x004016, 0), 1);
  core()->mdr = 0x00;
  uint8_t first = 0, second = 0;
  ASSERT_EQ(bus_read8(core(), 0x004017, &first), 1);
  ASSERT_EQ(bus_read8(core(), 0x004017, &second), 1);
  // 0x1C is bits 2 to 4 with a clear data bit. The second read adds the pad's bit 14 and gives
  // 0x1D.
  EXPECT_EQ(first, 0x1C);
  EXPECT_EQ(second, 0x1D);
  // A write to $4017 changes nothing but the open-bus value.
  ASSERT_EQ(bus_write8(core(), 0x004017, 0xFF), 1);
  // The written 0xFF has bit 0 set, yet the latch stays 0: the strobe belongs to $4016.
  EXPECT_EQ(core()->joypad_latch, 0);
  EXPECT_EQ(core()->mdr, 0xFF);
}

using EditionSubstitutions = BusFixture;

// The forcing holds whichever road stores the byte.
TEST_F(EditionSubstitutions, CenterScreenForcesThePlayerWordToZeroOnEveryRoad) {
  struct Road {
    const char* name;
    // An ASSERT inside one of these functions returns from that function only; the checks in the
    // loop below still run.
    void (*store)(StaticCore* core, uint16_t index, uint16_t word);
  } roads[] = {
      {"cpu word write", [](StaticCore* c, uint16_t index, uint16_t word) { ASSERT_EQ(bus_write16(c, index, word), 1); }},
      {"bank 7E byte writes",
       [](StaticCore* c, uint16_t index, uint16_t word) {
         ASSERT_EQ(bus_write8(c, 0x7E0000 | index, uint8_t(word)), 1);
         ASSERT_EQ(bus_write8(c, 0x7E0000 | (index + 1), uint8_t(word >> 8)), 1);
       }},
      {"wram port",
       [](StaticCore* c, uint16_t index, uint16_t word) {
         // The port's address is set in three parts, then two writes to $2180 store consecutive
         // bytes, as the port moves on by itself.
         ASSERT_EQ(bus_write8(c, 0x002181, uint8_t(index)), 1);
         ASSERT_EQ(bus_write8(c, 0x002182, uint8_t(index >> 8)), 1);
         ASSERT_EQ(bus_write8(c, 0x002183, 0), 1);
         ASSERT_EQ(bus_write8(c, 0x002180, uint8_t(word)), 1);
         ASSERT_EQ(bus_write8(c, 0x002180, uint8_t(word >> 8)), 1);
       }},
      {"dma from b bus",
       [](StaticCore* c, uint16_t index, uint16_t word) {
         c->bbus_registers[0x3F] = uint8_t(word);  // two units read from $213F's image
         // The I/O register image starts at $4200, so index 0x100 is $4300, the first register of
         // DMA channel 0.
         uint8_t* ch = &c->cpu_io_registers[0x100];
         ch[0] = 0x80;  // B to A, mode 0
         ch[1] = 0x3F;
         ch[2] = uint8_t(index);
         ch[3] = uint8_t(index >> 8);
         ch[4] = 0x7E;
         // Both units read the same B-bus register, so this road stores the word's low byte twice.
         // Test words therefore need equal halves, as 0x0101 and 0x0202 have.
         ch[5] = 2;
         ch[6] = 0;
         // Bit 0 starts channel 0, and the transfer is done when the write returns.
         ASSERT_EQ(bus_write8(c, 0x00420B, 0x01), 1);
       }},
  };
  for (const Road& road : roads) {
    SetUp();
    edition_byte(kCenterScreen) = 1;
    // Marks on both sides of the player word show that the forcing touches just its two bytes.
    core()->wram[0x1F03] = 0x11;
    core()->wram[0x1F06] = 0x22;
    road.store(core(), 0x1F04, 0x0101);
    EXPECT_EQ(core()->wram[0x1F04], 0) << road.name;
    EXPECT_EQ(core()->wram[0x1F05], 0) << road.name;
    EXPECT_EQ(core()->wram[0x1F03], 0x11) << road.name;
    EXPECT_EQ(core()->wram[0x1F06], 0x22) << road.name;
    road.store(core(), 0x1F06, 0x0202);  // neighbours are not forced
    EXPECT_EQ(core()->wram[0x1F06], 0x02) << road.name;
  }
}

TEST_F(EditionSubstitutions, CenterScreenForcingReachesTheOpenBusValueAndEvent) {
  EventLog log;
  log_events(&log);
  ASSERT_EQ(bus_write8(core(), 0x001F04, 0x09), 1);
  EXPECT_EQ(core()->wram[0x1F04], 0x09);  // option off: stored as given
  edition_byte(kCenterScreen) = 1;
  ASSERT_EQ(bus_write8(core(), 0x001F05, 0x09), 1);
  EXPECT_EQ(core()->wram[0x1F05], 0);
  // The forced zero, not the 0x09 that was passed in, reaches the open bus and the event, so the
  // byte is replaced before either is updated.
  EXPECT_EQ(core()->mdr, 0);
  EXPECT_EQ(log.events.back().data, 0);
  ASSERT_EQ(bus_write8(core(), 0x7F1F04, 0x09), 1);  // bank 7F is another byte
  EXPECT_EQ(core()->wram[0x11F04], 0x09);
}

// The car number's low two bits select a row, and rows lie 16 bytes apart. In the first window car
// 2 reads from 0x19DB + 2 * 16 = 0x19FB; its last byte for car 1 is 0x19DB + 16 + 9 = 0x19F4. A
// second player, an active time trial or another program position leaves the plain ROM byte.
TEST_F(EditionSubstitutions, PerCarWindowsMoveTenBytesByTheSecondCar) {
  struct Row {
    const char* name;
    uint8_t pb;
    uint16_t pc;
    uint8_t players;
    uint8_t time_trial;
    uint8_t car;
    uint32_t address;
    uint32_t expected_offset;
  } rows[] = {
      {"first window", 0x05, 0xEDEE, 0, 0, 2, 0x009A4F, 0x19FB},
      {"first window, last byte", 0x05, 0xEDEE, 0, 0, 1, 0x009A58, 0x19F4},
      {"first window end + 1", 0x05, 0xEDEE, 0, 0, 2, 0x009A59, 0x1A59},
      {"second window", 0x05, 0xEDF8, 0, 0, 3, 0x009A89, 0x1A45},
      {"car bits above 3 ignored", 0x05, 0xEDF8, 0, 0, 0x04, 0x009A89, 0x1A15},
      {"second window at the first pc", 0x05, 0xEDEE, 0, 0, 3, 0x009A89, 0x1A89},
      {"mirror bank", 0x05, 0xEDEE, 0, 0, 2, 0x809A4F, 0x19FB},
      {"two players", 0x05, 0xEDEE, 1, 0, 2, 0x009A4F, 0x1A4F},
      {"time trial", 0x05, 0xEDEE, 0, 1, 2, 0x009A4F, 0x1A4F},
      {"other bank", 0x04, 0xEDEE, 0, 0, 2, 0x009A4F, 0x1A4F},
      {"other pc", 0x05, 0xEDEF, 0, 0, 2, 0x009A4F, 0x1A4F},
  };
  for (const Row& row : rows) {
    SetUp();
    core()->pb = row.pb;
    core()->pc = row.pc;
    core()->wram[0x1F04] = row.players;
    core()->wram[0x1FAC] = row.car;
    edition_byte(kTimeTrialActive) = row.time_trial;
    // The image offset without any substitution: $00:9A4F gives 0x1A4F, and so does its mirror
    // $80:9A4F.
    const uint32_t plain = ((row.address >> 1) & 0x78000) | (row.address & 0x7FFF);
    if (plain != row.expected_offset) {
      // If the image held the same byte at both offsets, the row would pass without a
      // substitution, so that case is ruled out first.
      ASSERT_NE(rom(plain), rom(row.expected_offset)) << row.name;
    }
    uint8_t value = 0;
    ASSERT_EQ(bus_read8(core(), row.address, &value), 1) << row.name;
    EXPECT_EQ(value, rom(row.expected_offset)) << row.name;
  }
}

TEST_F(EditionSubstitutions, WordReadInTheWindowTakesBothBytesFromTheCarTable) {
  core()->pb = 0x05;
  core()->pc = 0xEDEE;
  core()->wram[0x1FAC] = 2;
  uint16_t word = 0;
  ASSERT_EQ(bus_read16(core(), 0x009A4F, &word), 1);
  // Both addresses lie in the window, so the high byte comes from 0x19FC and not from the plain
  // offset 0x1A50.
  EXPECT_EQ(word, uint16_t(rom(0x19FB) | rom(0x19FC) << 8));
}

// The list covers 152 bytes, $0D:C47B to $0D:C512, with the bytes just outside tested as plain
// ROM. The match is on the image offset: $4D:447B and $1D:C47B both lead to 0x6C47B, so they get
// the first name byte as well.
TEST_F(EditionSubstitutions, RacerNamesReplaceTheImageList) {
  struct Row {
    uint32_t address;
    int name_offset;  // -1: the image byte at image_offset
    uint32_t image_offset;
  } rows[] = {
      {0x0DC47B, 0, 0},     {0x0DC512, 151, 0},   {0x0DC513, -1, 0x6C513}, {0x0DC47A, -1, 0x6C47A},
      {0x8DC500, 133, 0},   {0x4D447B, 0, 0},     {0x1DC47B, 0, 0},
  };
  for (const Row& row : rows) {
    uint8_t value = 0;
    ASSERT_EQ(bus_read8(core(), row.address, &value), 1);
    const uint8_t expected =
        row.name_offset >= 0 ? edition_double_racer_byte(uint32_t(row.name_offset)) : rom(row.image_offset);
    EXPECT_EQ(value, expected) << std::hex << row.address;
  }
  // Five of the seven rows fall in the list; the two outside it must not ask the edition for a
  // byte.
  EXPECT_EQ(edition_double().racer_name_calls, 5u);
}

using ApuPorts = BusFixture;

TEST_F(ApuPorts, AttachedAccessesGoToTheBridgeAtTheMasterClock) {
  attach();
  core()->sched.master_clock = 123456;
  audio_double().port_values[2] = 0x5E;
  uint8_t value = 0;
  ASSERT_EQ(bus_read8(core(), 0x802176, &value), 1);  // $2176 is port 2
  EXPECT_EQ(value, 0x5E);
  EXPECT_EQ(core()->apu_port_read[2], 0x5E);
  ASSERT_EQ(audio_double().calls.size(), 1u);
  EXPECT_EQ(audio_double().calls[0].kind, AudioCallKind::PortRead);
  EXPECT_EQ(audio_double().calls[0].master_clock, 123456u);
  EXPECT_EQ(audio_double().calls[0].port, 2u);

  // The clock moves between the accesses, so the write's record must carry the new time and not
  // the one used for the read.
  core()->sched.master_clock = 123500;
  ASSERT_EQ(bus_write8(core(), 0x002141, 0x19), 1);
  EXPECT_EQ(core()->apu_port_written[1], 0x19);
  ASSERT_EQ(audio_double().calls.size(), 2u);
  EXPECT_EQ(audio_double().calls[1].kind, AudioCallKind::PortWrite);
  EXPECT_EQ(audio_double().calls[1].master_clock, 123500u);
  EXPECT_EQ(audio_double().calls[1].port, 1u);
  EXPECT_EQ(audio_double().calls[1].value, 0x19);
  EXPECT_EQ(core()->apu_port_read_count, 1u);
  EXPECT_EQ(core()->apu_port_write_count, 1u);
  EXPECT_EQ(core()->ipl_state, 0);  // the IPL model is not involved
}

TEST_F(ApuPorts, BridgeFailureStopsTheAccessBeforeTheOpenBusValueAndEvent) {
  attach();
  EventLog log;
  log_events(&log);
  audio_double().port_failure = "instance stopped";
  core()->mdr = 0x31;
  uint8_t value = 0;
  EXPECT_EQ(bus_read8(core(), 0x002140, &value), 0);
  EXPECT_EQ(bus_write8(core(), 0x002140, 0x07), 0);
  EXPECT_EQ(core()->mdr, 0x31);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(core()->failed, 1);
  EXPECT_EQ(audio_double().count(AudioCallKind::PortRead), 1u);
  // The failed read does not keep the write from the bridge: both calls arrive there and both
  // report 0.
  EXPECT_EQ(audio_double().count(AudioCallKind::PortWrite), 1u);
}

TEST_F(ApuPorts, DetachedWordWriteLatchesBothPortsBeforeTheIplSeesPortZero) {
  // $CC with port 1 = 1 announces a block; with port 1 = 0 it would be a jump.
  ASSERT_EQ(bus_write16(core(), 0x002140, 0x01CC), 1);
  EXPECT_EQ(core()->apu_port_written[0], 0xCC);
  EXPECT_EQ(core()->apu_port_written[1], 0x01);
  EXPECT_EQ(core()->ipl_state, 1);
  EXPECT_EQ(core()->apu_port_read[0], 0xCC);
  // Both marks of a word write in progress are down again once it has finished.
  EXPECT_EQ(core()->apu_word_write, 0);
  EXPECT_EQ(core()->apu_port0_held, 0);
  EXPECT_TRUE(audio_double().calls.empty());

  SetUp();
  ASSERT_EQ(bus_write8(core(), 0x002140, 0xCC), 1);  // a byte write reaches it at once
  // Port 1 was still 0 when 0xCC arrived, so the model took the jump; the later write to port 1
  // cannot take that back.
  EXPECT_EQ(core()->ipl_state, 2);
  ASSERT_EQ(bus_write8(core(), 0x002141, 0x01), 1);
  EXPECT_EQ(core()->ipl_state, 2);
}

TEST_F(ApuPorts, DetachedIplFailureFailsTheWrite) {
  EXPECT_EQ(bus_write8(core(), 0x002140, 0x12), 0);
  EXPECT_STREQ(core()->last_error, "S-SMP IPL expected the first command token $CC.");
  SetUp();
  EXPECT_EQ(bus_write16(core(), 0x002140, 0x0012), 0);
  // The word-write mark is cleared on the failing path too.
  EXPECT_EQ(core()->apu_word_write, 0);
  EXPECT_EQ(core()->apu_port_written[1], 0x00);
}

TEST_F(ApuPorts, DetachedEchoStartsAtTheGamesHandshakeRead) {
  core()->apu_route = 1;  // the rivals' cloned core: route set, scheduler inactive
  // With both answer ports at 0, the 0xAA and 0xBB seen later can come only from the handshake
  // read.
  core()->apu_port_read[0] = 0x00;
  core()->apu_port_read[1] = 0x00;
  ASSERT_EQ(bus_write8(core(), 0x002141, 0x18), 1);  // no echo yet, not port 0
  core()->pb = 0x07;
  // A read of $2140 at $07:802A is what turns the echo on; the write before it was merely latched.
  core()->pc = 0x802A;
  uint8_t value = 0;
  ASSERT_EQ(bus_read8(core(), 0x002140, &value), 1);
  EXPECT_EQ(value, 0xAA);
  EXPECT_EQ(core()->apu_port_read[1], 0xBB);
  EXPECT_EQ(core()->apu_echo, 1);

  // With the echo on, a byte written to port 0 comes back as that port's answer and is counted,
  // and the IPL model stays untouched.
  ASSERT_EQ(bus_write8(core(), 0x002140, 0x37), 1);
  EXPECT_EQ(core()->apu_port_read[0], 0x37);
  EXPECT_EQ(core()->apu_echo_count, 1u);
  EXPECT_EQ(core()->ipl_state, 0);
  ASSERT_EQ(bus_write8(core(), 0x002142, 0x38), 1);
  EXPECT_EQ(core()->apu_echo_count, 1u);
  // At another program position the read returns the echoed 0x37 and does not start the handshake
  // again.
  core()->pc = 0x802C;
  ASSERT_EQ(bus_read8(core(), 0x002140, &value), 1);
  EXPECT_EQ(value, 0x37);
  EXPECT_TRUE(audio_double().calls.empty());
}

TEST_F(ApuPorts, RetiredRoutesFailClosed) {
  uint8_t value = 0;
  core()->retired_route_v14 = 1;
  EXPECT_EQ(bus_read8(core(), 0x002140, &value), 0);
  EXPECT_STREQ(core()->last_error,
               "Version 14 post-$8068 static S-SMP read schedule is not yet joined; APUIO reads fail closed rather "
               "than fabricating a response.");
  SetUp();
  core()->retired_route_v14 = 1;
  core()->retired_route_v13 = 1;  // v14 wins: the write only latches
  ASSERT_EQ(bus_write8(core(), 0x002140, 0xCC), 1);
  EXPECT_EQ(core()->apu_port_written[0], 0xCC);
  EXPECT_EQ(core()->ipl_state, 0);
  EXPECT_EQ(core()->failed, 0);

  SetUp();
  attach();
  // This flag is tested ahead of the bridge: even on an attached core the write fails with no
  // audio call made.
  core()->retired_route_v13 = 1;
  EXPECT_EQ(bus_write8(core(), 0x002143, 1), 0);
  EXPECT_STREQ(core()->last_error, "Version 13 timing mode is unavailable in the Version 26 current-runtime build.");
  EXPECT_TRUE(audio_double().calls.empty());

  SetUp();
  EventLog log;
  log_events(&log);
  core()->retired_route_v12 = 1;
  // One instruction below the limit, reads of $2140 still succeed; at 400772 the same read fails.
  core()->instructions = 400771;
  ASSERT_EQ(bus_read8(core(), 0x002140, &value), 1);
  ASSERT_EQ(bus_write8(core(), 0x002140, 0x55), 1);  // not passed to the IPL model
  EXPECT_EQ(core()->ipl_state, 0);
  core()->instructions = 400772;
  EXPECT_EQ(bus_read8(core(), 0x002144, &value), 1);  // a mirror is not "exactly $2140"
  log.events.clear();
  EXPECT_EQ(bus_read8(core(), 0x002140, &value), 0);
  // The failing read still raises its event, unlike a bridge failure, which ends the access before
  // that point.
  ASSERT_EQ(log.events.size(), 1u);
  EXPECT_EQ(log.events[0].type, kEventBusRead);
  EXPECT_STREQ(core()->failure.location, "00:EBE7");
  EXPECT_STREQ(core()->last_error,
               "Version 12 physically joined execution stopped at the first impossible historical IPL acknowledgement: "
               "port 0 is still $AA; the old route expected an instantaneous $CC.");
}

TEST_F(BusMap, TouchMasksRecordOnlyWhenEnabled) {
  uint8_t value = 0;
  ASSERT_EQ(bus_read8(core(), 0x002105, &value), 1);
  EXPECT_EQ(core()->coverage[0x60FC8 - 0x60FB9], 0);
  // The first coverage byte is the switch: the same read before it was set left the mask at 0.
  core()->coverage[0] = 1;
  ASSERT_EQ(bus_read8(core(), 0x002105, &value), 1);
  ASSERT_EQ(bus_write8(core(), 0x004312, 0), 1);
  ASSERT_EQ(bus_write8(core(), 0x002143, 0), 1);
  uint64_t ppu_reads;
  // The mask is eight bytes long and starts at index 15 of the byte array, so it is copied out
  // instead of being read through a cast pointer.
  std::memcpy(&ppu_reads, &core()->coverage[0x60FC8 - 0x60FB9], 8);
  EXPECT_EQ(ppu_reads, 1u << 5);
  // $4312 is split over two masks: the channel digit 1 sets bit 1 here, and the register digit 2
  // sets bit 2 in the next one.
  EXPECT_EQ(core()->coverage[0x60FBC - 0x60FB9], 1u << 1);  // channel 1
  EXPECT_EQ(core()->coverage[0x60FBE - 0x60FB9], 1u << 2);  // register 2
  EXPECT_EQ(core()->coverage[0x60FBB - 0x60FB9], 1u << 3);  // APU port 3 written
}

}  // namespace
