// menu_input: one joypad word on the open edition menu, in the order of its steps; the first
// step that applies decides the result.
#include "core/scheduler.h"
#include "core/static_core_api.h"
#include "edition/menu.h"
#include "edition/menu_cues.h"
#include "edition/profile.h"
#include "menu_internal.h"

namespace {

// CURRENT STANDINGS: once both joypads were seen released, any button starts the career.
int standings_input(StaticCore* core, uint16_t pad) {
  EditionRaceState& race = core->edition_race;
  // Arming reads both latched joypads, so a button still held from the screen before, by either
  // player, can't start the race. Once set, the flag stays set while the screen waits.
  if (core->joypad_latched[0] == 0 && core->joypad_latched[1] == 0) race.standings_armed = 1;
  if (!race.standings_armed || pad == 0) return 1;
  menu_start_career(core);
  return 3;
}

// SELECTED TRACKS: ends 300 frames after it opened, or at the first press after a release.
int rally_tracks_input(StaticCore* core, uint16_t pad) {
  EditionMenuState& m = core->edition_menu;
  const uint32_t frame = uint32_t(sched_frame_counter(core));
  // The signed difference keeps working when the 32-bit count wraps. With a deadline of 5300,
  // frame 5299 gives -1 and waits, frame 5300 gives 0 and ends.
  if (int32_t(frame - uint32_t(m.rally_start_deadline)) >= 0) m.rally_start_wait = 0;
  // A button held since START was pressed does nothing until one call has seen the pad at 0.
  if (pad == 0)
    m.rally_release_seen = 1;
  else if (m.rally_release_seen)
    m.rally_start_wait = 0;
  if (m.rally_start_wait) return 1;
  m.reopen_pending = 0;
  m.menu_open = 0;
  menu_set_game_cursor(core, kGameItemRaceStart);
  return 3;
}

// RESULTS: every direction moves between the five items by the tables of the cursor.
int results_move(StaticCore* core, uint16_t pad, uint16_t* new_cursor) {
  // Items 0 and 4 lead to each other, while 1, 2 and 3 form a ring: Right goes 1, 2, 3, 1 and Left
  // goes the other way. Up and Down share one table, so both take item 2 to 4 and item 4 to 3.
  static constexpr uint8_t kLeft[5] = {4, 3, 1, 2, 0};
  static constexpr uint8_t kRight[5] = {4, 2, 3, 1, 0};
  static constexpr uint8_t kUpDown[5] = {1, 0, 4, 4, 3};
  EditionMenuState& m = core->edition_menu;
  const uint8_t cursor = m.cursor < 5 ? m.cursor : 0;
  const uint8_t* table = pad & kPadLeft ? kLeft : pad & kPadRight ? kRight : kUpDown;
  const uint8_t next = table[cursor];
  // Taken from the unclamped cursor, so a restored 9 that moves to 1 counts as a change and gets
  // its cue.
  const uint8_t before = m.cursor;
  const int result = menu_goto(core, kMenuResults, next, new_cursor);
  if (next != before) cue_request_menu(core);
  ++m.move_count;
  return result;
}

// Up and Down over the items, wrapping around.
int vertical_move(StaticCore* core, int up, uint16_t* new_cursor) {
  EditionMenuState& m = core->edition_menu;
  const uint32_t count = menu_item_count(core);
  if (count == 0) return 1;
  // A cursor beyond the items starts from 0 before the move: with three items, Down on cursor 7
  // ends on 1.
  if (m.cursor >= count) {
    m.cursor = 0;
    m.redraw = 1;
  }
  const uint8_t next = uint8_t(up ? (m.cursor == 0 ? count : m.cursor) - 1 : (m.cursor + 1u) % count);
  // With a single item the cursor wraps onto itself: no cue, no redraw and no counted move.
  if (next == m.cursor) {
    *new_cursor = m.cursor;
    return 1;
  }
  m.cursor = next;
  m.redraw = 1;
  menu_set_game_cursor(core, next);
  *new_cursor = next;
  cue_request_menu(core);
  ++m.move_count;
  return 2;
}

int horizontal_move(StaticCore* core, uint8_t kind, uint16_t pad, uint16_t* new_cursor) {
  EditionMenuState& m = core->edition_menu;
  const int right = (pad & kPadRight) != 0;
  if (kind == kMenuBoardOverall) {
    // Adding 2 modulo 3 is one step to the left without going below 0, so 0 goes to 2.
    const uint8_t next = uint8_t((m.cursor + (right ? 1u : 2u)) % 3);
    cue_request_menu(core);
    return menu_goto(core, kMenuBoardOverall, next, new_cursor);
  }
  if (kind == kMenuSettings) return menu_settings_change(core, right, new_cursor);
  if ((kind == kMenuCareer || kind == kMenuRally) && m.cursor == 0) {
    m.redraw = 1;
    // With the centre screen on, the players can't be toggled, so the press is kept from the game.
    if (!m.center_screen) return 0;  // the game toggles its players word
    *new_cursor = 0;
    return 1;
  }
  return 1;
}

// R and L: player 1's car and transmission on CAREER, RALLY and TIME TRIAL; the car filter of
// one car's leaderboard.
int shoulder_press(StaticCore* core, uint8_t kind, uint16_t pad, uint16_t* new_cursor) {
  EditionMenuState& m = core->edition_menu;
  const int r = (pad & kPadR) != 0;
  if (kind == kMenuBoardCar) {
    // Adding 3 and masking is one step back among four cars: 0 goes to 3.
    m.leaderboard_car = uint8_t((m.leaderboard_car + (r ? 1u : 3u)) & 3);
    m.redraw = 1;
    cue_request_menu(core);
    // Holds further steps back until the pad is released, so one press is one step.
    m.input_lock = 1;
    *new_cursor = m.cursor;
    return 2;
  }
  if (r) {
    menu_set_game_word(core, game_ram::kPlayer1Car, uint16_t((menu_game_word(core, game_ram::kPlayer1Car) + 1) & 3));
  } else if (menu_game_word(core, game_ram::kPlayer1Shift) || menu_game_word(core, game_ram::kPlayer1Shift2)) {
    menu_set_game_word(core, game_ram::kPlayer1Shift, 0);
    menu_set_game_word(core, game_ram::kPlayer1Shift2, 0);
  } else {
    // L with no shift button set takes the bindings from the player's control preset, or from the
    // first preset if the index is not one of the four. Each preset is 16 bytes, with the two
    // shift words at bytes 4 to 7, low byte first.
    int preset = control_preset_index(core, 0);
    if (preset >= 4) preset = 0;
    const uint8_t* words = core->rom + kControlPresetsRom + 16 * uint32_t(preset);
    menu_set_game_word(core, game_ram::kPlayer1Shift, uint16_t(words[4] | words[5] << 8));
    menu_set_game_word(core, game_ram::kPlayer1Shift2, uint16_t(words[6] | words[7] << 8));
  }
  cue_request_accept(core);
  m.redraw = 1;
  m.input_lock = 1;
  *new_cursor = m.cursor;
  return 1;
}

}  // namespace

