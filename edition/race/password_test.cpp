// Career passwords: the table, the country ends, the password shown and checked, the restart
// standings and START OVER.
#include <algorithm>
#include <utility>
#include <vector>

#include "edition/passwords.h"
#include "edition/retry.h"
#include "race_fixture.h"

namespace {

using race_test::RaceTest;

// Tests the career passwords from the table to START OVER by writing game memory, calling one step
// and reading back memory and edition state. The fixture's helpers set the skill, the race, the
// championship order and the eight characters of password text. The restart standings are checked
// twice: by the rules they must keep, and byte for byte against a second construction in
// restart_by_the_part, which has to make its random draws in the same order as the code under
// test.
struct PasswordTest : RaceTest {
  EditionRaceState& r() const { return core->edition_race; }
  void skill(uint16_t s) const { core.set_wram16(0x1F10, s); }
  void race(uint16_t n) const { core.set_wram16(0x1F06, n); }
  // The championship order: player 1 in place p1 (1-20), player 2 in p2 (0: not listed).
  void order(uint32_t p1, uint32_t p2 = 0) const {
    // Fills the twenty places with cars 2 to 19; the last two places repeat 2 and 3, as j % 18
    // starts again. The players are then written over their places, so this must come first.
    for (uint32_t j = 0; j < 20; ++j) core.set_wram8(0x1F62 + j, uint8_t(2 + j % 18));
    // Places count from 1 and the table from 0, so place 7 is written at 0x1F68.
    core.set_wram8(0x1F62 + p1 - 1, 0);
    if (p2) core.set_wram8(0x1F62 + p2 - 1, 1);
  }
  // Copies eight bytes without a terminator, so the text must have at least eight characters.
  void entered(const char* text) const { core.set_wram(0x0068, text, 8); }
  std::string shown() const { return std::string(reinterpret_cast<const char*>(core->wram + 0x68), 8); }
};

TEST_F(PasswordTest, TableCountsAndCheckpoints) {
  struct Row {
    uint16_t skill;
    const char* name;
    std::vector<uint32_t> checkpoints;
  };
  // Checkpoints are races divided by 4: 8, 16 and 24 give 2, 4 and 6. Skill 7 must read as the
  // highest level.
  const Row rows[] = {{0, "AMATEUR", {2, 4, 6}}, {1, "PROFESSIONAL", {4}}, {2, "CHAMPIONSHIP", {}},
                      {7, "CHAMPIONSHIP", {}}};
  for (const Row& row : rows) {
    skill(row.skill);
    EXPECT_STREQ(password_skill_level_name(core.get()), row.name);
    ASSERT_EQ(password_count(core.get()), row.checkpoints.size()) << row.skill;
    // Four rows are asked for although the longest list has three, so each skill is also read past
    // its end, where 0 is expected.
    for (uint32_t i = 0; i < 4; ++i)
      EXPECT_EQ(password_checkpoint(core.get(), i), i < row.checkpoints.size() ? row.checkpoints[i] : 0u);
  }
  EXPECT_STREQ(password_for(core.get(), 0, 8), "MAPLEFOX");
  EXPECT_STREQ(password_for(core.get(), 0, 16), "QUIVERBY");
  EXPECT_STREQ(password_for(core.get(), 0, 24), "SANDCLOT");
  EXPECT_STREQ(password_for(core.get(), 1, 16), "TOWERJAM");
  // Races that are checkpoints of another skill, then two races that are checkpoints of none.
  for (auto [s, n] : {std::pair{1u, 8u}, {1u, 24u}, {2u, 16u}, {0u, 0u}, {0u, 12u}})
    EXPECT_EQ(password_for(core.get(), s, n), nullptr) << s << " " << n;
  EXPECT_EQ(password_count(nullptr), 0u);
  EXPECT_STREQ(password_skill_level_name(nullptr), "");
}

TEST_F(PasswordTest, CountryEndsNeedSevenSixFivePlaces) {
  struct Row {
    uint16_t race, players;
    uint32_t p1, p2;
    int passed;
  };
  // Pairs on each side of the limit: seventh passes at race 8 and eighth fails, with sixth and
  // fifth as the limits at races 16 and 24. Race 13 ends no country, so even twentieth passes.
  // With two players a good place for one does not help the other: first and eighth fail at race
  // 8.
  const Row rows[] = {
      {8, 0, 7, 0, 1},  {8, 0, 8, 0, 0},  {16, 0, 6, 0, 1}, {16, 0, 7, 0, 0}, {24, 0, 5, 0, 1},
      {24, 0, 6, 0, 0}, {13, 0, 20, 0, 1}, {8, 1, 1, 8, 0},  {8, 1, 7, 1, 1},  {8, 2, 2, 9, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.race << " " << row.players << " " << row.p1 << " " << row.p2);
    race(row.race);
    core.set_wram16(0x1F04, row.players);
    order(row.p1, row.p2);
    // Gives each car 9 points, so that a reset to 0 shows and so does a table left alone.
    for (uint32_t car = 0; car < 20; ++car) core.set_wram8(0x1F4E + car, 9);
    r().retry_state = 0;
    // Starts at 1 because a failure is expected to set it to 0.
    r().retry_mode = 1;
    // Armed beforehand, so a failure must take it away and a pass must leave it set.
    r().password_show_armed = 1;
    EXPECT_EQ(password_country_end(core.get()), row.passed);
    EXPECT_EQ(r().password_show_armed, row.passed);
    if (row.passed) {
      EXPECT_EQ(core.wram16(0x1F06), row.race);
      // A passed country end clears the points, while a race inside a country, such as 13, keeps
      // them.
      EXPECT_EQ(core.wram8(0x1F4E), row.race % 8 == 0 ? 0 : 9);
      // 0x1F61 is the byte of car 19, the last one, so the two checks cover both ends of the
      // points table.
      EXPECT_EQ(core.wram8(0x1F61), row.race % 8 == 0 ? 0 : 9);
      EXPECT_EQ(r().retry_state, 0);
    } else {
      // A failure puts the race number back by one, from 8 to 7 for instance, and leaves the
      // points alone.
      EXPECT_EQ(core.wram16(0x1F06), row.race - 1);
      EXPECT_EQ(r().retry_state, 5);
      EXPECT_EQ(r().retry_mode, 0);
      EXPECT_EQ(core.wram8(0x1F4E), 9);
    }
  }
}

TEST_F(PasswordTest, ChampionshipFailureEndsThroughTheQuit) {
  race(16);
  // Ninth is below the sixth place that race 16 asks for.
  order(9);
  ASSERT_EQ(password_country_end(core.get()), 0);
  // Needs the failed country end just before it, which leaves the retry state that retry_apply
  // acts on.
  EXPECT_EQ(retry_apply(core.get()), 0x918B);
  EXPECT_EQ(core->edition_menu.pending_cursor, 0);
}

TEST_F(PasswordTest, PasswordShownOnceAtAReachedCheckpoint) {
  race(16);
  order(1);
  // The dots are a filler that a shown password overwrites, which tells a written text from an
  // untouched one.
  entered("........");
  ASSERT_EQ(password_country_end(core.get()), 1);
  EXPECT_EQ(password_show(core.get()), 1);
  EXPECT_EQ(shown(), "QUIVERBY");
  // The first showing uses up the armed flag, so a second call has nothing to show.
  EXPECT_EQ(password_show(core.get()), 0);
  // Nothing while a rally or time trial runs, or where the skill has no password.
  for (int c = 0; c < 3; ++c) {
    entered("........");
    // Armed again on each pass, so that the 0 comes from the case under test and not from a flag
    // already used.
    r().password_show_armed = 1;
    // Each pass sets one of the two flags and clears the other, so one cause at a time holds the
    // password back.
    core->edition_menu.rally_active = c == 0;
    core->edition_menu.tt_active = c == 1;
    // The race is still 16, which has a password at skill 0 but none at skill 2.
    skill(c == 2 ? 2 : 0);
    EXPECT_EQ(password_show(core.get()), 0) << c;
    EXPECT_EQ(shown(), "........") << c;
  }
  // A call that shows nothing still disarms: the last pass armed the flag and it is 0 here.
  EXPECT_EQ(r().password_show_armed, 0);
}

TEST_F(PasswordTest, CorrectProfessionalPasswordStartsAtRaceSixteen) {
  skill(1);
  // Checkpoint 4 stands for race 4 * 4 = 16.
  r().password_chosen_checkpoint = 4;
  r().password_entry_state = 1;
  // This flag and standings_armed start at 1 so that the check has to clear them.
  r().password_wrong = 1;
  r().standings_armed = 1;
  entered("TOWERJAM");
  password_check(core.get());
  EXPECT_EQ(r().password_wrong, 0);
  EXPECT_EQ(r().career_start_race, 16);
  EXPECT_EQ(r().career_start_skill, 1);
  EXPECT_EQ(core.wram16(0x1F06), 16);
  // The race number is expected in this second word as well as in 0x1F06.
  EXPECT_EQ(core.wram16(0x1F08), 16);
  EXPECT_EQ(core->edition_menu.reopen_pending, 1);
  // 15 is the standings menu, where a correct password leads; a wrong one leads to 14, the
  // checkpoint list.
  EXPECT_EQ(core->edition_menu.pending_kind, 15);
  EXPECT_EQ(core->edition_menu.pending_cursor, 0);
  EXPECT_EQ(r().password_entry_state, 2);
  EXPECT_EQ(r().standings_armed, 0);
  // The restart stores its last random state, and xorshift cannot reach 0 from a nonzero seed.
  EXPECT_NE(r().password_rng_state, 0u);
  // The same skill keeps the start; another resets it.
  password_skill_sync(core.get());
  EXPECT_EQ(r().career_start_race, 16);
  skill(0);
  password_skill_sync(core.get());
  EXPECT_EQ(r().career_start_race, 0);
  EXPECT_EQ(r().career_start_skill, 0);
}

TEST_F(PasswordTest, SkillSyncKeepsOnlyCheckpointsOfTheSkill) {
  struct Row {
    uint16_t skill;
    uint8_t start, start_skill, kept;
  };
  // Race 12 has no row and race 8 has none at skill 1. In the row {1, 16, 0, 0} race 16 does exist
  // at skill 1, but the start was earned at skill 0, so it is dropped too.
  const Row rows[] = {{0, 8, 0, 8}, {0, 24, 0, 24}, {0, 12, 0, 0}, {1, 8, 1, 0}, {1, 16, 0, 0}, {2, 16, 2, 0}};
  for (const Row& row : rows) {
    skill(row.skill);
    r().career_start_race = row.start;
    r().career_start_skill = row.start_skill;
    password_skill_sync(core.get());
    EXPECT_EQ(r().career_start_race, row.kept) << row.skill << " " << int(row.start);
    // The stored skill follows the current one even when the start race is dropped.
    EXPECT_EQ(r().career_start_skill, row.skill < 2 ? row.skill : 2);
  }
}

TEST_F(PasswordTest, WrongPasswordsAndACancelledEntry) {
  struct Row {
    uint16_t skill;
    uint8_t checkpoint;
    const char* text;
  };
  // A letter off, the password of another checkpoint, a checkpoint the skill has not.
  const Row rows[] = {{0, 2, "MAPLEFOY"}, {0, 2, "QUIVERBY"}, {1, 2, "MAPLEFOX"}, {2, 4, "TOWERJAM"}};
  for (const Row& row : rows) {
    skill(row.skill);
    // Race 5 is no checkpoint, so a refused password that still wrote the race would show.
    race(5);
    r().password_chosen_checkpoint = row.checkpoint;
    r().password_entry_state = 1;
    r().career_start_race = 0;
    entered(row.text);
    password_check(core.get());
    EXPECT_EQ(r().password_wrong, 1) << row.text;
    EXPECT_EQ(r().career_start_race, 0);
    EXPECT_EQ(core.wram16(0x1F06), 5);
    EXPECT_EQ(core->edition_menu.pending_kind, 14);
    EXPECT_EQ(r().password_entry_state, 2);
  }
  // Left without a password (state 3): back to the list, not called incorrect.
  r().password_entry_state = 3;
  r().password_chosen_checkpoint = 2;
  skill(0);
  // The text is the right password for checkpoint 2. The start race staying 0 therefore shows that
  // an entry that was left is not judged at all.
  entered("MAPLEFOX");
  password_check(core.get());
  // The loop above left this at 1, so leaving the entry has to clear it.
  EXPECT_EQ(r().password_wrong, 0);
  EXPECT_EQ(r().career_start_race, 0);
  EXPECT_EQ(core->edition_menu.reopen_pending, 1);
  EXPECT_EQ(core->edition_menu.pending_kind, 14);
  EXPECT_EQ(core->edition_menu.pending_cursor, 0);
  EXPECT_EQ(r().password_entry_state, 2);
}

TEST_F(PasswordTest, RestartStandings) {
  for (uint16_t players : {0, 1}) {
    for (uint32_t seed = 0; seed < 6; ++seed) {
      SCOPED_TRACE(testing::Message() << players << " " << seed);
      core.set_wram16(0x1F04, players);
      // Another frame counter for each seed gives other shuffles. The random state also carries
      // over from one call to the next.
      core->sched.frame_counter = seed * 7919;
      password_restart_standings(core.get());
      std::vector<uint8_t> cars(20);
      for (uint32_t p = 0; p < 20; ++p) cars[p] = core.wram8(0x1F62 + p);
      EXPECT_EQ(cars[4], 0);
      EXPECT_EQ(core.wram8(0x1F4E), 32);
      if (players) {
        EXPECT_EQ(cars[5], 1);
      }
      // Points are looked up through the car in that place, as their table is ordered by car.
      const uint8_t first = core.wram8(0x1F4E + cars[0]), last = core.wram8(0x1F4E + cars[19]);
      EXPECT_TRUE(first == 40 || first == 39) << int(first);
      EXPECT_TRUE(last == 2 || last == 1) << int(last);
      for (uint32_t p = 0; p < 20; ++p) {
        if (p == 4) continue;
        const int points = core.wram8(0x1F4E + cars[p]);
        // The random bit takes off at most one point: place 10 may have 20 or 19.
        EXPECT_TRUE(points == 40 - 2 * int(p) || points == 39 - 2 * int(p)) << p << " " << points;
      }
      std::vector<uint8_t> sorted = cars;
      std::sort(sorted.begin(), sorted.end());
      // Sorted, the places must give 0 to 19 in turn, so no car is missing or listed twice.
      for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(sorted[i], i);
    }
  }
}

// The restart's table as the restart builds it, step by step: the shuffled computer cars, player 1
// fifth with 32 points, player 2 sixth with two players, 40 - 2p - (a random bit) points.
struct RestartTable {
  uint8_t order[20];
  uint8_t points[20];
  // The random state after the last draw, which the restart must have stored.
  uint32_t state;
};
RestartTable restart_by_the_part(uint32_t frame, uint32_t state, bool two) {
  // A xorshift step written out here, so the expected table does not rest on the generator it is
  // compared with.
  auto step = [](uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  uint32_t x = frame ^ state ^ 0x7A13B9D5u;
  if (x == 0) x = 1;
  std::vector<uint8_t> cars;
  for (uint8_t c = two ? 2 : 1; c <= 19; ++c) cars.push_back(c);
  // One draw for each swap, from the last car down. These draws come before those for the points,
  // and a change in that order would alter the whole table.
  for (size_t i = cars.size() - 1; i >= 1; --i) std::swap(cars[i], cars[step(x) % (i + 1)]);
  RestartTable t{};
  size_t next = 0;
  for (uint32_t p = 0; p < 20; ++p) {
    const uint8_t car = p == 4 ? 0 : (two && p == 5) ? 1 : cars[next++];
    t.order[p] = car;
    // Player 1's place takes no draw, while player 2's does. With one more or one fewer, each
    // later place would get another bit.
    t.points[car] = p == 4 ? 32 : uint8_t(40 - 2 * p - (step(x) & 1));
  }
  t.state = x;
  return t;
}

TEST_F(PasswordTest, RestartStandingsAreThePartsRows) {
  // The fourth frame equals the salt, so with state 0 the seed comes to 0 and the replacement by 1
  // is tested as well.
  const uint32_t frames[] = {0, 1, 7919, 0x7A13B9D5u, 0xFFFFFFFFu};
  // 1 and 2 must both give the table for two players.
  for (uint16_t players : {0, 1, 2}) {
    for (uint32_t frame : frames) {
      for (uint32_t state : {0u, 0x12345678u}) {
        SCOPED_TRACE(testing::Message() << players << " " << frame << " " << state);
        core.set_wram16(0x1F04, players);
        core->sched.frame_counter = 0x500000000ull | frame;  // only the low 32 bits count
        r().password_rng_state = state;
        r().standings_armed = 1;
        password_restart_standings(core.get());
        const RestartTable want = restart_by_the_part(frame, state, players != 0);
        EXPECT_EQ(std::vector<uint8_t>(core->wram + 0x1F62, core->wram + 0x1F76),
                  std::vector<uint8_t>(want.order, want.order + 20));
        // The two ranges meet at 0x1F62: twenty bytes of points by car, then twenty of cars by
        // place.
        EXPECT_EQ(std::vector<uint8_t>(core->wram + 0x1F4E, core->wram + 0x1F62),
                  std::vector<uint8_t>(want.points, want.points + 20));
        EXPECT_EQ(r().password_rng_state, want.state);
        EXPECT_EQ(r().standings_armed, 0);
      }
    }
  }
}

TEST_F(PasswordTest, RestartsDifferAndChainTheirState) {
  core->sched.frame_counter = 0x7A13B9D5;  // a zero seed becomes 1
  password_restart_standings(core.get());
  const uint32_t state = r().password_rng_state;
  std::vector<uint8_t> first(core->wram + 0x1F62, core->wram + 0x1F76);
  // The frame counter has not moved, so the stored state alone must make the second table differ.
  password_restart_standings(core.get());
  EXPECT_NE(r().password_rng_state, state);
  std::vector<uint8_t> second(core->wram + 0x1F62, core->wram + 0x1F76);
  EXPECT_NE(first, second);
}

TEST_F(PasswordTest, StartOverRace) {
  struct Row {
    uint16_t skill, race, start;
  };
  // The start is the last checkpoint at or before the race: at skill 0, 13 goes back to 8 and 7 to
  // the beginning. 31 still gives 24, but 32 gives 0. At skill 1, 13 lies before the single
  // checkpoint at 16. Skill 9 reads as the highest level, which has no checkpoints.
  const Row rows[] = {{0, 13, 8}, {0, 8, 8}, {0, 7, 0}, {0, 31, 24}, {0, 32, 0}, {1, 13, 0},
                      {1, 20, 16}, {1, 16, 16}, {2, 20, 0}, {9, 30, 0}};
  for (const Row& row : rows) {
    skill(row.skill);
    race(row.race);
    EXPECT_EQ(password_start_over_race(core.get()), row.start) << row.skill << " " << row.race;
  }
}

}  // namespace
