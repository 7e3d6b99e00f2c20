// The edited cases of the re-entry surface of bank 01 on the site cartridge, each step run
// through cpu_step: the four indexed calls with their domain, table read, target check and push;
// the skip of the second list; the windows' examples; a page with a spare byte; the routing of the
// bank's pages. The core runs the test cartridge, so the tests place the table words into its
// image copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "case_list.h"
#include "core/cpu.h"
#include "core/failure.h"
#include "core/step.h"
#include "testing/audio_double.h"
#include "testing/edition_hooks_double.h"
#include "testing/site_fixture.h"
#include "testing/test_core.h"

namespace {

constexpr char kReentryText[] = "Unknown Version 22 post-WRAM ROM re-entry context in shard.";
constexpr char kOutsideText[] = "Address is outside the Version 22 ROM-wide generated static dispatch surface.";
constexpr char kNoPageText[] = "Address is outside the Version 22 post-WRAM ROM re-entry static dispatch surface.";
constexpr char kDomainText[] = "Version 22 bank-1 indexed JSR X is outside the ROM table domain.";
constexpr char kTargetText[] = "Version 22 bank-1 indexed JSR target is outside the ROM-proved table set.";
constexpr uint8_t C = kFlagC, Z = kFlagZ, N = kFlagN, V = kFlagV;

Access R(uint32_t address) { return {false, address, 0}; }
Access W(uint32_t address, uint8_t data) { return {true, address, data}; }

std::string key_text(ContextKey key) {
  char text[16];
  std::snprintf(text, sizeof text, "$%08X", key);
  return text;
}

// "01:AAAA", as the failure record gives a location in bank 01.
std::string location(uint16_t pc) {
  char text[16];
  std::snprintf(text, sizeof text, "01:%04X", pc);
  return text;
}

class SiteTest : public SiteFixture {
 protected:
  // PB 01, PC under a context, with S $01F0, D 0 and DB $01 (the routine's data bank); the
  // accesses recorded so far and a pending refusal are dropped.
  void at(uint16_t pc, Ctx ctx = M0X0) {
    enter(0x01, pc, ctx, 0x01);
    accesses_.clear();
    refuse_at_ = 0;
  }

