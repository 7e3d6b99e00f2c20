// The edited cases, the proved indexed calls and the control sites of the re-entry windows of
// bank 05 on the site cartridge, each step run through cpu_step: the lap report at 05:E823, the
// time trial's passes at 05:E82C, 05:DB52 and 05:E3CB, the six table calls, the long call and
// return, the compare whose ROM bytes the edition substitutes; then the membership and routing
// of the windows' pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/failure.h"
#include "core/step.h"
#include "testing/audio_double.h"
#include "testing/edition_hooks_double.h"
#include "testing/site_fixture.h"
#include "testing/test_core.h"

namespace {

constexpr char kOutsideText[] = "Address is outside the Version 22 ROM-wide generated static dispatch surface.";
constexpr char kDomainText[] = "Version 22 bank-5 indexed JSR X is outside the ROM table domain.";
constexpr char kTargetText[] = "Version 22 bank-5 indexed JSR target is outside the ROM-proved table set.";
constexpr uint8_t C = kFlagC, Z = kFlagZ, N = kFlagN, V = kFlagV;

// Reads carry the byte read here.
class SiteTest : public SiteFixture {
 protected:
  SiteTest() { record_read_data_ = true; }

  // PB 05, PC under a context, with S $01F0, D 0 and DB $7E.
  void at(uint16_t pc, Ctx ctx = M0X0) { enter(0x05, pc, ctx, 0x7E); }

