// The extra rivals' race: set-up, the rivals' loop and car records, contacts, laps and
// finishing places, the pit stop, and the slot-1 car's choice across races.
#include <string>
#include <vector>

#include "rivals_fixture.h"

namespace rival_test {
namespace {

using RivalRace = RivalTest;

// The fixture sets the player's model byte to 2, which leaves models 0, 1 and 3: 0 goes to the
// slot-1 car, 1 to rival 2 and 3 to rival 3.
TEST_F(RivalRace, SetUpGivesTheOtherModelsInOrderAndForcesTheSlot1Model) {
  core.set_wram16(0x1F06, 0x0005);
  // Field 6 is the fraction byte of the position. A value other than zero shows that the set-up
  // copies all three bytes.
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
  // Car 2 sits in record 6, so its distance is 0x0100 + 0x180 = 0x0280 and the full position is
  // 0x028034.
  EXPECT_EQ(r.position, uint32_t(0x0100 + 0x40 * 6) << 8 | 0x34);
  EXPECT_EQ(r.lateral, 0x0600);
  // Slot-1 model 0's tiles and palette in VRAM 0x5000 and object palette 1.
  EXPECT_EQ(0, std::memcmp(&core->vram[0x5000], core->rom + 0x20000, 3936));
  EXPECT_EQ(0, std::memcmp(&core->cgram[288], core->rom + 0x412DA, 32));
  // The pass that sets up the race also runs both rivals once. The double has no script here, so
  // the values checked above are still those of the set-up.
  EXPECT_EQ(rival_runner_double().runs, 2u);
}

TEST_F(RivalRace, PlayerModelZeroLeavesModelsOneToThree) {
  // The model is the low two bits of the byte, so 0x04 means model 0.
  core.set_wram8(0x1F8F, 0x04);
  start_race();
  EXPECT_EQ(state().models[1], 1);
  EXPECT_EQ(rival(2).model, 2);
  EXPECT_EQ(rival(3).model, 3);
  // Each model has 3936 bytes of tiles, so model 1 starts one block into the image.
  EXPECT_EQ(0, std::memcmp(&core->vram[0x5000], core->rom + 0x20000 + 3936, 3936));
}

// Turning the rivals off stops the runs and the record writes but not the set-up, so the slot-1
// car still gets its forced model.
TEST_F(RivalRace, WithTheRivalsOffTheRaceIsStillSetUpButNoRivalRuns) {
  set_enabled(0);
  start_race();
  start_race();
  EXPECT_EQ(state().race_flag, 1);
  EXPECT_EQ(core.wram16(0x1FAC), 0);
  EXPECT_EQ(state().setup_passes, 2u);
  EXPECT_EQ(rival_runner_double().runs, 0u);
  EXPECT_EQ(car_word(2, 10), 0x0400);  // the game's own record stays
}

// Once the menu has staged its set-up, the choice comes from the staged block and not from 0x1FAC,
// which still holds kSlot1Choice here.
TEST_F(RivalRace, TheStagedSlot1ChoiceIsTheOneSaved) {
  core->edition_menu.staging_initialised = 1;
  core->edition_menu.career[1].car = 2;
  start_race();
  EXPECT_EQ(state().saved_slot1_choice, 2);
}

TEST_F(RivalRace, LaterPassesRunTheRivalsWithoutANewSetUp) {
  start_race();
  // A second set-up would put the fuel back to a full tank, so this value shows whether one took
  // place.
  rival(2).fuel = 0x1234;
  rival_runner_double().script = [](RivalRecord& r) {
    // The odd speed shows that the record's half-speed word drops the lowest bit: 0x0601 becomes
    // 0x0300.
    r.speed = 0x0601;
    r.position += 0x1000;
    r.lateral = -0x0200;
  };
  hook(0x05E3CB);
  EXPECT_EQ(rival(2).fuel, 0x1234);
  EXPECT_EQ(rival(2).motion_runs, 2u);
  const RivalRunnerDouble& d = rival_runner_double();
  // Two runs come from the first pass and two from this one, so indexes 2 and 3 belong to the
  // second pass.
  ASSERT_EQ(d.runs, 4u);
  EXPECT_EQ(d.run_cars[2], 2);
  EXPECT_EQ(d.run_offsets[2], offset_of_car(2));
  EXPECT_EQ(d.run_cars[3], 3);
  EXPECT_EQ(d.run_offsets[3], offset_of_car(3));
  // The car record shows the rival.
  EXPECT_EQ(car_word(2, 2), 0xFE00);
  EXPECT_EQ(car_word(2, 4), 0);
  // Adding 0x1000 to the position moves the distance by 0x10, because the low eight bits are the
  // fraction.
  EXPECT_EQ(car_word(2, 7), 0x0100 + 0x40 * 6 + 0x10);
  EXPECT_EQ(car_byte(2, 9), 1);
  EXPECT_EQ(car_word(2, 10), 0x0300);
  EXPECT_EQ(car_word(2, 12), 0);
  EXPECT_EQ(car_word(2, 14), 0);
}

TEST_F(RivalRace, ARivalInThePitsIsNotRunAndShowsHalfSpeedOne) {
  start_race();
  rival(3).in_pits = 1;
  rival(3).speed = 0x1700;
  // Clearing the double drops the runs of the first pass, so the count below covers the next pass
  // alone.
  rival_runner_double_reset();
  hook(0x05E3CB);
  EXPECT_EQ(rival_runner_double().runs, 1u);
  // The count goes up before the pit check, so it also includes passes in which the rival is not
  // run.
  EXPECT_EQ(rival(3).motion_runs, 2u);
  EXPECT_EQ(car_word(3, 10), 1);
}

TEST_F(RivalRace, ARivalWithoutARecordIsNeitherRunNorWritten) {
  start_race();
  // Renumbering the record leaves the table without a car 2. The helpers still address the old
  // record, so the marker word written next shows whether anything touched it.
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
  // The first run is rival 2's. Its failure must leave the marker in its record and keep rival 3
  // from being visited, so rival 3's count stays at 1.
  rival_runner_double().fail_on_run = 1;
  hook(0x05E3CB);
  EXPECT_TRUE(core->failed);
  EXPECT_EQ(rival_runner_double().runs, 1u);
  EXPECT_EQ(car_word(2, 10), 0x0222);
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
  // The cars are spread from 0x0E00 to 0x0F30, below the track length of 0x1000 and far from
  // 0x0800, so no car but the one under test can be met.
  for (uint32_t i = 0; i < 20; ++i) core.set_wram16(field(kRecord * i, 7), uint16_t(0x0E00 + 0x10 * i));
  start_race();
  const uint32_t o = a.car == 0 ? 0 : a.car == 1 ? kRecord : offset_of_car(a.car);
  core.set_wram16(field(o, 7), uint16_t(0x0800 + a.gap));
  core.set_wram16(field(o, 2), uint16_t(a.lateral));
  // The two player-physics cars keep their speed in words of their own, while a computer car has
  // half its speed in field 10 of its record.
  if (a.car == 0) core.set_wram16(0x1E5A, uint16_t(a.speed));
  if (a.car == 1) core.set_wram16(0x1E5C, uint16_t(a.speed));
  if (a.car >= 4) core.set_wram16(field(o, 10), uint16_t(a.speed / 2));
  core.set_wram16(a.car == 1 ? 0x0053 : 0x0040, a.shield);
  // Rival 2 is handled first, so it meets rival 3's record as placed here, before rival 3's own
  // turn writes that record again.
  rival(3).speed = a.speed;
  rival(3).in_pits = a.other_in_pits;
  rival_runner_double().script = [](RivalRecord& r) {
    if (r.car != 2) return;
    // The fraction 0x12 must survive a contact, which replaces the distance alone.
    r.position = 0x080012;
    r.speed = 0x0600;
    r.lateral = 0x0800;
  };
  hook(0x05E3CB);
  const RivalRecord& r = rival(2);
  // Lateral positions are halved before they are subtracted. For the slot-0 case this is 0x0400 -
  // 0x0380 = 0x80, and the car that was hit gets a lateral velocity of -0x400.
  const int d = (0x0800 >> 1) - (a.lateral >> 1);
  if (!a.hit) {
    EXPECT_EQ(r.bumps, 0u);
    EXPECT_EQ(r.speed, 0x0600);
    EXPECT_EQ(r.position, 0x080012u);
    return;
  }
  EXPECT_EQ(r.bumps, 1u);
  EXPECT_EQ(r.flags & 0x80, 0x80);
  EXPECT_EQ(r.speed, a.speed);
  // A contact puts the rival 8 units behind the car it met: a gap of 3 gives 0x0803 - 8 = 0x07FB.
  EXPECT_EQ(r.position, uint32_t(0x0800 + a.gap - 8) << 8 | 0x12);
  if (a.car == 0) {
    EXPECT_EQ(core.wram16(0x1E5A), 0x0600);
    EXPECT_EQ(core.wram16(0x1E7E), uint16_t(-8 * d));
  } else if (a.car == 1) {
    EXPECT_EQ(core.wram16(0x1E5C), 0x0600);
    EXPECT_EQ(core.wram16(0x1E80), uint16_t(-8 * d));
  } else if (a.car == 3) {
    // The two cars swap speeds, so the car that was hit takes the rival's 0x0600.
    EXPECT_EQ(rival(3).speed, 0x0600);
    EXPECT_EQ(rival(3).lateral_velocity, int16_t(-8 * d));
  } else {
    EXPECT_EQ(core.wram16(field(o, 10)), 0x0300);  // ramped to the rival's speed
  }
}

// The rows pin the limits of a contact. A gap of 5 hits and 8 does not, and equal speeds do not
// hit. The halved lateral difference may be -2048 but not 2048, and a shield value of 1 or 2
// prevents the hit.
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
  set_car_word(5, 7, uint16_t((rival(2).position >> 8) + 2));
  hook(0x05E3CB);
  EXPECT_EQ(rival(2).bumps, 0u);
  EXPECT_EQ(car_word(5, 10), 0x0400);
}

// A computer car's ramp after a contact: it takes the given speed at once and ramps back.
struct Ramp {
  const char* name;
  // Step and count describe a ramp already under way when the contact comes: the step goes into
  // field 12 and the count into byte 14.
  int16_t step;
  uint8_t count;
  uint16_t half;
  int16_t speed;
  uint16_t want_half;
  int16_t want_step;
  uint8_t want_count;
};

class ComputerCarRamp : public RivalTest, public ::testing::WithParamInterface<Ramp> {};

// The ramp's goal is the half-speed plus step times count. The new step is the goal minus the new
// half-speed, divided by 64 and cut toward zero, and the start is set so that 64 steps land
// exactly on the goal. In the mid-ramp case the goal is 0x0100 - 20 = 236, the step (236 - 512) /
// 64 = -4 and the start 236 + 256 = 0x01EC.
TEST_P(ComputerCarRamp, FollowsTheRampFormula) {
  const Ramp& c = GetParam();
  set_enabled(1);
  start_race();
  set_car_word(5, 12, uint16_t(c.step));
  set_car_byte(5, 14, c.count);
  // A value other than zero shows that the contact clears this byte.
  set_car_byte(5, 15, 0x77);
  set_car_word(5, 10, c.half);
  // Rival 2 sits in record 6 and so has lateral 0x0600, which makes the lateral gap zero.
  set_car_word(5, 2, 0x0600);  // right behind rival 2 at 00:A2C4
  rival(2).speed = c.speed;
  core.set_x(uint16_t(offset_of_car(2)));
  hook(0x00A2C4);
  EXPECT_EQ(car_word(5, 10), c.want_half);
  EXPECT_EQ(int16_t(car_word(5, 12)), c.want_step);
  EXPECT_EQ(car_byte(5, 14), c.want_count);
  EXPECT_EQ(car_byte(5, 15), 0);
}

// In the last row the start would be 0x40 - 64 = 0, so one step is taken at once, leaving 1 with
// 63 steps to go.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComputerCarRamp,
    ::testing::Values(Ramp{"SlowedFromRest", 0, 0, 0x0400, 0x0600, 0x0300, 0x0100 / 64, 64},
                      Ramp{"SpedUpMidRamp", -2, 10, 0x0100, 0x0400, 0x01EC, -4, 64},
                      Ramp{"ZeroSpeedTakesTheFirstStep", 0, 0, 0x0040, 0x0000, 0x0001, 1, 63}),
    [](const ::testing::TestParamInfo<Ramp>& info) { return std::string(info.param.name); });