  // A word of bank 01's ROM in the core's image copy (LoROM: 01:8000 is offset $8000).
  void rom16(uint16_t address, uint16_t v) {
    core()->rom[address] = uint8_t(v);
    core()->rom[address + 1] = uint8_t(v >> 8);
  }
};

// The four sites: the table base and the return address pushed.
struct Site {
  uint16_t pc, base, pushed;
};
constexpr Site kSite831C = {0x831C, 0x91DF, 0x831E}, kSite8487 = {0x8487, 0x91EF, 0x8489},
               kSite8839 = {0x8839, 0x91FF, 0x883B}, kSite89A4 = {0x89A4, 0x920F, 0x89A6};

// One execution of a site: X, the table word at base + X, and what the step does.
struct Call {
  const char* name;
  Site site;
  uint16_t x;
  uint16_t word;
  enum Outcome { Accept, Domain, Target, RefusedRead, RefusedPush } outcome;
};

const Call kCalls[] = {
    {"LowestIndexAt831C", kSite831C, 4, 0x921F, Call::Accept},
    {"HighestIndexAt831C", kSite831C, 14, 0xA378, Call::Accept},
    {"SharedTargetAt831C", kSite831C, 10, 0xA2B1, Call::Accept},
    {"SharedTargetAt8487", kSite8487, 12, 0xA2B1, Call::Accept},
    {"NinthWindowTargetAt8487", kSite8487, 10, 0x9808, Call::Accept},
    {"SharedTargetAt8839", kSite8839, 6, 0xA442, Call::Accept},
    {"SharedTargetAt89A4", kSite89A4, 8, 0xA442, Call::Accept},
    {"TenthWindowTargetAt89A4", kSite89A4, 14, 0xA04B, Call::Accept},
    {"FirstTargetAt8839", kSite8839, 4, 0x9A68, Call::Accept},
    {"IndexTwoBelowTheDomain", kSite831C, 2, 0x921F, Call::Domain},
    {"IndexZero", kSite8839, 0, 0x9A68, Call::Domain},
    {"IndexSixteenAboveTheDomain", kSite831C, 16, 0x921F, Call::Domain},
    {"OddIndexInsideTheRange", kSite831C, 5, 0x921F, Call::Domain},
    {"OddIndexAt89A4", kSite89A4, 13, 0x9B8E, Call::Domain},
    {"IndexFFFEWrapsBelowFour", kSite8487, 0xFFFE, 0x9345, Call::Domain},
    {"FirstSitesTargetAt8487", kSite8487, 4, 0x921F, Call::Target},
    {"FirstSitesTargetAt8839", kSite8839, 4, 0x921F, Call::Target},
    {"FirstSitesTargetAt89A4", kSite89A4, 4, 0x921F, Call::Target},
    {"SecondListsTargetAt831C", kSite831C, 6, 0xA442, Call::Target},
    {"WordOfNoSite", kSite89A4, 12, 0x1234, Call::Target},
    {"TargetPlusOne", kSite831C, 4, 0x9220, Call::Target},
    {"RefusedTableRead", kSite8839, 8, 0x9EE6, Call::RefusedRead},
    {"RefusedPush", kSite831C, 8, 0x96A3, Call::RefusedPush},
};

class IndexedCall : public SiteTest, public ::testing::WithParamInterface<Call> {};

TEST_P(IndexedCall, ChecksTheIndexThenTheWordThenPushes) {
  const Call& c = GetParam();
  at(c.site.pc);
  const uint16_t table = uint16_t(c.site.base + c.x);
  if (c.x <= 14) rom16(table, c.word);
  core()->x = c.x;
  core()->a = 0x5A5A;
  core()->y = 0x0102;
  core()->p |= C | V;
  const uint8_t p = core()->p;
  if (c.outcome == Call::RefusedRead) refuse_at(2);
  if (c.outcome == Call::RefusedPush) refuse_at(3);
  const uint64_t before = core()->instructions;
  const int result = step();
  const std::vector<Access> reads = {R(0x010000u | table), R(0x010000u | uint16_t(table + 1))};
  switch (c.outcome) {
    case Call::Accept:
      ASSERT_EQ(result, 1) << failure();
      EXPECT_EQ(take(), (std::vector<Access>{reads[0], reads[1], W(0x0001F0, uint8_t(c.site.pushed >> 8)),
                                             W(0x0001EF, uint8_t(c.site.pushed))}));
      EXPECT_EQ(core()->pc, c.word);
      EXPECT_EQ(core()->s, 0x01EE);
      EXPECT_EQ(core()->instructions, before + 1);
      EXPECT_EQ(reentry_has_context(cpu_context_key(core())), 1) << "every target is a key";
      break;
    case Call::Domain:
    case Call::Target:
      EXPECT_EQ(result, 0);
      EXPECT_EQ(failure(), std::string(c.outcome == Call::Domain ? kDomainText : kTargetText) + " at " +
                               location(c.site.pc));
      if (c.outcome == Call::Domain) {
        EXPECT_TRUE(take().empty()) << "no bus read before the index check";
      } else {
        EXPECT_EQ(take(), reads);
      }
      break;
    case Call::RefusedRead:
      EXPECT_EQ(result, 0);
      EXPECT_EQ(take(), reads);
      EXPECT_EQ(failure(), "") << "a stop request leaves no text";
      break;
    case Call::RefusedPush:
      EXPECT_EQ(result, 0);
      EXPECT_EQ(take(), (std::vector<Access>{reads[0], reads[1], W(0x0001F0, uint8_t(c.site.pushed >> 8))}));
      break;
  }
  if (c.outcome != Call::Accept) {
    EXPECT_EQ(core()->pc, c.site.pc);
    EXPECT_EQ(core()->pb, 0x01);
    EXPECT_EQ(core()->instructions, before);
    EXPECT_EQ(core()->s, 0x01F0) << "nothing pushed";
  }
  EXPECT_EQ(core()->x, c.x);
  EXPECT_EQ(core()->a, 0x5A5A);
  EXPECT_EQ(core()->y, 0x0102);
  EXPECT_EQ(core()->p, p);
  EXPECT_EQ(core()->pb, 0x01);
}

INSTANTIATE_TEST_SUITE_P(Rows, IndexedCall, ::testing::ValuesIn(kCalls),
                         [](const auto& info) { return std::string(info.param.name); });

// A call through 01:8487 and the target's RTS come back to the JMP after the site.
TEST_F(SiteTest, TheTargetsReturnLandsOnTheJumpAfterTheSite) {
  at(0x8487);
  rom16(0x91EF + 8, 0x9715);
  core()->x = 8;
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->pc, 0x9715);
  ASSERT_EQ(step(), 1) << failure();  // RTS
  EXPECT_EQ(core()->pc, 0x848A);
  EXPECT_EQ(core()->s, 0x01F0);
  ASSERT_EQ(step(), 1) << failure();  // JMP $82B8
  EXPECT_EQ(core()->pc, 0x82B8);
  EXPECT_EQ(core()->instructions, 3u);
}

