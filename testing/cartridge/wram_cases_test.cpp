// The test cartridge's work-RAM cases through cpu_step with PB $7E: the byte check, run-time
// operands, the block move, the long return and the keys without a case.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/cpu.h"
#include "core/step.h"
#include "testing/cartridge_state.h"

namespace {

const char kChanged[] = "Version 22 executable-WRAM instruction bytes changed outside the frozen epoch.";
const char kUnknown[] = "Unknown Version 22 executable-WRAM fixed context.";

// A core with the program copied in, at 7E:pc in native mode under M and X.
std::unique_ptr<StaticCore> at(uint16_t pc, bool m8 = false, bool x8 = false) {
  auto core = test_cartridge_core();
  test_cartridge_copy_wram_program(core.get());
  core->pb = 0x7E;
  core->pc = pc;
  core->p = uint8_t((m8 ? kFlagM : 0) | (x8 ? kFlagX : 0));
  core->db = 0x7E;
  core->s = 0x1FF0;
  core->a = 0x1357;
  core->x = 0x2468;
  core->y = 0x0005;
  core->instructions = 100;
  return core;
}

// Registers, counter and work RAM of two records are the same.
void expect_unchanged(const StaticCore& before, const StaticCore& after) {
  EXPECT_EQ(after.a, before.a);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  EXPECT_EQ(after.s, before.s);
  EXPECT_EQ(after.d, before.d);
  EXPECT_EQ(after.p, before.p);
  EXPECT_EQ(after.e, before.e);
  EXPECT_EQ(after.pb, before.pb);
  EXPECT_EQ(after.db, before.db);
  EXPECT_EQ(after.pc, before.pc);
  EXPECT_EQ(after.instructions, before.instructions);
  EXPECT_EQ(std::memcmp(after.wram, before.wram, sizeof before.wram), 0);
}

struct Changed {
  const char* name;
  uint16_t pc;
  bool m8;
  unsigned byte;  // the changed byte, from the opcode
};

class ChangedByte : public ::testing::TestWithParam<Changed> {};

// Each compared byte, changed alone, fails the step at the opcode's address and changes nothing.
TEST_P(ChangedByte, FailsAtTheOpcodeAndChangesNothing) {
  const Changed& row = GetParam();
  auto core = at(row.pc, row.m8);
  core->wram[row.pc + row.byte] ^= 0x01;
  auto before = std::make_unique<StaticCore>(*core);
  EXPECT_EQ(cpu_step(core.get()), 0);
  EXPECT_STREQ(core->failure.reason, kChanged);
  char location[16];
  std::snprintf(location, sizeof location, "7E:%04X", row.pc);
  EXPECT_STREQ(core->failure.location, location);
  EXPECT_TRUE(core->failed);
  expect_unchanged(*before, *core);
}

INSTANTIATE_TEST_SUITE_P(
    WorkRam, ChangedByte,
    ::testing::Values(Changed{"LongLoadOpcode", 0x202D, false, 0}, Changed{"LongLoadOperandLow", 0x202D, false, 1},
                      Changed{"LongLoadOperandHigh", 0x202D, false, 2}, Changed{"LongLoadOperandBank", 0x202D, false, 3},
                      Changed{"RunTimeOperandOpcode", 0x2021, false, 0},
                      Changed{"RunTimeByteOperandOpcode", 0x20A9, true, 0}),
    [](const ::testing::TestParamInfo<Changed>& info) { return info.param.name; });

TEST(WorkRamCases, TheCopiedBytesPass) {
  auto core = at(0x202D);
  EXPECT_EQ(cpu_step(core.get()), 1) << core->failure.reason;
  EXPECT_EQ(core->pc, 0x2031);
  EXPECT_EQ(core->instructions, 101u);
}

// A rewritten run-time operand is used as it stands, each time the case runs.
TEST(WorkRamCases, RunTimeOperandsComeFromWorkRam) {
  auto word = at(0x2021);  // LDA #$5678
  word->wram[0x2022] = 0xEF;
  word->wram[0x2023] = 0xBE;
  ASSERT_EQ(cpu_step(word.get()), 1) << word->failure.reason;
  EXPECT_EQ(word->a, 0xBEEF);
  EXPECT_EQ(word->p & (kFlagN | kFlagZ), kFlagN);
  EXPECT_EQ(word->pc, 0x2024);
  word->pc = 0x2021;
  word->wram[0x2023] = 0x00;
  ASSERT_EQ(cpu_step(word.get()), 1);
  EXPECT_EQ(word->a, 0x00EF);

  auto byte = at(0x20A9, true);  // LDA #$34 under M1X0
  byte->wram[0x20AA] = 0x00;
  ASSERT_EQ(cpu_step(byte.get()), 1) << byte->failure.reason;
  EXPECT_EQ(byte->a, 0x1300);
  EXPECT_EQ(byte->p & (kFlagN | kFlagZ), kFlagZ);
  EXPECT_EQ(byte->pc, 0x20AB);

  auto store = at(0x2043);  // STA $0200,Y with the base $3000: DB:$3005
  store->wram[0x2044] = 0x00;
  store->wram[0x2045] = 0x30;
  ASSERT_EQ(cpu_step(store.get()), 1) << store->failure.reason;
  EXPECT_EQ(store->wram[0x3005], 0x57);
  EXPECT_EQ(store->wram[0x3006], 0x13);
  EXPECT_EQ(store->wram[0x0205], 0x00);

  auto wrap = at(0x2043);  // the sum wraps inside the data bank
  wrap->wram[0x2044] = 0xFE;
  wrap->wram[0x2045] = 0xFF;
  wrap->y = 0x0003;
  ASSERT_EQ(cpu_step(wrap.get()), 1) << wrap->failure.reason;
  EXPECT_EQ(wrap->wram[0x0001], 0x57);
  EXPECT_EQ(wrap->wram[0x0002], 0x13);

  auto subtract = at(0x20C5, true);  // SBC #$02 under M1X0, operand $10
  subtract->wram[0x20C6] = 0x10;
  subtract->p |= kFlagC;
  ASSERT_EQ(cpu_step(subtract.get()), 1);
  EXPECT_EQ(subtract->a, 0x1347);
}

// MVN $7E,$05 moves one byte per call: A = n takes n + 1 calls and n + 1 retired instructions.
TEST(WorkRamCases, BlockMoveTakesOneCallPerByte) {
  const std::vector<uint8_t>& image = test_cartridge_image();
  for (uint16_t n : {uint16_t(0), uint16_t(2)}) {
    auto core = at(0x20D5);
    core->a = n;
    core->x = 0x9000;
    core->y = 0x4000;
    core->db = 0x00;
    for (unsigned call = 0; call <= n; ++call) {
      EXPECT_EQ(core->pc, 0x20D5) << n << " call " << call;
      ASSERT_EQ(cpu_step(core.get()), 1) << core->failure.reason;
      EXPECT_EQ(core->db, 0x7E);
    }
    EXPECT_EQ(core->pc, 0x20D8);
    EXPECT_EQ(core->a, 0xFFFF);
    EXPECT_EQ(core->instructions, 100u + n + 1);
    EXPECT_EQ(core->x, 0x9000 + n + 1);
    EXPECT_EQ(core->y, 0x4000 + n + 1);
    for (unsigned i = 0; i <= n; ++i) EXPECT_EQ(core->wram[0x4000 + i], image[0x05 * 0x8000 + 0x1000 + i]) << i;
    EXPECT_EQ(core->wram[0x4000 + n + 1], 0x00);
  }
}

TEST(WorkRamCases, LongReturnTakesBankAndAddressFromTheStack) {
  auto core = at(0x20DB);
  core->wram[0x1FF1] = 0x07;
  core->wram[0x1FF2] = 0x20;
  core->wram[0x1FF3] = 0x01;
  ASSERT_EQ(cpu_step(core.get()), 1) << core->failure.reason;
  EXPECT_EQ(core->pc, 0x2008);
  EXPECT_EQ(core->pb, 0x01);
  EXPECT_EQ(core->s, 0x1FF3);
  EXPECT_EQ(core->instructions, 101u);
}

// A refused bank pull has moved S by three and leaves PB and PC.
TEST(WorkRamCases, LongReturnWhoseBankPullFailsLeavesSThreeHigher) {
  auto core = at(0x20DB);
  EventTrace trace;
  trace.refuse_at = 3;
  trace.install(core.get());
  EXPECT_EQ(cpu_step(core.get()), 0);
  EXPECT_EQ(core->s, 0x1FF3);
  EXPECT_EQ(core->pb, 0x7E);
  EXPECT_EQ(core->pc, 0x20DB);
  EXPECT_EQ(core->instructions, 100u);
}

struct Unknown {
  const char* name;
  uint16_t pc;
  uint8_t p;
  uint8_t e;
  const char* location;
};

class UnknownKey : public ::testing::TestWithParam<Unknown> {};

TEST_P(UnknownKey, FailsWithTheSurfacesTextAtItsAddress) {
  const Unknown& row = GetParam();
  auto core = at(row.pc);
  core->p = row.p;
  core->e = row.e;
  if (row.e) core->s = 0x01F0;
  auto before = std::make_unique<StaticCore>(*core);
  EXPECT_EQ(cpu_step(core.get()), 0);
  EXPECT_STREQ(core->failure.reason, kUnknown);
  EXPECT_STREQ(core->failure.location, row.location);
  expect_unchanged(*before, *core);
}

INSTANTIATE_TEST_SUITE_P(WorkRam, UnknownKey,
                         ::testing::Values(Unknown{"EmulationMode", 0x2000, 0x30, 1, "7E:2000"},
                                           Unknown{"KnownAddressUnderAnotherContext", 0x2007, 0x20, 0, "7E:2007"},
                                           Unknown{"EntryUnderEightBitRegisters", 0x2000, 0x30, 0, "7E:2000"},
                                           Unknown{"OperandByte", 0x2022, 0x00, 0, "7E:2022"},
                                           Unknown{"PastTheProgram", 0x20DC, 0x00, 0, "7E:20DC"}),
                         [](const ::testing::TestParamInfo<Unknown>& info) { return info.param.name; });

}  // namespace