TEST_F(RivalRace, AComputerCarRunningIntoARivalPassesOnItsSpeed) {
  start_race();
  set_car_word(5, 10, 0x0300);
  // 2047 is the widest gap on this side that still touches, since a gap of 2048 is a miss.
  set_car_word(5, 2, 0x0600 + 2047);
  rival(2).speed = 0x0800;
  core.set_x(uint16_t(offset_of_car(2)));
  hook(0x00A2C4);
  // The car takes the rival's 0x0800, stored as half, and the rival takes the car's 0x0600.
  EXPECT_EQ(car_word(5, 10), 0x0400);
  EXPECT_EQ(car_word(5, 7), rival(2).position >> 8);
  EXPECT_EQ(rival(2).speed, 0x0600);
  EXPECT_EQ(rival(2).bumps, 1u);
  EXPECT_EQ(rival(2).flags & 0x80, 0x80);
  // The hook writes the rival's record itself, without waiting for the next pass of the rivals'
  // loop.
  EXPECT_EQ(car_word(2, 10), 0x0300);  // written to its record
}

TEST_F(RivalRace, NoBumpFromBehindOutOfReachBackwardsOrInThePits) {
  struct Case {
    int16_t lateral_gap;
    int16_t speed;
    uint8_t in_pits;
  };
  // The first two rows lie one unit outside the lateral reach on either side, the third has the
  // rival moving backwards, and the last has it in the pits.
  for (const Case& c : {Case{2048, 0x0800, 0}, Case{-2049, 0x0800, 0}, Case{0, -1, 0}, Case{0, 0x0800, 1}}) {
    // The set-up takes place in the first round alone. Later rounds just run the loop again on the
    // same state, so each row must write the values it depends on.
    start_race();
    set_car_word(5, 10, 0x0300);
    set_car_word(5, 2, uint16_t(0x0600 + c.lateral_gap));
    rival(2).speed = c.speed;
    rival(2).in_pits = c.in_pits;
    core.set_x(uint16_t(offset_of_car(2)));
    hook(0x00A2C4);
    EXPECT_EQ(car_word(5, 10), 0x0300) << c.lateral_gap << " " << c.speed;
    EXPECT_EQ(rival(2).bumps, 0u);
    rival(2).in_pits = 0;
  }
}

