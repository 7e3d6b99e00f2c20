// The edited cases of the re-entry windows 00:8000-00:D7FF on the site cartridge, each step run
// through cpu_step: the time trial's lap rule and passes, the player's place, the bypassed block,
// the first lists, the mended race set-up and the second view's skips; the windows' worked
// examples; then the routing of the windows' pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/cpu.h"
#include "core/failure.h"
#include "core/step.h"
#include "edition/edition_state.h"
#include "edition/fps60.h"
#include "testing/audio_double.h"
#include "testing/edition_hooks_double.h"
#include "testing/site_fixture.h"
#include "testing/test_core.h"

int reentry_shard_00_CC00(StaticCore* core);

namespace {

constexpr char kOutsideText[] = "Address is outside the Version 22 ROM-wide generated static dispatch surface.";
constexpr char kRomWideText[] = "Unknown Version 22 ROM-wide fixed W65C816 context in generated shard.";
constexpr char kReentryText[] = "Unknown Version 22 post-WRAM ROM re-entry context in shard.";
constexpr uint8_t C = kFlagC, Z = kFlagZ, N = kFlagN, V = kFlagV;

class SiteTest : public SiteFixture {
 protected:
  // PB 00, PC under a context, with S $01F0, D 0 and DB $7E.
  void at(uint16_t pc, Ctx ctx) { enter(0x00, pc, ctx, 0x7E); }

  void trial(uint8_t active, uint8_t lap_count = 0, uint8_t laps_done = 0) {
    core()->edition_menu.tt_active = active;
    core()->edition_menu.tt_lap_count = lap_count;
    core()->edition_menu.tt_laps_done = laps_done;
  }
};

// 00:8783 BCS $8790: the lap path $878A when every part of the condition holds, whatever the
// carry; the plain branch when any part fails.
struct LapRule {
  const char* name;
  uint8_t active, lap_count, laps_done, flags_1f01, byte_1e62, byte_1e63;
  bool lap_path;
};

const LapRule kLapRules[] = {
    {"AllPartsHold", 1, 3, 1, 0x80, 0x01, 0x00, true},
    {"TheSecondWordByteHolds", 2, 8, 7, 0xFF, 0x00, 0x40, true},
    {"NoTimeTrial", 0, 3, 1, 0x80, 0x01, 0x00, false},
    {"NoLapCount", 1, 0, 0, 0x80, 0x01, 0x00, false},
    {"EveryLapDone", 1, 3, 3, 0x80, 0x01, 0x00, false},
    {"Bit7Of1F01Clear", 1, 3, 1, 0x7F, 0x01, 0x00, false},
    {"BothBytesZero", 1, 3, 1, 0x80, 0x00, 0x00, false},
};

class LapRuleSite : public SiteTest, public ::testing::WithParamInterface<LapRule> {};

TEST_P(LapRuleSite, TakesTheLapPathOrTheGamesBranch) {
  const LapRule& r = GetParam();
  for (uint8_t carry : {uint8_t(0), C}) {
    SCOPED_TRACE(carry ? "carry set" : "carry clear");
    at(0x8783, M0X0);
    trial(r.active, r.lap_count, r.laps_done);
    core()->wram[0x1F01] = r.flags_1f01;
    core()->wram[0x1E62] = r.byte_1e62;
    core()->wram[0x1E63] = r.byte_1e63;
    core()->a = 0x1234;
    core()->p = uint8_t((core()->p & ~C) | carry | N);
    const uint8_t p = core()->p;
    const uint64_t before = core()->instructions;
    ASSERT_EQ(step(), 1) << failure();
    EXPECT_EQ(core()->pc, r.lap_path ? 0x878A : carry ? 0x8790 : 0x8785);
    EXPECT_EQ(core()->instructions, before + 1);
    EXPECT_EQ(core()->p, p);
    EXPECT_EQ(core()->a, 0x1234);
    EXPECT_TRUE(take().empty()) << "the edition state and work RAM are read directly";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LapRuleSite, ::testing::ValuesIn(kLapRules),
                         [](const auto& info) { return std::string(info.param.name); });

// 00:87E9 BNE $87F1 and 00:87F6 LDA $1EB0: a time trial with bit 7 of $1F01 clear passes both,
// two counted steps without a bus access.
TEST_F(SiteTest, ATimeTrialPassesOnToTheLapTestInTwoSteps) {
  for (uint8_t zero : {uint8_t(0), Z}) {
    SCOPED_TRACE(zero ? "Z set" : "Z clear");
    at(0x87E9, M0X0);
    trial(1);
    core()->wram[0x1F01] = 0x7F;
    set16(0x1EB0, 0x0005);
    core()->a = 0xBEEF;
    core()->p = uint8_t((core()->p & ~Z) | zero);
    const uint8_t p = core()->p;
    const uint64_t before = core()->instructions;
    ASSERT_EQ(step(), 1) << failure();
    EXPECT_EQ(core()->pc, 0x87F6);
    ASSERT_EQ(step(), 1) << failure();
    EXPECT_EQ(core()->pc, 0x882E);
    EXPECT_EQ(core()->instructions, before + 2);
    EXPECT_EQ(core()->a, 0xBEEF);
    EXPECT_EQ(core()->p, p);
    EXPECT_TRUE(take().empty());
  }
}

// Without the pass both run as the game's instructions.
struct PlainPass {
  const char* name;
  uint8_t active, flags_1f01;
  uint8_t zero;
  uint16_t pc_after_branch;
};

const PlainPass kPlainPasses[] = {
    {"Bit7SetBranches", 1, 0x80, 0, 0x87F1},
    {"Bit7SetFallsThrough", 1, 0x80, Z, 0x87EB},
    {"NoTimeTrialBranches", 0, 0x7F, 0, 0x87F1},
    {"NoTimeTrialFallsThrough", 0, 0x7F, Z, 0x87EB},
};

class PlainPassSite : public SiteTest, public ::testing::WithParamInterface<PlainPass> {};

TEST_P(PlainPassSite, RunsTheGamesBranchAndLoad) {
  const PlainPass& r = GetParam();
  at(0x87E9, M0X0);
  trial(r.active);
  core()->wram[0x1F01] = r.flags_1f01;
  core()->p = uint8_t((core()->p & ~Z) | r.zero);
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->pc, r.pc_after_branch);

  at(0x87F6, M0X0);
  set16(0x1EB0, 0x8001);
  core()->a = 0;
  take();
  const uint64_t before = core()->instructions;
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->a, 0x8001);
  EXPECT_EQ(core()->p & (N | Z), N);
  EXPECT_EQ(core()->pc, 0x87F9);
  EXPECT_EQ(core()->instructions, before + 1);
  EXPECT_EQ(take(), (std::vector<Access>{{false, 0x7E1EB0, 0}, {false, 0x7E1EB1, 0}}));

