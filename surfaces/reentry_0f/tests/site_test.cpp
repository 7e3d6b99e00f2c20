// The re-entry surface of bank 0F on the bank-0F site cartridge, translated in one run with the
// cartridge's ROM-wide manifest: the shared sites run on the re-entry road, keys outside the set
// fail on each road with its own text, and the translation rules' examples give the same effects
// on both surfaces.
#include <functional>
#include <string>

#include "bank0f_test.h"
#include "core/surfaces.h"

namespace {

using namespace bank0f_test;

// The text the re-entry router records for a page it holds no shard for. It stays apart from
// bank0f_test::kOutside, the text expected for the same keys on the ROM-wide road, so a failure
// shows which router gave it.
constexpr char kReentryOutside[] = "Address is outside the Version 22 post-WRAM ROM re-entry static dispatch surface.";

// A site key through the instruction step: one re-entry step, no ROM-wide one.
struct Routed {
  // Becomes the suffix of the gtest case name, so it must be unique in the table and hold only
  // letters and digits.
  const char* name;
  uint16_t pc;
  bool m8;
  uint16_t a;
  // Runs after PC, A and the stack word are set, so a row can add to or replace that common state.
  std::function<void(StaticCore*)> arrange;
  // The complete expected trace, hook calls and bus accesses in order. An empty string means the
  // step may touch neither.
  const char* timeline;
  uint16_t pc_after, a_after, s_after;
  std::function<void(const StaticCore*)> check;
};

// In the first two rows the same key stores A's low byte to 2140 but differs by command: 01 goes
// through the menu-song hook and keeps source 2, while 06 calls no hook and clears the source to
// 0.
const Routed kRouted[] = {
    {"MenuSongCommand", 0x8154, true, 0x3301, [](StaticCore* c) { c->edition_menu.game_music_source = 2; },
     "music_on_menu_song, W 002140=01", 0x8157, 0x3301, kStack,
     [](const StaticCore* c) { EXPECT_EQ(c->edition_menu.game_music_source, 2); }},
    {"CommandSixClearsTheMusicSource", 0x8154, true, 0x0006,
     [](StaticCore* c) { c->edition_menu.game_music_source = 2; }, "W 002140=06", 0x8157, 0x0006, kStack,
     [](const StaticCore* c) { EXPECT_EQ(c->edition_menu.game_music_source, 0); }},
    {"RedirectedReturnGoesTo818EWithoutAPull", 0x9294, false, 0x4444,
     [](StaticCore* c) { c->edition_race.menu_return_request = 1; }, "", 0x818E, 0x4444, kStack,
     [](const StaticCore* c) { EXPECT_EQ(c->edition_race.menu_return_request, 0); }},
    {"MenuInputTwoLoadsItsValue", 0x91D8, false, 0x8047,
     [](StaticCore*) {
       // The hook's answer 2 makes the site load menu_value: A turns from 8047 into 0004 and PC
       // goes to 91FC. 0004 is neither zero nor negative, so Z and N must both be clear.
       edition_hooks_double().results[kHookMenuInput] = 2;
       edition_hooks_double().menu_value = 4;
     },
     "menu_input(8047)", 0x91FC, 0x0004, kStack, [](const StaticCore* c) { EXPECT_EQ(c->p & (kFlagN | kFlagZ), 0); }},
};

class ReentryRoad : public Bank0FTest, public ::testing::WithParamInterface<Routed> {};

// Goes through cpu_step, which chooses the surface itself, so the counters prove the choice as
// well as the effects. Membership is asserted first, because a key missing from the set would
// otherwise show only as a step on the wrong road.
TEST_P(ReentryRoad, SiteKeyRunsOnTheReentrySurface) {
  const Routed& c = GetParam();
  at(c.pc, c.m8);
  core()->a = c.a;
  // A return address for an ordinary RTS, which would pull 8001 and go on at 8002. The redirected
  // row must instead reach 818E with S still at kStack and no read in its timeline.
  set_wram_word(kStack + 1, 0x8001);
  c.arrange(core());
  ASSERT_EQ(reentry_has_context(cpu_context_key(core())), 1);
  const uint64_t before = core()->instructions;
  const uint64_t rom_wide = core()->surface_steps[kStepsRomWide], reentry = core()->surface_steps[kStepsReentry];

  ASSERT_EQ(cpu_step(core()), 1) << core_last_error(core());
  EXPECT_EQ(core()->surface_steps[kStepsReentry], reentry + 1);
  EXPECT_EQ(core()->surface_steps[kStepsRomWide], rom_wide);
  EXPECT_EQ(timeline(), c.timeline);
  EXPECT_EQ(core()->pc, c.pc_after);
  EXPECT_EQ(core()->pb, 0x0F);
  EXPECT_EQ(core()->a, c.a_after);
  EXPECT_EQ(core()->s, c.s_after);
  // A site counts as one instruction, whatever hooks it ran on the way.
  EXPECT_EQ(core()->instructions, before + 1);
  c.check(core());
}

INSTANTIATE_TEST_SUITE_P(Sites, ReentryRoad, ::testing::ValuesIn(kRouted),
                         [](const auto& info) { return std::string(info.param.name); });

// A key outside the set: through the instruction step the ROM-wide shard of its page (or the
// ROM-wide router) fails; handed to the re-entry router it fails there with the re-entry text.
struct Outside {
  const char* name;
  uint16_t pc;
  bool m8, x8, e;
  // Expected from cpu_step, which takes these keys to the ROM-wide road.
  const char* step_text;
  // Expected from reentry_dispatch when it is handed the same key directly.
  const char* dispatch_text;
};

// The first three keys lie in pages that have a shard, so the shard refuses the context. The last
// two have no shard for their page, so the router itself refuses them. 8154, for example, is a key
// with 8-bit A in the table above and fails here with 16-bit A.
const Outside kOutsideKeys[] = {
    {"KeyUnderAnotherContext", 0xA000, true, false, false, kDefault, kReentryUnknownContext},
    {"SiteUnderAnotherContext", 0x8154, false, false, false, kDefault, kReentryUnknownContext},
    {"EmulationMode", 0xA000, true, true, true, kDefault, kReentryUnknownContext},
    {"PageWithoutAShard", 0xA900, false, false, false, bank0f_test::kOutside, kReentryOutside},
    {"AboveTheWindows", 0xB800, false, false, false, bank0f_test::kOutside, kReentryOutside},
};

class OutsideTheSet : public Bank0FTest, public ::testing::WithParamInterface<Outside> {
 protected:
  // Gives A and the menu-return request recognisable values, so that a site body that ran by
  // mistake would show. The last check proves that the row really is outside the set, without
  // which the failure tests would mean nothing.
  void arrange() {
    const Outside& c = GetParam();
    at(c.pc, c.m8, c.x8);
    core()->e = c.e;
    core()->a = 0x5555;
    core()->edition_race.menu_return_request = 1;
    ASSERT_EQ(reentry_has_context(cpu_context_key(core())), 0);
  }
  // A refused key must leave no trace but the failure record: PC, bank, A, S, the request and the
  // timeline stay as arranged, and no instruction has been counted since the core was set up.
  void expect_untouched(const char* reason) {
    const Outside& c = GetParam();
    expect_failure_at(reason, c.pc);
    EXPECT_EQ(core()->pc, c.pc);
    EXPECT_EQ(core()->pb, 0x0F);
    EXPECT_EQ(core()->a, 0x5555);
    EXPECT_EQ(core()->s, kStack);
    EXPECT_EQ(core()->instructions, 0u);
    EXPECT_EQ(core()->edition_race.menu_return_request, 1);
    EXPECT_EQ(timeline(), "");
  }
};

// surface_steps counts the road taken, not success: the ROM-wide counter rises by one although the
// step returns 0.
TEST_P(OutsideTheSet, FailsThroughTheStepOnTheRomWideRoad) {
  arrange();
  const uint64_t rom_wide = core()->surface_steps[kStepsRomWide], reentry = core()->surface_steps[kStepsReentry];
  EXPECT_EQ(cpu_step(core()), 0);
  EXPECT_EQ(core()->surface_steps[kStepsRomWide], rom_wide + 1);
  EXPECT_EQ(core()->surface_steps[kStepsReentry], reentry);
  expect_untouched(GetParam().step_text);
}

// Bypasses the choice made in cpu_step, the only way these keys can reach the re-entry router.
TEST_P(OutsideTheSet, FailsThroughTheReentryRouter) {
  arrange();
  EXPECT_EQ(reentry_dispatch(core()), 0);
  expect_untouched(GetParam().dispatch_text);
}

INSTANTIATE_TEST_SUITE_P(Keys, OutsideTheSet, ::testing::ValuesIn(kOutsideKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// With no core there is nowhere to store a reason, so the return value 0 is the whole answer.
TEST_F(Bank0FTest, NullCoreFailsWithoutARecord) {
  EXPECT_EQ(reentry_shard_0F_8000(nullptr), 0);
  EXPECT_EQ(reentry_dispatch(nullptr), 0);
}

// The translation rules' examples, on each surface's own router.
struct Surface {
  const char* name;
  int (*dispatch)(StaticCore*);
};

const Surface kSurfaces[] = {{"Reentry", reentry_dispatch}, {"RomWide", rom_wide_dispatch}};

class RuleExample : public Bank0FTest, public ::testing::WithParamInterface<Surface> {
 protected:
  // Calls the surface's router directly, so each example runs on the named surface even where
  // cpu_step would prefer the other one.
  int step() { return GetParam().dispatch(core()); }
};

// JSL pushes the bank and then the address of its own last byte, 813F + 3 = 8142, high byte first:
// 0F at 01F0, 81 at 01EF, 42 at 01EE.
TEST_P(RuleExample, LongCallIntoBank07) {
  at(0x813F);
  // A marker just below the three pushed bytes; a fourth push would overwrite it.
  core()->wram[kStack - 3] = 0xEE;
  ASSERT_EQ(step(), 1) << core_last_error(core());
  EXPECT_EQ(core()->pb, 0x07);
  EXPECT_EQ(core()->pc, 0x8000);
  EXPECT_EQ(core()->s, kStack - 3);
  EXPECT_EQ(core()->wram[kStack], 0x0F);
  EXPECT_EQ(core()->wram[kStack - 1], 0x81);
  EXPECT_EQ(core()->wram[kStack - 2], 0x42);
  EXPECT_EQ(core()->wram[kStack - 3], 0xEE);
  EXPECT_EQ(core()->instructions, 1u);
  EXPECT_EQ(timeline(), "W 0001F0=0F, W 0001EF=81, W 0001EE=42");
}

// RTL pulls low byte, high byte and bank, then adds one to the address: 29 and 81 give 8129, so
// execution goes on at 00:812A.
TEST_P(RuleExample, LongReturnPullsTheAddressThenTheBank) {
  at(0x820D);
  core()->s = kStack - 3;
  core()->wram[kStack - 2] = 0x29;
  core()->wram[kStack - 1] = 0x81;
  core()->wram[kStack] = 0x00;
  ASSERT_EQ(step(), 1) << core_last_error(core());
  EXPECT_EQ(core()->pb, 0x00);
  EXPECT_EQ(core()->pc, 0x812A);
  EXPECT_EQ(core()->s, kStack);
  EXPECT_EQ(core()->instructions, 1u);
  EXPECT_EQ(timeline(), "R 0001EE=29, R 0001EF=81, R 0001F0=00");
}

// One instruction plus 65536 passes of two makes 131073. The seeded X of 1234 must not matter:
// counting down from it would take only 4660 passes.
TEST_P(RuleExample, CountedWaitRetires131073Instructions) {
  at(0x814A);
  core()->x = 0x1234;
  uint64_t steps = 0;
  // The bound ends a wait that never reaches 8150, so the count check fails instead of the test
  // hanging.
  while (core()->pc != 0x8150 && steps < 200000) {
    ASSERT_EQ(step(), 1) << core_last_error(core());
    ++steps;
  }
  EXPECT_EQ(steps, 131073u);
  EXPECT_EQ(core()->instructions, 131073u);
  EXPECT_EQ(core()->x, 0);
  EXPECT_NE(core()->p & kFlagZ, 0);
}

// BIT $0AA9 at 8B19 and the LDA #$0A that is its operand both continue at 8B1C.
TEST_P(RuleExample, BitOverTheLoadAndTheLoadMeetAt8B1C) {
  // With 8-bit A the test is C0 AND 05 = 0, which sets Z. N and V come from bits 7 and 6 of the
  // memory byte, both set in C0, and A itself must not change.
  at(0x8B19, true);
  core()->a = 0x1205;
  core()->wram[0x0AA9] = 0xC0;
  ASSERT_EQ(step(), 1) << core_last_error(core());
  EXPECT_EQ(core()->pc, 0x8B1C);
  EXPECT_EQ(core()->a, 0x1205);
  EXPECT_EQ(core()->p & (kFlagN | kFlagV | kFlagZ), kFlagN | kFlagV | kFlagZ);
  EXPECT_EQ(timeline(), "R 000AA9=C0");

  // Goes on with the same core, so the instruction count reaches 2 and the timeline still holds
  // the first read. N and Z are set beforehand because loading 0A must clear them; the 8-bit load
  // keeps A's high byte 12.
  at(0x8B1A, true);
  core()->p |= kFlagN | kFlagZ;
  ASSERT_EQ(step(), 1) << core_last_error(core());
  EXPECT_EQ(core()->pc, 0x8B1C);
  EXPECT_EQ(core()->a, 0x120A);
  EXPECT_EQ(core()->p & (kFlagN | kFlagZ), 0);
  EXPECT_EQ(core()->instructions, 2u);
  EXPECT_EQ(timeline(), "R 000AA9=C0") << "the load reads no memory";
}

// The width of a store follows M, not X: with 16-bit A and 8-bit index registers both bytes of
// BBAA are written, low byte first. A store leaves every flag alone.
TEST_P(RuleExample, M0X1StoreWritesTwoBytes) {
  at(0x8988, false, true);
  core()->a = 0xBBAA;
  core()->y = 0x0004;
  const uint8_t p = core()->p;
  ASSERT_EQ(step(), 1) << core_last_error(core());
  EXPECT_EQ(core()->pc, 0x898B);
  EXPECT_EQ(core()->wram[0x1F66], 0xAA);
  EXPECT_EQ(core()->wram[0x1F67], 0xBB);
  EXPECT_EQ(core()->p, p);
  EXPECT_EQ(timeline(), "W 001F66=AA, W 001F67=BB");
}

// 0F:A644 SEP #$20 under M0X0 and under M1X1: the same effects.
TEST_P(RuleExample, SepOfTwoContextsHasTheSameEffects) {
  // Both passes share one core, so the instruction count is sampled in each pass, while the empty
  // timeline after the loop covers both. X and Y hold values below 0100, which are valid under
  // 8-bit index registers too.
  for (const bool under_m1x1 : {false, true}) {
    SCOPED_TRACE(under_m1x1 ? "M1X1" : "M0X0");
    at(0xA644, under_m1x1, under_m1x1);
    core()->p |= kFlagC | kFlagN;
    core()->a = 0x1234;
    core()->x = 0x0012;
    core()->y = 0x0034;
    const uint8_t p = core()->p;
    const uint64_t before = core()->instructions;
    ASSERT_EQ(step(), 1) << core_last_error(core());
    // Only M may change. Under M1X1 it is set already, so P must come out exactly as it went in.
    EXPECT_EQ(core()->p, p | kFlagM);
    EXPECT_EQ(core()->pc, 0xA646);
    EXPECT_EQ(core()->a, 0x1234);
    EXPECT_EQ(core()->x, 0x0012);
    EXPECT_EQ(core()->y, 0x0034);
    EXPECT_EQ(core()->instructions, before + 1);
  }
  EXPECT_EQ(timeline(), "");
}

INSTANTIATE_TEST_SUITE_P(Surfaces, RuleExample, ::testing::ValuesIn(kSurfaces),
                         [](const auto& info) { return std::string(info.param.name); });

// The examples' keys, each under exactly its contexts.
TEST_F(Bank0FTest, TheExamplesKeysAreMembersUnderTheirContexts) {
  // A key is the context in the top byte, then bank and address: 00 is M0X0, 02 M0X1, 04 M1X0, 06
  // M1X1 and 0E emulation mode. 040F8B1B is no member because 8B1B is only the last operand byte
  // of both the BIT and the load.
  const struct {
    ContextKey key;
    int member;
  } keys[] = {{0x000FA644, 1}, {0x060FA644, 1}, {0x040FA644, 0}, {0x020FA644, 0}, {0x020F8988, 1},
              {0x000F8988, 0}, {0x060F8988, 0}, {0x040F8B19, 1}, {0x040F8B1A, 1}, {0x040F8B1B, 0},
              {0x040F8B1C, 1}, {0x000F8B1A, 0}, {0x000F813F, 1}, {0x0E0F813F, 0}, {0x000F820D, 1}};
  for (const auto& k : keys) EXPECT_EQ(reentry_has_context(k.key), k.member) << std::hex << k.key;
}

// The instruction step takes the long call on the re-entry road; the next step is in bank 07.
TEST_F(Bank0FTest, TheStepRunsTheRulesOnTheReentryRoad) {
  // Runs the counted wait through cpu_step; all 131073 steps must stay on the re-entry road, with
  // none falling to the ROM-wide one.
  at(0x814A);
  while (core()->pc != 0x8150 && core()->instructions < 200000) ASSERT_EQ(cpu_step(core()), 1) << core_last_error(core());
  EXPECT_EQ(core()->surface_steps[kStepsReentry], 131073u);
  EXPECT_EQ(core()->surface_steps[kStepsRomWide], 0u);

  at(0x813F);
  ASSERT_EQ(cpu_step(core()), 1) << core_last_error(core());
  EXPECT_EQ(core()->pb, 0x07);
  // The counters run on from the wait, so the call is step 131074.
  EXPECT_EQ(core()->surface_steps[kStepsReentry], 131074u);
  EXPECT_EQ(reentry_has_context(cpu_context_key(core())), 0) << "bank 07 is no page of this surface";
}

}  // namespace
