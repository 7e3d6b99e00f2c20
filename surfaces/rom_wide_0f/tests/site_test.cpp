// The points-text case of the ROM-wide surface of bank 0F on the site cartridge, through the page
// router; keys of the sites under other contexts; the instruction step's road into the bank-0F
// shards.
#include <cstring>
#include <string>

#include "bank0f_test.h"

namespace {

using namespace bank0f_test;

// 0F:8B7B JSR $8BB6 outside a time trial: the points text of A's low byte, then on to $8B95.
struct PointsText {
  const char* name;
  // The whole 16-bit accumulator, of which only the low byte counts: 0x1205 has low byte 0x05 and
  // gives "  5 PTS ".
  uint16_t a;
  // Eight characters, filling work RAM 0x68 to 0x6F: the number right-aligned in three columns
  // with leading zeros blank, then " PTS ".
  const char* text;
};

// The values sit on both sides of each change in digit count, 9 and 10, 99 and 100, plus the ends
// 0 and 255. 0xFF00 shows that a zero low byte still prints its last digit.
const PointsText kTexts[] = {
    {"HighByteIgnored", 0x1205, "  5 PTS "}, {"Hundred", 0x0064, "100 PTS "}, {"OneDigit", 0x0009, "  9 PTS "},
    {"Ten", 0x000A, " 10 PTS "},             {"Seven", 0x0007, "  7 PTS "},  {"HundredTwenty", 0x0078, "120 PTS "},
    {"Zero", 0xFF00, "  0 PTS "},            {"Largest", 0x00FF, "255 PTS "}, {"NinetyNine", 0x0063, " 99 PTS "},
};

// WithParamInterface adds the table row alone; TestWithParam would bring in a second testing::Test
// base beside the fixture's own.
class PointsTextSite : public Bank0FTest, public ::testing::WithParamInterface<PointsText> {};

TEST_P(PointsTextSite, WritesTheTextWithoutTheCall) {
  const PointsText& c = GetParam();
  at(0x8B7B);
  core()->a = c.a;
  core()->x = 0x1111;
  core()->y = 0x2222;
  // N and C start set so that the comparison of the whole P register below notices a path that
  // clears either.
  core()->p |= kFlagN | kFlagC;
  // Guard bytes just before and just after the text at 0x68 to 0x6F, to catch a write that runs
  // over either end.
  core()->wram[0x0067] = core()->wram[0x0070] = 0xEE;
  // These are the two bytes a JSR would overwrite with its return address, so a push shows even if
  // S were put back afterwards.
  core()->wram[kStack - 1] = core()->wram[kStack] = 0xEE;
  core()->edition_menu.tt_active = 0;
  const uint64_t before = core()->instructions;
  const uint64_t reads = core()->bus_read_count, writes = core()->bus_write_count;
  const uint8_t p = core()->p;

  ASSERT_EQ(rom_wide_dispatch(core()), 1) << core_last_error(core());
  EXPECT_EQ(wram_text(0x68, 8), c.text);
  EXPECT_EQ(core()->wram[0x0067], 0xEE);
  EXPECT_EQ(core()->wram[0x0070], 0xEE);
  // The text path resumes at 8B95, not at 8B7E, where the three-byte JSR would return.
  EXPECT_EQ(core()->pc, 0x8B95);
  EXPECT_EQ(core()->pb, 0x0F);
  // Writing the whole text retires as a single instruction.
  EXPECT_EQ(core()->instructions, before + 1);
  EXPECT_EQ(core()->s, kStack);
  EXPECT_EQ(core()->wram[kStack - 1], 0xEE) << "nothing pushed";
  EXPECT_EQ(core()->wram[kStack], 0xEE);
  EXPECT_EQ(core()->a, c.a);
  EXPECT_EQ(core()->x, 0x1111);
  EXPECT_EQ(core()->y, 0x2222);
  EXPECT_EQ(core()->p, p);
  // The text reaches work RAM without going through the bus, so neither the timeline nor the two
  // bus counters move.
  EXPECT_EQ(timeline(), "") << "no bus event";
  EXPECT_EQ(core()->bus_read_count, reads);
  EXPECT_EQ(core()->bus_write_count, writes);
}

// The row's name becomes the test's suffix, so names must be unique within the table and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Values, PointsTextSite, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bank0FTest, TextPathGoesOnAtAKeyOfTheSameContext) {
  at(0x8B7B);
  // With 16-bit index registers INX carries into the high byte, 0x00FF to 0x0100; an 8-bit X would
  // wrap to zero.
  core()->x = 0x00FF;
  ASSERT_EQ(rom_wide_dispatch(core()), 1);
  ASSERT_EQ(rom_wide_dispatch(core()), 1) << core_last_error(core());  // INX at 8B95
  EXPECT_EQ(core()->x, 0x0100);
  EXPECT_EQ(core()->pc, 0x8B96);
}