  at(0x87F6, M0X0);
  refuse_at(1);
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(core()->pc, 0x87F6);
  EXPECT_EQ(core()->instructions, before + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainPassSite, ::testing::ValuesIn(kPlainPasses),
                         [](const auto& info) { return std::string(info.param.name); });

// 00:A237 STY $1E7A: 0 in a time trial, else Y; Y and P kept; a refused write keeps PC.
struct PlaceStore {
  const char* name;
  uint8_t active;
  size_t refuse;
  std::vector<Access> writes;
  int result;
};

const PlaceStore kPlaceStores[] = {
    {"TimeTrialStoresZero", 1, 0, {{true, 0x7E1E7A, 0x00}, {true, 0x7E1E7B, 0x00}}, 1},
    {"CareerStoresY", 0, 0, {{true, 0x7E1E7A, 0x05}, {true, 0x7E1E7B, 0x01}}, 1},
    {"RefusedWriteKeepsPc", 1, 1, {{true, 0x7E1E7A, 0x00}}, 0},
};

class PlaceStoreSite : public SiteTest, public ::testing::WithParamInterface<PlaceStore> {};

TEST_P(PlaceStoreSite, StoresZeroOrY) {
  const PlaceStore& r = GetParam();
  at(0xA237, M0X0);
  trial(r.active);
  core()->y = 0x0105;
  core()->p |= N | V | C;
  const uint8_t p = core()->p;
  if (r.refuse) refuse_at(r.refuse);
  const uint64_t before = core()->instructions;
  EXPECT_EQ(step(), r.result);
  EXPECT_EQ(take(), r.writes);
  EXPECT_EQ(core()->y, 0x0105);
  EXPECT_EQ(core()->p, p);
  EXPECT_EQ(core()->pc, r.result ? 0xA23A : 0xA237);
  EXPECT_EQ(core()->instructions, before + (r.result ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaceStoreSite, ::testing::ValuesIn(kPlaceStores),
                         [](const auto& info) { return std::string(info.param.name); });

// 00:A2C4 LDA $02,X: a time trial goes on at $A1B5 without a bus access; otherwise the load from
// 00:(D + X + 2).
TEST_F(SiteTest, ATimeTrialBypassesTheBlock) {
  at(0xA1B2, M0X0);  // JMP $A2C4, then the edited case
  trial(1);
  core()->d = 0x0200;
  core()->x = 0x0012;
  core()->a = 0x4321;
  core()->y = 0x0007;
  core()->p |= C | V;
  const uint8_t p = core()->p;
  const uint64_t before = core()->instructions;
  ASSERT_EQ(step(), 1) << failure();
  ASSERT_EQ(core()->pc, 0xA2C4);
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->pc, 0xA1B5);
  EXPECT_EQ(core()->instructions, before + 2);
  EXPECT_EQ(core()->a, 0x4321);
  EXPECT_EQ(core()->x, 0x0012);
  EXPECT_EQ(core()->y, 0x0007);
  EXPECT_EQ(core()->d, 0x0200);
  EXPECT_EQ(core()->db, 0x7E);
  EXPECT_EQ(core()->p, p);
  EXPECT_TRUE(take().empty());
}

TEST_F(SiteTest, WithoutATimeTrialTheBlockLoadsItsWord) {
  at(0xA2C4, M0X0);
  trial(0);
  core()->d = 0x0200;
  core()->x = 0x0012;
  set16(0x0214, 0x8001);
  const uint64_t before = core()->instructions;
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->a, 0x8001);
  EXPECT_EQ(core()->p & (N | Z), N);
  EXPECT_EQ(core()->pc, 0xA2C6);
  EXPECT_EQ(core()->instructions, before + 1);
  EXPECT_EQ(take(), (std::vector<Access>{{false, 0x000214, 0}, {false, 0x000215, 0}}));

  at(0xA2C4, M0X0);
  refuse_at(1);
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(core()->pc, 0xA2C4);
  EXPECT_EQ(core()->instructions, before + 1);
}

// 00:ACF6 and 00:AF4A ADC #$0080: in a time trial every record but the player's (the word $0204,
// read directly) is passed over.
struct ListAdc {
  const char* name;
  uint16_t pc, plain_next, skip_to;
  uint8_t active;
  uint16_t x, player;
  uint16_t a;
  uint8_t p;
  bool skipped;
  uint16_t a_after;
  uint8_t p_after;
};

const ListAdc kListAdcs[] = {
    {"FirstCareerAdds", 0xACF6, 0xACF9, 0xAC62, 0, 0x0024, 0x0012, 0x1000, 0, false, 0x1080, 0},
    {"FirstTimeTrialPlayerAdds", 0xACF6, 0xACF9, 0xAC62, 1, 0x0012, 0x0012, 0xFF80, C, false, 0x0001, C},
    {"FirstTimeTrialOtherPassesOver", 0xACF6, 0xACF9, 0xAC62, 1, 0x0024, 0x0012, 0x1000, Z, true, 0x1000, Z},
    {"SecondCareerAdds", 0xAF4A, 0xAF4D, 0xAF23, 0, 0x0024, 0x0012, 0x7FF0, 0, false, 0x8070, N | V},
    {"SecondTimeTrialPlayerAdds", 0xAF4A, 0xAF4D, 0xAF23, 1, 0x0000, 0x0000, 0x1000, C, false, 0x1081, 0},
    {"SecondTimeTrialOtherPassesOver", 0xAF4A, 0xAF4D, 0xAF23, 1, 0x0112, 0x0012, 0x7FF0, V | C, true, 0x7FF0, V | C},
};

class ListAdcSite : public SiteTest, public ::testing::WithParamInterface<ListAdc> {};

TEST_P(ListAdcSite, AddsOrPassesOver) {
  const ListAdc& r = GetParam();
  at(r.pc, M0X0);
  trial(r.active);
  core()->x = r.x;
  core()->a = r.a;
  core()->p = uint8_t((core()->p & 0x3C) | r.p);
  set16(0x0204, r.player);
  const uint64_t before = core()->instructions;
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->a, r.a_after);
  EXPECT_EQ(core()->p & 0xC3, r.p_after);
  EXPECT_EQ(core()->pc, r.skipped ? r.skip_to : r.plain_next);
  EXPECT_EQ(core()->instructions, before + 1);
  EXPECT_TRUE(take().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ListAdcSite, ::testing::ValuesIn(kListAdcs),
                         [](const auto& info) { return std::string(info.param.name); });

// 00:A569 LDA #$0013 on the re-entry surface: a refused slot write ends the case before the load.
struct RaceSetUp {
  const char* name;
  size_t refuse;
  std::vector<Access> writes;
  int result;
};

const RaceSetUp kSetUps[] = {
    {"BothSlotsThenTheLoad", 0,
     {{true, 0x001F00, 0x13}, {true, 0x001F01, 0x00}, {true, 0x001F02, 0x00}, {true, 0x001F03, 0x00}}, 1},
    {"RefusedFirstSlot", 1, {{true, 0x001F00, 0x13}}, 0},
    {"RefusedSecondSlot", 4, {{true, 0x001F00, 0x13}, {true, 0x001F01, 0x00}, {true, 0x001F02, 0x00},
                              {true, 0x001F03, 0x00}}, 0},
};

class SetUpSite : public SiteTest, public ::testing::WithParamInterface<RaceSetUp> {};

TEST_P(SetUpSite, WritesTheSlotsThenLoads) {
  const RaceSetUp& r = GetParam();
  at(0xA569, M0X0);
  trial(1);
  core()->a = 0xFFFF;
  if (r.refuse) refuse_at(r.refuse);
  const uint64_t before = core()->instructions;
  const uint64_t reentry = core()->surface_steps[kStepsReentry];
  EXPECT_EQ(step(), r.result);
  EXPECT_EQ(core()->surface_steps[kStepsReentry], reentry + 1);
  EXPECT_EQ(edition_hooks_double().count, 2u);
  EXPECT_EQ(take(), r.writes);
  EXPECT_EQ(core()->a, r.result ? 0x0013 : 0xFFFF);
  EXPECT_EQ(core()->pc, r.result ? 0xA56C : 0xA569);
  EXPECT_EQ(core()->instructions, before + (r.result ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, SetUpSite, ::testing::ValuesIn(kSetUps),
                         [](const auto& info) { return std::string(info.param.name); });

// The sites that the manifest takes over from the ROM-wide surface are re-entry keys here, under
// their own context only.
TEST(SiteRouting, TheImportedSitesAreReentryKeys) {
  const ContextKey keys[] = {0x00008186, 0x040081A0, 0x040081B3, 0x0000A569, 0x0000ACF6};
  for (ContextKey key : keys) {
    EXPECT_EQ(reentry_has_context(key), 1) << std::hex << key;
    EXPECT_EQ(reentry_has_context(key ^ 0x04000000), 0) << std::hex << key;
  }
}

// The power-on keys of the page 00:8000 and the entry under another context are not re-entry
// keys; the power-on step runs on the ROM-wide surface.
TEST_F(SiteTest, ThePowerOnKeysRunOnTheRomWideSurface) {
  EXPECT_EQ(reentry_has_context(0x0000812A), 1);
  for (ContextKey key : {0x0400812Au, 0x0E008000u, 0x0000800Bu, 0x00008129u})
    EXPECT_EQ(reentry_has_context(key), 0) << std::hex << key;
  at(0x8000, E);
  const uint64_t rom_wide = core()->surface_steps[kStepsRomWide];
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->surface_steps[kStepsRomWide], rom_wide + 1);
  EXPECT_EQ(core()->pc, 0x8001);
}

// Pages with neither a re-entry window nor a ROM-wide shard fail in every context.
TEST_F(SiteTest, PagesWithoutEitherSurfaceFail) {
  for (uint16_t pc : {0x8C00, 0x8FFF, 0x9800, 0x9C00, 0x9FFF, 0xB800, 0xBBFF})
    for (Ctx ctx : {E, M0X0, M0X1, M1X0, M1X1}) {
      char text[64];
      std::snprintf(text, sizeof text, "PC %04X, context %d", pc, int(ctx));
      SCOPED_TRACE(text);
      ASSERT_EQ(static_core_reset(core(), text, sizeof text), 1) << text;
      at(pc, ctx);
      StaticCore* c = core();
      EXPECT_EQ(reentry_has_context(cpu_context_key(c)), 0);
      EXPECT_EQ(cpu_step(c), 0);
      CoreFailureRecord f;
      core_get_failure(c, &f);
      EXPECT_STREQ(f.reason, kOutsideText);
      char location[16];
      std::snprintf(location, sizeof location, "00:%04X", pc);
      EXPECT_STREQ(f.location, location);
      EXPECT_EQ(c->pc, pc);
    }
}

// M1X1 00:83FE stores $8400; the next step enters the page 00:8400 through its 60 FPS entry,
// whose stand-in runs the shard.
TEST_F(SiteTest, TheLastKeyOfThePageLeadsIntoTheNextWindow) {
  at(0x83FE, M1X1);
  core()->x = 0x0011;
  const uint64_t before = core()->instructions;
  ASSERT_EQ(step(), 1) << failure();  // LDA #$5A
  EXPECT_EQ(core()->pc, 0x8400);
  EXPECT_EQ(core()->a & 0xFF, 0x5A);
  ASSERT_EQ(reentry_has_context(cpu_context_key(core())), 1);
  ASSERT_EQ(step(), 1) << failure();  // INX, through fps60_reentry_hook_00_8400
  EXPECT_EQ(core()->x, 0x0012);
  EXPECT_EQ(core()->pc, 0x8401);
  ASSERT_EQ(fps60_reentry_hook_00_8400(core()), 1) << failure();  // REP #$30
  EXPECT_EQ(core()->pc, 0x8403);
  EXPECT_EQ(core()->p & 0x30, 0);
  EXPECT_EQ(core()->instructions, before + 3);
}

// The second view's seven skips. Hidden: the target, one counted instruction, no register and no
// bus access changed; shown: the game's load.
struct SecondView {
  const char* name;
  uint16_t site, target, next;
  bool y;         // the load is LDY, else LDA
  uint16_t read;  // the word's address in bank DB, 0 for an immediate
  uint16_t value;
};

const SecondView kSecondViews[] = {
    {"CF33", 0xCF33, 0xD003, 0xCF36, false, 0x1E5C, 0x8001}, {"D026", 0xD026, 0xD049, 0xD029, false, 0, 0x0F26},
    {"D064", 0xD064, 0xD07F, 0xD067, false, 0, 0x0F03},      {"D119", 0xD119, 0xD1B3, 0xD11C, false, 0x1F02, 0xFFFE},
    {"D23C", 0xD23C, 0xD2C5, 0xD23F, false, 0x1F28, 0x0000}, {"D34A", 0xD34A, 0xD3CF, 0xD34D, true, 0, 0x0000},
    {"D51A", 0xD51A, 0xD665, 0xD51D, true, 0, 0x0000},
};

class SecondViewSite : public SiteTest, public ::testing::WithParamInterface<SecondView> {
 protected:
  void place(const SecondView& r) {
    at(r.site, M0X0);
    core()->a = 0x1234;
    core()->x = 0x5678;
    core()->y = 0x9ABC;
    core()->p = uint8_t(core()->p | N | C | V);
    if (r.read) set16(r.read, r.value);
  }
  // The predicate was asked exactly once, by this step at the site.
  void asked_once(const SecondView& r) {
    ASSERT_EQ(edition_hooks_double().count, 1u);
    EXPECT_EQ(edition_hooks_double().calls[0].hook, kHookBottomViewHidden);
    EXPECT_EQ(edition_hooks_double().calls[0].pc, r.site);
  }
};

TEST_P(SecondViewSite, HiddenGoesToTheTargetInOneStep) {
  const SecondView& r = GetParam();
  place(r);
  edition_hooks_double().results[kHookBottomViewHidden] = 1;
  const uint8_t p = core()->p;
  const uint64_t before = core()->instructions;
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->pc, r.target);
  EXPECT_EQ(core()->pb, 0x00);
  EXPECT_EQ(core()->instructions, before + 1);
  EXPECT_EQ(core()->a, 0x1234);
  EXPECT_EQ(core()->x, 0x5678);
  EXPECT_EQ(core()->y, 0x9ABC);
  EXPECT_EQ(core()->p, p);
  EXPECT_EQ(core()->s, 0x01F0);
  EXPECT_EQ(core()->d, 0x0000);
  EXPECT_EQ(core()->db, 0x7E);
  EXPECT_TRUE(take().empty());
  asked_once(r);
}

TEST_P(SecondViewSite, ShownRunsTheGamesLoad) {
  const SecondView& r = GetParam();
  place(r);
  const uint64_t before = core()->instructions;
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->pc, r.next);
  EXPECT_EQ(core()->instructions, before + 1);
  EXPECT_EQ(r.y ? core()->y : core()->a, r.value);
  EXPECT_EQ(r.y ? core()->a : core()->y, r.y ? 0x1234 : 0x9ABC);
  const uint8_t nz = r.value == 0 ? Z : (r.value & 0x8000) ? N : 0;
  EXPECT_EQ(core()->p & (N | Z | C | V), nz | C | V);
  const std::vector<Access> reads = {{false, 0x7E0000u | r.read, 0}, {false, 0x7E0000u | uint16_t(r.read + 1), 0}};
  EXPECT_EQ(take(), r.read ? reads : std::vector<Access>{});
  asked_once(r);
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondViewSite, ::testing::ValuesIn(kSecondViews),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused read on the shown path leaves PC at the site and counts nothing.
TEST_F(SiteTest, ARefusedSecondNumberLoadStaysAtTheSite) {
  at(0xCF33, M0X0);
  const uint64_t before = core()->instructions;
  refuse_at(1);
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(core()->pc, 0xCF33);
  EXPECT_EQ(core()->instructions, before);
}

// The skip at 00:CF33 passes over the rest of the second number in one step; the next step is
// the first view's load at 00:D003 in window 00:D000.
TEST_F(SiteTest, TheSecondNumberIsPassedOverInOneStep) {
  at(0xCF33, M0X0);
  edition_hooks_double().results[kHookBottomViewHidden] = 1;
  const uint64_t before = core()->instructions;
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->pc, 0xD003);
  EXPECT_EQ(core()->instructions, before + 1);
  ASSERT_EQ(step(), 1) << failure();  // LDA #$0D66
  EXPECT_EQ(core()->a, 0x0D66);
  EXPECT_EQ(core()->pc, 0xD006);
  EXPECT_EQ(core()->instructions, before + 2);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(edition_hooks_double().count, 1u);
}

