// Career retry in the game's race code: the points saved at the race start, the qualification
// checks after it, arming the offer and applying the choice.
#include "edition/rally.h"
#include "edition/retry.h"
#include "race_internal.h"

namespace {

using race::kCars;
using race::wram16;
using race::wram8;

// The two nonzero results of retry_apply: the first after a retry is set up, the second when play
// returns to the menu.
constexpr uint16_t kRetryRace = 0x818E, kMenuLoop = 0x918B;

// Player 1 (and with two players player 2) among the first `places` finishers.
int qualified(const StaticCore* core, uint32_t places) {
  // Reads the order without writing the place words, unlike note_places; the loop stops at kCars
  // even if `places` is larger.
  int player1 = 0, player2 = 0;
  for (uint32_t j = 0; j < places && j < kCars; ++j) {
    const uint8_t car = wram8(core, game_ram::kFinishOrder + j);
    player1 |= car == 0;
    player2 |= car == 1;
  }
  return player1 && (!race::two_players(core) || player2);
}

// Writes both players' finishing places (1-20) to their place words; 1 when they qualified.
int note_places(StaticCore* core, uint32_t places) {
  int player1 = 0, player2 = 0;
  // Scans the whole order, not just the first `places`, so a player who missed also gets a place:
  // index 11 is written as 12 and fails a limit of 10.
  for (uint32_t j = 0; j < kCars; ++j) {
    const uint8_t car = wram8(core, game_ram::kFinishOrder + j);
    if (car == 0) {
      race::write16(core, game_ram::kPlayer1Place, static_cast<uint16_t>(j + 1));
      player1 |= j < places;
    } else if (car == 1) {
      race::write16(core, game_ram::kPlayer2Place, static_cast<uint16_t>(j + 1));
      player2 |= j < places;
    }
  }
  return player1 && (!race::two_players(core) || player2);
}

// Drops each pending post-race check, so that none still fires for a race whose retry offer is
// armed or already applied.
void clear_checks(StaticCore* core) {
  core->edition_race.career_check_armed = 0;
  core->edition_race.password_show_armed = 0;
  core->edition_menu.rally_race_done = 0;
}

}  // namespace

// Races up to 15 need a place in the first ten, from 16 on in the first five.
uint32_t retry_qualify_places(StaticCore*, uint32_t race) { return race < 16 ? 10 : 5; }

void retry_save_standings(StaticCore* core) {
  if (!core) return;
  EditionRaceState& r = core->edition_race;
  if (core->edition_menu.tt_active || !r.race_prepared) {
    // Without a saved table retry_check_race_result returns 0 at once, so time trials and
    // unprepared races never reach the offer from there.
    r.retry_standings_saved = 0;
    return;
  }
  for (uint32_t car = 0; car < kCars; ++car) r.retry_saved_points[car] = wram8(core, game_ram::kPoints + car);
  r.retry_standings_saved = 1;
}

void retry_arm(StaticCore* core) {
  if (!core) return;
  EditionRaceState& r = core->edition_race;
  const uint8_t rally = core->edition_menu.rally_active ? 1 : 0;
  r.retry_release_seen = 0;
  // A rally goes straight to 5, which retry_apply accepts at once; a career starts at 1, which it
  // ignores until the state has moved to 3-5.
  r.retry_state = rally ? 5 : 1;
  // With no retries left the cursor starts on 1 instead of 0.
  r.retry_cursor = r.retry_count == 0 ? 1 : 0;
  r.retry_prev_pad = 0;
  r.retry_race = wram8(core, game_ram::kRace);
  r.retry_mode = rally;
  clear_checks(core);
}

int retry_check_race_result(StaticCore* core) {
  if (!core || !core->edition_race.retry_standings_saved) return 0;
  // One save allows one check; a repeated call returns 0 until the standings are saved again.
  core->edition_race.retry_standings_saved = 0;
  const EditionMenuState& m = core->edition_menu;
  // The last race of a rally qualifies whatever the places.
  if (m.tt_active || (m.rally_active && m.rally_race_index >= 7)) return 0;
  const uint32_t places = m.rally_active ? rally_qualify_places(core, m.rally_race_index)
                                         : retry_qualify_places(core, wram16(core, game_ram::kRace));
  // Also records the finishing places, so it has to run even when the players qualify.
  if (note_places(core, places)) return 0;
  retry_arm(core);
  return 1;
}

int retry_race_qualified(StaticCore* core) {
  if (!core || !core->edition_race.career_check_armed) return 1;
  // Cleared before the check, so later calls return 1 until rally_note_race_end arms it again.
  core->edition_race.career_check_armed = 0;
  return qualified(core, retry_qualify_places(core, wram16(core, game_ram::kRace)));
}

uint16_t retry_apply(StaticCore* core) {
  if (!core) return 0;
  EditionRaceState& r = core->edition_race;
  const uint8_t state = r.retry_state;
  if (state < 3 || state > 5) return 0;
  // Reset first, so that a choice is applied once; a second call finds state 0 and returns 0.
  r.retry_state = 0;
  r.retry_standings_saved = 0;
  clear_checks(core);
  // A retry needs state 3, a retry left and career mode; state 3 with a count of 0 falls through
  // to the menu.
  if (state == 3 && r.retry_count != 0 && r.retry_mode == 0) {
    --r.retry_count;
    // Puts back the points from the race start, so the repeated race does not add to those of the
    // failed one.
    for (uint32_t car = 0; car < kCars; ++car) race::write8(core, game_ram::kPoints + car, r.retry_saved_points[car]);
    race::write_race(core, r.retry_race);
    race::write16(core, game_ram::kDemo, 0);
    core->edition_menu.rally_active = 0;
    core->edition_menu.reopen_pending = 0;
    return kRetryRace;
  }
  // A rally returns with cursor 1, which rally_return_pending recognises; a career returns with
  // cursor 0.
  race::menu_close_and_reopen_at(core, 0, r.retry_mode ? 1 : 0);
  r.menu_return_request = 1;
  core->edition_menu.rally_active = 0;
  return kMenuLoop;
}