TEST_F(RivalRace, PlayerPhysicsCarsRunningIntoARivalSwapSpeeds) {
  struct Case {
    uint32_t pc;
    uint32_t speed, lateral, distance;
    uint16_t after;
  };
  // Each row holds the hook address for one player-physics car, the addresses of its speed,
  // lateral and distance words, and the program counter expected after the hook.
  for (const Case& c : {Case{0x05E8E9, 0x1E5A, 0x1E8A, 0x1ED7, 0xE943}, Case{0x05E944, 0x1E5C, 0x1E8C, 0x1EDA, 0xE99E}}) {
    start_race();
    rival(3).speed = 0x0500;
    rival(3).lateral = 0x0300;
    // The rival's state carries over from the first row to the second, so its count has to start
    // again from zero.
    rival(3).bumps = 0;
    core.set_wram16(c.speed, 0x0700);
    core.set_wram16(c.lateral, uint16_t(-0x0100));
    core.set_x(uint16_t(offset_of_car(3)));
    hook(c.pc);
    EXPECT_EQ(core->pc, c.after);
    EXPECT_EQ(core.wram16(c.speed), 0x0500);
    EXPECT_EQ(rival(3).speed, 0x0700);
    // Half of 0x0300 minus half of -0x0100 is 0x0200, and eight times that is 0x1000.
    EXPECT_EQ(rival(3).lateral_velocity, 8 * (0x0180 + 0x0080));
    EXPECT_EQ(rival(3).bumps, 1u);
    // The player's car is put 8 units behind the rival, the same spacing a rival gets when it runs
    // into a car.
    EXPECT_EQ(core.wram16(c.distance), uint16_t((rival(3).position >> 8) - 8));
    EXPECT_EQ(car_word(3, 10), 0x0380);
    // Backwards: no bump, but the game's collision code is still skipped.
    core.set_wram16(c.speed, 0x8000);
    hook(c.pc);
    EXPECT_EQ(rival(3).bumps, 1u);
    EXPECT_EQ(core.wram16(c.speed), 0x8000);
  }
}