// The predicate is asked on every pass, and each pass follows its answer.
TEST_F(SiteTest, EachPassAsksThePredicateAfresh) {
  const struct {
    int hidden;
    uint16_t pc;
  } passes[] = {{1, 0xD003}, {0, 0xCF36}, {1, 0xD003}, {0, 0xCF36}};
  uint32_t asked = 0;
  for (const auto& pass : passes) {
    at(0xCF33, M0X0);
    edition_hooks_double().results[kHookBottomViewHidden] = pass.hidden;
    ASSERT_EQ(step(), 1) << failure();
    EXPECT_EQ(core()->pc, pass.pc) << pass.hidden;
    EXPECT_EQ(edition_hooks_double().count, ++asked);
  }
}

// The windows' worked examples.
TEST_F(SiteTest, TheCopyToWorkRamRunsOneByteAStep) {
  at(0xBF50, M0X0);
  core()->a = 0x1BFF;
  core()->x = 0x899A;
  core()->y = 0x2000;
  core()->wram[0x2000] = 0xAA;
  core()->wram[0x3BFF] = 0xBB;
  core()->wram[0x3C00] = 0xCC;
  const uint64_t before = core()->instructions;
  uint32_t steps = 0;
  while (core()->pc == 0xBF50 && steps < 8000) {
    ASSERT_EQ(step(), 1) << failure();
    ++steps;
  }
  EXPECT_EQ(steps, 7168u);
  EXPECT_EQ(core()->instructions, before + 7168);
  EXPECT_EQ(core()->pc, 0xBF53);
  EXPECT_EQ(core()->a, 0xFFFF);
  EXPECT_EQ(core()->x, 0xA59A);
  EXPECT_EQ(core()->y, 0x3C00);
  EXPECT_EQ(core()->db, 0x7E);
  uint8_t first = 0, last = 0;
  ASSERT_EQ(bus_read8(core(), 0x09899A, &first), 1);
  ASSERT_EQ(bus_read8(core(), 0x09A599, &last), 1);
  EXPECT_EQ(core()->wram[0x2000], first) << "the image's byte at 09:899A";
  EXPECT_EQ(core()->wram[0x3BFF], last) << "the image's byte at 09:A599";
  EXPECT_EQ(core()->wram[0x3C00], 0xCC) << "one past the block";
}