int menu_input(StaticCore* core, uint16_t pad, uint16_t* new_cursor) {
  uint16_t local = 0;
  if (!new_cursor) new_cursor = &local;
  *new_cursor = 0;
  if (!core || !core->edition_menu.menu_open) return 0;
  EditionMenuState& m = core->edition_menu;
  // Drawing comes before all input, so a change requested by the last call appears even while the
  // lock holds or no button is down.
  if (m.redraw) menu_draw_and_copy(core);
  if (m.input_lock) {
    if (pad) return 1;
    m.input_lock = 0;
  }
  const uint8_t kind = menu_kind_of(core);
  // These two screens come before the button check because they need to see the pad at 0, and any
  // bit counts as a press for them.
  if (kind == kMenuStandings) return standings_input(core, pad);
  if (kind == kMenuRallyTracks) return rally_tracks_input(core, pad);
  if ((pad & kPadButtons) == 0) return 0;
  // Stands before moves, back and confirm, so that none of them can leave the result while it is
  // still being stored.
  if ((kind == kMenuResults || kind == kMenuTopFive) && core_time_trial_result_pending(core)) return 1;
  if (kind == kMenuResults && (pad & kPadDirections)) return results_move(core, pad, new_cursor);
  if (kind == kMenuTopFive && (pad & (kPadDirections | kPadL | kPadR))) return 1;
  // Up and Down go first: pressed together with B, A or a shoulder button, they win.
  if (kind != kMenuBoardOverall && (pad & (kPadUp | kPadDown))) return vertical_move(core, pad & kPadUp, new_cursor);
  if (pad & kPadB) return menu_back(core, new_cursor);
  if (pad & (kPadLeft | kPadRight)) return horizontal_move(core, kind, pad, new_cursor);
  if ((pad & (kPadL | kPadR)) && kind >= kMenuCareer && kind <= kMenuTimeTrial)
    return shoulder_press(core, kind, pad, new_cursor);
  if ((pad & (kPadL | kPadR)) && kind == kMenuBoardCar) return shoulder_press(core, kind, pad, new_cursor);
  if (!(pad & kPadConfirm)) return 1;
  // Counts the press before its outcome is known, so a confirm that changes nothing counts as
  // well.
  ++m.confirm_count;
  return menu_confirm(core, new_cursor);
}