// Laps: a run leaves rival 2 at distance `to`; its record's lap byte is `lap_byte`.
struct Lap {
  const char* name;
  uint16_t to;
  uint16_t laps;
  uint16_t want_distance;
  uint16_t want_laps;
};

class RivalLap : public RivalTest, public ::testing::WithParamInterface<Lap> {};

TEST_P(RivalLap, CountsAndWraps) {
  const Lap& l = GetParam();
  start_race();
  rival(2).laps = l.laps;
  const uint16_t to = l.to;
  rival_runner_double().script = [to](RivalRecord& r) {
    // The fraction 0x55 must come through unchanged when the distance wraps.
    if (r.car == 2) r.position = uint32_t(to) << 8 | 0x55;
  };
  hook(0x05E3CB);
  EXPECT_EQ(rival(2).position, uint32_t(l.want_distance) << 8 | 0x55);
  EXPECT_EQ(rival(2).laps, l.want_laps);
  EXPECT_EQ(car_byte(2, 9), uint8_t(l.want_laps + 1));
  // The record's lap byte is 1 after the first pass and the race has 3 laps, so no crossing here
  // can earn a finishing place.
  EXPECT_EQ(rival(2).finish_place, 0xFFFF);
}

// Laps of 0xFFFF stand for a rival that has not yet crossed the line, so its first crossing brings
// it to 0. The last two rows sit on either side of the backward limit: 0xFC00 becomes 0x0C00 with
// a lap lost, while 0xFBFF counts as forward and becomes 0xEBFF, one length less.
INSTANTIATE_TEST_SUITE_P(
    Cases, RivalLap,
    ::testing::Values(Lap{"BelowTheLength", kTrackLength - 1, 0, kTrackLength - 1, 0},
                      Lap{"ReachingTheLengthCounts", kTrackLength, 0xFFFF, 0, 0},
                      Lap{"PastTheLengthWraps", kTrackLength + 3, 1, 3, 2},
                      Lap{"BackOverTheLineLosesALap", 0xFC00, 1, uint16_t(kTrackLength + 0xFC00), 0},
                      Lap{"JustBeforeTheBackLimit", 0xFBFF, 1, uint16_t(0xFBFF - kTrackLength), 2}),
    [](const ::testing::TestParamInfo<Lap>& info) { return std::string(info.param.name); });

