// Career passwords in the game's post-race code: the championship check at each country's end,
// the password shown at a reached checkpoint, and the race START OVER restarts from.
#include <cstring>

#include "edition/passwords.h"
#include "race_internal.h"

namespace {

using race::wram16;

// Championship places required after race `race`; 0 where none are.
uint32_t required_places(uint32_t race) {
  switch (race) {
    case 8: return 7;
    case 16: return 6;
    case 24: return 5;
    default: return 0;
  }
}

// Player 1 (and in a two-player career player 2) within the first `places` of the
// championship order.
int within_places(const StaticCore* core, uint32_t places) {
  int player1 = 0, player2 = 0;
  for (uint32_t p = 0; p < places; ++p) {
    const uint8_t car = race::wram8(core, game_ram::kStandings + p);
    player1 |= car == 0;
    player2 |= car == 1;
  }
  return player1 && (!race::two_players(core) || player2);
}

uint32_t skill_level(const StaticCore* core) {
  const uint16_t s = wram16(core, game_ram::kSkill);
  return s < 2 ? s : 2;
}

}  // namespace

int password_country_end(StaticCore* core) {
  if (!core) return 0;
  EditionRaceState& r = core->edition_race;
  r.password_show_armed = 0;
  const uint16_t race = wram16(core, game_ram::kRace);
  const uint32_t places = required_places(race);
  if (places && !within_places(core, places)) {
    r.retry_state = 5;
    r.retry_mode = 0;
    race::write16(core, game_ram::kRace, static_cast<uint16_t>(race - 1));
    return 0;
  }
  if (race % 8 == 0)
    for (uint32_t car = 0; car < race::kCars; ++car) race::write8(core, game_ram::kPoints + car, 0);
  r.password_show_armed = 1;
  return 1;
}

int password_show(StaticCore* core) {
  if (!core || core->edition_menu.tt_active || core->edition_menu.rally_active) return 0;
  EditionRaceState& r = core->edition_race;
  if (!r.password_show_armed) return 0;
  r.password_show_armed = 0;
  const char* password = password_for(core, skill_level(core), wram16(core, game_ram::kRace));
  if (!password) return 0;
  std::memcpy(core->wram + game_ram::kText, password, 8);
  return 1;
}

uint16_t password_start_over_race(StaticCore* core) {
  if (!core) return 0;
  const uint16_t race = wram16(core, game_ram::kRace);
  if (race > 31) return 0;
  switch (skill_level(core)) {
    case 0: return static_cast<uint16_t>(race & ~7u);
    case 1: return race >= 16 ? 16 : 0;
    default: return 0;
  }
}