TEST_F(Bank0FTest, TimeTrialMakesTheGamesCall) {
  at(0x8B7B);
  core()->a = 0x0042;
  // Filled beforehand so that the check after the call can tell that no text was written on this
  // path.
  std::memset(core()->wram + 0x68, 0xEE, 8);
  core()->edition_menu.tt_active = 1;
  const uint64_t before = core()->instructions;

  ASSERT_EQ(rom_wide_dispatch(core()), 1) << core_last_error(core());
  EXPECT_EQ(core()->s, kStack - 2);
  // JSR pushes the address of its own last byte, 8B7B + 2 = 8B7D, high byte first: 8B goes to 01F0
  // and 7D to 01EF. RTS adds one to what it pulls, which gives 8B7E in the second step.
  EXPECT_EQ(core()->wram[core()->s + 1], 0x7D);
  EXPECT_EQ(core()->wram[core()->s + 2], 0x8B);
  EXPECT_EQ(core()->pc, 0x8BB6);
  EXPECT_EQ(core()->instructions, before + 1);
  EXPECT_EQ(wram_text(0x68, 8), std::string(8, '\xEE'));
  EXPECT_EQ(timeline(), "W 0001F0=8B, W 0001EF=7D");

  ASSERT_EQ(rom_wide_dispatch(core()), 1) << core_last_error(core());  // RTS at 8BB6
  EXPECT_EQ(core()->pc, 0x8B7E);
  EXPECT_EQ(core()->s, kStack);
}

// A refused push: nothing retires; a refused low byte leaves the high byte and S one lower.
struct RefusedPush {
  const char* name;
  // Which bus write is refused, counted from one: the first carries the high byte of the return
  // address, the second the low byte.
  size_t write;
  uint16_t s_after;
};

const RefusedPush kRefused[] = {{"HighByte", 1, kStack}, {"LowByte", 2, kStack - 1}};

class RefusedPushSite : public Bank0FTest, public ::testing::WithParamInterface<RefusedPush> {};

TEST_P(RefusedPushSite, LeavesPcAndTheCounter) {
  const RefusedPush& c = GetParam();
  at(0x8B7B);
  // Only the time-trial path pushes; the text path makes no bus write, so the stop would never
  // come into play.
  core()->edition_menu.tt_active = 1;
  stop_at_write(c.write);
  const uint64_t before = core()->instructions;

  EXPECT_EQ(rom_wide_dispatch(core()), 0);
  // The pc still names the JSR even when its high byte has already gone out; S alone shows how far
  // the push got.
  EXPECT_EQ(core()->pc, 0x8B7B);
  EXPECT_EQ(core()->instructions, before);
  EXPECT_EQ(core()->s, c.s_after);
  EXPECT_EQ(core()->stop_requested, 1);
}

