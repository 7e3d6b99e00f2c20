// menu_input: one row per line of the confirm, B, SETTINGS Left/Right and RESULTS direction
// tables, then the cases around them (locks, standings, the rally's wait, counts).
#include <gtest/gtest.h>

#include <cctype>

#include "menu_test_fixture.h"

namespace {

constexpr uint16_t kB = 0x8000, kStart = 0x1000, kUp = 0x0800, kDown = 0x0400, kLeft = 0x0200, kRight = 0x0100,
                   kA = 0x0080, kL = 0x0020, kR = 0x0010;
constexpr int kClosed = -1;        // kind after: the menu is closed
constexpr int kNoReopen = -1;      // nothing pending
// Compared against the fixture's marker, not against this value itself.
constexpr uint16_t kKeep = 0xFFFF; // $5A not written

// State before every row: one player, country 5 track 2 selected, time-trial track 21,
// leaderboard track 26, player 1's car 1, career start race 8, speed unit MPH.
struct Row {
  // Also becomes the test's name through row_name, so names must differ within a table even after
  // their punctuation is replaced.
  const char* name;
  // May lie out of range on purpose, as in the rows with a restored cursor 9 or kind 40.
  uint8_t kind, cursor;
  uint16_t pad;
  // Runs after the screen is open, so it can change what opening has set. A plain function pointer
  // takes only lambdas without captures.
  void (*setup)(MenuTest&);
  // In these tables, 0 leaves the press to the game, 1 is a press the menu keeps without changing
  // screen or cursor, and 2 is a new screen, a moved cursor or a changed value to draw.
  int result;
  int kind_after;  // kClosed, or the kind (cursor_after then holds)
  // Not looked at when kind_after is kClosed; those rows hold 0 here.
  uint8_t cursor_after;
  uint16_t game_cursor;  // $5A, or kKeep
  // What menu_input writes through its pointer. It can be 0 while the menu's cursor is not, since
  // the function clears it first and some paths never set it again.
  uint16_t new_cursor;
  // The complete log in order, separated by spaces, so a call too many or in the wrong place fails
  // the row.
  const char* calls;
  // In hex the two halves can be read off: 0x102 is kind 1 at cursor 2, and 0xE01 is kind 14 at
  // cursor 1.
  int reopen;  // kind * 256 + cursor, or kNoReopen
  int (*effect)(MenuTest&);  // the row's own change, checked when given
};

uint16_t w(MenuTest& t, uint16_t a) { return t.core.wram16(a); }
EditionMenuState& m(MenuTest& t) { return t.core->edition_menu; }

void two_players(MenuTest& t) { t.core.set_wram16(0x1F04, 1); }
void bottom_hidden(MenuTest& t) { m(t).bottom_hidden = 1; }
// Two passwords, for checkpoints 2 and 4. With two different values, the row that confirms cursor
// 1 shows that the second was taken. It also gives the screen four items: two passwords, START
// OVER and BACK.
void wrong_password(MenuTest& t) {
  t.core->edition_race.password_wrong = 1;
  menu_calls().passwords = 2;
  menu_calls().checkpoints[0] = 2;
  menu_calls().checkpoints[1] = 4;
}
// Two players are set although the row is a time trial, so that one_player_now can tell a cleared
// word from one that was 0 all along.
void tt_players(MenuTest& t) { t.core.set_wram16(0x1F04, 1); }
void centre_on(MenuTest& t) { m(t).center_screen = 1; }
// Only the first shift word is set. One word that is not 0 is enough for L to treat the gearbox as
// manual and clear both.
void manual(MenuTest& t) {
  t.core.set_wram16(0x1F7A, 0x0040);
}

// Asks for exactly one start of the menu song besides the swapped set-up, which the time-trial
// rows have from the beginning; the song is what shows that the screen was opened anew.
int is_time_trial_set_up(MenuTest& t) { return m(t).tt_swapped == 1 && t.menu_song_calls() == 1; }
// For rows that start on a time-trial screen this proves that the set-up was swapped back, since
// it was swapped in before the press.
int career_set_up(MenuTest& t) { return m(t).tt_swapped == 0 && t.menu_song_calls() == 0; }
// The start race 8 must be in both race words. The check flag was set to 1 before the press, so 0
// shows that the start cleared it.
int career_prepared(MenuTest& t) {
  return w(t, 0x1F06) == 8 && w(t, 0x1F08) == 8 && t.core->edition_race.career_check_armed == 0;
}
// Looks at the wrong-password flag; where a row also syncs the skill level, that shows in its list
// of calls.
int skill_and_password_cleared(MenuTest& t) { return t.core->edition_race.password_wrong == 0; }
// The test runs at frame 1000, so the deadline has to be 1300. The release flag must be 0, or the
// press that opened the screen could end the wait while still held.
int rally_waits(MenuTest& t) {
  return m(t).rally_start_wait == 300 && m(t).rally_release_seen == 0 &&
         m(t).rally_start_deadline == int32_t(t.core->sched.frame_counter + 300) && t.core->edition_race.retry_count == 0;
}
int one_player_now(MenuTest& t) { return w(t, 0x1F04) == 0; }
int country_3(MenuTest& t) { return m(t).selected_country == 3; }
// Country 5 and track 1 give 5 * 4 + 1 = 21. tt_track holds 21 before the press as well, so it is
// the two race words that show the choice was carried over.
int trial_track_21(MenuTest& t) {
  return m(t).selected_track == 1 && m(t).tt_track == 21 && w(t, 0x1F06) == 21 && w(t, 0x1F08) == 21 &&
         m(t).tt_run_finished == 0 && is_time_trial_set_up(t);
}
// The selected country 5 and cursor 2 give 5 * 4 + 2 = 22, which differs from the 26 set before
// the press.
int board_track_22(MenuTest& t) { return m(t).leaderboard_track == 22; }
// CAR opens the board with player 1's car, which is 1 in the state before the row.
int filter_car_1(MenuTest& t) { return m(t).leaderboard_car == 1; }
// RETRY takes over the leaderboard's track 26 in place of the 21 set before.
int trial_on_board_track(MenuTest& t) { return m(t).tt_track == 26; }
// The country comes from the leaderboard's track: 26 / 4 is 6, not the selected 5.
int country_of_board(MenuTest& t) { return m(t).selected_country == 6; }
// The game's speed unit word is 0 for MPH and has all bits set for KPH.
int kph(MenuTest& t) { return w(t, 0x1FB0) == 0xFFFF; }
int muted(MenuTest& t) { return m(t).mute == 1 && m(t).input_lock == 1; }
// For presses that must be refused or have no effect. The lock has to stay open too, since nothing
// was changed that a held button could repeat.
int unchanged_settings(MenuTest& t) {
  return m(t).mute == 0 && m(t).bottom_hidden == 0 && m(t).career_music_mode == 0 && m(t).input_lock == 0 &&
         t.core->edition_rivals.disabled == 0 && w(t, 0x1FB0) == 0;
}
// Step 0 is the confirm, which plays the current track; the next two checks expect +1 for Right
// and -1 for Left.
int played(MenuTest& t) { return menu_calls().music_steps[0] == 0 && m(t).input_lock == 1; }
int next_track(MenuTest& t) { return menu_calls().music_steps[0] == 1 && m(t).input_lock == 1; }
int previous_track(MenuTest& t) { return menu_calls().music_steps[0] == -1 && m(t).input_lock == 1; }
int bottom_now_hidden(MenuTest& t) { return m(t).bottom_hidden == 1 && m(t).input_lock == 1; }
// The count of players is saved when the centre screen goes on; with one player both the saved
// count and the game's word are 0.
int centre_now_on(MenuTest& t) { return m(t).center_screen == 1 && m(t).saved_players == 0 && w(t, 0x1F04) == 0; }
// Turning the centre screen off leaves the bottom screen hidden, as it was set before the press.
int centre_now_off(MenuTest& t) { return m(t).center_screen == 0 && m(t).bottom_hidden == 1; }
int rivals_off(MenuTest& t) { return t.core->edition_rivals.disabled == 1 && m(t).input_lock == 1; }
int music_random(MenuTest& t) { return m(t).career_music_mode == 1 && m(t).input_lock == 1; }
// Left from mode 0 wraps around to 2.
int music_classic(MenuTest& t) { return m(t).career_music_mode == 2; }
// Cursor 1 is the second password, so the chosen checkpoint is 4; the entry state shows that the
// entry has been requested.
int password_chosen(MenuTest& t) {
  return t.core->edition_race.password_chosen_checkpoint == 4 && t.core->edition_race.password_entry_state == 1;
}
// START OVER drops the start race from 8 to 0, and both of the game's race words follow.
int started_over(MenuTest& t) {
  return t.core->edition_race.career_start_race == 0 && w(t, 0x1F06) == 0 && w(t, 0x1F08) == 0 &&
         skill_and_password_cleared(t);
}
// BACK and B leave the start race at 8 and clear only the wrong-password flag.
int kept_start_race(MenuTest& t) { return t.core->edition_race.career_start_race == 8 && skill_and_password_cleared(t); }
int car_2(MenuTest& t) { return w(t, 0x1F8F) == 2; }

// Rows with result 0 close the menu. Those that start a race leave nothing pending, while the
// others name the screen to come back to. Rows on SETTINGS mostly keep the game's cursor, because
// a value changes but no screen does.
const Row kConfirmRows[] = {
    {"main CAREER", 0, 0, kA, nullptr, 2, 1, 0, 0, 0, "cue_request_accept", kNoReopen, career_set_up},
    {"main RALLY", 0, 1, kStart, nullptr, 2, 2, 0, 0, 0, "cue_request_accept", kNoReopen, nullptr},
    {"main TIME TRIAL", 0, 2, kA, nullptr, 2, 3, 0, 0, 0, "cue_request_accept", kNoReopen, is_time_trial_set_up},
    {"main SETTINGS", 0, 3, kA, nullptr, 2, 12, 0, 0, 0, "cue_request_accept", kNoReopen, nullptr},
    {"career players", 1, 0, kA, nullptr, 0, kClosed, 0, 0, 0, "cue_request_accept", 0x100, nullptr},
    {"career COUNTRY", 1, 1, kA, wrong_password, 2, 14, 0, 0, 0, "cue_request_accept password_skill_sync", kNoReopen,
     skill_and_password_cleared},
    {"career SKILL LEVEL", 1, 2, kA, nullptr, 0, kClosed, 0, 1, 0, "cue_request_accept", 0x102, nullptr},
    {"career START", 1, 3, kA, nullptr, 0, kClosed, 0, 4, 0,
     "password_skill_sync retry_reset_count overlay_race_prepare cue_request_finish", kNoReopen, career_prepared},
    {"rally players", 2, 0, kA, nullptr, 0, kClosed, 0, 0, 0, "cue_request_accept", 0x200, nullptr},
    {"rally SKILL LEVEL", 2, 1, kA, nullptr, 0, kClosed, 0, 1, 0, "cue_request_accept", 0x201, nullptr},
    {"rally START", 2, 2, kA, nullptr, 2, 13, 0, 0, 0,
     "retry_reset_count overlay_race_prepare cue_request_finish rally_pick_tracks", kNoReopen, rally_waits},
    {"trial PLAYER 1", 3, 0, kA, tt_players, 0, kClosed, 0, 0, 0, "cue_request_accept", 0x300, one_player_now},
    {"trial COUNTRY", 3, 1, kA, nullptr, 2, 4, 5, 5, 5, "cue_request_accept", kNoReopen, nullptr},
    {"trial LEADERBOARD", 3, 2, kA, nullptr, 2, 6, 5, 5, 5, "cue_request_accept", kNoReopen, nullptr},
    {"trial START", 3, 3, kA, nullptr, 0, kClosed, 0, 4, 0, "cue_request_finish overlay_time_trial_start", kNoReopen,
     nullptr},
    {"trial country", 4, 3, kA, nullptr, 2, 5, 2, 2, 2, "cue_request_accept", kNoReopen, country_3},
    {"trial track", 5, 1, kA, nullptr, 2, 3, 1, 1, 1, "cue_request_accept", kNoReopen, trial_track_21},
    {"board country", 6, 3, kA, nullptr, 2, 7, 0, 0, 0, "cue_request_accept", kNoReopen, country_3},
    {"board track", 7, 2, kA, nullptr, 2, 8, 0, 0, 0, "cue_request_accept", kNoReopen, board_track_22},
    {"board OVERALL", 8, 0, kA, nullptr, 1, 8, 0, kKeep, 0, "", kNoReopen, nullptr},
    {"board CAR", 8, 1, kA, nullptr, 2, 9, 0, 0, 0, "cue_request_accept", kNoReopen, filter_car_1},
    {"board BACK", 8, 2, kA, nullptr, 2, 7, 2, 2, 2, "cue_request_accept", kNoReopen, nullptr},
    {"one car BACK", 9, 0, kA, nullptr, 2, 8, 1, 1, 1, "cue_request_accept", kNoReopen, nullptr},
    {"results LEADERBOARD", 10, 0, kA, nullptr, 2, 11, 0, 0, 0, "cue_request_accept", kNoReopen, nullptr},
    {"results RETRY", 10, 1, kA, nullptr, 0, kClosed, 0, 4, 0, "cue_request_accept overlay_time_trial_start",
     kNoReopen, trial_on_board_track},
    {"results TRACKS", 10, 2, kA, nullptr, 2, 4, 6, 6, 6, "cue_request_accept", kNoReopen, country_of_board},
    {"results CARS", 10, 3, kA, nullptr, 2, 16, 1, 1, 1, "cue_request_accept", kNoReopen, nullptr},
    {"results MAIN MENU", 10, 4, kA, nullptr, 2, 0, 2, 2, 2, "cue_request_accept", kNoReopen, career_set_up},
    {"top five FINISH", 11, 0, kA, nullptr, 2, 3, 1, 1, 1, "cue_request_accept", kNoReopen, is_time_trial_set_up},
    {"settings speed", 12, 0, kA, nullptr, 2, 12, 0, kKeep, 0, "cue_request_accept", kNoReopen, kph},
    {"settings mute", 12, 1, kA, nullptr, 1, 12, 1, kKeep, 1, "cue_request_accept", kNoReopen, muted},
    {"settings career music", 12, 2, kA, nullptr, 1, 12, 2, kKeep, 0, "", kNoReopen, unchanged_settings},
    {"settings music player", 12, 3, kA, nullptr, 1, 12, 3, kKeep, 0, "cue_request_accept music_player_step",
     kNoReopen, played},
    {"settings bottom screen", 12, 4, kA, nullptr, 1, 12, 4, kKeep, 4, "cue_request_accept", kNoReopen,
     bottom_now_hidden},
    {"settings centre screen", 12, 5, kA, bottom_hidden, 1, 12, 5, kKeep, 5, "cue_request_accept", kNoReopen,
     centre_now_on},
    {"settings extra cpus", 12, 6, kA, nullptr, 1, 12, 6, kKeep, 6, "cue_request_accept", kNoReopen, rivals_off},
    {"settings BACK", 12, 7, kA, nullptr, 2, 0, 3, 3, 3, "cue_request_accept", kNoReopen, nullptr},
    {"checkpoint password", 14, 1, kA, wrong_password, 0, kClosed, 0, 2, 0, "cue_request_accept", 0xE01,
     password_chosen},
    {"checkpoint START OVER", 14, 2, kA, wrong_password, 2, 1, 1, 1, 1, "cue_request_accept", kNoReopen,
     started_over},
    {"checkpoint BACK", 14, 3, kA, wrong_password, 2, 1, 1, 1, 1, "cue_request_accept", kNoReopen, kept_start_race},
    {"cars", 16, 2, kA, nullptr, 2, 10, 3, 3, 3, "cue_request_accept", kNoReopen, car_2},
};

// B goes back to the item that led to the screen, so SETTINGS returns to main item 3, and the
// track list returns to the selected country 5. None of these rows has a cue. On the main menu and
// RESULTS, B is kept and does nothing.
const Row kBackRows[] = {
    {"B career", 1, 2, kB, nullptr, 2, 0, 0, 0, 0, "", kNoReopen, nullptr},
    {"B rally", 2, 1, kB, nullptr, 2, 0, 1, 1, 1, "", kNoReopen, nullptr},
    {"B time trial", 3, 3, kB, nullptr, 2, 0, 2, 2, 2, "", kNoReopen, career_set_up},
    {"B settings", 12, 5, kB, nullptr, 2, 0, 3, 3, 3, "", kNoReopen, nullptr},
    {"B trial country", 4, 6, kB, nullptr, 2, 3, 1, 1, 1, "", kNoReopen, is_time_trial_set_up},
    {"B board country", 6, 6, kB, nullptr, 2, 3, 2, 2, 2, "", kNoReopen, is_time_trial_set_up},
    {"B trial track", 5, 3, kB, nullptr, 2, 4, 5, 5, 5, "", kNoReopen, nullptr},
    {"B board track", 7, 3, kB, nullptr, 2, 6, 5, 5, 5, "", kNoReopen, nullptr},
    {"B board overall", 8, 1, kB, nullptr, 2, 7, 2, 2, 2, "", kNoReopen, nullptr},
    {"B one car", 9, 0, kB, nullptr, 2, 8, 1, 1, 1, "", kNoReopen, nullptr},
    {"B top five", 11, 0, kB, nullptr, 2, 10, 0, 0, 0, "", kNoReopen, nullptr},
    {"B checkpoints", 14, 0, kB, wrong_password, 2, 1, 1, 1, 1, "", kNoReopen, kept_start_race},
    {"B cars", 16, 1, kB, nullptr, 2, 10, 3, 3, 3, "", kNoReopen, nullptr},
    {"B main", 0, 2, kB, nullptr, 1, 0, 2, kKeep, 0, "", kNoReopen, nullptr},
    {"B results", 10, 2, kB, nullptr, 1, 10, 2, kKeep, 0, "", kNoReopen, nullptr},
};

// Refused changes have result 1, no calls and unchanged settings: two players block the bottom
// screen and the extra CPUs, and a shown bottom screen blocks the centre screen. Left and Right do
// the same on an on/off value but differ on the career music and the music player.
const Row kSettingsRows[] = {
    {"Right speed", 12, 0, kRight, nullptr, 2, 12, 0, kKeep, 0, "cue_request_menu", kNoReopen, kph},
    {"Left mute", 12, 1, kLeft, nullptr, 1, 12, 1, kKeep, 1, "cue_request_menu", kNoReopen, muted},
    {"Right career music", 12, 2, kRight, nullptr, 1, 12, 2, kKeep, 2, "cue_request_menu", kNoReopen, music_random},
    {"Left career music", 12, 2, kLeft, nullptr, 1, 12, 2, kKeep, 2, "cue_request_menu", kNoReopen, music_classic},
    {"Right music player", 12, 3, kRight, nullptr, 1, 12, 3, kKeep, 0, "music_player_step", kNoReopen, next_track},
    {"Left music player", 12, 3, kLeft, nullptr, 1, 12, 3, kKeep, 0, "music_player_step", kNoReopen, previous_track},
    {"Right bottom screen", 12, 4, kRight, nullptr, 2, 12, 4, kKeep, 4, "cue_request_menu", kNoReopen,
     bottom_now_hidden},
    {"Right bottom screen, two players", 12, 4, kRight, two_players, 1, 12, 4, kKeep, 4, "", kNoReopen,
     unchanged_settings},
    {"Right centre screen, bottom shown", 12, 5, kRight, nullptr, 1, 12, 5, kKeep, 5, "", kNoReopen,
     unchanged_settings},
    {"Right centre screen on", 12, 5, kRight, bottom_hidden, 2, 12, 5, kKeep, 5, "cue_request_menu", kNoReopen,
     centre_now_on},
    {"Left centre screen off", 12, 5, kLeft, [](MenuTest& t) { bottom_hidden(t), centre_on(t); }, 2, 12, 5, kKeep, 5,
     "cue_request_menu", kNoReopen, centre_now_off},
    {"Right extra cpus", 12, 6, kRight, nullptr, 2, 12, 6, kKeep, 6, "cue_request_menu", kNoReopen, rivals_off},
    {"Right extra cpus, two players", 12, 6, kRight, two_players, 1, 12, 6, kKeep, 6, "", kNoReopen,
     unchanged_settings},
    {"Right BACK", 12, 7, kRight, nullptr, 1, 12, 7, kKeep, 0, "", kNoReopen, unchanged_settings},
};

// Left, Right and Up/Down from each RESULTS item.
const Row kResultsRows[] = {
    {"Left from 0", 10, 0, kLeft, nullptr, 2, 10, 4, 4, 4, "cue_request_menu", kNoReopen, nullptr},
    {"Left from 1", 10, 1, kLeft, nullptr, 2, 10, 3, 3, 3, "cue_request_menu", kNoReopen, nullptr},
    {"Left from 2", 10, 2, kLeft, nullptr, 2, 10, 1, 1, 1, "cue_request_menu", kNoReopen, nullptr},
    {"Left from 3", 10, 3, kLeft, nullptr, 2, 10, 2, 2, 2, "cue_request_menu", kNoReopen, nullptr},
    {"Left from 4", 10, 4, kLeft, nullptr, 2, 10, 0, 0, 0, "cue_request_menu", kNoReopen, nullptr},
    {"Right from 0", 10, 0, kRight, nullptr, 2, 10, 4, 4, 4, "cue_request_menu", kNoReopen, nullptr},
    {"Right from 1", 10, 1, kRight, nullptr, 2, 10, 2, 2, 2, "cue_request_menu", kNoReopen, nullptr},
    {"Right from 2", 10, 2, kRight, nullptr, 2, 10, 3, 3, 3, "cue_request_menu", kNoReopen, nullptr},
    {"Right from 3", 10, 3, kRight, nullptr, 2, 10, 1, 1, 1, "cue_request_menu", kNoReopen, nullptr},
    {"Right from 4", 10, 4, kRight, nullptr, 2, 10, 0, 0, 0, "cue_request_menu", kNoReopen, nullptr},
    {"Up from 0", 10, 0, kUp, nullptr, 2, 10, 1, 1, 1, "cue_request_menu", kNoReopen, nullptr},
    {"Down from 1", 10, 1, kDown, nullptr, 2, 10, 0, 0, 0, "cue_request_menu", kNoReopen, nullptr},
    {"Up from 2", 10, 2, kUp, nullptr, 2, 10, 4, 4, 4, "cue_request_menu", kNoReopen, nullptr},
    {"Down from 3", 10, 3, kDown, nullptr, 2, 10, 4, 4, 4, "cue_request_menu", kNoReopen, nullptr},
    {"Up from 4", 10, 4, kUp, nullptr, 2, 10, 3, 3, 3, "cue_request_menu", kNoReopen, nullptr},
    {"Up from a restored cursor 9", 10, 9, kUp, nullptr, 2, 10, 1, 1, 1, "cue_request_menu", kNoReopen, nullptr},
};

// Moves and the other presses.
const Row kOtherRows[] = {
    {"low nibble only", 0, 1, 0x000F, nullptr, 0, 0, 1, kKeep, 0, "", kNoReopen, nullptr},
    {"Up wraps to the last item", 0, 0, kUp, nullptr, 2, 0, 3, 3, 3, "cue_request_menu", kNoReopen, nullptr},
    {"Down wraps to the first item", 0, 3, kDown, nullptr, 2, 0, 0, 0, 0, "cue_request_menu", kNoReopen, nullptr},
    {"Down on a cursor beyond the items", 2, 7, kDown, nullptr, 2, 2, 1, 1, 1, "cue_request_menu", kNoReopen, nullptr},
    {"Up on one item", 9, 0, kUp, nullptr, 1, 9, 0, kKeep, 0, "", kNoReopen, nullptr},
    {"Down on the overall board is no move", 8, 1, kDown, nullptr, 1, 8, 1, kKeep, 0, "", kNoReopen, nullptr},
    {"Right on the overall board", 8, 2, kRight, nullptr, 2, 8, 0, 0, 0, "cue_request_menu", kNoReopen, nullptr},
    {"Left on the overall board", 8, 0, kLeft, nullptr, 2, 8, 2, 2, 2, "cue_request_menu", kNoReopen, nullptr},
    {"Right on the career players", 1, 0, kRight, nullptr, 0, 1, 0, kKeep, 0, "", kNoReopen, nullptr},
    {"Left on the rally players, centre screen", 2, 0, kLeft, centre_on, 1, 2, 0, kKeep, 0, "", kNoReopen, nullptr},
    {"Right elsewhere", 1, 2, kRight, nullptr, 1, 1, 2, kKeep, 0, "", kNoReopen, nullptr},
    {"R cycles the car", 1, 2, kR, nullptr, 1, 1, 2, kKeep, 2, "cue_request_accept", kNoReopen,
     [](MenuTest& t) { return int(w(t, 0x1F8F) == 2 && m(t).input_lock == 1); }},
    {"L makes the gearbox manual", 3, 1, kL, nullptr, 1, 3, 1, kKeep, 1, "cue_request_accept", kNoReopen,
     [](MenuTest& t) { return int(w(t, 0x1F7A) == 0x0212 && w(t, 0x1F7C) == 0x0213); }},
    {"L makes the gearbox automatic", 2, 0, kL, manual, 1, 2, 0, kKeep, 0, "cue_request_accept", kNoReopen,
     [](MenuTest& t) { return int(w(t, 0x1F7A) == 0 && w(t, 0x1F7C) == 0); }},
    {"R on one car's board", 9, 0, kR, nullptr, 2, 9, 0, kKeep, 0, "cue_request_menu", kNoReopen,
     [](MenuTest& t) { return int(m(t).leaderboard_car == 1 && m(t).input_lock == 1); }},
    {"L on one car's board", 9, 0, kL, nullptr, 2, 9, 0, kKeep, 0, "cue_request_menu", kNoReopen,
     [](MenuTest& t) { return int(m(t).leaderboard_car == 3); }},
    {"top five ignores directions", 11, 0, kLeft | kR, nullptr, 1, 11, 0, kKeep, 0, "", kNoReopen, nullptr},
    {"Select and X do nothing", 0, 1, 0x2040, nullptr, 1, 0, 1, kKeep, 0, "", kNoReopen, nullptr},
    {"a kind restored above 16 is the main menu", 40, 1, kA, nullptr, 2, 2, 0, 0, 0, "cue_request_accept", kNoReopen,
     nullptr},
};

// GoogleTest finds this overload by argument type and prints the row's name on a failure instead
// of the struct's bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class MenuInputTable : public MenuTest, public ::testing::WithParamInterface<Row> {};

TEST_P(MenuInputTable, Row) {
  const Row& row = GetParam();
  EditionMenuState& s = core->edition_menu;
  // The selected track, the time trial's track and the leaderboard's track all differ (22, 21 and
  // 26), so a check can tell which one an action used.
  s.selected_country = 5;
  s.selected_track = 2;
  s.tt_track = 21;
  s.leaderboard_track = 26;
  core->edition_race.career_start_race = 8;
  // Starts at 1 so that career_prepared can see it cleared.
  core->edition_race.career_check_armed = 1;
  core->sched.frame_counter = 1000;
  // The time-trial screens have the time-trial set-up in work RAM.
  if ((row.kind >= 3 && row.kind <= 11) || row.kind == 16) menu_player_setup_swap(core.get(), 1);
  open(row.kind, row.cursor);
  if (row.setup) row.setup(*this);
  // Taken after the set-up, so the check at the end counts only this one press.
  const uint64_t confirms = s.confirm_count;

  // A value that no row expects, so a path that fails to write the new cursor shows up.
  uint16_t new_cursor = 0xBEEF;
  EXPECT_EQ(menu_input(core.get(), row.pad, &new_cursor), row.result);
  // A closed menu has its kind and cursor unchecked; the screen to come back to is checked through
  // the pending fields below.
  if (row.kind_after == kClosed) {
    EXPECT_EQ(s.menu_open, 0);
  } else {
    EXPECT_EQ(s.menu_open, 1);
    EXPECT_EQ(s.menu_kind, row.kind_after);
    EXPECT_EQ(s.cursor, row.cursor_after);
  }
  // With kKeep the word must still hold the fixture's marker, which proves that it was not written
  // at all, not even with the same cursor.
  EXPECT_EQ(game_cursor(), row.game_cursor == kKeep ? kUntouched : row.game_cursor);
  EXPECT_EQ(new_cursor, row.new_cursor);
  EXPECT_EQ(menu_calls().log, row.calls);
  if (row.reopen == kNoReopen) {
    EXPECT_EQ(s.reopen_pending, 0);
  } else {
    EXPECT_EQ(s.reopen_pending, 1);
    EXPECT_EQ(s.pending_kind * 256 + s.pending_cursor, row.reopen);
  }
  if (row.effect) {
    EXPECT_TRUE(row.effect(*this)) << "the row's own change";
  }
  // Each A or Start press counts once, even if it changes nothing, as on board OVERALL. Kinds 13
  // and 15 are left out because menu_input handles them before it gets to the count.
  EXPECT_EQ(s.confirm_count - confirms, (row.pad & (kA | kStart)) && row.kind != 13 && row.kind != 15 ? 1u : 0u);
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
  std::string s;
  // GoogleTest does not accept spaces or punctuation in parameter names, so "B one car" becomes
  // "B_one_car". The cast keeps a negative char away from isalnum, which is undefined for it.
  for (const char* p = info.param.name; *p; ++p) s += std::isalnum(uint8_t(*p)) ? *p : '_';
  return s;
}

// The prefix keeps the tables apart, as in Confirm/MenuInputTable.Row/main_CAREER, so names need
// to be unique only within one table.
INSTANTIATE_TEST_SUITE_P(Confirm, MenuInputTable, ::testing::ValuesIn(kConfirmRows), row_name);
INSTANTIATE_TEST_SUITE_P(Back, MenuInputTable, ::testing::ValuesIn(kBackRows), row_name);
INSTANTIATE_TEST_SUITE_P(SettingsLeftRight, MenuInputTable, ::testing::ValuesIn(kSettingsRows), row_name);
INSTANTIATE_TEST_SUITE_P(ResultsDirections, MenuInputTable, ::testing::ValuesIn(kResultsRows), row_name);
INSTANTIATE_TEST_SUITE_P(Other, MenuInputTable, ::testing::ValuesIn(kOtherRows), row_name);

}  // namespace
