// Career passwords in the edition menu: the table of checkpoints and passwords, the check of an
// entered password and the made-up championship table of a restart.
#include <cstring>

#include "core/scheduler.h"
#include "edition/passwords.h"
#include "edition/xorshift.h"
#include "race_internal.h"

namespace {

using race::wram16;

// Checks career passwords and puts a career at the checkpoint a password stands for. The skill
// level in game memory selects the table rows; the menu numbers checkpoints by race / 4, which
// password_check multiplies back. A match stores the start race and its skill, writes the race and
// has password_restart_standings make a new table, while a mismatch goes back to the checkpoint
// list. password_skill_sync later drops a start that no longer fits the skill.
struct Checkpoint {
  uint8_t skill;
  uint8_t race;
  const char* password;
};

// Passwords need eight characters, as the check compares eight bytes, and races must be multiples
// of 4 to survive the division. The order within a skill is the row order.
constexpr Checkpoint kCheckpoints[] = {
    {0, 8, "MAPLEFOX"},
    {0, 16, "QUIVERBY"},
    {0, 24, "SANDCLOT"},
    {1, 16, "TOWERJAM"},
};

constexpr const char* kSkillNames[] = {"AMATEUR", "PROFESSIONAL", "CHAMPIONSHIP"};
constexpr uint8_t kStandingsMenu = 15, kCheckpointMenu = 14;
constexpr uint8_t kEntryJudged = 2, kEntryLeft = 3;
constexpr uint32_t kRestartSalt = 0x7A13B9D5;
constexpr uint32_t kPlayerPlace = 4, kPlayer2Place = 5;

// Values above 2 count as 2, which keeps the index inside kSkillNames.
uint32_t skill_level(const StaticCore* core) {
  const uint16_t s = wram16(core, game_ram::kSkill);
  return s < 2 ? s : 2;
}

// Row `row` of skill level `skill`, or null.
const Checkpoint* checkpoint_row(uint32_t skill, uint32_t row) {
  for (const Checkpoint& c : kCheckpoints) {
    // `row` drops on matching rows alone. For skill 0 and row 1, the first match lowers it to 0
    // and the second, race 16, is returned.
    if (c.skill == skill && row-- == 0) return &c;
  }
  return nullptr;
}

}  // namespace

const char* password_for(StaticCore* core, uint32_t skill, uint32_t race) {
  if (!core) return nullptr;
  for (const Checkpoint& c : kCheckpoints) {
    if (c.skill == skill && c.race == race) return c.password;
  }
  return nullptr;
}

uint32_t password_count(StaticCore* core) {
  if (!core) return 0;
  uint32_t count = 0;
  while (checkpoint_row(skill_level(core), count)) ++count;
  return count;
}

uint32_t password_checkpoint(StaticCore* core, uint32_t row) {
  if (!core) return 0;
  const Checkpoint* c = checkpoint_row(skill_level(core), row);
  // Race 24 gives 6. The table has no race below 8, so 0 can stand for no row.
  return c ? c->race / 4u : 0;
}

const char* password_skill_level_name(StaticCore* core) { return core ? kSkillNames[skill_level(core)] : ""; }

void password_skill_sync(StaticCore* core) {
  if (!core) return;
  EditionRaceState& r = core->edition_race;
  const uint32_t skill = skill_level(core);
  // Both tests are needed: race 16 is a checkpoint of skills 0 and 1, so the table alone would not
  // notice the change.
  if (skill != r.career_start_skill || !password_for(core, skill, r.career_start_race)) r.career_start_race = 0;
  r.career_start_skill = static_cast<uint8_t>(skill);
}

void password_check(StaticCore* core) {
  if (!core) return;
  EditionRaceState& r = core->edition_race;
  if (r.password_entry_state == kEntryLeft) {
    // The entry was left without a password: back to the list, nothing judged.
    r.password_wrong = 0;
    race::menu_reopen_at(core, kCheckpointMenu, 0);
    r.password_entry_state = kEntryJudged;
    return;
  }
  const uint32_t skill = skill_level(core);
  const uint32_t race = uint32_t{r.password_chosen_checkpoint} * 4;
  const char* password = password_for(core, skill, race);
  // The entered text needs no terminator. A checkpoint without a row fails before the comparison.
  if (password && std::memcmp(core->wram + game_ram::kText, password, 8) == 0) {
    r.password_wrong = 0;
    r.career_start_race = static_cast<uint8_t>(race);
    r.career_start_skill = static_cast<uint8_t>(skill);
    race::write_race(core, static_cast<uint16_t>(race));
    race::menu_reopen_at(core, kStandingsMenu, 0);
    password_restart_standings(core);
  } else {
    r.password_wrong = 1;
    race::menu_reopen_at(core, kCheckpointMenu, 0);
  }
  r.password_entry_state = kEntryJudged;
}

void password_restart_standings(StaticCore* core) {
  if (!core) return;
  EditionRaceState& r = core->edition_race;
  uint32_t x = static_cast<uint32_t>(sched_frame_counter(core)) ^ r.password_rng_state ^ kRestartSalt;
  // Xorshift never leaves 0, so a zero seed would make each draw 0.
  if (x == 0) x = 1;
  const int two = race::two_players(core);
  uint8_t rivals[race::kCars];
  uint32_t n = 0;
  for (uint8_t car = two ? 2 : 1; car < race::kCars; ++car) rivals[n++] = car;
  // Fisher-Yates shuffle of the rivals, one draw for each step. The players' cars were left out
  // above because their places are fixed.
  for (uint32_t i = n - 1; i >= 1; --i) {
    const uint32_t j = edition_xorshift32(&x) % (i + 1);
    const uint8_t t = rivals[i];
    rivals[i] = rivals[j];
    rivals[j] = t;
  }
  uint32_t next = 0;
  for (uint32_t place = 0; place < race::kCars; ++place) {
    uint8_t car, points;
    if (place == kPlayerPlace) {
      car = 0;
      points = 32;
    } else {
      car = two && place == kPlayer2Place ? 1 : rivals[next++];
      // Place 0 gets 40 or 39 and place 1 gets 38 or 37, so points fall strictly down the table.
      // The player's 32 fits between 33 and 30.
      points = static_cast<uint8_t>(40 - 2 * place - (edition_xorshift32(&x) & 1));
    }
    race::write8(core, game_ram::kStandings + place, car);
    // Points are stored by car, the standings by place.
    race::write8(core, game_ram::kPoints + car, points);
  }
  // Keeping the state lets a second restart in the same frame give another table.
  r.password_rng_state = x;
  r.standings_armed = 0;
}