INSTANTIATE_TEST_SUITE_P(Writes, RefusedPushSite, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// Each site is one key: its address under any other context reaches the default, and no hook
// is called.
struct OtherContext {
  const char* name;
  uint16_t pc;
  // The register widths that make up the context: M0X0 is both false, and true means an 8-bit
  // accumulator or 8-bit index registers.
  bool m8, x8;
};

// 888A and 9583 belong to M1X0, so each appears twice, under M0X0 and M1X1, with one width flag
// wrong at a time.
const OtherContext kOtherContexts[] = {
    {"SoundCommandUnderM0X0", 0x8154, false, false}, {"FontResetUnderM1X0", 0x8400, true, false},
    {"RaceResultUnderM1X1", 0x8416, true, true},     {"QualificationUnderM1X0", 0x84A7, true, false},
    {"NextRaceUnderM0X1", 0x84AC, false, true},      {"PasswordShowUnderM1X0", 0x85F2, true, false},
    {"PasswordLabelUnderM0X1", 0x8635, false, true}, {"RetryChoiceUnderM1X0", 0x864D, true, false},
    {"RetryAppliedUnderM1X1", 0x8669, true, true},   {"StartOverUnderM1X0", 0x867D, true, false},
    {"CountryEndUnderM0X1", 0x8750, false, true},    {"RaceEndUnderM0X0", 0x888A, false, false},
    {"RaceEndUnderM1X1", 0x888A, true, true},        {"PointsTextUnderM1X0", 0x8B7B, true, false},
    {"MenuEntryUnderM1X0", 0x91A0, true, false},     {"MenuInputUnderM0X1", 0x91D8, false, true},
    {"ReturnRedirectUnderM1X0", 0x9294, true, false}, {"PasswordLetterUnderM0X0", 0x9583, false, false},
    {"PasswordLetterUnderM1X1", 0x9583, true, true}, {"AcceptCallUnderM1X0", 0x9638, true, false},
    {"RetryMenuUnderM1X1", 0x9EB5, true, true},
};

class OtherContextKey : public Bank0FTest, public ::testing::WithParamInterface<OtherContext> {};

TEST_P(OtherContextKey, FailsWithTheDefaultText) {
  const OtherContext& c = GetParam();
  at(c.pc, c.m8, c.x8);
  // The menu and race fields are set so that a hook reached by mistake has something to act on;
  // the retry state and the return request are checked again after the dispatch.
  core()->edition_menu.tt_active = 1;
  core()->edition_race.retry_state = 1;
  core()->edition_menu.menu_open = 1;
  core()->edition_race.menu_return_request = 1;
  const uint64_t before = core()->instructions;
  EXPECT_EQ(rom_wide_dispatch(core()), 0);
  expect_failure_at(kDefault, c.pc);
  EXPECT_EQ(core()->pc, c.pc);
  EXPECT_EQ(core()->s, kStack);
  EXPECT_EQ(core()->instructions, before);
  EXPECT_EQ(core()->edition_race.retry_state, 1);
  EXPECT_EQ(core()->edition_race.menu_return_request, 1);
  EXPECT_EQ(timeline(), "");
}

INSTANTIATE_TEST_SUITE_P(Sites, OtherContextKey, ::testing::ValuesIn(kOtherContexts),
                         [](const auto& info) { return std::string(info.param.name); });

// The instruction step: the re-entry surface holds no bank-0F key here, so each one goes to the
// ROM-wide shard of its page.
struct Routed {
  const char* name;
  uint16_t pc;
  bool m8;
  const char* reason;  // null: the key runs
};

// A known page with an unknown context fails with kDefault, and an address that no shard covers
// fails with kOutside. A900 lies between the windows' ends but in the page at A800, which has no
// shard; 7FFF and B800 are the first addresses beyond either end.
const Routed kRouted[] = {
    {"ShardKeyRuns", 0xA000, false, nullptr},
    {"ShardKeyUnderAnotherContext", 0xA000, true, kDefault},
    {"PageWithoutAShard", 0xA900, false, kOutside},
    {"BelowTheWindows", 0x7FFF, false, kOutside},
    {"AboveTheWindows", 0xB800, false, kOutside},
};

class RoutedStep : public Bank0FTest, public ::testing::WithParamInterface<Routed> {};

TEST_P(RoutedStep, ReachesTheRomWideSurface) {
  const Routed& c = GetParam();
  at(c.pc, c.m8);
  // A marker unlike the 0x1234 that the running key loads, so both a change and the lack of one
  // can be seen.
  core()->a = 0x5555;
  // The premise of every row: a re-entry key for this context would make the counter checks below
  // test another road.
  ASSERT_EQ(reentry_has_context(cpu_context_key(core())), 0);
  const uint64_t before = core()->instructions;
  const uint64_t rom_wide = core()->surface_steps[kStepsRomWide], reentry = core()->surface_steps[kStepsReentry];
  const uint8_t p = core()->p;

  const int result = cpu_step(core());
  // The surface counter counts steps handed over, not instructions retired, so it rises by one for
  // refused keys too.
  EXPECT_EQ(core()->surface_steps[kStepsRomWide], rom_wide + 1);
  EXPECT_EQ(core()->surface_steps[kStepsReentry], reentry);
  if (!c.reason) {
    ASSERT_EQ(result, 1) << core_last_error(core());
    // A three-byte instruction with a 16-bit result: A goes from 5555 to 1234 and the pc from A000
    // to A003.
    EXPECT_EQ(core()->a, 0x1234);
    EXPECT_EQ(core()->pc, c.pc + 3);
    EXPECT_EQ(core()->instructions, before + 1);
    return;
  }
  // From here on the key was refused, and the registers and the instruction counter must be as
  // they were before the step.
  EXPECT_EQ(result, 0);
  expect_failure_at(c.reason, c.pc);
  EXPECT_EQ(core()->pc, c.pc);
  EXPECT_EQ(core()->pb, 0x0F);
  EXPECT_EQ(core()->a, 0x5555);
  EXPECT_EQ(core()->p, p);
  EXPECT_EQ(core()->s, kStack);
  EXPECT_EQ(core()->instructions, before);
}

INSTANTIATE_TEST_SUITE_P(Keys, RoutedStep, ::testing::ValuesIn(kRouted),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