// 01:8568 LDA $53: with the second view hidden, on to PLB at 01:8A85 without a bus access.
TEST_F(SiteTest, AHiddenSecondViewSkipsTheList) {
  at(0x8568);
  edition_hooks_double().results[kHookBottomViewHidden] = 1;
  core()->d = 0x0100;
  core()->a = 0x1234;
  core()->p |= Z | C;
  const uint8_t p = core()->p;
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->pc, 0x8A85);
  EXPECT_EQ(core()->pb, 0x01);
  EXPECT_EQ(core()->a, 0x1234);
  EXPECT_EQ(core()->p, p);
  EXPECT_EQ(core()->instructions, 1u);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(edition_hooks_double().count, 1u);
  EXPECT_EQ(edition_hooks_double().calls[0].hook, kHookBottomViewHidden);
  EXPECT_EQ(edition_hooks_double().calls[0].pc, 0x8568);
}

// Shown: the load of the word at 00:(D + $53), asked first and then performed.
TEST_F(SiteTest, AShownSecondViewLoadsTheWord) {
  at(0x8568);
  edition_hooks_double().results[kHookBottomViewHidden] = 0;
  core()->d = 0x0100;
  set16(0x0153, 0x8000);
  core()->p |= Z;
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->a, 0x8000);
  EXPECT_EQ(core()->p & (N | Z), N);
  EXPECT_EQ(core()->pc, 0x856A);
  EXPECT_EQ(core()->instructions, 1u);
  EXPECT_EQ(take(), (std::vector<Access>{R(0x000153), R(0x000154)}));
  EXPECT_EQ(edition_hooks_double().count, 1u);

  at(0x8568);
  refuse_at(1);
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(core()->pc, 0x8568);
  EXPECT_EQ(core()->instructions, 1u);
}

// The same address under M1X0 is no key: cpu_step passes it to the ROM-wide router, and the hook
// is not asked.
TEST_F(SiteTest, TheSkipsAddressUnderM1X0IsNoKey) {
  EXPECT_EQ(reentry_has_context(0x00018568), 1);
  EXPECT_EQ(reentry_has_context(0x04018568), 0);
  at(0x8568, M1X0);
  edition_hooks_double().results[kHookBottomViewHidden] = 1;
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(failure(), std::string(kOutsideText) + " at 01:8568");
  EXPECT_EQ(edition_hooks_double().count, 0u);
}

