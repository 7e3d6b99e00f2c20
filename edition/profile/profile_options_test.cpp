// The launcher's options and the racer names.
#include <gtest/gtest.h>

#include "core/bus.h"
#include "profile_fixture.h"

namespace {

TEST_F(ProfileTest, OptionsInTheHostsOrder) {
  profile_set_bottom_screen(core.get(), 0);
  profile_set_extra_cpus(core.get(), 0);
  // The bottom screen was hidden first; in the reverse order the centre setting would be dropped,
  // since it is taken only while the bottom is hidden.
  profile_set_center_screen(core.get(), 1);
  EXPECT_EQ(profile_get_bottom_screen(core.get()), 0);
  EXPECT_EQ(profile_get_extra_cpus(core.get()), 0);
  EXPECT_EQ(profile_get_center_screen(core.get()), 1);
  // Showing the bottom screen clears the centre screen, which then cannot be set.
  profile_set_bottom_screen(core.get(), 1);
  EXPECT_EQ(profile_get_center_screen(core.get()), 0);
  profile_set_center_screen(core.get(), 1);
  EXPECT_EQ(core->edition_menu.center_screen, 0);
  EXPECT_EQ(profile_get_center_screen(core.get()), 0);
  profile_set_extra_cpus(core.get(), 1);
  EXPECT_EQ(profile_get_extra_cpus(core.get()), 1);
  EXPECT_EQ(core->edition_menu.redraw, 1);
}

TEST_F(ProfileTest, CentreScreenMakesTheGameOnePlayer) {
  // Both the game's players word and the staged count start at 1, so the test shows that each of
  // them is cleared.
  core.set_wram16(0x1F04, 1);
  core->edition_menu.saved_players = 1;
  profile_set_bottom_screen(core.get(), 0);
  profile_set_center_screen(core.get(), 1);
  EXPECT_EQ(core.wram16(0x1F04), 0);
  EXPECT_EQ(core->edition_menu.saved_players, 0);
}

TEST_F(ProfileTest, GettersWithoutACore) {
  EXPECT_EQ(profile_get_bottom_screen(nullptr), 1);
  EXPECT_EQ(profile_get_center_screen(nullptr), 0);
  EXPECT_EQ(profile_get_extra_cpus(nullptr), 0);
  // The setters return nothing; the check is that these calls come back without touching a core.
  profile_set_bottom_screen(nullptr, 0);
  profile_set_center_screen(nullptr, 1);
  profile_set_extra_cpus(nullptr, 0);
}

// The race flag is set by hand, and the same setter is called once with the present value and once
// with a new one, to tell a change from a mere call.
TEST_F(ProfileTest, ChangingTheExtraRivalsStopsTheirRace) {
  core->edition_rivals.race_flag = 1;
  profile_set_extra_cpus(core.get(), 1);  // no change
  EXPECT_EQ(core->edition_rivals.race_flag, 1);
  profile_set_extra_cpus(core.get(), 0);
  EXPECT_EQ(core->edition_rivals.disabled, 1u);
  EXPECT_EQ(core->edition_rivals.race_flag, 0);
}

struct Blank {
  const char* name;
  uint8_t players_low, players_high, menu_open, game_menu, hdmaen;
  int blanked;
};

class BottomBlankTest : public ProfileTest, public ::testing::WithParamInterface<Blank> {};

TEST_P(BottomBlankTest, HidingTheBottomScreenBlanksItOnlyInARace) {
  const Blank& row = GetParam();
  // The fill is not zero, so bytes that were cleared can be told from bytes that were left alone.
  std::memset(core->frame_buffer, 0x5A, sizeof core->frame_buffer);
  core.set_wram8(0x1F04, row.players_low);
  core.set_wram8(0x1F05, row.players_high);
  core->edition_menu.menu_open = row.menu_open;
  core->edition_menu.game_menu = row.game_menu;
  core->hdmaen = row.hdmaen;
  profile_set_bottom_screen(core.get(), 0);
  const uint32_t line = kFrameWidth * 2;
  const uint8_t* fb = core->frame_buffer;
  // This is the last byte before the blanked area, and it must survive in every row.
  EXPECT_EQ(fb[108 * line - 1], 0x5A);  // line 107 is kept
  for (uint32_t i = 108 * line; i < kFrameHeight * line; ++i) {
    // ASSERT stops at the first wrong byte, which avoids one failure message for each byte of the
    // lower half.
    ASSERT_EQ(fb[i], row.blanked ? 0 : 0x5A) << "byte " << i;
  }
  // The flag is set in all rows; the conditions decide only whether the frame is cleared at once.
  EXPECT_EQ(core->edition_menu.bottom_hidden, 1);
}

// The first row meets every condition and each later row breaks exactly one, so a dropped
// condition fails under its own name. PlayersHighByte makes the word 0x0100, which a test of the
// low byte alone would take for one player.
INSTANTIATE_TEST_SUITE_P(Conditions, BottomBlankTest,
                         ::testing::Values(Blank{"RaceDisplay", 0, 0, 0, 0, 0x7F, 1},
                                           Blank{"TwoPlayers", 1, 0, 0, 0, 0x7F, 0},
                                           Blank{"PlayersHighByte", 0, 1, 0, 0, 0x7F, 0},
                                           Blank{"EditionMenu", 0, 0, 1, 0, 0x7F, 0},
                                           Blank{"GameMenu", 0, 0, 0, 1, 0x7F, 0},
                                           Blank{"OtherHdmaen", 0, 0, 0, 0, 0x3F, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two addresses are 151 bytes apart, so the names fill 152 bytes, or 19 slots of 8. The slots
// checked show the order: slot 0 holds name 2, slot 17 holds name 19 and the last slot holds name
// 1. Offset 152 is the first one past the table and gives 0.
TEST_F(ProfileTest, BusShowsTheEditionsRacerNames) {
  uint8_t first = 0, last = 0;
  ASSERT_EQ(bus_read8(core.get(), 0x0DC47B, &first), 1);
  ASSERT_EQ(bus_read8(core.get(), 0x0DC512, &last), 1);
  EXPECT_EQ(first, racer_name(2)[0]);
  EXPECT_EQ(last, racer_name(1)[7]);
  EXPECT_EQ(racer_name_rom_byte(8 * 17 + 3), racer_name(19)[3]);
  EXPECT_EQ(racer_name_rom_byte(152), 0);
}

TEST(RacerNames, TwentyEntriesOfEightCharacters) {
  EXPECT_STREQ(racer_name(0), "PLAYER 1");
  // 20 is the first index past the table; such indexes fall back to entry 0.
  EXPECT_STREQ(racer_name(20), "PLAYER 1");
  EXPECT_STREQ(racer_name(0xFFFFFFFF), "PLAYER 1");
  // Entry 0 is left out because "PLAYER 1" has a space and a digit, which the set of characters
  // below does not allow.
  for (uint32_t i = 1; i < 20; ++i) {
    const std::string name = racer_name(i);
    EXPECT_EQ(name.size(), 8u);
    EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ="), std::string::npos) << name;
    EXPECT_NE(name[0], '=');
  }
}

}  // namespace
