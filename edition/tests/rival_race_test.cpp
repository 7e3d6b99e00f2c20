// The extra rivals' race: set-up, the rivals' loop and car records, contacts, laps and
// finishing places, the pit stop, and the slot-1 car's choice across races.
#include <string>
#include <vector>

#include "rivals_fixture.h"

namespace rival_test {
namespace {

using RivalRace = RivalTest;

// Set-up hands out the models the player does not use, in ascending order: the player has 2, so
// slot 1 gets 0, rival 2 gets 1 and rival 3 gets 3. Slot 1's own choice is overwritten with 0 at
// $1FAC, so it has to be saved first.
TEST_F(RivalRace, SetUpGivesTheOtherModelsInOrderAndForcesTheSlot1Model) {
  core.set_wram16(0x1F06, 0x0005);
  core.set_wram8(field(offset_of_car(2), 6), 0x34);
  start_race();
  const RivalState& s = state();
  EXPECT_EQ(s.race_flag, 1);
  EXPECT_EQ(s.setups, 1u);
  EXPECT_EQ(s.saved_1f06, 5);
  EXPECT_EQ(s.models[0], 2);
  EXPECT_EQ(s.models[1], 0);
  EXPECT_EQ(s.models[2], 1);
  EXPECT_EQ(s.models[3], 3);
  EXPECT_EQ(core.wram16(0x1FAC), 0);
  EXPECT_EQ(s.slot1_choice_saved, 1);
  EXPECT_EQ(s.saved_slot1_choice, kSlot1Choice);
  const RivalRecord& r = rival(2);
  EXPECT_EQ(r.car, 2);
  EXPECT_EQ(r.model, 1);
  EXPECT_EQ(rival(3).model, 3);
  EXPECT_EQ(r.fuel, 0xA7FF);
  EXPECT_EQ(r.finish_place, 0xFFFF);
  EXPECT_EQ(r.upper_bound, 0x1800);
  EXPECT_EQ(r.lower_bound, int16_t(0xE800));
  EXPECT_EQ(r.laps, 0);
  // A position is the record's distance word at +7 with the byte at +6 as eight fraction bits
  // below it: 0x0280 and 0x34 give 0x028034.
  EXPECT_EQ(r.position, uint32_t(0x0100 + 0x40 * 6) << 8 | 0x34);
  EXPECT_EQ(r.lateral, 0x0600);
  // Slot-1 model 0's tiles and palette in VRAM 0x5000 and object palette 1.
  EXPECT_EQ(0, std::memcmp(&core->vram[0x5000], core->rom + 0x20000, 3936));
  // Object palettes start at CGRAM byte 256 and take 32 bytes each, so palette 1 is at 288.
  EXPECT_EQ(0, std::memcmp(&core->cgram[288], core->rom + 0x412DA, 32));
  // The set-up pass already runs both rivals once; later tests count their runs from here.
  EXPECT_EQ(rival_runner_double().runs, 2u);
}

TEST_F(RivalRace, PlayerModelZeroLeavesModelsOneToThree) {
  // The value 4 has to come out as model 0, as its low two bits do.
  core.set_wram8(0x1F8F, 0x04);
  start_race();
  EXPECT_EQ(state().models[1], 1);
  EXPECT_EQ(rival(2).model, 2);
  EXPECT_EQ(rival(3).model, 3);
  EXPECT_EQ(0, std::memcmp(&core->vram[0x5000], core->rom + 0x20000 + 3936, 3936));
}

TEST_F(RivalRace, WithTheRivalsOffTheRaceIsStillSetUpButNoRivalRuns) {
  set_enabled(0);
  start_race();
  start_race();
  EXPECT_EQ(state().race_flag, 1);
  EXPECT_EQ(core.wram16(0x1FAC), 0);
  // Passes are counted even when no rival runs.
  EXPECT_EQ(state().setup_passes, 2u);
  EXPECT_EQ(rival_runner_double().runs, 0u);
  EXPECT_EQ(car_word(2, 10), 0x0400);  // the game's own record stays
}

TEST_F(RivalRace, TheStagedSlot1ChoiceIsTheOneSaved) {
  core->edition_menu.staging_initialised = 1;
  core->edition_menu.career[1].car = 2;
  start_race();
  EXPECT_EQ(state().saved_slot1_choice, 2);
}

TEST_F(RivalRace, LaterPassesRunTheRivalsWithoutANewSetUp) {
  start_race();
  // A marker: another set-up would put the fuel back to 0xA7FF.
  rival(2).fuel = 0x1234;
  rival_runner_double().script = [](RivalRecord& r) {
    r.speed = 0x0601;
    // Because of the fraction bits, 0x1000 moves the distance word by only 0x10.
    r.position += 0x1000;
    r.lateral = -0x0200;
  };
  hook(0x05E3CB);
  EXPECT_EQ(rival(2).fuel, 0x1234);
  EXPECT_EQ(rival(2).motion_runs, 2u);
  const RivalRunnerDouble& d = rival_runner_double();
  ASSERT_EQ(d.runs, 4u);
  // Runs 0 and 1 belong to start_race(), so this pass is entries 2 and 3, rival 2 before rival 3.
  EXPECT_EQ(d.run_cars[2], 2);
  EXPECT_EQ(d.run_offsets[2], offset_of_car(2));
  EXPECT_EQ(d.run_cars[3], 3);
  EXPECT_EQ(d.run_offsets[3], offset_of_car(3));
  // The car record shows the rival.
  EXPECT_EQ(car_word(2, 2), 0xFE00);
  EXPECT_EQ(car_word(2, 4), 0);
  EXPECT_EQ(car_word(2, 7), 0x0100 + 0x40 * 6 + 0x10);
  EXPECT_EQ(car_byte(2, 9), 1);
  // The record holds half the speed, rounded down: 0x0601 becomes 0x0300.
  EXPECT_EQ(car_word(2, 10), 0x0300);
  EXPECT_EQ(car_word(2, 12), 0);
  EXPECT_EQ(car_word(2, 14), 0);
}

TEST_F(RivalRace, ARivalInThePitsIsNotRunAndShowsHalfSpeedOne) {
  start_race();
  rival(3).in_pits = 1;
  rival(3).speed = 0x1700;
  rival_runner_double_reset();
  hook(0x05E3CB);
  EXPECT_EQ(rival_runner_double().runs, 1u);
  // motion_runs still counts the pass in the pits, although the runner was called for rival 2
  // alone.
  EXPECT_EQ(rival(3).motion_runs, 2u);
  EXPECT_EQ(car_word(3, 10), 1);
}

TEST_F(RivalRace, ARivalWithoutARecordIsNeitherRunNorWritten) {
  start_race();
  // With its number byte changed, no record names car 2 any more. The 0x0222 below is a marker
  // that a write would replace.
  set_car_byte(2, 0, 0x07);
  set_car_word(2, 10, 0x0222);
  rival_runner_double_reset();
  hook(0x05E3CB);
  EXPECT_EQ(rival_runner_double().runs, 1u);
  EXPECT_EQ(rival_runner_double().run_cars[0], 3);
  EXPECT_EQ(car_word(2, 10), 0x0222);
}

TEST_F(RivalRace, AFailedRunStopsTheLoop) {
  start_race();
  set_car_word(2, 10, 0x0222);
  rival_runner_double_reset();
  rival_runner_double().fail_on_run = 1;
  hook(0x05E3CB);
  EXPECT_TRUE(core->failed);
  EXPECT_EQ(rival_runner_double().runs, 1u);
  EXPECT_EQ(car_word(2, 10), 0x0222);
  // Still the one run from set-up: the failure in rival 2's run ends the pass before rival 3 is
  // reached.
  EXPECT_EQ(rival(3).motion_runs, 1u);
}

// Contacts ahead: rival 2 at distance 0x0800 with speed 0x0600 and lateral 0x0800 meets one
// car; every other car is far away.
struct Ahead {
  const char* name;
  uint8_t car;        // the car met: 0, 1, the other rival 3, or computer car 5
  uint16_t gap;       // its distance - the rival's
  int16_t lateral;    // its lateral position
  int16_t speed;      // its speed (computer car: 2 x its speed/2 word)
  uint16_t shield;    // $0040 or $0053
  uint8_t other_in_pits;
  int hit;
};

class RivalAhead : public RivalTest, public ::testing::WithParamInterface<Ahead> {};

TEST_P(RivalAhead, HitsTheFirstSlowerCarJustAhead) {
  const Ahead& a = GetParam();
  // This must come before start_race(), which copies the distances into the rivals. The spacing of
  // 0x10 is wider than the gap of 8 that already misses, so the pack makes no contacts of its own.
  for (uint32_t i = 0; i < 20; ++i) core.set_wram16(field(kRecord * i, 7), uint16_t(0x0E00 + 0x10 * i));
  start_race();
  const uint32_t o = a.car == 0 ? 0 : a.car == 1 ? kRecord : offset_of_car(a.car);
  // Only the car record is moved, even for rival 3, whose own position stays far ahead; its rows
  // rely on the contact reading the record.
  core.set_wram16(field(o, 7), uint16_t(0x0800 + a.gap));
  core.set_wram16(field(o, 2), uint16_t(a.lateral));
  if (a.car == 0) core.set_wram16(0x1E5A, uint16_t(a.speed));
  if (a.car == 1) core.set_wram16(0x1E5C, uint16_t(a.speed));
  if (a.car >= 4) core.set_wram16(field(o, 10), uint16_t(a.speed / 2));
  core.set_wram16(a.car == 1 ? 0x0053 : 0x0040, a.shield);
  rival(3).speed = a.speed;
  rival(3).in_pits = a.other_in_pits;
  rival_runner_double().script = [](RivalRecord& r) {
    if (r.car != 2) return;
    // Distance 0x0800 with fraction 0x12, which a contact must leave as it is.
    r.position = 0x080012;
    r.speed = 0x0600;
    r.lateral = 0x0800;
  };
  hook(0x05E3CB);
  const RivalRecord& r = rival(2);
  // Half the lateral difference, rival minus car. A hit needs -2048 <= d < 2048, and the car met
  // is pushed away by -8 * d: at lateral 0x0700, d is 0x0400 - 0x0380 = 128 and the push is -1024.
  const int d = (0x0800 >> 1) - (a.lateral >> 1);
  if (!a.hit) {
    EXPECT_EQ(r.bumps, 0u);
    EXPECT_EQ(r.speed, 0x0600);
    EXPECT_EQ(r.position, 0x080012u);
    return;
  }
  EXPECT_EQ(r.bumps, 1u);
  EXPECT_EQ(r.flags & 0x80, 0x80);
  // The two cars swap speeds, and the rival is set back to 8 behind the car it met: a gap of 3
  // puts it at 0x07FB.
  EXPECT_EQ(r.speed, a.speed);
  EXPECT_EQ(r.position, uint32_t(0x0800 + a.gap - 8) << 8 | 0x12);
  if (a.car == 0) {
    EXPECT_EQ(core.wram16(0x1E5A), 0x0600);
    EXPECT_EQ(core.wram16(0x1E7E), uint16_t(-8 * d));
  } else if (a.car == 1) {
    EXPECT_EQ(core.wram16(0x1E5C), 0x0600);
    EXPECT_EQ(core.wram16(0x1E80), uint16_t(-8 * d));
  } else if (a.car == 3) {
    EXPECT_EQ(rival(3).speed, 0x0600);
    EXPECT_EQ(rival(3).lateral_velocity, int16_t(-8 * d));
  } else {
    EXPECT_EQ(core.wram16(field(o, 10)), 0x0300);  // ramped to the rival's speed
  }
}

// The rows sit on the edges of the test: a gap of 8 misses, equal speed misses, and d is exactly
// -2048 (hit) or 2048 (miss). A nonzero shield word prevents the contact for the slot cars.
INSTANTIATE_TEST_SUITE_P(
    Cases, RivalAhead,
    ::testing::Values(Ahead{"ComputerCar5BehindAside1000", 5, 5, 0x0800 - 2000, 0x0400, 0, 0, 1},
                      Ahead{"ComputerCar8AheadNotHit", 5, 8, 0x0800, 0x0400, 0, 0, 0},
                      Ahead{"ComputerCarNotSlowerNotHit", 5, 2, 0x0800, 0x0600, 0, 0, 0},
                      Ahead{"LateralReachMinus2048Hit", 5, 0, 0x0800 + 4096, 0x0400, 0, 0, 1},
                      Ahead{"LateralReach2048NotHit", 5, 0, 0x0800 - 4096, 0x0400, 0, 0, 0},
                      Ahead{"Slot0CarHit", 0, 3, 0x0700, 0x0200, 0, 0, 1},
                      Ahead{"Slot0CarShielded", 0, 3, 0x0700, 0x0200, 1, 0, 0},
                      Ahead{"Slot1CarHit", 1, 0, 0x0900, -0x0100, 0, 0, 1},
                      Ahead{"Slot1CarShielded", 1, 0, 0x0900, 0x0100, 2, 0, 0},
                      Ahead{"OtherRivalHit", 3, 4, 0x0880, 0x0100, 0, 0, 1},
                      Ahead{"OtherRivalInThePitsNotHit", 3, 4, 0x0880, 0x0100, 0, 1, 0}),
    [](const ::testing::TestParamInfo<Ahead>& info) { return std::string(info.param.name); });

TEST_F(RivalRace, ARivalInThePitsDoesNotHit) {
  for (uint32_t i = 0; i < 20; ++i) core.set_wram16(field(kRecord * i, 7), uint16_t(0x0E00 + 0x10 * i));
  start_race();
  rival(2).in_pits = 1;
  rival(2).speed = 0x0600;
  // Two distance units ahead is within reach; the shift drops the rival's fraction bits to match
  // the record's word.
  set_car_word(5, 7, uint16_t((rival(2).position >> 8) + 2));
  hook(0x05E3CB);
  EXPECT_EQ(rival(2).bumps, 0u);
  EXPECT_EQ(car_word(5, 10), 0x0400);
}

}  // namespace
}  // namespace rival_test