// The clock equals the time of the last finisher, so rival 2 is moved on to 0x0901. The clock
// moves with it, and rival 3 then ties with rival 2 and gets 0x0902.
TEST_F(RivalRace, TwoRivalsFinishingInOneLoopGetIncreasingTimes) {
  start_race();
  core.set_wram16(0x1EAE, 0x0900);  // race clock
  core.set_wram16(0x1EB0, 1);       // one finisher: car 7 at 0x0900
  core.set_wram8(0x1F12, 7);
  // Times are words indexed by car number, so car 7 is 14 bytes in.
  core.set_wram16(0x1F26 + 14, 0x0900);
  for (uint8_t car : {2, 3}) {
    rival(car).laps = 2;
    set_car_byte(car, 9, 3);  // the last lap
  }
  rival_runner_double().script = [](RivalRecord& r) { r.position = uint32_t(kTrackLength + 1) << 8; };
  hook(0x05E3CB);
  EXPECT_EQ(rival(2).finish_place, 1);
  EXPECT_EQ(rival(3).finish_place, 2);
  EXPECT_EQ(core.wram8(0x1F13), 2);
  EXPECT_EQ(core.wram8(0x1F14), 3);
  EXPECT_EQ(core.wram16(0x1F26 + 4), 0x0901);
  EXPECT_EQ(core.wram16(0x1F26 + 6), 0x0902);
  EXPECT_EQ(core.wram16(0x1EAE), 0x0902);
  EXPECT_EQ(core.wram16(0x1EB0), 3);
  // A finished rival keeps its place on its next crossing.
  rival_runner_double().script = [](RivalRecord& r) { r.position = uint32_t(2 * kTrackLength + 1) << 8; };
  // The pass above left the lap byte at 4. Setting it back to the last lap means that the place
  // already held is what stops a second entry.
  set_car_byte(2, 9, 3);
  hook(0x05E3CB);
  EXPECT_EQ(rival(2).finish_place, 1);
  EXPECT_EQ(core.wram16(0x1EB0), 3);
}

