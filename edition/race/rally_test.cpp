// Rally mode: the track picks, the qualification of each race, the next track and the end.
#include "edition/rally.h"
#include "edition/retry.h"
#include "edition/xorshift.h"
#include "race_fixture.h"

namespace {

using race_test::RaceTest;

struct RallyTest : RaceTest {
  EditionMenuState& m() const { return core->edition_menu; }
  // A running rally at race `index` whose race has ended.
  void at_race_end(uint8_t index) const {
    // Both flags must be set before the call below, which otherwise arms the career check instead
    // of rally_race_done.
    m().rally_active = m().rally_started = 1;
    m().rally_race_index = index;
    rally_note_race_end(core.get());
  }
  // The finishing order: car numbers from place 1 on; the other places hold car 19.
  void finish(std::initializer_list<uint8_t> cars) const {
    // Car 19 is neither player, so places left over from an earlier order cannot qualify anyone.
    for (uint32_t j = 0; j < 20; ++j) core.set_wram8(0x1F12 + j, 19);
    uint32_t j = 0;
    for (uint8_t car : cars) core.set_wram8(0x1F12 + j++, car);
  }
};

TEST_F(RallyTest, PicksOneTrackOfEachCountry) {
  core->sched.master_clock = 0x0000000500000007ull;
  core->instructions = 0x123456789ull;
  // Points start nonzero, and the race index below at 5, so that the resets by rally_pick_tracks
  // show.
  for (uint32_t car = 0; car < 20; ++car) core.set_wram8(0x1F4E + car, uint8_t(car + 1));
  m().rally_race_index = 5;
  rally_pick_tracks(core.get());
  // The seed worked out by hand: clock high word 5, low word 7, the instruction count cut to 32
  // bits, and the salt.
  uint32_t x = 5u ^ 7u ^ 0x23456789u ^ 0x5658524Cu;
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t pick = edition_xorshift32(&x) >> 24 & 3;
    EXPECT_EQ(m().rally_tracks[i], 4 * i + pick) << i;
  }
  EXPECT_EQ(m().rally_rng_state, x);
  EXPECT_EQ(m().rally_count, 1u);
  EXPECT_EQ(m().rally_active, 1);
  EXPECT_EQ(m().rally_started, 1);
  EXPECT_EQ(m().rally_race_index, 0);
  EXPECT_EQ(edition_double().rally_shuffle_calls, 1u);
  for (uint32_t car = 0; car < 20; ++car) EXPECT_EQ(core.wram8(0x1F4E + car), 0) << car;
  EXPECT_EQ(core.wram16(0x1F06), m().rally_tracks[0]);
  EXPECT_EQ(core.wram16(0x1F08), m().rally_tracks[0]);
}

TEST_F(RallyTest, ZeroSeedGivesTrackZeroThenContinues) {
  core->sched.master_clock = 0;
  // With the clock at zero, an instruction count equal to the salt cancels it and leaves a seed of
  // 0.
  core->instructions = 0x5658524C;
  rally_pick_tracks(core.get());
  EXPECT_EQ(m().rally_tracks[0], 0);
  // The replacement state is not stepped for track 0; its first xorshift step picks track 1.
  uint32_t x = 0x40AEC71F;
  for (uint32_t i = 1; i < 8; ++i) EXPECT_EQ(m().rally_tracks[i], 4 * i + (edition_xorshift32(&x) >> 24 & 3)) << i;
  EXPECT_EQ(m().rally_rng_state, x);
}

TEST_F(RallyTest, PlacesShrinkFromEightToTwoAndTheLastRaceIsFree) {
  for (uint8_t index = 0; index < 8; ++index) {
    const uint32_t places = index < 7 ? 8u - index : 20u;
    EXPECT_EQ(rally_qualify_places(core.get(), index), places);
    if (index == 7) {
      // Neither player is in the order, yet the last race must still pass.
      finish({});
      at_race_end(index);
      EXPECT_EQ(rally_race_qualified(core.get()), 1);
      continue;
    }
    // Player 1 last inside the places, then first outside.
    std::vector<uint8_t> order(20, 19);
    // Index places - 1 is the last place that qualifies: 7 in race 0, 1 in race 6.
    order[places - 1] = 0;
    for (uint32_t j = 0; j < 20; ++j) core.set_wram8(0x1F12 + j, order[j]);
    at_race_end(index);
    EXPECT_EQ(rally_race_qualified(core.get()), 1) << int(index);
    // Moves player 1 down by one place, just past the limit.
    core.set_wram8(0x1F12 + places - 1, 19);
    core.set_wram8(0x1F12 + places, 0);
    // The passed check consumed rally_race_done; without noting the race end again the next call
    // would return 1 unchecked.
    at_race_end(index);
    EXPECT_EQ(rally_race_qualified(core.get()), 0) << int(index);
    // A miss consumes the flag as well.
    EXPECT_EQ(m().rally_race_done, 0);
  }
}