// The windows' examples, each one step through cpu_step from the site cartridge's keys.
TEST_F(SiteTest, AnIndexedLoadWrapsInsideTheDataBank) {
  at(0x822C);
  core()->x = 0x6000;
  set16(0x094D, 0xC001);
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(take(), (std::vector<Access>{R(0x01094D), R(0x01094E)}));
  EXPECT_EQ(core()->a, 0xC001);
  EXPECT_EQ(core()->p & (N | Z), N);
  EXPECT_EQ(core()->pc, 0x822F);
}

struct PointerStore {
  const char* name;
  uint16_t pointer;
  uint32_t written;
};

const PointerStore kPointerStores[] = {{"InsideTheBank", 0x0C00, 0x010E00}, {"WrapsInsideTheBank", 0xFF00, 0x010100}};

class PointerStoreRow : public SiteTest, public ::testing::WithParamInterface<PointerStore> {};

TEST_P(PointerStoreRow, WritesTheLowByteThroughTheDirectPagePointer) {
  const PointerStore& r = GetParam();
  at(0x80BA, M1X0);
  set16(0x00CC, r.pointer);
  core()->y = 0x0200;
  core()->a = 0x12AB;
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(take(), (std::vector<Access>{R(0x0000CC), R(0x0000CD), W(r.written, 0xAB)}));
  EXPECT_EQ(core()->pc, 0x80BC);
}

INSTANTIATE_TEST_SUITE_P(Rows, PointerStoreRow, ::testing::ValuesIn(kPointerStores),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SiteTest, TheZeroByteRunGoesThroughM1X0AndBack) {
  at(0x80B6);
  core()->s = 0x01EE;
  set16(0x01EF, 0x8007);
  set16(0x00CC, 0x0C00);
  core()->y = 0x0200;
  core()->a = 0x3412;
  core()->wram[0x0E00] = 0x77;
  const ContextKey keys[] = {0x000180B6, 0x040180B8, 0x040180BA, 0x040180BC, 0x000180BE, 0x00018008};
  for (ContextKey key : keys) {
    EXPECT_EQ(cpu_context_key(core()), key) << key_text(key);
    ASSERT_EQ(step(), 1) << failure();
  }
  EXPECT_EQ(core()->wram[0x0E00], 0x00);
  EXPECT_EQ(core()->a, 0x3400);
}

TEST_F(SiteTest, DecrementToZeroWritesHighByteFirstAndTheBranchIsTaken) {
  at(0x82B8);
  set16(0x0050, 0x0001);
  core()->p |= N;
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(take(), (std::vector<Access>{R(0x000050), R(0x000051), W(0x000051, 0x00), W(0x000050, 0x00)}));
  EXPECT_EQ(core()->p & (N | Z), Z);
  EXPECT_EQ(core()->pc, 0x82BA);
  ASSERT_EQ(step(), 1) << failure();  // BEQ $82BF
  EXPECT_EQ(core()->pc, 0x82BF);
}

TEST_F(SiteTest, TheRoutinesEndRestoresTheDataBankAndReturnsLong) {
  at(0x8A85);
  core()->s = 0x01EB;
  core()->wram[0x01EC] = 0x00;  // PLB
  core()->wram[0x01ED] = 0x12;  // RTL: the word, then the bank
  core()->wram[0x01EE] = 0x34;
  core()->wram[0x01EF] = 0x01;
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->db, 0x00);
  EXPECT_EQ(core()->p & (N | Z), Z);
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->pc, 0x3413);
  EXPECT_EQ(core()->pb, 0x01);
  EXPECT_EQ(core()->s, 0x01EF);
  EXPECT_EQ(core()->instructions, 2u);
}

TEST_F(SiteTest, TheComplementAtTheWindowsEndGoesOnInTheNextWindow) {
  at(0x9FFE);
  core()->a = 0x1234;
  const uint64_t reentry = core()->surface_steps[kStepsReentry];
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->a, 0xEDCB);
  EXPECT_EQ(core()->p & (N | Z), N);
  EXPECT_EQ(core()->pc, 0xA001);
  EXPECT_EQ(reentry_has_context(cpu_context_key(core())), 1);
  EXPECT_EQ(reentry_has_context_01_A000(cpu_context_key(core())), 1);
  core()->s = 0x01EE;
  set16(0x01EF, 0x9001);
  ASSERT_EQ(step(), 1) << failure();  // RTS at 01:A001
  EXPECT_EQ(core()->pc, 0x9002);
  EXPECT_EQ(core()->surface_steps[kStepsReentry], reentry + 2);
}