TEST_F(RivalRace, NoFinishingPlaceOnAnEarlierLapOrWithTwentyFinishers) {
  start_race();
  // With 20 finishers the order is full, so even a rival on its last lap gets no place.
  core.set_wram16(0x1EB0, 20);
  set_car_byte(2, 9, 3);
  set_car_byte(3, 9, 2);
  rival_runner_double().script = [](RivalRecord& r) { r.position = uint32_t(kTrackLength) << 8; };
  hook(0x05E3CB);
  EXPECT_EQ(rival(2).finish_place, 0xFFFF);
  core.set_wram16(0x1EB0, 0);
  // The first pass rewrote both lap bytes, so they are set again: car 2 on the last lap and car 3
  // one lap short.
  set_car_byte(2, 9, 3);
  set_car_byte(3, 9, 2);
  hook(0x05E3CB);
  // With no finisher before it the rival takes place 0, and there is no earlier time to compare
  // with.
  EXPECT_EQ(rival(2).finish_place, 0);
  EXPECT_EQ(rival(3).finish_place, 0xFFFF);
}

// The pit stop of rival 3 at distance 0x0800 on lap 1 of 3, scripted through 00:9222.
TEST_F(RivalRace, PitStopRunsItsElevenStatesAndRejoinsOnTheLaneBounds) {
  start_race();
  RivalRecord& r = rival(3);
  r.position = 0x080000;
  r.laps = 1;
  r.fuel = 0x0100;
  r.speed = 0x1000;
  r.state = -1;
  r.flags = 0x20;
  r.push = 5;
  r.byte_1ebf = 1;
  // 0x0800 - 0x0400 = 0x400, which is under the 0x4A0 needed to move on.
  core.set_wram16(0x1EF0, 0x0400);  // still inside the pit-lane zone
  // Distance 0x0800 selects this pair of lane bytes, which are read when the rival rejoins.
  core.set_wram8(0x7082, uint8_t(-10));
  core.set_wram8(0x7083, 20);
  hook(0x009222);
  EXPECT_EQ(r.state, -1);
  core.set_wram16(0x1EF0, 0x0360);  // 0x4A0 behind
  hook(0x009222);
  EXPECT_EQ(r.state, -2);
  EXPECT_EQ(r.in_pits, 1);
  EXPECT_EQ(r.speed, 0x1700);
  EXPECT_EQ(r.gear, 4);
  EXPECT_EQ(r.pit_lane, 0x280);
  for (int i = 0; i < 3; ++i) hook(0x009222);
  EXPECT_EQ(r.state, -5);
  hook(0x009222);
  // The lane counter 0x280 is above 0x188, so speed rises by 41, and 0x1729 >> 11 takes 2 off the
  // counter.
  EXPECT_EQ(r.speed, 0x1700 + 41);
  EXPECT_EQ(r.pit_lane, 0x280 - 2);
  int loops = 0;
  while (r.state == -5 && loops++ < 2000) hook(0x009222);
  ASSERT_EQ(r.state, -6);
  EXPECT_EQ(r.speed, 0);
  // Refuelling until above the target: (2 laps x 0x800 - 0x400) / 256 = 12, x 80 x 2 = 1,920.
  loops = 0;
  while (r.state == -6 && loops++ < 2000) hook(0x009222);
  // After 13 loops the fuel is 256 + 1,651 = 1,907, still below 1,920. The 14th brings it to
  // 2,034.
  EXPECT_EQ(r.refuel_loops, 14u);
  EXPECT_EQ(r.fuel, 0x0100 + 14 * 127);
  ASSERT_EQ(r.state, -7);
  hook(0x009222);
  // The rival leaves from a standstill, so the first step is 1/64 of the whole 0x1B00.
  EXPECT_EQ(r.speed, 0x1B00 >> 6);
  loops = 0;
  while (r.state == -7 && loops++ < 2000) hook(0x009222);
  ASSERT_EQ(r.state, -8);
  EXPECT_GE(r.pit_lane & 0x3FF, 0x300);
  EXPECT_LT(r.pit_lane & 0x3FF, 0x380);
  loops = 0;
  while (r.state == -8 && loops++ < 2000) hook(0x009222);
  ASSERT_EQ(r.state, -9);
  EXPECT_LT(r.pit_lane & 0x3FF, 0x300);
  hook(0x009222);
  hook(0x009222);
  EXPECT_EQ(r.state, -11);
  // The rival still counts as in the pits in state -11. The next call clears that together with
  // the rest of the rejoin.
  EXPECT_EQ(r.in_pits, 1);
  hook(0x009222);
  EXPECT_EQ(r.state, 0);
  EXPECT_EQ(r.in_pits, 0);
  EXPECT_EQ(r.lateral, 128 * 10);
  EXPECT_EQ(r.upper_bound, 128 * 20);
  EXPECT_EQ(r.lower_bound, -128 * 10);
  EXPECT_EQ(r.lateral_velocity, 0);
  EXPECT_EQ(r.push, 0);
  EXPECT_EQ(r.byte_1ebf, 0);
  EXPECT_EQ(r.flags & 0x20, 0);
  EXPECT_EQ(r.pit_rejoins, 1u);
  EXPECT_EQ(rival_runner_double().scale_kinds, 1u << 3);  // rival 3's remainder slot
  // State 0 ignores further calls, so the rejoin is not counted twice.
  hook(0x009222);
  EXPECT_EQ(r.pit_rejoins, 1u);
}