TEST_F(SiteTest, TheCopyFromBank0CTakesSixtyFourSteps) {
  at(0xC059, M0X0);
  core()->a = 0x003F;
  core()->x = 0x8000;
  core()->y = 0x4C00;
  const uint64_t before = core()->instructions;
  uint32_t steps = 0;
  while (core()->pc == 0xC059 && steps < 100) {
    ASSERT_EQ(step(), 1) << failure();
    ++steps;
  }
  EXPECT_EQ(steps, 64u);
  EXPECT_EQ(core()->instructions, before + 64);
  EXPECT_EQ(core()->pc, 0xC05C);
  EXPECT_EQ(core()->a, 0xFFFF);
  EXPECT_EQ(core()->x, 0x8040);
  EXPECT_EQ(core()->y, 0x4C40);
  EXPECT_EQ(core()->db, 0x7E);
}

// LDA [$22],Y with the pointer $02FFF0 and Y = $0020 reads 03:0010 (the low work RAM there).
TEST_F(SiteTest, TheLongIndirectLoadCarriesIntoTheBank) {
  at(0xC1D2, M1X0);
  core()->wram[0x22] = 0xF0;
  core()->wram[0x23] = 0xFF;
  core()->wram[0x24] = 0x02;
  core()->wram[0x10] = 0x85;
  core()->y = 0x0020;
  core()->a = 0x1200;
  ASSERT_EQ(step(), 1) << failure();
  EXPECT_EQ(core()->pc, 0xC1D4);
  EXPECT_EQ(core()->a, 0x1285);
  EXPECT_EQ(core()->p & (N | Z), N);
  const std::vector<Access> reads = {
      {false, 0x000022, 0}, {false, 0x000023, 0}, {false, 0x000024, 0}, {false, 0x030010, 0}};
  EXPECT_EQ(take(), reads);
}

