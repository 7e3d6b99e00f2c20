// The staged set-ups and the game's work RAM: the swap, the slots and the reads of the live
// set-up.
#include <gtest/gtest.h>

#include "profile_fixture.h"

namespace {

// Runs the menu swap, the record capture and the slot calls against a work RAM that holds two
// known set-ups, then compares work RAM with the staged blocks byte for byte. Nearly every test
// first calls menu_player_setup_swap, because the first call copies the game's blocks into staging
// and would overwrite anything staged earlier. Later calls then show which block is live, which is
// kept and which is waiting.
std::string block(const PlayerSetupBlock& b) { return bytes_of(&b, sizeof b); }

// The two blocks differ in controls, name and car, and the two race words differ from each other,
// so a value restored to the wrong place shows up in the comparisons.
struct StagingTest : ProfileTest {
  const PlayerSetupBlock game1 = setup(0x0A00, "GAME ONE", 1);
  const PlayerSetupBlock game2 = setup(0x0B00, "GAME TWO", 2);

  void SetUp() override {
    ProfileTest::SetUp();
    place_player(0, game1);
    place_player(1, game2);
    core.set_wram16(0x1F04, 1);
    core.set_wram16(0x1F06, 5);
    core.set_wram16(0x1F08, 6);
  }
};

TEST_F(StagingTest, FirstMenuEntryCapturesTheGamesSetUp) {
  menu_player_setup_swap(core.get(), 0);
  const EditionMenuState& s = core->edition_menu;
  EXPECT_EQ(s.staging_initialised, 1);
  EXPECT_EQ(s.speed_unit, 1);
  // The first entry turns the speed unit on in work RAM as well as in the staged state; on is
  // stored as 0xFFFF.
  EXPECT_EQ(core.wram16(0x1FB0), 0xFFFF);
  EXPECT_EQ(block(s.career[0]), block(game1));
  EXPECT_EQ(block(s.career[1]), block(game2));
  // With no trial set-up of its own yet, the time trial starts from a copy of player 1's career
  // block.
  EXPECT_EQ(block(s.time_trial), block(game1));
  EXPECT_EQ(s.tt_swapped, 0);
}

TEST_F(StagingTest, TimeTrialSwapKeepsTheCareerBlocksAndRaceWords) {
  menu_player_setup_swap(core.get(), 0);
  const PlayerSetupBlock trial = setup(0x0C00, "TRIAL   ", 3);
  // Staged after the first swap, since that call fills time_trial from the career block.
  core->edition_menu.time_trial = trial;

  menu_player_setup_swap(core.get(), 1);
  EXPECT_EQ(block(game_player(0)), block(trial));
  // Entering the trial replaces player 1's block only; player 2's stays in place.
  EXPECT_EQ(block(game_player(1)), block(game2));
  EXPECT_EQ(core.wram16(0x1F04), 0);
  EXPECT_EQ(core->edition_menu.tt_swapped, 1);
  // In the time trial the menus pick a track and change the player's car.
  core.set_wram16(0x1F06, 17);
  // Both race words now differ from the 5 and 6 saved on entry, so finding those values again
  // after the return proves that they were restored.
  core.set_wram16(0x1F08, 17);
  core.set_wram8(kPlayer1Setup + 25, 0);

  menu_player_setup_swap(core.get(), 0);
  EXPECT_EQ(block(game_player(0)), block(game1));
  EXPECT_EQ(block(game_player(1)), block(game2));
  EXPECT_EQ(core.wram16(0x1F04), 1);
  EXPECT_EQ(core.wram16(0x1F06), 5);
  EXPECT_EQ(core.wram16(0x1F08), 6);
  // The car changed in work RAM during the trial must come back in the staged trial block, while
  // the career block returns unchanged.
  PlayerSetupBlock changed = trial;
  changed.car = 0;
  EXPECT_EQ(block(core->edition_menu.time_trial), block(changed));
  EXPECT_EQ(core->edition_menu.tt_swapped, 0);
}

TEST_F(StagingTest, ApplyPendingWritesTheRecordAtTheNextSwap) {
  PlayerProfileRecord r = record(8, 0x00);
  r.blocks[0] = setup(0x0D00, "SAVED 1 ", 2);
  r.blocks[1] = setup(0x0E00, "SAVED 2 ", 3);
  r.player_count = 1;
  // The hash is taken last, after the blocks and the player count have been replaced.
  r.hash = player_record_hash(&r);
  ASSERT_EQ(read(r), 1);
  // The count is set to 0 so that the 1 found after the swap can only come from the record.
  core.set_wram16(0x1F04, 0);
  EXPECT_EQ(block(game_player(0)), block(game1));  // nothing yet

  menu_player_setup_swap(core.get(), 0);
  EXPECT_EQ(block(game_player(0)), block(r.blocks[0]));
  EXPECT_EQ(block(game_player(1)), block(r.blocks[1]));
  EXPECT_EQ(core.wram16(0x1F04), 1);
  EXPECT_EQ(core.wram16(0x1FB0), 0);  // speed unit off in the record
  EXPECT_EQ(core->edition_menu.apply_pending, 0);
  // The staged career block still equals the record's, so the apply step has not been undone by a
  // capture of the old set-up.
  EXPECT_EQ(block(core->edition_menu.career[0]), block(r.blocks[0]));
}

TEST_F(StagingTest, CaptureWhileAMenuIsOpenTakesTheLiveSetUp) {
  menu_player_setup_swap(core.get(), 0);
  uint8_t out[kPlayerRecordSize];
  EXPECT_EQ(profile_capture_and_write(core.get(), out, sizeof out), 0);  // no menu open
  core->edition_menu.menu_open = 1;
  const PlayerSetupBlock edited = setup(0x0F00, "EDITED  ", 3);
  // The edit goes to work RAM only and no swap follows, so finding it in the record shows that the
  // capture read the live block.
  place_player(0, edited);
  core.set_wram16(0x1FB0, 0);
  ASSERT_EQ(profile_capture_and_write(core.get(), out, sizeof out), 1);
  PlayerProfileRecord r;
  std::memcpy(&r, out, sizeof r);
  EXPECT_EQ(block(r.blocks[0]), block(edited));
  EXPECT_EQ(r.options & kProfileOptSpeedUnit, 0);
  EXPECT_EQ(r.player_count, 1);
  // While a read record waits to be applied the capture refuses.
  ASSERT_EQ(read(record(8, 0x01)), 1);
  EXPECT_EQ(profile_capture_and_write(core.get(), out, sizeof out), 0);
}

TEST_F(StagingTest, SlotUpdateWaitsForTheNextSwapWithNoMenuOpen) {
  menu_player_setup_swap(core.get(), 0);
  // After the name and its terminator come car 2, gearbox 1 and control type 3, as the expected
  // block below shows.
  const PlayerProfileSummary s = {{'J', 'O'}, 0, 2, 1, 3};
  ASSERT_EQ(profile_slot_apply(core.get(), 0, &s), 1);
  EXPECT_EQ(block(game_player(0)), block(game1));
  EXPECT_EQ(std::string(written().blocks[0].name, 8), "JO      ");  // the record shows it already

  menu_player_setup_swap(core.get(), 0);
  // The block starts zeroed, and the two-letter name is padded with spaces to its eight bytes,
  // with no terminator.
  PlayerSetupBlock expected = {};
  std::memcpy(expected.controls, control_presets[3], sizeof expected.controls);
  std::memcpy(expected.name, "JO      ", 8);
  expected.car = 2;
  EXPECT_EQ(block(game_player(0)), block(expected));
  EXPECT_EQ(core->edition_menu.slot_updates, 0);
}

// The time trial is the live set-up here, so slot 1 must reach player 1's work RAM without another
// swap.
TEST_F(StagingTest, SlotUpdateWithAMenuOpenIsWrittenAtOnce) {
  menu_player_setup_swap(core.get(), 1);
  core->edition_menu.menu_open = 1;
  // Cleared first, so that the 1 checked below comes from the slot call.
  core->edition_menu.redraw = 0;
  const PlayerProfileSummary s = {{'T', 'T'}, 0, 1, 0, 2};
  ASSERT_EQ(profile_slot_apply(core.get(), 1, &s), 1);
  PlayerSetupBlock expected = {};
  std::memcpy(expected.controls, control_presets[2], sizeof expected.controls);
  expected.controls[2] = expected.controls[3] = 0;  // automatic
  std::memcpy(expected.name, "TT      ", 8);
  expected.car = 1;
  EXPECT_EQ(block(game_player(0)), block(expected));
  EXPECT_EQ(block(core->edition_menu.time_trial), block(expected));
  EXPECT_EQ(core->edition_menu.redraw, 1);
  EXPECT_EQ(core->edition_menu.slot_updates, 0);
}

TEST_F(StagingTest, SummaryReportsTheSlotsBlock) {
  menu_player_setup_swap(core.get(), 0);
  EditionMenuState& s = core->edition_menu;
  // The summary is taken from the staged blocks; work RAM still holds the set-ups of the fixture.
  s.career[0] = setup(0, "CAREER 1", 3);
  std::memcpy(s.career[0].controls, control_presets[1], sizeof s.career[0].controls);
  s.time_trial = setup(0x7777, "NOMATCH ", 2);  // no preset, shift masks set
  PlayerProfileSummary out;
  ASSERT_EQ(profile_slot_summary(core.get(), 0, &out), 1);
  EXPECT_EQ(std::string(out.name, 8), "CAREER 1");
  EXPECT_EQ(out.terminator, 0);
  EXPECT_EQ(out.car, 3);
  EXPECT_EQ(out.gearbox, 1);
  EXPECT_EQ(out.control_type, 1);
  ASSERT_EQ(profile_slot_summary(core.get(), 1, &out), 1);
  // Type 0 is also the answer for controls that match no preset.
  EXPECT_EQ(out.control_type, 0);
  EXPECT_EQ(out.car, 2);
  EXPECT_EQ(profile_slot_summary(core.get(), 2, &out), 0);
  EXPECT_EQ(profile_slot_summary(core.get(), 0, nullptr), 0);
}

// This is the opposite choice to control_preset_index, which returns the first match. With presets
// 1 and 3 alike in their first two words, the summary says 3.
TEST_F(StagingTest, SummaryTakesTheLastPresetMatchingFourBytes) {
  // Presets 1 and 3 share their first four bytes; preset 0 never counts.
  uint16_t presets[4][8];
  std::memcpy(presets, control_presets, sizeof presets);
  presets[3][0] = presets[1][0];
  presets[3][1] = presets[1][1];
  core.set_rom(kControlPresetsRom, presets, sizeof presets);
  menu_player_setup_swap(core.get(), 0);
  EditionMenuState& s = core->edition_menu;
  std::memcpy(s.career[0].controls, presets[1], sizeof s.career[0].controls);
  std::memcpy(s.time_trial.controls, presets[0], sizeof s.time_trial.controls);
  PlayerProfileSummary out;
  ASSERT_EQ(profile_slot_summary(core.get(), 0, &out), 1);
  EXPECT_EQ(out.control_type, 3);
  // Controls equal to preset 0 also give 0, the same answer as no match.
  ASSERT_EQ(profile_slot_summary(core.get(), 1, &out), 1);
  EXPECT_EQ(out.control_type, 0);
}

TEST_F(StagingTest, InvalidSummariesAreRefused) {
  menu_player_setup_swap(core.get(), 0);
  // Taken after the first swap, so the comparison at the end covers the refused calls alone.
  const std::vector<uint8_t> before = snapshot();
  const PlayerProfileSummary good = {{'O', 'K'}, 0, 0, 0, 0};
  // Each copy breaks a single field: car and control type go one past 3, gearbox one past 1, the
  // terminator is not zero, and the name has a lower-case letter or a hyphen.
  PlayerProfileSummary cases[6] = {good, good, good, good, good, good};
  cases[0].car = 4;
  cases[1].control_type = 4;
  cases[2].gearbox = 2;
  cases[3].terminator = 1;
  cases[4].name[1] = 'k';
  cases[5].name[2] = '-';
  for (const PlayerProfileSummary& s : cases) EXPECT_EQ(profile_slot_apply(core.get(), 0, &s), 0);
  EXPECT_EQ(profile_slot_apply(core.get(), 2, &good), 0);
  EXPECT_EQ(profile_slot_apply(core.get(), 0, nullptr), 0);
  EXPECT_EQ(profile_slot_apply(nullptr, 0, &good), 0);
  EXPECT_TRUE(snapshot() == before);
}

TEST_F(StagingTest, ControlPresetIsTheFirstMatchOfTheFirstTwoWords) {
  uint16_t presets[4][8];
  std::memcpy(presets, control_presets, sizeof presets);
  presets[2][0] = presets[1][0];
  presets[2][1] = presets[1][1];  // preset 2 begins like preset 1
  core.set_rom(kControlPresetsRom, presets, sizeof presets);
  struct Row {
    uint16_t first, second;
    // The fourth row takes its first word from preset 0 and its second from preset 1; it must give
    // 4, no match, because both words have to agree with the same preset.
    int preset;
  } rows[] = {{presets[0][0], presets[0][1], 0}, {presets[1][0], presets[1][1], 1},
              {presets[3][0], presets[3][1], 3}, {presets[0][0], presets[1][1], 4}, {0x1234, 0x5678, 4}};
  for (const Row& row : rows) {
    // Player 2's block is used, so the choice of base address is tested along with the match.
    core.set_wram16(kPlayer2Setup, row.first);
    core.set_wram16(kPlayer2Setup + 2, row.second);
    EXPECT_EQ(control_preset_index(core.get(), 1), row.preset) << row.first << " " << row.second;
  }
  EXPECT_EQ(control_preset_index(nullptr, 0), 4);
}

TEST_F(StagingTest, PlayerNameKeepsLettersAndDigits) {
  core.set_wram(0x1F86, "AB-c 1$Z", 8);
  char name[9];
  profile_read_player_name(core.get(), name);
  EXPECT_STREQ(name, "AB   1 Z");
  profile_read_player_name(nullptr, name);
  EXPECT_STREQ(name, "        ");
}

}  // namespace
