// The native ports of the slot-1 car's routines on synthetic ROM tables and work RAM, with values
// worked by hand, and the shadow checks' counters.
#include <gtest/gtest.h>

#include <string>

#include "edition/edition_layout.h"
#include "edition/rivals.h"
#include "rival_runner_internal.h"
#include "testing/edition_fixture.h"

namespace {

struct NativeCarTest : ::testing::Test {
  EditionFixture core;

  void SetUp() override {
    ASSERT_TRUE(core.ok()) << core.message();
    // Model 0, the same entry for every gear: shift points, top speed, drag, slope, drive,
    // output; the burn factor of model 0.
    for (uint32_t g = 0; g <= 4; ++g) {
      word(0x19DB + 2 * g, 0x0800);
      word(0x1A15 + 2 * g, 0x1000);
      word(0x1597 + 2 * g, 0x1800);
      word(0x160B + 2 * g, 0x1000);
      core.set_rom8(0x16F3 + 2 * g, 0x20);
      core.set_rom8(0x167F + 2 * g, 0x40);
      core.set_rom8(0x1767 + 2 * g, 0x40);
    }
    core.set_rom8(0x17DB, 0x50);
    core.set_wram16(0x4012, 0xFFC0);  // slope of segment 8: -64 (uphill)
    core.set_wram16(0x1F10, 3);
    core.set_wram16(0x1EB0, 0);
    core.set_wram16(0x1EF0, 0xFFFE);
    core.set_wram8(0x1EF2, 0);
  }
  void word(uint32_t offset, uint16_t value) const {
    core.set_rom8(offset, uint8_t(value));
    core.set_rom8(offset + 1, uint8_t(value >> 8));
  }
  static RivalRecord car(int16_t speed, uint16_t gear, uint16_t fuel) {
    RivalRecord r{};
    r.car = 1;
    r.speed = speed;
    r.gear = gear;
    r.fuel = fuel;
    r.position = 0x012300;
    return r;
  }
};

struct GearRow {
  const char* name;
  int16_t speed;
  uint16_t gear, fuel;
  int16_t want_speed;
  uint16_t want_gear, want_fuel, want_top;
  int16_t want_output;
  uint16_t want_flags;
};

class GearSpeedTest : public NativeCarTest, public ::testing::WithParamInterface<GearRow> {};

TEST_P(GearSpeedTest, HandWorked) {
  const GearRow& row = GetParam();
  RivalRecord r = car(row.speed, row.gear, row.fuel);
  native_gear_speed(core.get(), &r, 1);
  EXPECT_EQ(r.speed, row.want_speed);
  EXPECT_EQ(r.gear, row.want_gear);
  EXPECT_EQ(r.fuel, row.want_fuel);
  EXPECT_EQ(r.top_speed, row.want_top);
  EXPECT_EQ(r.engine_output, row.want_output);
  EXPECT_EQ(r.flags, row.want_flags);
}

// Top 0x1800 + (0xA7FF - fuel) / 64; slope 64 gives +4 and a climb term of 8.
INSTANTIATE_TEST_SUITE_P(
    Rows, GearSpeedTest,
    ::testing::Values(GearRow{"Accelerates", 3072, 2, 0xA6FF, 3273, 2, 0xA6F7, 6148, 1636, 0},
                      GearRow{"FuelRunsOut", 3072, 2, 5, 3314, 2, 0, 6815, 0, 0x20},
                      GearRow{"DragOnReverse", -3000, 2, 0xA6FF, -2413, 2, 0xA6FF, 6148, -1207, 0},
                      GearRow{"CoastsWithoutFuel", 0x1400, 2, 0, 4851, 3, 0, 6815, 2425, 0}),
    [](const ::testing::TestParamInfo<GearRow>& info) { return std::string(info.param.name); });

TEST_F(NativeCarTest, GearsChangeAtTheShiftPoints) {
  struct Row {
    int16_t speed;
    uint16_t gear, want;
  };
  // Down below 0x0800, up from 0x1000; not below 0, not above 4, no change while reversing.
  for (const Row& row : {Row{0x1000, 2, 3}, Row{0x0FFF, 2, 2}, Row{0x07FF, 2, 1}, Row{0x0800, 2, 2},
                         Row{0x0100, 0, 0}, Row{0x1800, 4, 4}, Row{-0x0100, 2, 2}}) {
    RivalRecord r = car(row.speed, row.gear, 0xA6FF);
    native_gear_speed(core.get(), &r, 1);
    EXPECT_EQ(r.gear, row.want) << "speed " << row.speed << " gear " << row.gear;
  }
}

TEST_F(NativeCarTest, ALeaderInTopGearLosesTopSpeed) {
  core.set_wram16(0x0200, 100);
  core.set_wram16(0x1E76, 2);
  core.set_wram16(0x0059, 50);
  core.set_wram16(0x0046, 20);
  struct Row {
    uint16_t mode, laps, want_top;
  };
  // v = 100 x (laps - 2) + 30 = 130, doubled plus one in mode 0.
  for (const Row& row : {Row{0, 3, 6148 - 261}, Row{1, 3, 6148 - 130}, Row{3, 3, 6148}, Row{0, 1, 6148}}) {
    core.set_wram16(0x1F10, row.mode);
    RivalRecord r = car(0x1000, 4, 0xA6FF);
    r.laps = row.laps;
    native_gear_speed(core.get(), &r, 1);
    EXPECT_EQ(r.top_speed, row.want_top) << "mode " << row.mode << " laps " << row.laps;
  }
}

struct SteerRow {
  const char* name;
  int8_t upper_byte;      // the lane's upper bound / 128
  uint16_t ahead;         // distance of the car ahead
  uint8_t passing;        // the record's passing byte
  int16_t want_upper, want_lower;
  uint8_t want_passing;
  int16_t want_velocity;
};

class SteeringTest : public NativeCarTest, public ::testing::WithParamInterface<SteerRow> {};

// The slot-1 car at offset 18, distance 0x100 (segment 8, lane -2560..128 x upper byte), the car
// ahead (offset 36) at lateral 400 (A = 200), bounds moving from +-0x1800 by at most 600 / 1,280.
TEST_P(SteeringTest, HandWorked) {
  const SteerRow& row = GetParam();
  core.set_wram8(0x7012, uint8_t(-20));
  core.set_wram8(0x7013, uint8_t(row.upper_byte));
  core.set_wram8(0x4C18, 16);
  core.set_wram16(0x0219 + 36, row.ahead);
  core.set_wram16(0x0214 + 36, 400);
  core.set_wram16(0x0216 + 36, 0);
  RivalRecord r = car(2048, 2, 0xA7FF);
  r.position = 0x010000;
  r.upper_bound = 0x1800;
  r.lower_bound = -0x1800;
  r.passing_below = row.passing;
  native_steering(core.get(), &r, 18);
  EXPECT_EQ(r.upper_bound, row.want_upper);
  EXPECT_EQ(r.lower_bound, row.want_lower);
  EXPECT_EQ(r.passing_below, row.want_passing);
  EXPECT_EQ(r.lateral_velocity, row.want_velocity);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SteeringTest,
    ::testing::Values(
        // Upper 2560: too close above the car ahead, so below it: target upper 200 - 2560.
        SteerRow{"PassBelow", 20, 0x0150, 0, 4864, -4864, 1, -1536},
        // Upper 7680: room above, target lower 200 + 2560.
        SteerRow{"PassAbove", 60, 0x0150, 0, 6744, -4864, 0, 2224},
        // The car ahead is 0x300 on: no passing, the flag kept.
        SteerRow{"NoCarNear", 20, 0x0400, 1, 4864, -4864, 1, -1536}),
    [](const ::testing::TestParamInfo<SteerRow>& info) { return std::string(info.param.name); });

TEST_F(NativeCarTest, ThePitZoneTakesTheLaneFromThePitTables) {
  // Zone start at distance 0 and the car at 0x100: pit-table entry 0x10.
  core.set_wram16(0x1EF0, 0);
  core.set_wram8(0x4C18, 16);
  core.set_rom8(0x6166 + 0x10, 10);
  core.set_rom8(0x6167 + 0x10, 30);
  core.set_rom8(0x6198 + 0x10, uint8_t(-20));
  core.set_rom8(0x6199 + 0x10, uint8_t(-4));
  struct Row {
    uint8_t pit_bits;
    int16_t want_upper, want_lower, want_velocity;
  };
  // Bit 1 negates (3840 and 1280 become the targets -3840 and -1280); bit 2 takes the second
  // table (-512 and -2560, reached at most 600 up and 600 down).
  for (const Row& row : {Row{0x03, -3840, -1280, -11776}, Row{0x05, -3000, -1600, -10736}}) {
    core.set_wram8(0x1EF2, row.pit_bits);
    RivalRecord r = car(2048, 2, 0xA7FF);
    r.position = 0x010000;
    r.upper_bound = -3600;
    r.lower_bound = -1000;
    native_steering(core.get(), &r, 18);
    EXPECT_EQ(r.upper_bound, row.want_upper) << int(row.pit_bits);
    EXPECT_EQ(r.lower_bound, row.want_lower) << int(row.pit_bits);
    EXPECT_EQ(r.lateral_velocity, row.want_velocity) << int(row.pit_bits);
  }
}

TEST_F(NativeCarTest, APushDecaysTheLateralVelocity) {
  struct Row {
    int16_t velocity, want_velocity;
    uint16_t want_push;
  };
  // Limit 0x100 + 0x280 = 896.
  for (const Row& row : {Row{1000, 104, 0x100}, Row{-1000, -104, 0x100}, Row{-500, 0, 0}}) {
    RivalRecord r = car(2048, 2, 0xA7FF);
    r.push = 0x100;
    r.lateral_velocity = row.velocity;
    r.upper_bound = 0x1234;
    native_steering(core.get(), &r, 18);
    EXPECT_EQ(r.lateral_velocity, row.want_velocity);
    EXPECT_EQ(r.push, row.want_push);
    EXPECT_EQ(r.upper_bound, 0x1234) << "nothing else moves while pushed";
  }
}

TEST_F(NativeCarTest, WantsPit) {
  core.set_wram16(0x1E56, 5);
  core.set_wram16(0x0200, 0x400);
  struct Row {
    uint8_t car, pit_bits;
    uint16_t pit_zone, fuel;
    int want;
  };
  // Laps 3 of 5, position 0: R = 2 x 0x200 = 0x400, 122 x 4 = 488.
  for (const Row& row : {Row{1, 1, 0xFFFE, 0xA7FF, 1}, Row{2, 1, 0x0100, 488, 1}, Row{2, 0, 0x0100, 489, 0},
                         Row{1, 0, 0xFFFE, 100, 0}, Row{1, 0, 0x0100, 100, 1}}) {
    core.set_wram8(0x1EF2, row.pit_bits);
    core.set_wram16(0x1EF0, row.pit_zone);
    RivalRecord r = car(0, 2, row.fuel);
    r.car = row.car;
    r.laps = 3;
    r.position = 0;
    EXPECT_EQ(native_wants_pit(core.get(), &r), row.want) << int(row.car) << " " << row.fuel;
  }
}

TEST_F(NativeCarTest, ShadowChecksCountFourPerPointAndOneMismatchAtMost) {
  RivalState& s = core->edition_rivals;
  core.set_wram16(0x1FAC, 0);
  core.set_wram16(0x1E74, 2);
  core.set_wram16(0x1E5C, 3072);
  core.set_wram16(0x1E64, 0xA6FF);
  core.set_wram16(0x1EDA, 0x0123);
  rival_shadow_check(core.get(), 0x05EDDE);
  EXPECT_EQ(s.shadow.car, 1);
  EXPECT_EQ(s.shadow.speed, 3273) << "the port ran on the scratch record";
  // The game's results agree.
  core.set_wram16(0x1E5C, 3273);
  core.set_wram16(0x1E64, 0xA6F7);
  core.set_wram16(0x1E60, 1636);
  rival_shadow_check(core.get(), 0x05F002);
  EXPECT_EQ(s.shadow_checks, 4u);
  EXPECT_EQ(s.shadow_mismatches, 0u);
  // Two of them differ: still one mismatch.
  core.set_wram16(0x1E5C, 3274);
  core.set_wram16(0x1E74, 3);
  rival_shadow_check(core.get(), 0x05F002);
  EXPECT_EQ(s.shadow_checks, 8u);
  EXPECT_EQ(s.shadow_mismatches, 1u);

  core.set_wram16(0x0206, 18);
  core.set_wram16(0x1E5C, 2048);
  core.set_wram16(0x1E64, 0xA7FF);
  core.set_wram16(0x1EDA, 0x0100);
  core.set_wram16(0x1E8C, 0);
  core.set_wram16(0x1EC4, 0x1800);
  core.set_wram16(0x1EC6, 0xE800);
  core.set_wram8(0x1EC8, 0);
  core.set_wram8(0x7012, uint8_t(-20));
  core.set_wram8(0x7013, 20);
  core.set_wram8(0x4C18, 16);
  core.set_wram16(0x0219 + 36, 0x0150);
  core.set_wram16(0x0214 + 36, 400);
  rival_shadow_check(core.get(), 0x05F17D);
  EXPECT_EQ(s.shadow.lateral_velocity, -1536);
  core.set_wram16(0x1E80, 0xFA00);
  core.set_wram16(0x1EC4, 4864);
  core.set_wram16(0x1EC6, uint16_t(-4864));
  core.set_wram8(0x1EC8, 0xFF);
  rival_shadow_check(core.get(), 0x05F395);
  EXPECT_EQ(s.shadow_checks, 12u);
  EXPECT_EQ(s.shadow_mismatches, 1u);
  core.set_wram8(0x1EC8, 0);
  core.set_wram16(0x1EC4, 0);
  rival_shadow_check(core.get(), 0x05F395);
  EXPECT_EQ(s.shadow_checks, 16u);
  EXPECT_EQ(s.shadow_mismatches, 2u);
  // Any other address does nothing.
  rival_shadow_check(core.get(), 0x05F003);
  EXPECT_EQ(s.shadow_checks, 16u);
}

}  // namespace