// The last keys of the windows 00:AC00 and 00:D000 begin instructions that end in the next page.
TEST_F(SiteTest, InstructionsThatEndInTheNextPageGoOnThere) {
  at(0xAFFF, M0X0);
  core()->a = 0x1234;
  ASSERT_EQ(step(), 1) << failure();  // AND #$FE00
  EXPECT_EQ(core()->a, 0x1200);
  EXPECT_EQ(core()->pc, 0xB002);
  EXPECT_EQ(reentry_has_context(cpu_context_key(core())), 1);
  at(0xD3FF, M0X0);
  ASSERT_EQ(step(), 1) << failure();  // LDX #$D816
  EXPECT_EQ(core()->x, 0xD816);
  EXPECT_EQ(core()->pc, 0xD402);
  EXPECT_EQ(reentry_has_context(cpu_context_key(core())), 1);
}

// Addresses that the windows from 00:B000 hold under no context, or not under this one, fail
// through cpu_step: on pages without a ROM-wide shard with the outside text, on 00:CC00 in the
// ROM-wide shard. Only a direct call of the re-entry shard gives its own text.
TEST_F(SiteTest, TheLaterWindowsRouteKeysOutsideTheirSets) {
  const struct {
    uint16_t pc;
    Ctx ctx;
    const char* text;
  } rows[] = {{0xD400, M0X0, kOutsideText},
              {0xD666, M0X0, kOutsideText},
              {0xD1C0, M0X0, kOutsideText},
              {0xCC90, M0X0, kRomWideText}};
  EXPECT_EQ(reentry_has_context(0x0400D1C0), 1);
  for (const auto& r : rows) {
    char name[32];
    std::snprintf(name, sizeof name, "00:%04X", r.pc);
    SCOPED_TRACE(name);
    char text[64];
    ASSERT_EQ(static_core_reset(core(), text, sizeof text), 1) << text;
    at(r.pc, r.ctx);
    EXPECT_EQ(reentry_has_context(cpu_context_key(core())), 0);
    EXPECT_EQ(cpu_step(core()), 0);
    CoreFailureRecord f;
    core_get_failure(core(), &f);
    EXPECT_STREQ(f.reason, r.text);
    EXPECT_STREQ(f.location, name);
    EXPECT_EQ(core()->pc, r.pc);
  }
  char text[64];
  ASSERT_EQ(static_core_reset(core(), text, sizeof text), 1) << text;
  at(0xCC90, M0X0);
  EXPECT_EQ(reentry_shard_00_CC00(core()), 0);
  CoreFailureRecord f;
  core_get_failure(core(), &f);
  EXPECT_STREQ(f.reason, kReentryText);
  EXPECT_EQ(reentry_has_context(0x0000B3CA), 1);
  EXPECT_EQ(reentry_has_context(0x0400B3CA), 0);
}

}  // namespace
