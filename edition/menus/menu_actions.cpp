// The actions of the menus, one table row per case: a confirm press by kind and cursor, B by
// kind, and Left/Right on SETTINGS by row.
#include "core/scheduler.h"
#include "edition/menu.h"
#include "edition/menu_cues.h"
#include "edition/music_player.h"
#include "edition/overlay.h"
#include "edition/passwords.h"
#include "edition/rally.h"
#include "edition/retry.h"
#include "menu_internal.h"
#include "profile/profile_internal.h"

namespace {

// What a row does after its effect.
enum Then : uint8_t {
  kOpen,           // kind `target`, cursor from `from`
  kHandOver,       // the game's item `target`, re-open at this row's kind and `value`
  kRaceStart,      // the game starts the race
  kCareerStart,    // menu_start_career
  kOpenMain,       // menu_open_main with cursor `value`
  kOpenTimeTrial,  // menu_open_time_trial with cursor `value`
  kResult,         // the effect's own result
};

// Where the cursor of an opened kind comes from.
enum From : uint8_t { kValue, kCountry, kTrackInCountry, kBoardTrack, kCar };

// An effect; rows with kResult return its result.
using Effect = int (*)(StaticCore* core, uint8_t cursor, uint16_t* new_cursor);

// run_action takes the first row whose kind matches and whose range, both ends included, holds the
// cursor. The effect runs before the `then` step.
struct ActionRow {
  uint8_t kind;
  uint8_t first, last;  // cursor range
  uint8_t accept_cue;   // cue_request_accept before the effect
  Effect effect;        // may be null
  Then then;
  uint8_t target;
  From from;
  uint8_t value;
};

// Called after the row's effect, so it sees what the effect has just stored. `value` counts only
// for kValue; the other sources ignore it.
uint8_t cursor_from(StaticCore* core, From from, uint8_t value) {
  const EditionMenuState& m = core->edition_menu;
  switch (from) {
    case kCountry: return menu_country_of(core);
    case kTrackInCountry: return menu_track_in_country_of(core);
    // A track number is country * 4 + row, so the low two bits are the row: track 22 is row 2 of
    // country 5.
    case kBoardTrack: return uint8_t(m.leaderboard_track & 3);
    case kCar: return uint8_t(menu_game_word(core, game_ram::kPlayer1Car) & 3);
    default: return value;
  }
}

// Effects of the confirm rows.
int skill_sync(StaticCore* core, uint8_t, uint16_t*) {
  // The career's start race is checked against the current skill level before the checkpoint list
  // opens, and an old wrong-password mark is dropped with it.
  password_skill_sync(core);
  core->edition_race.password_wrong = 0;
  return 0;
}

// Its table row makes no accept cue, because the finish cue is requested here.
int rally_start(StaticCore* core, uint8_t, uint16_t*) {
  EditionMenuState& m = core->edition_menu;
  retry_reset_count(core);
  // Has to follow retry_reset_count, which hands out a career's three continues; a rally starts
  // with none.
  core->edition_race.retry_count = 0;
  overlay_race_prepare(core);
  cue_request_finish(core);
  rally_pick_tracks(core);
  m.rally_start_wait = kRallyStartFrames;
  m.rally_release_seen = 0;
  // The sum is formed unsigned, so a frame counter near its top wraps round instead of overflowing
  // a signed integer.
  m.rally_start_deadline = int32_t(uint32_t(sched_frame_counter(core)) + kRallyStartFrames);
  return 0;
}

// Runs before the hand-over to the game's item 0, so that item starts with the players word at 0,
// which stands for one player.
int one_player(StaticCore* core, uint8_t, uint16_t*) {
  menu_set_game_word(core, game_ram::kPlayers, 0);
  return 0;
}

// Like rally_start it requests the finish cue itself, hence the 0 for the accept cue in its row.
int trial_start(StaticCore* core, uint8_t, uint16_t*) {
  cue_request_finish(core);
  overlay_time_trial_start(core);
  return 0;
}

// Shared by the time-trial and the leaderboard country lists; the table limits the cursor to 0-7.
int pick_country(StaticCore* core, uint8_t cursor, uint16_t*) {
  core->edition_menu.selected_country = cursor;
  return 0;
}

int pick_trial_track(StaticCore* core, uint8_t cursor, uint16_t*) {
  EditionMenuState& m = core->edition_menu;
  m.selected_track = cursor;
  // Country 5 with cursor 2 gives track 22; with countries 0-7 and cursors 0-3 the result stays
  // within 0-31.
  m.tt_track = uint8_t(menu_country_of(core) * 4 + cursor);
  // Both race words get the same track, so they agree with tt_track.
  menu_set_game_word(core, game_ram::kRace, m.tt_track);
  menu_set_game_word(core, game_ram::kRace2, m.tt_track);
  // A newly picked track has no finished run yet.
  m.tt_run_finished = 0;
  return 0;
}

// Changes only the leaderboard's track. The time-trial track and the game's race words keep their
// values, so browsing the boards does not alter the next run.
int pick_board_track(StaticCore* core, uint8_t cursor, uint16_t*) {
  core->edition_menu.leaderboard_track = uint8_t(menu_country_of(core) * 4 + cursor);
  return 0;
}

int redraw_only(StaticCore* core, uint8_t, uint16_t*) {
  core->edition_menu.redraw = 1;
  return 1;
}

int filter_by_car(StaticCore* core, uint8_t, uint16_t*) {
  // The mask keeps the car within 0-3 whatever the game's word holds.
  core->edition_menu.leaderboard_car = uint8_t(menu_game_word(core, game_ram::kPlayer1Car) & 3);
  return 0;
}

int retry_track(StaticCore* core, uint8_t, uint16_t*) {
  // Takes over the leaderboard's track before the run is prepared. The game's race words are not
  // written here, unlike in pick_trial_track.
  core->edition_menu.tt_track = core->edition_menu.leaderboard_track;
  overlay_time_trial_start(core);
  return 0;
}

int board_country(StaticCore* core, uint8_t, uint16_t*) {
  // Track 22 gives country 5. The effect stores it before the row's kCountry cursor is worked out.
  core->edition_menu.selected_country = uint8_t((core->edition_menu.leaderboard_track / 4) & 7);
  return 0;
}

int pick_car(StaticCore* core, uint8_t cursor, uint16_t*) {
  menu_set_game_word(core, game_ram::kPlayer1Car, cursor);
  return 0;
}

// Confirm on the career music row: no cue, no change and no redraw. That mode moves only with
// Left/Right.
int nothing(StaticCore*, uint8_t, uint16_t*) { return 1; }

int music_play_stop(StaticCore* core, uint8_t, uint16_t*) {
  // Step 0 is the confirm press; Left and Right on the same row pass -1 and 1.
  music_player_step(core, 0);
  core->edition_menu.redraw = 1;
  core->edition_menu.input_lock = 1;
  return 1;
}

// Declared ahead because kConfirm names both, while their bodies need kSettings further down.
int settings_row(StaticCore* core, uint8_t cursor, uint16_t* new_cursor);
int settings_toggle(StaticCore* core, uint8_t cursor, uint16_t* new_cursor);

// The password checkpoints: a password row hands the entry to the game; START OVER restarts
// the career at race 0; both it and BACK return to CAREER's COUNTRY.
int checkpoint_row(StaticCore* core, uint8_t cursor, uint16_t* new_cursor) {
  EditionRaceState& race = core->edition_race;
  const uint32_t passwords = password_count(core);
  if (cursor < passwords) {
    race.password_chosen_checkpoint = uint8_t(password_checkpoint(core, cursor));
    // Set together with the chosen checkpoint before the hand-over, so the game's entry screen
    // starts with both in place.
    race.password_entry_state = 1;
    return menu_hand_over(core, 2, kMenuCheckpoints, cursor);
  }
  // The table row accepts any cursor, so the limit is checked here. With 3 passwords, rows 0-2 are
  // passwords, 3 is START OVER and 4 is BACK; with none, row 0 is BACK and nothing else is valid.
  if (cursor >= (passwords ? passwords + 2 : 1)) return 1;
  // The test for a non-zero count matters: without it, BACK at row 0 of an empty list would equal
  // the count and reset the career to race 0.
  if (passwords && cursor == passwords) {
    race.career_start_race = 0;
    menu_set_game_word(core, game_ram::kRace, 0);
    menu_set_game_word(core, game_ram::kRace2, 0);
  }
  race.password_wrong = 0;
  // Cursor 1 is the CAREER row that opened this list.
  return menu_goto(core, kMenuCareer, 1, new_cursor);
}

// Ranges of one kind do not overlap, so row order has no effect. On a hand-over the last column is
// the cursor to come back to: CAREER row 2 gives the game item 1 and re-opens at cursor 2. A new
// menu row needs its entry here, or confirm does nothing on it.
constexpr ActionRow kConfirm[] = {
    {kMenuMain, 0, 0, 1, nullptr, kOpen, kMenuCareer, kValue, 0},
    {kMenuMain, 1, 1, 1, nullptr, kOpen, kMenuRally, kValue, 0},
    {kMenuMain, 2, 2, 1, nullptr, kOpenTimeTrial, 0, kValue, 0},
    {kMenuMain, 3, 3, 1, nullptr, kOpen, kMenuSettings, kValue, 0},
    {kMenuCareer, 0, 0, 1, nullptr, kHandOver, 0, kValue, 0},
    {kMenuCareer, 1, 1, 1, skill_sync, kOpen, kMenuCheckpoints, kValue, 0},
    {kMenuCareer, 2, 2, 1, nullptr, kHandOver, 1, kValue, 2},
    {kMenuCareer, 3, 3, 0, nullptr, kCareerStart, 0, kValue, 0},
    {kMenuRally, 0, 0, 1, nullptr, kHandOver, 0, kValue, 0},
    {kMenuRally, 1, 1, 1, nullptr, kHandOver, 1, kValue, 1},
    {kMenuRally, 2, 2, 0, rally_start, kOpen, kMenuRallyTracks, kValue, 0},
    {kMenuTimeTrial, 0, 0, 1, one_player, kHandOver, 0, kValue, 0},
    {kMenuTimeTrial, 1, 1, 1, nullptr, kOpen, kMenuTrialCountry, kCountry, 0},
    {kMenuTimeTrial, 2, 2, 1, nullptr, kOpen, kMenuBoardCountry, kCountry, 0},
    {kMenuTimeTrial, 3, 3, 0, trial_start, kRaceStart, 0, kValue, 0},
    {kMenuTrialCountry, 0, 7, 1, pick_country, kOpen, kMenuTrialTrack, kTrackInCountry, 0},
    {kMenuTrialTrack, 0, 3, 1, pick_trial_track, kOpenTimeTrial, 0, kValue, 1},
    {kMenuBoardCountry, 0, 7, 1, pick_country, kOpen, kMenuBoardTrack, kValue, 0},
    {kMenuBoardTrack, 0, 3, 1, pick_board_track, kOpen, kMenuBoardOverall, kValue, 0},
    {kMenuBoardOverall, 0, 0, 0, redraw_only, kResult, 0, kValue, 0},
    {kMenuBoardOverall, 1, 1, 1, filter_by_car, kOpen, kMenuBoardCar, kValue, 0},
    {kMenuBoardOverall, 2, 2, 1, nullptr, kOpen, kMenuBoardTrack, kBoardTrack, 0},
    {kMenuBoardCar, 0, 0, 1, nullptr, kOpen, kMenuBoardOverall, kValue, 1},
    {kMenuResults, 0, 0, 1, nullptr, kOpen, kMenuTopFive, kValue, 0},
    {kMenuResults, 1, 1, 1, retry_track, kRaceStart, 0, kValue, 0},
    {kMenuResults, 2, 2, 1, board_country, kOpen, kMenuTrialCountry, kCountry, 0},
    {kMenuResults, 3, 3, 1, nullptr, kOpen, kMenuCars, kCar, 0},
    {kMenuResults, 4, 4, 1, nullptr, kOpenMain, 0, kValue, 2},
    {kMenuTopFive, 0, 0, 1, nullptr, kOpenTimeTrial, 0, kValue, 1},
    {kMenuSettings, 0, 1, 1, settings_row, kResult, 0, kValue, 0},
    {kMenuSettings, 2, 2, 0, nothing, kResult, 0, kValue, 0},
    {kMenuSettings, 3, 3, 1, music_play_stop, kResult, 0, kValue, 0},
    {kMenuSettings, 4, 6, 1, settings_toggle, kResult, 0, kValue, 0},
    {kMenuSettings, 7, 7, 1, nullptr, kOpenMain, 0, kValue, 3},
    {kMenuCheckpoints, 0, 255, 1, checkpoint_row, kResult, 0, kValue, 0},
    {kMenuCars, 0, 3, 1, pick_car, kOpen, kMenuResults, kValue, 3},
};

int clear_wrong_password(StaticCore* core, uint8_t, uint16_t*) {
  core->edition_race.password_wrong = 0;
  return 0;
}

// Each row accepts any cursor and returns to the entry that opened the menu, for example from the
// car list to row 3 of the results. Kinds without a row, such as the main menu and the results,
// ignore B.
constexpr ActionRow kBack[] = {
    {kMenuCareer, 0, 255, 0, nullptr, kOpenMain, 0, kValue, 0},
    {kMenuRally, 0, 255, 0, nullptr, kOpenMain, 0, kValue, 1},
    {kMenuTimeTrial, 0, 255, 0, nullptr, kOpenMain, 0, kValue, 2},
    {kMenuSettings, 0, 255, 0, nullptr, kOpenMain, 0, kValue, 3},
    {kMenuTrialCountry, 0, 255, 0, nullptr, kOpenTimeTrial, 0, kValue, 1},
    {kMenuBoardCountry, 0, 255, 0, nullptr, kOpenTimeTrial, 0, kValue, 2},
    {kMenuTrialTrack, 0, 255, 0, nullptr, kOpen, kMenuTrialCountry, kCountry, 0},
    {kMenuBoardTrack, 0, 255, 0, nullptr, kOpen, kMenuBoardCountry, kCountry, 0},
    {kMenuBoardOverall, 0, 255, 0, nullptr, kOpen, kMenuBoardTrack, kBoardTrack, 0},
    {kMenuBoardCar, 0, 255, 0, nullptr, kOpen, kMenuBoardOverall, kValue, 1},
    {kMenuTopFive, 0, 255, 0, nullptr, kOpen, kMenuResults, kValue, 0},
    {kMenuCheckpoints, 0, 255, 0, clear_wrong_password, kOpen, kMenuCareer, kValue, 1},
    {kMenuCars, 0, 255, 0, nullptr, kOpen, kMenuResults, kValue, 3},
};

template <size_t N>
int run_action(StaticCore* core, const ActionRow (&table)[N], uint16_t* new_cursor) {
  EditionMenuState& m = core->edition_menu;
  // Both are copied before the effect runs, so a hand-over re-opens at the kind where the press
  // was made even if the effect changes the menu state.
  const uint8_t kind = menu_kind_of(core), cursor = m.cursor;
  for (const ActionRow& row : table) {
    if (row.kind != kind || cursor < row.first || cursor > row.last) continue;
    if (row.accept_cue) cue_request_accept(core);
    const int result = row.effect ? row.effect(core, cursor, new_cursor) : 0;
    switch (row.then) {
      case kOpen: return menu_goto(core, row.target, cursor_from(core, row.from, row.value), new_cursor);
      case kHandOver: return menu_hand_over(core, row.target, kind, row.value);
      case kRaceStart: return menu_start_race(core);
      case kCareerStart: return menu_start_career(core);
      case kOpenMain: return menu_open_main(core, row.value, new_cursor);
      case kOpenTimeTrial: return menu_open_time_trial(core, row.value, new_cursor);
      default: return result;
    }
  }
  // No row matched: no cue, no change, and *new_cursor is left as it was.
  return 1;
}

// SETTINGS rows 0-6: who may change it, the change, and the result.
struct SettingsRow {
  uint8_t menu_cue;                                // cue_request_menu (Left/Right) first
  // A refused change makes no menu cue and no redraw.
  int (*allowed)(StaticCore* core);                // null: always
  void (*change)(StaticCore* core, int right);
  uint8_t lock;                                    // input lock
  uint8_t set_cursor;                              // *new_cursor = the row
  int result;
};

int one_player_only(StaticCore* core) { return !menu_two_players(core); }
int bottom_hidden(StaticCore* core) { return core->edition_menu.bottom_hidden != 0; }

void speed_unit(StaticCore* core, int) {
  // Inverts all 16 bits, so 0 becomes $FFFF and a second press restores the word; the direction
  // does not matter.
  menu_set_game_word(core, game_ram::kSpeedUnit, uint16_t(~menu_game_word(core, game_ram::kSpeedUnit)));
}
void mute(StaticCore* core, int) { core->edition_menu.mute = !core->edition_menu.mute; }
void career_music(StaticCore* core, int right) {
  uint8_t& mode = core->edition_menu.career_music_mode;
  // Adding 2 modulo 3 is one step back without going below zero: Left from 0 gives 2, from 1 gives
  // 0.
  mode = uint8_t((mode + (right ? 1u : 2u)) % 3);
}
void music_player(StaticCore* core, int right) { music_player_step(core, right ? 1 : -1); }
void bottom_screen(StaticCore* core, int) {
  EditionMenuState& m = core->edition_menu;
  m.bottom_hidden = !m.bottom_hidden;
  // Tests the value after the toggle: centring is valid only while the bottom screen is hidden, so
  // showing it again must clear the flag.
  if (!m.bottom_hidden) m.center_screen = 0;
}
void centre_screen(StaticCore* core, int) {
  EditionMenuState& m = core->edition_menu;
  if (m.center_screen) {
    m.center_screen = 0;
    return;
  }
  // Centring implies a single view, so the game is put into one-player mode as well. Switching it
  // off returns earlier and leaves the player count alone.
  m.center_screen = 1;
  m.saved_players = 0;
  menu_set_game_word(core, game_ram::kPlayers, 0);
}
// Passes the opposite of the current state: 1 disables the rivals when they are enabled.
void extra_cpus(StaticCore* core, int) { profile_set_rivals_disabled(core, core->edition_rivals.disabled == 0); }

// Indexed directly by the cursor, so the order must match the rows on screen. Row 7 has no entry,
// and settings_apply answers it with 1.
constexpr SettingsRow kSettings[] = {
    {1, nullptr, speed_unit, 0, 1, 2},
    {1, nullptr, mute, 1, 1, 1},
    {1, nullptr, career_music, 1, 1, 1},
    {0, nullptr, music_player, 1, 0, 1},
    {1, one_player_only, bottom_screen, 1, 1, 2},
    {1, bottom_hidden, centre_screen, 1, 1, 2},
    {1, one_player_only, extra_cpus, 1, 1, 2},
};

// Row `cursor`'s change; on a confirm press (accept cue already made) with the result given.
int settings_apply(StaticCore* core, uint8_t cursor, int right, int confirm, uint16_t* new_cursor) {
  if (cursor >= sizeof kSettings / sizeof kSettings[0]) return 1;
  const SettingsRow& row = kSettings[cursor];
  if (row.allowed && !row.allowed(core)) {
    *new_cursor = cursor;
    return 1;
  }
  // On a confirm press run_action has already requested the accept cue, so a second cue is held
  // back.
  if (row.menu_cue && !confirm) cue_request_menu(core);
  row.change(core, right);
  core->edition_menu.redraw = 1;
  if (row.lock) core->edition_menu.input_lock = 1;
  if (row.set_cursor) *new_cursor = cursor;
  return row.result;
}

int settings_row(StaticCore* core, uint8_t cursor, uint16_t* new_cursor) {
  // Confirm counts as a press to the right; the two rows served here ignore the direction.
  return settings_apply(core, cursor, 1, 1, new_cursor);
}

int settings_toggle(StaticCore* core, uint8_t cursor, uint16_t* new_cursor) {
  // The row's own result of 2 is dropped: a confirm on rows 4-6 answers 1, whereas Left/Right on
  // them passes the 2 on.
  settings_apply(core, cursor, 1, 1, new_cursor);
  *new_cursor = cursor;
  return 1;
}

}  // namespace

int menu_confirm(StaticCore* core, uint16_t* new_cursor) { return run_action(core, kConfirm, new_cursor); }
int menu_back(StaticCore* core, uint16_t* new_cursor) { return run_action(core, kBack, new_cursor); }

// Goes straight to the settings table without looking at the menu kind, so it may be called only
// while SETTINGS is open.
int menu_settings_change(StaticCore* core, int right, uint16_t* new_cursor) {
  return settings_apply(core, core->edition_menu.cursor, right, 0, new_cursor);
}
