// The menus over several calls: entering, the input lock, the standings and the rally's wait,
// RESULTS while a run is stored, hand-overs and re-opening, redraws and their copy.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

#include "core/failure.h"

#include "menu_test_fixture.h"

namespace {

using MenuFlow = MenuTest;

// The bus writes that the event hook sees, as "address=value" in order.
int note_write(void* user, const CoreEvent* event) {
  if (event->type == kEventBusWrite) {
    // One note is ten characters: six hex digits, "=", two hex digits and a space. The length
    // check in the first test relies on this width.
    char text[24];
    std::snprintf(text, sizeof text, "%06X=%02X ", event->value, event->data);
    *static_cast<std::string*>(user) += text;
  }
  return 0;  // no stop
}

TEST_F(MenuFlow, EnterOpensTheMainMenuAndResetsTheScroll) {
  // A value other than 0 beforehand, so that the 0 found later proves that entering wrote the
  // register.
  core->bbus_registers[0x0E] = 0x55;
  std::string writes;
  core_set_event_hook(core.get(), note_write, &writes, kEventMaskBus);
  EXPECT_EQ(menu_enter(core.get()), 1);
  // The hook holds a pointer to the local string, so it is taken off before the test goes on.
  core_set_event_hook(core.get(), nullptr, nullptr, 0);
  const EditionMenuState& m = core->edition_menu;
  EXPECT_EQ(m.menu_open, 1);
  EXPECT_EQ(m.menu_kind, 0);
  EXPECT_EQ(m.cursor, 0);
  EXPECT_EQ(m.redraw, 1);
  EXPECT_EQ(game_cursor(), 0);
  EXPECT_EQ(m.tt_swapped, 0);
  EXPECT_EQ(menu_calls().log, "password_skill_sync");
  EXPECT_EQ(core->bbus_registers[0x0E], 0);
  // After the swap's writes: the scroll twice, then the cursor at D + $5A.
  EXPECT_NE(writes.find("00210E=00 00210E=00 00015A=00 00015B=00 "), std::string::npos) << writes;
  // Four notes of ten characters make 40, so nothing else was written after this sequence. The
  // cursor word appears as two byte writes, low byte first.
  EXPECT_EQ(writes.size() - writes.find("00210E=00 00210E=00 00015A=00 00015B=00 "), 40u) << writes;
  EXPECT_EQ(menu_enter(nullptr), 0);
}

TEST_F(MenuFlow, EnterOpensThePendingScreenOnce) {
  EditionMenuState& m = core->edition_menu;
  m.reopen_pending = 1;
  m.pending_kind = 10;
  m.pending_cursor = 3;
  // The first call uses up the pending screen by clearing reopen_pending; the second call below
  // therefore opens the main menu and swaps the time-trial set-up out again.
  ASSERT_EQ(menu_enter(core.get()), 1);
  EXPECT_EQ(m.menu_kind, 10);
  EXPECT_EQ(m.cursor, 3);
  EXPECT_EQ(game_cursor(), 3);
  EXPECT_EQ(m.tt_swapped, 1);  // RESULTS is a time-trial screen
  EXPECT_EQ(m.reopen_pending, 0);
  ASSERT_EQ(menu_enter(core.get()), 1);
  EXPECT_EQ(m.menu_kind, 0);
  EXPECT_EQ(m.tt_swapped, 0);

  m.reopen_pending = 1;
  m.pending_kind = 200;  // from a snapshot
  m.pending_cursor = 1;
  // Kind 200 is beyond the last kind and falls back to the main menu, but the pending cursor is
  // still taken as it is.
  ASSERT_EQ(menu_enter(core.get()), 1);
  EXPECT_EQ(m.menu_kind, 0);
  EXPECT_EQ(m.cursor, 1);
}

TEST_F(MenuFlow, CareerReopensAtItsPlayersItemAfterTheHandOver) {
  open(1, 0);
  // Result 0 leaves the press to the game, whose cursor now stands on its own item 0. The menu is
  // closed, with CAREER and its cursor kept for the next menu_enter.
  EXPECT_EQ(menu_input(core.get(), 0x0080, nullptr), 0);
  EXPECT_EQ(game_cursor(), 0);
  EXPECT_EQ(core->edition_menu.menu_open, 0);
  // The game's own code toggles the players and comes back to its menu loop.
  core.set_wram16(0x1F04, 1);
  ASSERT_EQ(menu_enter(core.get()), 1);
  EXPECT_EQ(core->edition_menu.menu_kind, 1);
  EXPECT_EQ(core->edition_menu.cursor, 0);
  EXPECT_STREQ(menu_item_label(core.get(), 0), "2 PLAYERS");
}

TEST_F(MenuFlow, HeldRightOnMuteTogglesOnce) {
  open(12, 1);
  uint16_t cursor = 0;
  // The change sets input_lock, and while it is set every call with a pad that is not 0 returns 1
  // before it reaches the settings. Without it, mute would flip on each of the three repeats.
  EXPECT_EQ(menu_input(core.get(), 0x0100, &cursor), 1);
  EXPECT_EQ(core->edition_menu.mute, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(menu_input(core.get(), 0x0100, &cursor), 1);
  EXPECT_EQ(core->edition_menu.mute, 1);
  EXPECT_EQ(menu_calls().log, "cue_request_menu");
  // The releasing call drops the lock and then goes on, to return 0 because no button is down.
  EXPECT_EQ(menu_input(core.get(), 0, &cursor), 0);  // released: the lock goes
  EXPECT_EQ(core->edition_menu.input_lock, 0);
  EXPECT_EQ(menu_input(core.get(), 0x0100, &cursor), 1);
  EXPECT_EQ(core->edition_menu.mute, 0);
}

TEST_F(MenuFlow, StandingsWaitForBothJoypadsReleasedThenAnyButtonStarts) {
  open(15, 0);
  core->edition_race.career_start_race = 12;
  core.set_joypads(0x8000, 0);  // B still held from the password entry
  EXPECT_EQ(menu_input(core.get(), 0x8000, nullptr), 1);
  // The pad argument is 0 here, yet the screen must not arm: it looks at the latched words of both
  // joypads, not at the argument.
  core.set_joypads(0, 0x0080);  // player 2 holds A
  EXPECT_EQ(menu_input(core.get(), 0, nullptr), 1);
  EXPECT_EQ(core->edition_race.standings_armed, 0);
  core.set_joypads(0, 0);
  // This call arms the screen but has no press, so it still returns 1; the start needs a later
  // call.
  EXPECT_EQ(menu_input(core.get(), 0, nullptr), 1);
  EXPECT_EQ(core->edition_race.standings_armed, 1);
  EXPECT_EQ(core->edition_menu.menu_open, 1);
  core.set_joypads(0x8000, 0);
  // The career start itself returns 0; the standings report 3 instead, so the caller can tell this
  // start from a press left to the game.
  EXPECT_EQ(menu_input(core.get(), 0x8000, nullptr), 3);
  EXPECT_EQ(core->edition_menu.menu_open, 0);
  EXPECT_EQ(game_cursor(), 4);
  // The start race goes into both race words, which must agree.
  EXPECT_EQ(core.wram16(0x1F06), 12);
  EXPECT_EQ(core.wram16(0x1F08), 12);
  EXPECT_EQ(menu_calls().log, "password_skill_sync retry_reset_count overlay_race_prepare cue_request_finish");
}

struct RallyWait : MenuTest {
  // Opens SELECTED TRACKS from RALLY's START at frame `frame`.
  void start_at(uint64_t frame) {
    core->sched.frame_counter = frame;
    open(2, 2);
    ASSERT_EQ(menu_input(core.get(), 0x0080, nullptr), 2);
    ASSERT_EQ(core->edition_menu.menu_kind, 13);
    // Puts the marker back after the screen change wrote 0, so that a later 4 can only come from
    // the end of the wait.
    set_game_cursor(kUntouched);
  }
};

TEST_F(RallyWait, EndsBy300FramesWithAButtonHeldThroughout) {
  start_at(5000);
  // Opened at frame 5000, the wait has its deadline at 5300. At 5299 the difference is -1 and the
  // screen stays; at 5300 it is 0 and the race starts.
  core->sched.frame_counter = 5299;
  EXPECT_EQ(menu_input(core.get(), 0x0080, nullptr), 1);
  EXPECT_EQ(core->edition_menu.menu_open, 1);
  core->sched.frame_counter = 5300;
  EXPECT_EQ(menu_input(core.get(), 0x0080, nullptr), 3);
  EXPECT_EQ(core->edition_menu.menu_open, 0);
  EXPECT_EQ(core->edition_menu.reopen_pending, 0);
  EXPECT_EQ(game_cursor(), 4);
}

TEST_F(RallyWait, EndsAtTheFirstPressAfterARelease) {
  start_at(100);
  // The frame counter stays at 100 in this test, so the deadline cannot end the wait and only the
  // press can.
  EXPECT_EQ(menu_input(core.get(), 0x0080, nullptr), 1);  // still held
  EXPECT_EQ(menu_input(core.get(), 0, nullptr), 1);
  EXPECT_EQ(core->edition_menu.rally_release_seen, 1);
  EXPECT_EQ(menu_input(core.get(), 0x0001, nullptr), 3);  // any bit counts as a press here
  EXPECT_EQ(game_cursor(), 4);
}

TEST_F(RallyWait, TheDeadlineIsASigned32BitDifference) {
  // The start frame is 2147483547; 300 more is 2147483847, which as a signed 32-bit number is
  // -2147483449. At frame INT32_MAX the difference is still -200, and 200 frames later it is 0. A
  // plain comparison of the signed values would end the wait at once.
  start_at(uint64_t(INT32_MAX) - 100);  // the deadline wraps to a negative count
  EXPECT_LT(core->edition_menu.rally_start_deadline, 0);
  core->sched.frame_counter = uint64_t(INT32_MAX);
  EXPECT_EQ(menu_input(core.get(), 0x0080, nullptr), 1);
  core->sched.frame_counter = uint64_t(INT32_MAX) + 200;
  EXPECT_EQ(menu_input(core.get(), 0x0080, nullptr), 3);
}

TEST_F(MenuFlow, ResultsIgnorePressesWhileTheRunIsStored) {
  core->edition_menu.tt_finished = 1;
  core->edition_menu.tt_pending = 1;
  for (const uint8_t kind : {10, 11})
    for (const uint16_t pad : {0x0080, 0x1000, 0x8000, 0x0200, 0x0800}) {
      // Opened anew for each pad, so one press cannot influence the next. The pads are A, Start,
      // B, Left and Up: confirm, back and directions all have to stop at the same check.
      open(kind, 0);
      uint16_t cursor = 9;
      EXPECT_EQ(menu_input(core.get(), pad, &cursor), 1) << int(kind) << " " << pad;
      // The 9 put in before shows that the new cursor is set to 0 even when the press is ignored.
      EXPECT_EQ(cursor, 0);
      EXPECT_EQ(core->edition_menu.menu_kind, kind);
    }
  EXPECT_EQ(menu_calls().log, "");
  core->edition_menu.tt_pending = 0;
  open(10, 0);
  EXPECT_EQ(menu_input(core.get(), 0x0080, nullptr), 2);
  EXPECT_EQ(core->edition_menu.menu_kind, 11);
}

TEST_F(MenuFlow, ClosedMenuOrNoCoreLeavesThePressToTheGame) {
  uint16_t cursor = 9;
  // The new cursor is cleared before the core is looked at, so a caller gets a defined value
  // without a core too.
  EXPECT_EQ(menu_input(nullptr, 0x0080, &cursor), 0);
  EXPECT_EQ(cursor, 0);
  cursor = 9;
  EXPECT_EQ(menu_input(core.get(), 0x0080, &cursor), 0);
  EXPECT_EQ(cursor, 0);
  EXPECT_EQ(core->edition_menu.confirm_count, 0u);
}

TEST_F(MenuFlow, CountsMovesConfirmsAndDraws) {
  open(0, 0);
  core->edition_menu.redraw = 1;
  EditionMenuState& m = core->edition_menu;
  // The open request is drawn and cleared first, then the move sets a new one. So one call leaves
  // draw_count at 1 and redraw at 1.
  EXPECT_EQ(menu_input(core.get(), 0x0400, nullptr), 2);  // draws first, then moves
  EXPECT_EQ(m.draw_count, 1u);
  EXPECT_EQ(m.move_count, 1u);
  EXPECT_EQ(m.redraw, 1);
  EXPECT_EQ(menu_input(core.get(), 0x0800, nullptr), 2);
  EXPECT_EQ(m.draw_count, 2u);
  EXPECT_EQ(m.move_count, 2u);
  // Down and Up have brought the cursor back to 0, so Start opens CAREER. Changing the screen this
  // way counts as a confirm, not as a move.
  EXPECT_EQ(menu_input(core.get(), 0x1000, nullptr), 2);
  EXPECT_EQ(m.confirm_count, 1u);
  EXPECT_EQ(m.draw_count, 3u);
  EXPECT_EQ(menu_input(core.get(), 0x1000, nullptr), 0);  // CAREER's players: the game's own press
  EXPECT_EQ(m.confirm_count, 2u);
  EXPECT_EQ(m.move_count, 2u);
}

TEST_F(MenuFlow, RedrawsCopyTheTilemapToTheGamesCopy) {
  // A fill that differs from the tilemap shows whether the copy ran; 2048 bytes are 32 by 32 cells
  // of two bytes.
  std::memset(&core->wram[0x0C6C], 0xEE, 2048);
  core->vram[2 * 31 * 32] = 0x42;  // a cell outside the menu's frame is copied as the game left it
  menu_redraw(core.get());  // closed: nothing
  EXPECT_EQ(core->wram[0x0C6C], 0xEE);
  EXPECT_EQ(core->edition_menu.draw_count, 0u);

  open(0, 0);
  menu_redraw_if_needed(core.get());  // no request
  EXPECT_EQ(core->edition_menu.draw_count, 0u);
  menu_redraw(core.get());
  EXPECT_EQ(core->edition_menu.draw_count, 1u);
  EXPECT_EQ(core->edition_menu.redraw, 0);
  EXPECT_EQ(std::memcmp(&core->wram[0x0C6C], core->vram, 2048), 0);
  EXPECT_EQ(core->wram[0x0C6C + 2 * 31 * 32], 0x42);
  EXPECT_EQ(core->wram[0x0C6C + 2048], 0);  // nothing beyond the copy

  core->edition_menu.redraw = 1;
  // Drawing clears the request, so the second call below finds none and the count stays at 2.
  menu_redraw_if_needed(core.get());
  EXPECT_EQ(core->edition_menu.draw_count, 2u);
  menu_redraw_if_needed(core.get());
  EXPECT_EQ(core->edition_menu.draw_count, 2u);
}

TEST_F(MenuFlow, OpenScreensAndTheCareerStart) {
  uint16_t cursor = 0;
  // A track out of range falls back to 0, and the selected country follows from it.
  core->edition_menu.tt_track = 77;  // from a snapshot
  core.set_wram16(0x1F04, 1);
  EXPECT_EQ(menu_open_time_trial(core.get(), 2, &cursor), 2);
  EXPECT_EQ(cursor, 2);
  EXPECT_EQ(core->edition_menu.tt_track, 0);
  EXPECT_EQ(core->edition_menu.selected_country, 0);
  EXPECT_EQ(core.wram16(0x1F04), 0);
  EXPECT_EQ(menu_song_calls(), 1);
  // Without a place for the new cursor the screen still opens; the result shows in the game's
  // cursor word.
  EXPECT_EQ(menu_open_main(core.get(), 1, nullptr), 2);
  EXPECT_EQ(core->edition_menu.menu_kind, 0);
  EXPECT_EQ(game_cursor(), 1);
  EXPECT_EQ(menu_start_career(nullptr), 0);
  EXPECT_EQ(menu_open_main(nullptr, 0, &cursor), 0);
}

}  // namespace