TEST_F(RivalRace, RefuellingStopsAtAFullTank) {
  start_race();
  RivalRecord& r = rival(2);
  r.state = -6;
  // The target is (40 x 0x800 - 0x140) / 256 = 318, x 80 x 2 = 50,880, above the 43,007 of a full
  // tank. The cap must therefore end the refuelling.
  core.set_wram16(0x1E56, 40);  // a target above a full tank
  // The tank is 100 short and one loop adds 127, so the sum has to be cut back.
  r.fuel = 0xA7FF - 100;
  hook(0x009222);
  EXPECT_EQ(r.fuel, 0xA7FF);
  EXPECT_EQ(r.state, -7);
}

// The slot-1 car's choice across races: saved before the first forced race, put back by the
// menu's set-up swap however many races came between.
TEST_F(RivalRace, TheSwapRestoresTheChoiceSavedBeforeTheFirstForcedRace) {
  for (int race = 0; race < 2; ++race) {
    hook(0x00C61E);
    // The model is already forced before the race starts, so the choice must have been saved by
    // then. A second save in the next round would store 0 in its place.
    EXPECT_EQ(core.wram16(0x1FAC), 0);
    start_race();
    EXPECT_EQ(core.wram16(0x1FAC), 0);
    hook(0x00A569);
  }
  // A count other than zero shows that the restore also empties the live list.
  state().live_list.count = 9;
  rival_restore_player_car(core.get());
  EXPECT_EQ(core.wram16(0x1FAC), kSlot1Choice);
  EXPECT_EQ(state().slot1_choice_saved, 0);
  EXPECT_EQ(state().race_flag, 0);
  EXPECT_EQ(state().live_list.count, 0);
  // Nothing saved: the choice stays.
  core.set_wram16(0x1FAC, 2);
  rival_restore_player_car(core.get());
  EXPECT_EQ(core.wram16(0x1FAC), 2);
}

}  // namespace
}  // namespace rival_test
