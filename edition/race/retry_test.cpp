// Career retry: the points saved at the race start, the checks after the race, the offer's
// input and panel, and the choice applied.
#include "edition/rally.h"
#include "edition/retry.h"
#include "race_fixture.h"

namespace {

using race_test::RaceTest;

// Drives the career retry through its stages on a prepared race: save the points, check the
// finishing places, show the offer, read the pads, apply the choice. The fixture leaves race 3
// saved and ready, so a test starts by calling finish() and retry_check_race_result. A check uses
// up the save, which is why tests with several checks call retry_save_standings in between.
// show_offer plays the game's part between the check and the first input. The panel tests set the
// state directly and compare whole pixel rows.
constexpr uint16_t kA = 0x0080, kB = 0x8000, kStart = 0x1000, kLeft = 0x0200, kRight = 0x0100;

struct RetryTest : RaceTest {
  EditionRaceState& r() const { return core->edition_race; }

  void SetUp() override {
    RaceTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be tested
    // here before core is used.
    if (HasFatalFailure()) return;
    retry_reset_count(core.get());
    overlay_race_prepare(core.get());
    // Each car gets its own odd number of points, 1 to 39, so a restored table can be told from a
    // shifted or overwritten one.
    for (uint32_t car = 0; car < 20; ++car) core.set_wram8(0x1F4E + car, uint8_t(2 * car + 1));
    core.set_wram16(0x1F06, 3);
    retry_save_standings(core.get());
  }
  // Player 1 finished in place `p1` (1-20), player 2 in `p2` (0: no player 2 in the list).
  void finish(uint32_t p1, uint32_t p2 = 0) const {
    // The list is filled with cars 2 to 19 (the last two entries repeat 2 and 3), so cars 0 and 1
    // appear just where they are placed below. p1 must be at least 1, and equal places would let
    // player 2 overwrite player 1.
    for (uint32_t j = 0; j < 20; ++j) core.set_wram8(0x1F12 + j, uint8_t(2 + j % 18));
    core.set_wram8(0x1F12 + p1 - 1, 0);
    if (p2) core.set_wram8(0x1F12 + p2 - 1, 1);
  }
  // The game enters its offer routine (0F:864D).
  void show_offer() const {
    ASSERT_EQ(r().retry_state, 1);
    // The gate and the previous pad start at zero, so a test must send input(0) before a button
    // can count.
    r().retry_state = 2;
    r().retry_release_seen = 0;
    r().retry_prev_pad = 0;
  }
  int input(uint16_t pad1, uint16_t pad2 = 0) const {
    core.set_wram16(0x000A, pad1);
    core.set_wram16(0x000C, pad2);
    return retry_menu_input(core.get());
  }
};

TEST_F(RetryTest, CareerResultWithinTheFirstTenPlaces) {
  finish(10);
  EXPECT_EQ(retry_check_race_result(core.get()), 0);
  EXPECT_EQ(core.wram16(0x1FF8), 10);
  EXPECT_EQ(r().retry_state, 0);
  EXPECT_EQ(r().retry_standings_saved, 0);
  // Saved once per race start.
  finish(11);
  // Place 11 would fail, but the check above has already cleared the save, so no offer is made
  // until the points are saved again.
  EXPECT_EQ(retry_check_race_result(core.get()), 0);
  retry_save_standings(core.get());
  EXPECT_EQ(retry_check_race_result(core.get()), 1);
  EXPECT_EQ(core.wram16(0x1FF8), 11);
  EXPECT_EQ(r().retry_state, 1);
  EXPECT_EQ(r().retry_cursor, 0);
  EXPECT_EQ(r().retry_race, 3);
  EXPECT_EQ(r().retry_mode, 0);
}

TEST_F(RetryTest, FromRaceSixteenFivePlacesAndTwoPlayersBothInside) {
  // Race 16 narrows the limit from ten places to five: 5 passes and 6 brings the offer.
  core.set_wram16(0x1F06, 16);
  finish(5);
  EXPECT_EQ(retry_check_race_result(core.get()), 0);
  retry_save_standings(core.get());
  finish(6);
  EXPECT_EQ(retry_check_race_result(core.get()), 1);
  core.set_wram16(0x1F04, 1);
  retry_save_standings(core.get());
  // Player 1 wins here, yet player 2 in place 6 is enough to bring the offer.
  finish(1, 6);
  EXPECT_EQ(retry_check_race_result(core.get()), 1);
  EXPECT_EQ(core.wram16(0x1FF8), 1);
  EXPECT_EQ(core.wram16(0x1FFA), 6);
  retry_save_standings(core.get());
  finish(2, 5);
  EXPECT_EQ(retry_check_race_result(core.get()), 0);
}

TEST_F(RetryTest, NothingSavedNothingChecked) {
  finish(20);
  core->edition_race.race_prepared = 0;
  // SetUp had already saved, so this also shows that a refused save clears the earlier flag.
  retry_save_standings(core.get());
  EXPECT_EQ(r().retry_standings_saved, 0);
  EXPECT_EQ(retry_check_race_result(core.get()), 0);
  core->edition_race.race_prepared = 1;
  core->edition_menu.tt_active = 1;
  retry_save_standings(core.get());
  EXPECT_EQ(r().retry_standings_saved, 0);
  // The flag is forced on to show that the check itself refuses during a time trial and still
  // clears it.
  r().retry_standings_saved = 1;
  EXPECT_EQ(retry_check_race_result(core.get()), 0);
  EXPECT_EQ(r().retry_standings_saved, 0);
}

TEST_F(RetryTest, LastRallyRaceAndACareerAfterARally) {
  finish(20);
  core->edition_menu.rally_active = 1;
  // Index 7 is the eighth and last rally race, after which no offer is made even for place 20.
  core->edition_menu.rally_race_index = 7;
  EXPECT_EQ(retry_check_race_result(core.get()), 0);
  // A finished rally leaves its index at 7; the career's retries still count.
  core->edition_menu.rally_active = 0;
  retry_save_standings(core.get());
  EXPECT_EQ(retry_check_race_result(core.get()), 1);
  EXPECT_EQ(r().retry_state, 1);
  // In a rally the rally's places apply and the offer is the quit-only one.
  core->edition_menu.rally_active = 1;
  core->edition_menu.rally_race_index = 2;
  retry_save_standings(core.get());
  // Place 7 would pass in career race 3, so a failure here proves that the career limit is not the
  // one used.
  finish(7);
  EXPECT_EQ(retry_check_race_result(core.get()), 1);
  EXPECT_EQ(r().retry_state, 5);
  EXPECT_EQ(r().retry_mode, 1);
}

TEST_F(RetryTest, CareerQualificationAtTheRaceEnd) {
  EXPECT_EQ(retry_race_qualified(core.get()), 1);  // not armed
  struct Row {
    uint16_t race, players;
    uint32_t p1, p2;
    int qualified;
  };
  const Row rows[] = {{15, 0, 10, 0, 1}, {15, 0, 11, 0, 0}, {16, 0, 5, 0, 1}, {16, 0, 6, 0, 0},
                      {3, 1, 1, 11, 0},  {3, 1, 10, 9, 1},  {3, 0, 10, 0, 1}};
  for (const Row& row : rows) {
    core.set_wram16(0x1F06, row.race);
    core.set_wram16(0x1F04, row.players);
    finish(row.p1, row.p2);
    // This call arms the check, and retry_race_qualified disarms it again, so each row needs its
    // own call. Without arming the answer is 1, as in the first line of the test.
    rally_note_race_end(core.get());
    EXPECT_EQ(retry_race_qualified(core.get()), row.qualified) << row.race << " " << row.p1 << " " << row.p2;
    EXPECT_EQ(r().career_check_armed, 0);
  }
}

TEST_F(RetryTest, RetryRestoresThePointsAndTheRace) {
  finish(15);
  ASSERT_EQ(retry_check_race_result(core.get()), 1);
  show_offer();
  // Points, race words and the pending menu are all spoiled first, so the values expected below
  // can come from retry_apply alone.
  for (uint32_t car = 0; car < 20; ++car) core.set_wram8(0x1F4E + car, 0xEE);
  core.set_wram16(0x1F06, 4);
  core.set_wram16(0x1FF6, 9);
  core->edition_menu.reopen_pending = 1;
  EXPECT_EQ(input(0), 0);
  EXPECT_EQ(input(kA), 1);
  EXPECT_EQ(r().retry_state, 3);
  EXPECT_EQ(retry_apply(core.get()), 0x818E);
  EXPECT_EQ(r().retry_count, 2);
  EXPECT_EQ(r().retry_state, 0);
  for (uint32_t car = 0; car < 20; ++car) EXPECT_EQ(core.wram8(0x1F4E + car), 2 * car + 1) << car;
  EXPECT_EQ(core.wram16(0x1F06), 3);
  EXPECT_EQ(core.wram16(0x1F08), 3);
  EXPECT_EQ(core.wram16(0x1FF6), 0);
  EXPECT_EQ(core->edition_menu.reopen_pending, 0);
  EXPECT_EQ(r().menu_return_request, 0);
  // The first call put retry_state back to 0, so a second one has no choice to apply and takes no
  // further continue.
  EXPECT_EQ(retry_apply(core.get()), 0);
}

TEST_F(RetryTest, HeldButtonWaitsForARelease) {
  finish(15);
  ASSERT_EQ(retry_check_race_result(core.get()), 1);
  show_offer();
  EXPECT_EQ(input(kA), 0);
  EXPECT_EQ(input(kA | kRight), 0);
  EXPECT_EQ(r().retry_cursor, 0);
  // Both pads empty opens the gate and clears the previous pad, so the next Right is a new press.
  EXPECT_EQ(input(0, 0), 0);
  EXPECT_EQ(r().retry_release_seen, 1);
  EXPECT_EQ(input(kRight), 0);
  EXPECT_EQ(r().retry_cursor, 1);
  EXPECT_EQ(input(kRight), 0);  // held: no new press
  EXPECT_EQ(input(kLeft), 0);
  EXPECT_EQ(r().retry_cursor, 0);
  // One cue for Right and one for Left; the gated calls and the held Right asked for none.
  EXPECT_EQ(edition_double().menu_cue_calls, 2u);
  EXPECT_EQ(input(0, kStart), 1);  // player 2's pad counts too
  EXPECT_EQ(r().retry_state, 3);
}

TEST_F(RetryTest, BQuitsWhateverTheCursor) {
  finish(15);
  ASSERT_EQ(retry_check_race_result(core.get()), 1);
  show_offer();
  input(0);
  EXPECT_EQ(input(kB), 1);
  EXPECT_EQ(r().retry_state, 4);
  EXPECT_EQ(r().retry_cursor, 1);
  // Set beforehand so that the 0 expected below shows that quitting closes the menu. Quitting also
  // leaves the three continues untouched.
  core->edition_menu.menu_open = 1;
  EXPECT_EQ(retry_apply(core.get()), 0x918B);
  EXPECT_EQ(r().retry_count, 3);
  EXPECT_EQ(core->edition_menu.reopen_pending, 1);
  EXPECT_EQ(core->edition_menu.pending_kind, 0);
  EXPECT_EQ(core->edition_menu.pending_cursor, 0);
  EXPECT_EQ(core->edition_menu.menu_open, 0);
  EXPECT_EQ(r().menu_return_request, 1);
}

TEST_F(RetryTest, NoContinueLeft) {
  // The count must be 0 before the check, because the check places the cursor: on NO here, on YES
  // when continues are left.
  r().retry_count = 0;
  finish(15);
  ASSERT_EQ(retry_check_race_result(core.get()), 1);
  EXPECT_EQ(r().retry_cursor, 1);
  show_offer();
  input(0);
  EXPECT_EQ(input(kLeft), 0);
  EXPECT_EQ(r().retry_cursor, 1);
  EXPECT_EQ(edition_double().menu_cue_calls, 0u);
  // A cursor that a snapshot left on YES still cannot retry.
  r().retry_cursor = 0;
  EXPECT_EQ(input(kA), 1);
  EXPECT_EQ(r().retry_state, 4);
  EXPECT_EQ(retry_apply(core.get()), 0x918B);
}

TEST_F(RetryTest, CursorOtherThanYesReadsAsNo) {
  finish(15);
  ASSERT_EQ(retry_check_race_result(core.get()), 1);
  show_offer();
  input(0);
  // Three continues are left, so the odd cursor value is the sole reason for state 4.
  r().retry_cursor = 7;
  EXPECT_EQ(input(kA), 1);
  EXPECT_EQ(r().retry_state, 4);
}

TEST_F(RetryTest, ChosenRetryInARallyEndsIt) {
  // State and mode are set by hand because a failed rally race leads to state 5, not to a choice
  // of YES. Applying it quits the rally and takes no continue.
  r().retry_state = 3;
  r().retry_mode = 1;
  core->edition_menu.rally_active = 1;
  EXPECT_EQ(retry_apply(core.get()), 0x918B);
  EXPECT_EQ(core->edition_menu.rally_active, 0);
  EXPECT_EQ(core->edition_menu.pending_cursor, 1);
  EXPECT_EQ(r().retry_count, 3);
}

struct RetryPanelTest : RetryTest {
  // The row as the panel draws it: black, the selection box, then the texts.
  std::vector<uint16_t> panel_row(uint32_t line, uint32_t box_left, const std::vector<Text>& texts, int grey) const {
    // The expected row is built in the frame itself with the same text routine and then read back,
    // so it overwrites whatever the line held.
    fill_row(line, 0);
    if (line >= 201 && line <= 214) {
      for (uint32_t x = box_left; x < box_left + 48; ++x) {
        const bool edge = line == 201 || line == 214 || x == box_left || x == box_left + 47;
        frame_set_pixel(core.get(), line * kFrameWidth + x, edge ? 0x7C1F : 0x6000);
      }
    }
    for (const Text& t : texts) overlay_draw_text(core.get(), line, t.x, t.top, t.text.c_str());
    std::vector<uint16_t> out = row(line);
    if (grey && line >= 204 && line <= 211)
      for (uint32_t x = 76; x <= 99; ++x) out[x] = out[x] ? 0x4210 : 0;
    return out;
  }
  void expect_panel(uint32_t line, uint32_t box_left, const std::vector<Text>& texts, int grey = 0) const {
    const std::vector<uint16_t> want = panel_row(line, box_left, texts, grey);
    // The expected row is already copied out by now. This filler replaces it in the frame, so a
    // line the panel fails to draw cannot match by accident.
    fill_row(line, 0x1234);
    overlay_draw_line(core.get(), line);
    EXPECT_EQ(row(line), want) << "line " << line;
  }
};

TEST_F(RetryPanelTest, ContinuesBoxAndAnswers) {
  r().retry_state = 2;
  const std::vector<Text> answers = {{76, 204, "YES"}, {160, 204, "NO"}};
  // The lines sample the panel's first row, the count, the box's top edge, the answers and the
  // box's bottom edge.
  expect_panel(168, 64, {});
  expect_panel(181, 64, {{80, 179, "CONTINUES: 3"}});
  expect_panel(201, 64, {});
  expect_panel(207, 64, answers);
  expect_panel(214, 64, {});
  r().retry_cursor = 1;
  expect_panel(207, 144, answers);
  r().retry_state = 4;
  expect_panel(210, 144, answers);
  // Above the panel the picture stays.
  fill_row(167, 0x1234);
  overlay_draw_line(core.get(), 167);
  EXPECT_EQ(row(167), std::vector<uint16_t>(kFrameWidth, 0x1234));
}

TEST_F(RetryPanelTest, YesIsGreyWithoutContinues) {
  r().retry_state = 3;
  r().retry_count = 0;
  // With the box at NO, the letters are the only non-zero pixels in the columns that turn grey.
  r().retry_cursor = 1;
  expect_panel(181, 144, {{80, 179, "CONTINUES: 0"}});
  for (uint32_t line = 204; line <= 211; ++line) expect_panel(line, 144, {{76, 204, "YES"}, {160, 204, "NO"}}, 1);
}

}  // namespace