  void trial(uint8_t active) { core()->edition_menu.tt_active = active; }
  // A word of the image at a bank-05 address, as the call tables hold it.
  void rom05_word(uint16_t address, uint16_t v) {
    const uint32_t offset = 0x28000u + (address & 0x7FFFu);
    core()->rom[offset] = uint8_t(v);
    core()->rom[offset + 1] = uint8_t(v >> 8);
  }
};

// 05:E823 INC $1E76: read, +1, high byte first, then the lap report with the new word, then N
// and Z; a write that does not complete calls nothing.
struct LapCount {
  const char* name;
  uint16_t before;
  size_t refuse;
  std::vector<Access> accesses;
  int result;
  uint16_t after;
  uint8_t nz;
};

const LapCount kLapCounts[] = {
    {"WrapsToZero", 0xFFFF, 0,
     {{false, 0x7E1E76, 0xFF}, {false, 0x7E1E77, 0xFF}, {true, 0x7E1E77, 0x00}, {true, 0x7E1E76, 0x00}}, 1, 0x0000, Z},
    {"ThirdLap", 0x0002, 0,
     {{false, 0x7E1E76, 0x02}, {false, 0x7E1E77, 0x00}, {true, 0x7E1E77, 0x00}, {true, 0x7E1E76, 0x03}}, 1, 0x0003, 0},
    {"Negative", 0x7FFF, 0,
     {{false, 0x7E1E76, 0xFF}, {false, 0x7E1E77, 0x7F}, {true, 0x7E1E77, 0x80}, {true, 0x7E1E76, 0x00}}, 1, 0x8000, N},
    {"RefusedRead", 0x0004, 1, {{false, 0x7E1E76, 0x04}}, 0, 0x0004, 0},
    {"RefusedHighByteWrite", 0x01FF, 3,
     {{false, 0x7E1E76, 0xFF}, {false, 0x7E1E77, 0x01}, {true, 0x7E1E77, 0x02}}, 0, 0x02FF, 0},
    {"RefusedLowByteWrite", 0x00FF, 4,
     {{false, 0x7E1E76, 0xFF}, {false, 0x7E1E77, 0x00}, {true, 0x7E1E77, 0x01}, {true, 0x7E1E76, 0x00}}, 0, 0x0100, 0},
};

class LapCountSite : public SiteTest, public ::testing::WithParamInterface<LapCount> {};

TEST_P(LapCountSite, ReportsTheNewWordOnlyAfterTheWholeIncrement) {
  const LapCount& r = GetParam();
  at(0xE823);
  set16(0x1E76, r.before);
  core()->a = 0x1234;
  core()->p |= V | C;
  const uint8_t p = core()->p;
  if (r.refuse) refuse_at(r.refuse);
  const uint64_t before = core()->instructions;
  EXPECT_EQ(step(), r.result);
  EXPECT_EQ(take(), r.accesses);
  EXPECT_EQ(wram16(0x1E76), r.after);
  EXPECT_EQ(core()->a, 0x1234);
  const EditionHooksDouble& hooks = edition_hooks_double();
  if (r.result) {
    ASSERT_EQ(hooks.count, 1u);
    EXPECT_EQ(hooks.calls[0].hook, kHookLapComplete);
    EXPECT_EQ(hooks.calls[0].value, r.after);
    EXPECT_EQ(hooks.calls[0].second, r.after) << "the report sees the word already in memory";
    EXPECT_EQ(hooks.calls[0].pc, 0xE823);
    EXPECT_EQ(core()->p, uint8_t((p & ~(N | Z)) | r.nz));
    EXPECT_EQ(core()->pc, 0xE826);
    EXPECT_EQ(core()->instructions, before + 1);
  } else {
    EXPECT_EQ(hooks.count, 0u) << "a failed increment reports nothing";
    EXPECT_EQ(core()->p, p);
    EXPECT_EQ(core()->pc, 0xE823);
    EXPECT_EQ(core()->instructions, before);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LapCountSite, ::testing::ValuesIn(kLapCounts),
                         [](const auto& info) { return std::string(info.param.name); });

// The three loads that a time trial passes over: without a bus access to their targets, A, Y
// and P kept; outside a time trial the game's load.
struct Pass {
  const char* name;
  uint16_t pc;
  uint16_t operand;    // the absolute address the plain load reads
  bool into_y;         // LDY, else LDA
  uint16_t plain_next;
  uint16_t skip_to;
};

const Pass kPasses[] = {
    {"E82C_LdyToTheRtl", 0xE82C, 0x0206, true, 0xE82F, 0xE8E8},
    {"E3CB_LdaToTheLapCode", 0xE3CB, 0x0040, false, 0xE3CE, 0xE789},
    {"DB52_LdaToTheCarWords", 0xDB52, 0x1EF3, false, 0xDB55, 0xE3B9},
};

class PassSite : public SiteTest, public ::testing::WithParamInterface<Pass> {};

TEST_P(PassSite, ATimeTrialGoesOnAtTheTargetWithoutABusAccess) {
  const Pass& r = GetParam();
  for (uint8_t flag : {uint8_t(1), uint8_t(0xFF)}) {
    SCOPED_TRACE(int(flag));
    at(r.pc);
    trial(flag);
    core()->a = 0x4321;
    core()->y = 0x0007;
    core()->p |= N | C;
    const uint8_t p = core()->p;
    const uint64_t before = core()->instructions;
    ASSERT_EQ(step(), 1) << failure();
    EXPECT_EQ(core()->pc, r.skip_to);
    EXPECT_EQ(core()->pb, 0x05);
    EXPECT_EQ(core()->instructions, before + 1);
    EXPECT_EQ(core()->a, 0x4321);
    EXPECT_EQ(core()->y, 0x0007);
    EXPECT_EQ(core()->p, p);
    EXPECT_TRUE(take().empty());
  }
}

TEST_P(PassSite, OutsideATimeTrialTheGamesLoad) {
  const Pass& r = GetParam();
  at(r.pc);
  trial(0);
  core()->a = 0x4321;
  core()->y = 0x0007;
  set16(r.operand, 0x8001);
  core()->wram[0x1EB4] = 0x03;
  const uint64_t before = core()->instructions;
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(r.into_y ? core()->y : core()->a, 0x8001);
  EXPECT_EQ(r.into_y ? core()->a : core()->y, r.into_y ? 0x4321 : 0x0007);
  EXPECT_EQ(core()->p & (N | Z), N);
  EXPECT_EQ(core()->pc, r.plain_next);
  EXPECT_EQ(core()->instructions, before + 1);
  EXPECT_EQ(core()->wram[0x1EB4], 0x03);
  const uint32_t at_db = 0x7E0000u | r.operand;
  EXPECT_EQ(take(), (std::vector<Access>{{false, at_db, 0x01}, {false, at_db + 1, 0x80}}));

  at(r.pc);
  refuse_at(1);
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(core()->pc, r.pc);
  EXPECT_EQ(core()->instructions, before + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PassSite, ::testing::ValuesIn(kPasses),
                         [](const auto& info) { return std::string(info.param.name); });

// 05:DB52 in a time trial clears bit 1 of 7E:1EB4 in work RAM, whatever the data bank, and
// leaves its other bits; the next step runs the car words at 05:E3B9.
TEST_F(SiteTest, ATimeTrialAtDB52ClearsBit1OfTheFlagsByte) {
  for (const auto& [before, after] : {std::pair<uint8_t, uint8_t>{0x03, 0x01}, {0xFD, 0xFD}, {0xFF, 0xFD}}) {
    SCOPED_TRACE(int(before));
    at(0xDB52);
    core()->db = 0x05;
    trial(1);
    core()->wram[0x1EB4] = before;
    core()->wram[0x1EB5] = 0xAA;
    ASSERT_EQ(step(), 1) << failure();
    EXPECT_EQ(core()->wram[0x1EB4], after);
    EXPECT_EQ(core()->wram[0x1EB5], 0xAA);
    EXPECT_EQ(core()->pc, 0xE3B9);
    EXPECT_TRUE(take().empty()) << "no bus read or write event";
  }
  core()->db = 0x7E;
  set16(0x0204, 0x0010);
  ASSERT_EQ(step(), 1) << failure();  // LDY $0204, through the 60 FPS entry of 05:E000
  EXPECT_EQ(core()->y, 0x0010);
  EXPECT_EQ(core()->pc, 0xE3BC);
}

// The six JSR (abs,X): the domain check, the entry read from bank 05, the target check, the push.
struct TableCall {
  const char* name;
  uint16_t site;
  uint16_t x;
  uint16_t entry;   // the word written at the table entry that X selects (when in the domain)
  const char* text; // the failure, or null
};

const TableCall kTableCalls[] = {
    {"E003LastEntry", 0xE003, 0x0076, 0xF767, nullptr},
    {"E003PastTheTable", 0xE003, 0x0078, 0xF729, kDomainText},
    {"E003OddX", 0xE003, 0x0001, 0xF729, kDomainText},
    {"E003HighByte", 0xE003, 0x0102, 0xF729, kDomainText},
    {"E003FirstEntry", 0xE003, 0x0000, 0xF76B, nullptr},
    {"D79DLastEntry", 0xD79D, 0x007E, 0xF6F5, nullptr},
    {"D79DPastTheTable", 0xD79D, 0x0080, 0xF6B3, kDomainText},
    {"D79DOddX", 0xD79D, 0x0001, 0xF6B3, kDomainText},
    {"D79DHighByte", 0xD79D, 0x0102, 0xF6B3, kDomainText},
    {"D79DF6B3", 0xD79D, 0x0010, 0xF6B3, nullptr},
    {"D7E1F6B3", 0xD7E1, 0x0010, 0xF6B3, nullptr},
    {"D7E1F767", 0xD7E1, 0x0010, 0xF767, kTargetText},
    {"E003F6B3", 0xE003, 0x0010, 0xF6B3, kTargetText},
    {"E047F6B3", 0xE047, 0x0010, 0xF6B3, kTargetText},
    {"F119F6B3", 0xF119, 0x0010, 0xF6B3, kTargetText},
    {"F165F6B3", 0xF165, 0x0010, 0xF6B3, kTargetText},
    {"F165F729", 0xF165, 0x0004, 0xF729, nullptr},
    {"F119NotATarget", 0xF119, 0x0004, 0xF728, kTargetText},
};

class TableCallSite : public SiteTest, public ::testing::WithParamInterface<TableCall> {};

TEST_P(TableCallSite, ChecksTheDomainAndTheTargetBeforeThePush) {
  const TableCall& r = GetParam();
  const uint16_t base = r.site < 0xE000 ? 0xF5C3 : 0xF63B;
  at(r.site);
  core()->x = r.x;
  core()->db = 0x7E;  // the table is read from bank 05 whatever DB holds
  const uint16_t entry_at = uint16_t(base + r.x);
  rom05_word(entry_at, r.entry);
  core()->wram[0x01F0] = 0x11;
  core()->wram[0x01EF] = 0x22;
  const uint64_t before = core()->instructions;
  const int result = step();
  const std::vector<Access> accesses = take();
  const bool domain = r.text == kDomainText;
  if (domain) {
    EXPECT_TRUE(accesses.empty()) << "nothing is read outside the domain";
  } else {
    ASSERT_GE(accesses.size(), 2u);
    EXPECT_EQ(accesses[0], (Access{false, 0x050000u | entry_at, uint8_t(r.entry)}));
    EXPECT_EQ(accesses[1], (Access{false, 0x050000u | uint16_t(entry_at + 1), uint8_t(r.entry >> 8)}));
  }
  if (r.text) {
    EXPECT_EQ(result, 0);
    char location[16];
    std::snprintf(location, sizeof location, "05:%04X", r.site);
    EXPECT_EQ(failure(), std::string(r.text) + " at " + location);
    EXPECT_EQ(accesses.size(), domain ? 0u : 2u) << "nothing is pushed";
    EXPECT_EQ(core()->s, 0x01F0);
    EXPECT_EQ(core()->wram[0x01F0], 0x11);
    EXPECT_EQ(core()->wram[0x01EF], 0x22);
    EXPECT_EQ(core()->pc, r.site);
    EXPECT_EQ(core()->instructions, before);
  } else {
    ASSERT_EQ(result, 1) << failure();
    const uint16_t pushed = uint16_t(r.site + 2);
    EXPECT_EQ(accesses.size(), 4u);
    EXPECT_EQ(core()->s, 0x01EE);
    EXPECT_EQ(core()->wram[0x01F0], pushed >> 8);
    EXPECT_EQ(core()->wram[0x01EF], pushed & 0xFF);
    EXPECT_EQ(core()->pc, r.entry);
    EXPECT_EQ(core()->pb, 0x05);
    EXPECT_EQ(core()->instructions, before + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TableCallSite, ::testing::ValuesIn(kTableCalls),
                         [](const auto& info) { return std::string(info.param.name); });

// After the call from 05:E047, S is two lower with $49 at S+1 and $E0 at S+2; the target's RTS
// returns to 05:E04A.
TEST_F(SiteTest, TheCallFromE047ReturnsBehindIt) {
  at(0xE047);
  core()->x = 0x0020;
  rom05_word(0xF63B + 0x20, 0xF729);
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->s, 0x01EE);
  EXPECT_EQ(core()->wram[0x01EF], 0x49);
  EXPECT_EQ(core()->wram[0x01F0], 0xE0);
  EXPECT_EQ(core()->pc, 0xF729);
  ASSERT_EQ(step(), 1) << failure();  // RTS, in the window 05:F400
  EXPECT_EQ(core()->pc, 0xE04A);
  EXPECT_EQ(core()->s, 0x01F0);
}

// A refused push leaves PC at the site and nothing counted.
TEST_F(SiteTest, ARefusedPushOfATableCallKeepsItsSite) {
  at(0xF119);
  core()->x = 0x0002;
  rom05_word(0xF63B + 2, 0xF76B);
  refuse_at(3);  // the high byte of the return address
  const uint64_t before = core()->instructions;
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(core()->pc, 0xF119);
  EXPECT_EQ(core()->instructions, before);
  EXPECT_EQ(take().size(), 3u);
}

// JSL $00A89A at 05:E9A2: PB, then the address of its last byte, and PB becomes $00.
TEST_F(SiteTest, TheLongCallPushesTheBankAndItsLastByte) {
  at(0xE9A2);
  core()->s = 0x01FF;
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(take(), (std::vector<Access>{{true, 0x0001FF, 0x05}, {true, 0x0001FE, 0xE9}, {true, 0x0001FD, 0xA5}}));
  EXPECT_EQ(core()->s, 0x01FC);
  EXPECT_EQ(core()->pb, 0x00);
  EXPECT_EQ(core()->pc, 0xA89A);

  at(0xE9A2);
  core()->s = 0x01FF;
  refuse_at(2);  // the high byte of the address: the bank byte stays pushed
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(core()->s, 0x01FE);
  EXPECT_EQ(core()->pb, 0x05);
  EXPECT_EQ(core()->pc, 0xE9A2);
}

// RTL at 05:E8E8 takes its bank from the stack: $FFFF and $07 give 07:0000.
TEST_F(SiteTest, TheReturnTakesItsBankFromTheStack) {
  at(0xE8E8);
  core()->s = 0x01F0;
  core()->wram[0x01F1] = 0xFF;
  core()->wram[0x01F2] = 0xFF;
  core()->wram[0x01F3] = 0x07;
  const uint64_t before = core()->instructions;
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->pb, 0x07);
  EXPECT_EQ(core()->pc, 0x0000);
  EXPECT_EQ(core()->s, 0x01F3);
  EXPECT_EQ(core()->instructions, before + 1);
}

// The bus sees PB:PC 05:EDEE while CMP $9A4F,Y reads, so the edition's substitution of its ROM
// bytes applies: with $1FAC = 1 the bytes come from 16 - $74 further on.
TEST_F(SiteTest, TheCompareAtEDEEReadsWithItsOwnAddressInPlace) {
  at(0xEDEE);
  core()->db = 0x00;
  core()->y = 0x0000;
  core()->wram[0x1F04] = 0;
  core()->wram[0x1FAC] = 1;
  core()->rom[0x1A4F] = 0x99;
  core()->rom[0x1A50] = 0x99;
  core()->rom[0x1A4F + 16 - 0x74] = 0x42;
  core()->rom[0x1A50 + 16 - 0x74] = 0x00;
  core()->a = 0x0042;
  places_.clear();
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(take(), (std::vector<Access>{{false, 0x009A4F, 0x42}, {false, 0x009A50, 0x00}}));
  EXPECT_EQ(places_, (std::vector<uint32_t>{0x05EDEE, 0x05EDEE}));
  EXPECT_EQ(core()->p & (Z | C), Z | C) << "the substituted word was compared";
  EXPECT_EQ(core()->pc, 0xEDF1);
}

// Membership on the site cartridge's sets: the whole key counts, every context apart.
TEST(SiteMembership, OnlyTheListedKeysAnswerOne) {
  const struct {
    ContextKey key;
    int member;
  } rows[] = {
      {0x0005D2E0, 1}, {0x0105D2E0, 0}, {0x1005D2E0, 0}, {0x8005D2E0, 0}, {0x0E05D2E0, 0}, {0x0405D2E0, 0},
      {0x0205D2E0, 0}, {0x0605D2E0, 0}, {0x0005D2DF, 0}, {0x0005E821, 1}, {0x0405E821, 1}, {0x0605E821, 0},
      {0x0205E821, 0}, {0x0405E793, 1}, {0x0005E793, 0}, {0x0005F729, 1}, {0x0005F800, 0}, {0x0085D2E0, 0},
  };
  for (const auto& r : rows) EXPECT_EQ(reentry_has_context(r.key), r.member) << std::hex << r.key;
}

// A bank-05 key that no window holds takes the ROM-wide surface and fails there.
TEST_F(SiteTest, AKeyOutsideTheWindowsFailsOnTheRomWideSurface) {
  for (const auto& [pc, ctx] : {std::pair<uint16_t, Ctx>{0xD000, M0X0}, {0xD2E0, M1X0}, {0xD2E0, E}, {0xF800, M0X0}}) {
    char text[64];
    std::snprintf(text, sizeof text, "PC %04X, context %d", pc, int(ctx));
    SCOPED_TRACE(text);
    ASSERT_EQ(static_core_reset(core(), text, sizeof text), 1) << text;
    at(pc, ctx);
    EXPECT_EQ(cpu_step(core()), 0);
    char location[16];
    std::snprintf(location, sizeof location, "05:%04X", pc);
    EXPECT_EQ(failure(), std::string(kOutsideText) + " at " + location);
    EXPECT_EQ(core()->pc, pc);
  }
}

}  // namespace
