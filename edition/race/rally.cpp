// Rally mode in the game's post-race code: the race end, the qualification check with its
// shrinking places, the next track and the return to the edition menu after the eighth race.
#include "edition/rally.h"
#include "edition/retry.h"
#include "race_internal.h"

namespace {

constexpr uint32_t kRaces = 8;
constexpr uint32_t kLastRace = kRaces - 1;

int rally_running(const StaticCore* core) {
  return core->edition_menu.rally_active && core->edition_menu.rally_started;
}

}  // namespace

// Race 0 asks for a place in the first eight and race 6 for one in the first two; race 7 returns
// 20, the whole field.
uint32_t rally_qualify_places(StaticCore*, uint32_t race) { return race < kLastRace ? kRaces - race : 20; }

// Arms one check per race end: the rally's own, or the career check that retry_race_qualified
// consumes. A time trial arms neither.
void rally_note_race_end(StaticCore* core) {
  if (!core) return;
  if (rally_running(core)) {
    core->edition_menu.rally_race_done = 1;
  } else if (!core->edition_menu.tt_active) {
    core->edition_race.career_check_armed = 1;
    core->edition_race.password_show_armed = 0;
  }
}

int rally_race_qualified(StaticCore* core) {
  if (!core) return 1;
  EditionMenuState& m = core->edition_menu;
  if (!rally_running(core) || !m.rally_race_done) return 1;
  // Consumed before the order is read, so a second call for the same race end returns 1.
  m.rally_race_done = 0;
  if (m.rally_race_index >= kLastRace) return 1;
  const uint32_t places = kRaces - m.rally_race_index;
  int player1 = 0, player2 = 0;
  for (uint32_t j = 0; j < places; ++j) {
    uint8_t car = 0;
    // A failed bus read counts as a miss, even when player 1 was already found.
    if (!bus_read8(core, game_ram::kBank | (game_ram::kFinishOrder + j), &car)) return 0;
    player1 |= car == 0;
    player2 |= car == 1;
  }
  return player1 && (!race::two_players(core) || player2);
}

void rally_arm_retry(StaticCore* core) { retry_arm(core); }

int rally_next_race(StaticCore* core) {
  if (!core || !rally_running(core)) return 0;
  EditionMenuState& m = core->edition_menu;
  if (m.rally_race_index >= kLastRace) {
    m.rally_active = 0;
    core->edition_race.menu_return_request = 1;
    // Kind 0 with cursor 1 is the pair that rally_return_pending looks for.
    race::menu_close_and_reopen_at(core, 0, 1);
    return 2;
  }
  // Advanced before the lookup; the check above keeps the new index at 7 or below.
  ++m.rally_race_index;
  race::write_race(core, m.rally_tracks[m.rally_race_index]);
  return 1;
}

int rally_return_pending(StaticCore* core) {
  if (!core) return 0;
  const EditionMenuState& m = core->edition_menu;
  return m.reopen_pending && m.pending_kind == 0 && m.pending_cursor == 1;
}
