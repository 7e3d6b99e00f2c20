// The bank-0F hook sites with the edition's own libraries on a fresh core: nothing is armed, so
// the features answer as when they are off and the game's post-race code runs on. A race counts
// as qualified and a country end passes, so the game's own checks there never run; START OVER
// restarts a career at the last AMATEUR checkpoint. No edition menu is open, so the game's own
// menus, password entry and retry menu run unchanged; the menu entry opens the edition menu.
#include <string>

#include "bank0f_test.h"

namespace {

using namespace bank0f_test;

struct Step {
  const char* name;
  uint16_t pc;
  bool m8;
  uint8_t rally;
  uint8_t flags;  // N, V, Z and C before
  uint16_t pc_after;
  uint16_t a_after;  // A = $0001 before
  uint8_t flags_after;
  const char* timeline;
};

const Step kSteps[] = {
    {"MenuSongIsStored", 0x8154, true, 0, 0, 0x8157, 0x0001, 0, "W 002140=01"},
    {"RaceResultMakesTheGamesCall", 0x8416, false, 0, 0, 0x904B, 0x0001, 0, "W 0001F0=84, W 0001EF=18"},
    {"CareerRaceCountsAsQualified", 0x84A7, false, 0, kFlagC, 0x84A9, 0x0001, kFlagC, ""},
    {"RallyRaceCountsAsQualified", 0x84A7, false, 1, kFlagC, 0x84A9, 0x0001, kFlagC, ""},
    {"NextRaceMakesTheGamesCall", 0x84AC, false, 0, 0, 0x8733, 0x0001, 0, "W 0001F0=84, W 0001EF=AE"},
    {"NoPasswordIsShown", 0x85F2, false, 0, 0, 0x863B, 0x0001, 0, ""},
    {"RetryAppliedIsThePlainPull", 0x8669, false, 0, 0, 0x866A, 0x8001, kFlagN, "R 0001F1=01, R 0001F2=80"},
    {"StartOverIsTheCheckpointRace", 0x867D, false, 0, kFlagZ, 0x8680, 0x0010, 0, ""},
    {"CountryEndPasses", 0x8750, false, 0, kFlagC, 0x877A, 0x0001, 0, ""},
    {"RaceEndLoads", 0x888A, true, 0, 0, 0x888D, 0x0080, kFlagN, "R 001F6E=80"},
    {"GameMenuDrawingIsTheCall", 0x91AA, false, 0, 0, 0x9F93, 0x0001, 0, "W 0001F0=91, W 0001EF=AC"},
    {"GameMenuInputIsTheMask", 0x91D8, false, 0, kFlagN, 0x91DB, 0x0000, kFlagZ, ""},
    {"GameCursorIsStored", 0x91FC, false, 0, 0, 0x91FE, 0x0001, 0, "W 00005A=01, W 00005B=00"},
    {"MenuRoutineReturns", 0x9294, false, 0, 0, 0x8002, 0x0001, 0, "R 0001F1=01, R 0001F2=80"},
    {"PasswordScreenLoadsSeven", 0x92B5, false, 0, kFlagZ, 0x92B8, 0x0007, 0, ""},
    {"PasswordLetterAfterTheCue", 0x9583, true, 0, 0, 0x9586, 0x0001, 0, "W 000088=01"},
    {"AcceptCallIsTheCall", 0x9638, false, 0, 0, 0x9DC5, 0x0001, 0, "W 0001F0=96, W 0001EF=3A"},
    {"RetryPollLoads", 0x9EB5, false, 0, 0, 0x9EB7, 0x0000, kFlagZ, "R 00000A=00, R 00000B=00"},
};

class StandIns : public Bank0FTest, public ::testing::WithParamInterface<Step> {};

TEST_P(StandIns, LetTheGameRunOn) {
  const Step& c = GetParam();
  at(c.pc, c.m8);
  core()->a = 0x0001;
  core()->y = 0x0020;
  core()->p = uint8_t(core()->p & ~(kFlagN | kFlagV | kFlagZ | kFlagC)) | c.flags;
  core()->edition_menu.rally_active = c.rally;
  set_wram_word(0x1F06, 0x0011);
  core()->wram[0x1F6E] = 0x80;
  set_wram_word(kStack + 1, 0x8001);
  const uint64_t before = core()->instructions;

  ASSERT_EQ(rom_wide_dispatch(core()), 1) << core_last_error(core());
  EXPECT_EQ(core()->pc, c.pc_after);
  EXPECT_EQ(core()->instructions, before + 1);
  EXPECT_EQ(core()->p & (kFlagN | kFlagV | kFlagZ | kFlagC), c.flags_after);
  EXPECT_EQ(core()->a, c.a_after);
  EXPECT_EQ(timeline(), c.timeline);
}

INSTANTIATE_TEST_SUITE_P(Sites, StandIns, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// The game's menu entry opens the edition menu, which leaves its cursor row in $5A: the row of a
// pending screen, else row 0 of the main menu.
TEST_F(Bank0FTest, MenuEntryOpensTheEditionMenu) {
  for (const uint8_t pending : {0, 1}) {
    SCOPED_TRACE(pending);
    at(0x91A0);
    core()->edition_menu.menu_open = 0;
    core()->edition_menu.reopen_pending = pending;
    core()->edition_menu.pending_kind = 0;
    core()->edition_menu.pending_cursor = 2;
    set_wram_word(0x5A, 0x0707);
    const uint64_t before = core()->instructions;
    ASSERT_EQ(rom_wide_dispatch(core()), 1) << core_last_error(core());
    EXPECT_EQ(core()->pc, 0x91A2);
    EXPECT_EQ(core()->instructions, before + 1);
    EXPECT_EQ(core()->edition_menu.menu_open, 1);
    EXPECT_EQ(core()->wram[0x5A] | core()->wram[0x5B] << 8, pending ? 2 : 0);
  }
}

}  // namespace