TEST_F(SiteTest, TheCompareAtThePageEndGoesOnInTheNextPage) {
  at(0x83FF);
  core()->a = 0x8000;
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->p & (N | Z | C), Z | C);
  EXPECT_EQ(core()->pc, 0x8402);
  EXPECT_EQ(reentry_has_context_01_8400(cpu_context_key(core())), 1);
}

// The multiplication at 01:A2B1: the factors under M1X0, REP #$20, three NOPs that count one
// instruction each and touch nothing, then the product.
TEST_F(SiteTest, TheNopsAfterAMultiplicationCountOneEach) {
  at(0xA2B1);
  core()->wram[0x1B7E] = 0x37;
  core()->a = 0xFFFF;
  const ContextKey keys[] = {0x0001A2B1, 0x0401A2B3, 0x0401A2B5, 0x0401A2B8, 0x0401A2BB, 0x0401A2BE};
  for (ContextKey key : keys) {
    EXPECT_EQ(cpu_context_key(core()), key) << key_text(key);
    ASSERT_EQ(step(), 1) << failure();
  }
  EXPECT_EQ(take(), (std::vector<Access>{W(0x014202, 0xA2), R(0x011B7E), W(0x014203, 0x37)}));
  for (uint16_t pc : {0xA2C0, 0xA2C1, 0xA2C2}) {
    EXPECT_EQ(cpu_context_key(core()), 0x00010000u | pc);
    const uint64_t before = core()->instructions;
    const uint16_t a = core()->a;
    const uint8_t p = core()->p;
    ASSERT_EQ(step(), 1) << failure();
    EXPECT_EQ(core()->pc, pc + 1);
    EXPECT_EQ(core()->instructions, before + 1);
    EXPECT_EQ(core()->a, a);
    EXPECT_EQ(core()->p, p);
    EXPECT_TRUE(take().empty());
  }
  ASSERT_EQ(step(), 1) << failure();  // LDA $4216
  EXPECT_EQ(core()->a, 0xA2 * 0x37);
  EXPECT_EQ(core()->pc, 0xA2C6);
}

// The page traced as 01:9800: the spare byte after the BRA and the data after the JMP hold no key
// in any context; the instructions after them do.
TEST_F(SiteTest, TheSpareByteAndTheDataHoldNoKey) {
  for (uint16_t pc : {0x9808, 0x980B, 0x9810}) EXPECT_EQ(reentry_has_context(0x00010000u | pc), 1) << pc;
  for (uint16_t pc : {0x980A, 0x980E, 0x980F, 0x9811})
    for (uint32_t ctx : {0u, 1u, 2u, 3u, 7u})
      EXPECT_EQ(reentry_has_context(ctx << 25 | 0x00010000u | pc), 0) << std::hex << pc << " " << ctx;
  at(0x9808);
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->pc, 0x980B);
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->pc, 0x9810);
  EXPECT_EQ(core()->instructions, 2u);
}

// Keys of the bank's pages that no shard holds: through cpu_step the ROM-wide router fails, the
// shard itself gives its own text, and from 01:A800 on the re-entry router has no page.
struct Unheld {
  const char* name;
  ContextKey key;
  const char* dispatch_text;
};