TEST_F(RallyTest, BothPlayersMustBeInside) {
  core.set_wram16(0x1F04, 1);
  // Player 2 is eighth, one place outside the seven of race 1, while player 1 wins.
  finish({0, 5, 6, 7, 8, 9, 10, 1});
  at_race_end(1);  // seven places
  EXPECT_EQ(rally_race_qualified(core.get()), 0);
  finish({0, 5, 6, 7, 8, 9, 1});
  at_race_end(1);
  EXPECT_EQ(rally_race_qualified(core.get()), 1);
  // The same order passes once the players word is 0, because car 1 is then no longer required.
  core.set_wram16(0x1F04, 0);
  finish({0, 5, 6, 7, 8, 9, 10, 1});
  at_race_end(1);
  EXPECT_EQ(rally_race_qualified(core.get()), 1);
}

TEST_F(RallyTest, FailedReadFailsTheRace) {
  // Player 1 leads, so only the failed read can make the result 0.
  finish({0});
  at_race_end(0);
  core->stop_requested = 1;
  EXPECT_EQ(rally_race_qualified(core.get()), 0);
}

TEST_F(RallyTest, NothingToCheckQualifies) {
  finish({});
  EXPECT_EQ(rally_race_qualified(nullptr), 1);
  // The rally runs but rally_race_done is still 0, so there is no result to judge.
  m().rally_active = m().rally_started = 1;
  EXPECT_EQ(rally_race_qualified(core.get()), 1);  // no race end noted
  // The reverse case: a race end is noted, but the rally has not started.
  m().rally_race_done = 1;
  m().rally_started = 0;
  EXPECT_EQ(rally_race_qualified(core.get()), 1);
}

TEST_F(RallyTest, RaceEndInACareerArmsItsCheck) {
  // Set beforehand to show that a career race end withdraws a password still waiting to be shown.
  core->edition_race.password_show_armed = 1;
  rally_note_race_end(core.get());
  EXPECT_EQ(core->edition_race.career_check_armed, 1);
  EXPECT_EQ(core->edition_race.password_show_armed, 0);
  EXPECT_EQ(m().rally_race_done, 0);
  core->edition_race.career_check_armed = 0;
  // In a time trial the same call must leave the career check unarmed.
  m().tt_active = 1;
  rally_note_race_end(core.get());
  EXPECT_EQ(core->edition_race.career_check_armed, 0);
}

TEST_F(RallyTest, NextRaceAndTheEndReopensAtRally) {
  rally_pick_tracks(core.get());
  // Seven advances take the index from 0 to 7; the eighth call, further down, ends the rally.
  for (uint8_t index = 1; index < 8; ++index) {
    ASSERT_EQ(rally_next_race(core.get()), 1);
    EXPECT_EQ(m().rally_race_index, index);
    EXPECT_EQ(core.wram16(0x1F06), m().rally_tracks[index]);
    EXPECT_EQ(core.wram16(0x1F08), m().rally_tracks[index]);
  }
  EXPECT_EQ(rally_return_pending(core.get()), 0);
  // Opened first so that the closing by the final call can be seen.
  m().menu_open = 1;
  EXPECT_EQ(rally_next_race(core.get()), 2);
  EXPECT_EQ(m().rally_active, 0);
  EXPECT_EQ(core->edition_race.menu_return_request, 1);
  EXPECT_EQ(m().reopen_pending, 1);
  EXPECT_EQ(m().pending_kind, 0);
  EXPECT_EQ(m().pending_cursor, 1);
  EXPECT_EQ(m().menu_open, 0);
  EXPECT_EQ(rally_return_pending(core.get()), 1);
  // The rally is no longer active, so a further call does nothing.
  EXPECT_EQ(rally_next_race(core.get()), 0);
  // Kind 0 alone is not enough: the cursor must also be on 1.
  m().pending_cursor = 0;
  EXPECT_EQ(rally_return_pending(core.get()), 0);
}

TEST_F(RallyTest, MissArmsTheQuitOnlyRetry) {
  rally_pick_tracks(core.get());
  core->edition_race.retry_count = 0;
  // Player 1 is ninth, one place outside the eight of the first race.
  finish({5, 6, 7, 8, 9, 10, 11, 12, 0});
  rally_note_race_end(core.get());
  ASSERT_EQ(rally_race_qualified(core.get()), 0);
  rally_arm_retry(core.get());
  EXPECT_EQ(core->edition_race.retry_state, 5);
  EXPECT_EQ(core->edition_race.retry_mode, 1);
  // State 5 is never a retry, so retry_apply returns the menu address and leaves the cursor on the
  // rally entry.
  EXPECT_EQ(retry_apply(core.get()), 0x918B);
  EXPECT_EQ(m().rally_active, 0);
  EXPECT_EQ(m().pending_cursor, 1);
  EXPECT_EQ(rally_return_pending(core.get()), 1);
}

}  // namespace