const Unheld kUnheld[] = {
    {"FirstOperandByteOfTheCompare", 0x00018400, kReentryText},
    {"SecondOperandByteOfTheCompare", 0x00018401, kReentryText},
    {"FirstPcUnderM1X0", 0x04018000, kReentryText},
    {"M1X0OnlyPcUnderM0X0", 0x000180B8, kReentryText},
    {"SiteUnderM1X0", 0x0401831C, kReentryText},
    {"SiteUnderM0X1", 0x02018839, kReentryText},
    {"TableByte", 0x000191E3, kReentryText},
    {"ByteAfterTheLastWindow", 0x0001A800, kNoPageText},
    {"LastPageOfTheBank", 0x0001FFFF, kNoPageText},
};

class UnheldKey : public ::testing::TestWithParam<Unheld> {};

TEST_P(UnheldKey, FailsWithoutChangingPcOrTheCounter) {
  const Unheld& u = GetParam();
  EXPECT_EQ(reentry_has_context(u.key), 0);
  for (bool through_step : {true, false}) {
    FreshAudioDouble reset;
    TestCore fresh;
    StaticCore* c = fresh.get();
    ASSERT_NE(c, nullptr) << fresh.message();
    const uint32_t ctx = (u.key >> 25) & 7;
    c->e = 0;
    c->p = uint8_t(((ctx & 2) ? 0x20 : 0) | ((ctx & 1) ? 0x10 : 0));
    c->pb = 0x01;
    c->pc = uint16_t(u.key);
    c->s = 0x01F0;
    ASSERT_EQ(cpu_context_key(c), u.key);
    EXPECT_EQ(through_step ? cpu_step(c) : reentry_dispatch(c), 0);
    CoreFailureRecord f;
    core_get_failure(c, &f);
    EXPECT_STREQ(f.reason, through_step ? kOutsideText : u.dispatch_text);
    EXPECT_EQ(std::string(f.location), location(uint16_t(u.key)));
    EXPECT_EQ(cpu_context_key(c), u.key);
    EXPECT_EQ(c->instructions, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, UnheldKey, ::testing::ValuesIn(kUnheld),
                         [](const auto& info) { return std::string(info.param.name); });

// The bank's membership tests answer 1 for exactly the generated keys in every context, 0 with a
// bit above bit 27, and each page's test only for its own page.
TEST(SiteMembership, TheTestsHoldExactlyTheGeneratedKeys) {
  std::set<ContextKey> keys;
  for (unsigned i = 0; i < kGeneratedCaseCount; ++i)
    if (std::string(kGeneratedCases[i].surface) == "reentry_01") keys.insert(kGeneratedCases[i].key);
  ASSERT_EQ(keys.size(), 88u);
  int members = 0;
  for (uint32_t pc = 0x8000; pc <= 0xFFFF; ++pc)
    for (uint32_t ctx : {0u, 1u, 2u, 3u, 7u}) {
      const ContextKey key = ctx << 25 | 0x00010000u | pc;
      const int held = keys.count(key) ? 1 : 0;
      ASSERT_EQ(reentry_has_context(key), held) << key_text(key);
      ASSERT_EQ(reentry_has_context(key | 0x10000000u), 0) << key_text(key);
      members += held;
    }
  EXPECT_EQ(members, 88);
  int (*const tests[])(ContextKey) = {reentry_has_context_01_8000, reentry_has_context_01_8400,
                                      reentry_has_context_01_8800, reentry_has_context_01_8C00,
                                      reentry_has_context_01_9000, reentry_has_context_01_9400,
                                      reentry_has_context_01_9800, reentry_has_context_01_9C00,
                                      reentry_has_context_01_A000, reentry_has_context_01_A400};
  for (ContextKey key : keys) {
    const unsigned page = (uint16_t(key) - 0x8000u) >> 10;
    for (unsigned i = 0; i < std::size(tests); ++i) EXPECT_EQ(tests[i](key), i == page ? 1 : 0) << key_text(key);
  }
}

TEST(SiteMembership, ANullCoreGivesZero) {
  EXPECT_EQ(reentry_shard_01_8000(nullptr), 0);
  EXPECT_EQ(reentry_shard_01_8400(nullptr), 0);
  EXPECT_EQ(reentry_shard_01_A400(nullptr), 0);
}

}  // namespace
