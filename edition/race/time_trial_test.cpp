// Time-trial timing: the start, the split checks, the laps and the run handed to the host, and
// the panel.
#include "core/static_core_api.h"
#include "race_fixture.h"

namespace {

using race_test::RaceTest;

// Feeds the time-trial code frame numbers and track positions and checks the resulting times, run
// record and panel. A lap is timed from an approach in the last third followed by a position in
// the first third; S1 and S2 are taken at positions 33 and 66, and overlay_lap_complete closes the
// lap. overlay_time_trial_finish then checks the laps, hands a valid run to the host and opens the
// results in either case. Times are in frames, 60 to a second, and all tests start from a trial
// begun at frame 1000 on track 13.
constexpr uint16_t kLap = 99;  // thirds at 33 and 66

struct TimeTrialTest : RaceTest {
  EditionMenuState& m() const { return core->edition_menu; }

  void SetUp() override {
    RaceTest::SetUp();
    if (HasFatalFailure()) return;
    core.set_wram16(0x0200, kLap);
    m().tt_track = 13;
    // A rally and a second player are set up first so that StartSetsTheRaceUp can see the start
    // clear both.
    m().rally_active = 1;
    core.set_wram16(0x1F04, 1);
    set_frame(1000);
    ASSERT_EQ(overlay_time_trial_start(core.get()), 1);
  }
  // One frame's end with player 1 at `position`.
  void drive(uint16_t frame, uint16_t position) const {
    // The frame and position must be in place before overlay_split_track, which reads them for
    // this one check.
    set_frame(frame);
    core.set_wram16(0x1ED7, position);
    overlay_split_track(core.get());
  }
  // From the line at `start`: S1, S2 and S3 frames later the thirds and the line; returns the
  // frame of the line.
  uint16_t timed_lap(uint16_t start, uint16_t lap, uint16_t s1, uint16_t s2, uint16_t s3) const {
    // Position 40 lies past the S1 mark and 70 past the S2 mark. The lap must already be timed,
    // through first_crossing or the previous timed_lap.
    drive(uint16_t(start + s1), 40);
    drive(uint16_t(start + s1 + s2), 70);
    const uint16_t end = uint16_t(start + s1 + s2 + s3);
    set_frame(end);
    overlay_lap_complete(core.get(), lap);
    // Position 2 right after the line starts timing the next lap, so calls can be chained with the
    // returned frame.
    drive(end, 2);
    return end;
  }
  // Approach from the last third and cross the line at `frame`.
  void first_crossing(uint16_t frame) const {
    // The last third sets the approaching flag; without it the first third would not start the
    // first timed lap.
    drive(uint16_t(frame - 1), 70);
    drive(frame, 2);
  }
  void expect_results_opened() const {
    EXPECT_EQ(m().tt_active, 0);
    EXPECT_EQ(m().leaderboard_track, 13);
    EXPECT_EQ(m().tt_run_finished, 1);
    EXPECT_EQ(m().reopen_pending, 1);
    EXPECT_EQ(m().pending_kind, 10);
    EXPECT_EQ(m().pending_cursor, 0);
    EXPECT_EQ(m().menu_open, 0);
  }
  void expect_no_run() const {
    EXPECT_EQ(m().tt_finished, 0);
    EXPECT_EQ(m().tt_pending, 0);
    EXPECT_EQ(core_time_trial_result_pending(core.get()), 0);
    const TimeTrialResult zero = {};
    // Comparing every byte with a zeroed result shows that a rejected run leaves no partial data
    // behind.
    EXPECT_EQ(std::memcmp(&m().tt_result, &zero, sizeof zero), 0);
  }
};

TEST_F(TimeTrialTest, StartSetsTheRaceUp) {
  EXPECT_EQ(m().tt_active, 1);
  EXPECT_EQ(m().rally_active, 0);
  EXPECT_EQ(core.wram16(0x1F04), 0);
  EXPECT_EQ(core.wram16(0x1F06), 13);
  EXPECT_EQ(core.wram16(0x1F08), 13);
  EXPECT_EQ(m().tt_lap_start, 1000);
  EXPECT_EQ(m().tt_last_frame, 1000);
  EXPECT_EQ(core->edition_font.captured, 1);
  EXPECT_EQ(overlay_time_trial_active(core.get()), 1);
  EXPECT_EQ(overlay_time_trial_start(nullptr), 0);
}

TEST_F(TimeTrialTest, FirstTimedLapStartsAfterTheLastThirdAndACrossing) {
  drive(1001, 10);  // in the first third without having approached: nothing
  EXPECT_EQ(m().tt_split_flags, 0);
  drive(1002, 66);
  EXPECT_EQ(m().tt_split_flags, 0x40);
  // Dropping back into the middle third keeps the approach, so the next position below 33 still
  // starts the lap.
  drive(1003, 50);
  EXPECT_EQ(m().tt_split_flags, 0x40);
  drive(1004, 32);
  EXPECT_EQ(m().tt_split_flags, 0x80);
  EXPECT_EQ(m().tt_lap_start, 1004);
  drive(1010, 33);
  EXPECT_EQ(m().tt_split_flags, 0x81);
  EXPECT_EQ(m().tt_s1_frame, 1010);
  drive(1020, 66);
  EXPECT_EQ(m().tt_split_flags, 0x83);
  EXPECT_EQ(m().tt_s2_frame, 1020);
  set_frame(1050);
  overlay_lap_complete(core.get(), 1);
  EXPECT_EQ(m().tt_laps_done, 1);
  // 1050 - 1004 = 46 for the lap, made up of 1010 - 1004 = 6, 1020 - 1010 = 10 and 1050 - 1020 =
  // 30.
  EXPECT_EQ(m().tt_lap_times[0], 46u);
  EXPECT_EQ(m().tt_s1_times[0], 6u);
  EXPECT_EQ(m().tt_s2_times[0], 10u);
  EXPECT_EQ(m().tt_s3_times[0], 30u);
  EXPECT_EQ(m().tt_split_flags, 0);
  // After a completed lap the first third alone times the next one.
  drive(1051, 5);
  EXPECT_EQ(m().tt_split_flags, 0x80);
  // The lap starts at the frame of the line, 1050, not at 1051 when the first third was seen, so
  // no frame is lost between laps.
  EXPECT_EQ(m().tt_lap_start, 1050);
}

TEST_F(TimeTrialTest, ValidRunWithItsBests) {
  core.set_wram(0x1F86, "RACER 7x", 8);
  core.set_wram8(0x1F8F, 0x06);
  core.set_wram16(0x1F7C, 4);
  overlay_time_trial_set_laps(core.get(), 2);
  first_crossing(1002);
  // Lap 1 takes 100 + 150 + 200 = 450 frames and ends at 1452; lap 2 takes 90 + 160 + 190 = 440,
  // for a total of 890. The best splits come from different laps: S2 from the first, S1 and S3
  // from the second.
  const uint16_t end = timed_lap(1002, 1, 100, 150, 200);
  timed_lap(end, 2, 90, 160, 190);
  ASSERT_EQ(overlay_time_trial_finish(core.get()), 1);
  const TimeTrialResult& run = m().tt_result;
  // The lower-case x comes out as a space. The length is given so that all eight characters are
  // compared.
  EXPECT_EQ(std::string(run.name, 8), "RACER 7 ");
  EXPECT_EQ(run.car, 2);
  EXPECT_EQ(run.gearbox, 1);
  EXPECT_EQ(run.track, 13);
  EXPECT_EQ(run.lap_count, 2);
  EXPECT_EQ(run.laps_done, 2);
  EXPECT_EQ(run.flags, 3);
  EXPECT_EQ(run.total, 890u);
  EXPECT_EQ(run.best_s1, 90u);
  EXPECT_EQ(run.best_s2, 150u);
  EXPECT_EQ(run.best_s3, 190u);
  EXPECT_EQ(run.lap_times[0], 450u);
  EXPECT_EQ(run.lap_times[1], 440u);
  EXPECT_EQ(run.lap_times[2], 0u);
  EXPECT_EQ(run.s3_times[1], 190u);
  EXPECT_EQ(run.run_number, 0u);
  EXPECT_EQ(m().tt_finished, 1);
  expect_results_opened();
  // The host's accessors.
  TimeTrialResult taken = {};
  ASSERT_EQ(core_time_trial_result_pending(core.get()), 1);
  ASSERT_EQ(core_get_time_trial_result(core.get(), &taken), 1);
  EXPECT_EQ(std::memcmp(&taken, &run, sizeof taken), 0);
  EXPECT_EQ(core_ack_time_trial_result(core.get()), 1);
  EXPECT_EQ(core_time_trial_result_pending(core.get()), 0);
  // The first finish ended the trial, so a second one is refused.
  EXPECT_EQ(overlay_time_trial_finish(core.get()), 0);
}

TEST_F(TimeTrialTest, BothSplitsInOneFrameLeaveTheLapUncounted) {
  overlay_time_trial_set_laps(core.get(), 1);
  first_crossing(1002);
  // The car goes from position 2 to 70 between two checks, so S1 and S2 share frame 1100 and S2
  // lasts 0 frames. The splits still add up (98 + 0 + 100 = 198), but a zero split makes the run
  // invalid.
  drive(1100, 70);
  EXPECT_EQ(m().tt_s1_frame, 1100);
  EXPECT_EQ(m().tt_s2_frame, 1100);
  set_frame(1200);
  overlay_lap_complete(core.get(), 1);
  EXPECT_EQ(m().tt_s2_times[0], 0u);
  EXPECT_EQ(m().tt_s3_times[0], 100u);
  ASSERT_EQ(overlay_time_trial_finish(core.get()), 1);
  expect_no_run();
  expect_results_opened();
}

TEST_F(TimeTrialTest, LapsNotAddingUpOrNoLapCountGiveNoRun) {
  for (int lap_count_set : {0, 1}) {
    SCOPED_TRACE(lap_count_set);
    set_frame(1000);
    // Finishing ends the trial, so each pass has to start a new one.
    ASSERT_EQ(overlay_time_trial_start(core.get()), 1);
    // 9 is out of range and is stored as 0, which leaves the run without a lap count.
    overlay_time_trial_set_laps(core.get(), lap_count_set ? 2 : 9);
    first_crossing(1002);
    const uint16_t end = timed_lap(1002, 1, 100, 150, 200);
    timed_lap(end, 2, 90, 160, 190);
    // A run from a snapshot whose second lap does not add up.
    if (lap_count_set) m().tt_s3_times[1] += 1;
    ASSERT_EQ(overlay_time_trial_finish(core.get()), 1);
    expect_no_run();
    expect_results_opened();
  }
}

TEST_F(TimeTrialTest, LapCountOnlyWhileATrialRuns) {
  for (uint16_t laps : {1, 8, 0, 9, 300}) {
    overlay_time_trial_set_laps(core.get(), laps);
    EXPECT_EQ(m().tt_lap_count, laps >= 1 && laps <= 8 ? laps : 0) << laps;
  }
  overlay_time_trial_set_laps(core.get(), 5);
  // With no trial running, both the new lap count and the completed lap must be ignored.
  m().tt_active = 0;
  overlay_time_trial_set_laps(core.get(), 3);
  EXPECT_EQ(m().tt_lap_count, 5);
  overlay_lap_complete(core.get(), 1);
  EXPECT_EQ(m().tt_laps_done, 0);
}

TEST_F(TimeTrialTest, FallingFrameCounterRestartsTheFirstLapOnly) {
  first_crossing(1002);
  drive(1050, 40);
  ASSERT_EQ(m().tt_split_flags, 0x81);
  // The counter falls from 1050 to 20 before any lap is done, so the lap start moves to 20 and the
  // flags and S1 are dropped.
  drive(20, 50);  // the race restarted
  EXPECT_EQ(m().tt_lap_start, 20);
  EXPECT_EQ(m().tt_split_flags, 0);
  EXPECT_EQ(m().tt_s1_frame, 0);
  first_crossing(30);
  const uint16_t end = timed_lap(30, 1, 10, 10, 10);
  drive(uint16_t(end + 5), 40);
  // Now one lap is done, so the fall from 65 to 10 changes just tt_last_frame; the lap still
  // starts at 60.
  drive(10, 50);
  EXPECT_EQ(m().tt_lap_start, end);
  EXPECT_EQ(m().tt_split_flags, 0x81);
  EXPECT_EQ(m().tt_last_frame, 10);
}

TEST_F(TimeTrialTest, LapsOutOfOrderAreIgnored) {
  first_crossing(1002);
  set_frame(1100);
  // The first call, with no lap done, stores 1100 - 1002 = 98 in entry 0 and sets the laps done to
  // 2. The repeat of lap 2 and the numbers 9 and 0 then change nothing, so the start stays at
  // 1100.
  overlay_lap_complete(core.get(), 2);
  set_frame(1150);
  overlay_lap_complete(core.get(), 2);
  overlay_lap_complete(core.get(), 9);
  overlay_lap_complete(core.get(), 0);
  EXPECT_EQ(m().tt_laps_done, 2);
  EXPECT_EQ(m().tt_lap_times[0], 98u);
  EXPECT_EQ(m().tt_lap_times[1], 0u);
  EXPECT_EQ(m().tt_lap_start, 1100);
}

TEST_F(TimeTrialTest, PanelShowsTheLapAndTheSplits) {
  overlay_time_trial_set_laps(core.get(), 3);
  first_crossing(1002);
  const uint16_t end = timed_lap(1002, 1, 100, 150, 200);
  // After the line: the splits of the completed lap.
  expect_lines({
      {114, {{8, 112, "LAP 2"}, {136, 112, "L1: 0:07.50"}}},
      {130, {{8, 128, "L: 0:00.00"}, {136, 125, "L2: --.--"}}},
      {150, {{8, 148, "S1: 0:01.67"}}},
      {166, {{8, 164, "S2: 0:02.50"}, {136, 164, "L5: --.--"}}},
      {182, {{8, 180, "S3: 0:03.33"}, {136, 177, "L6: --.--"}}},
      {205, {{136, 203, "L8: --.--"}}},
  });
  // Reaching S1 of lap 2 replaces the old splits: 61 frames show as 1.02, and S2 and S3 go back to
  // dashes.
  drive(uint16_t(end + 61), 40);
  expect_lines({
      {130, {{8, 128, "L: 0:01.02"}, {136, 125, "L2: --.--"}}},
      {150, {{8, 148, "S1: 0:01.02"}}},
      {166, {{8, 164, "S2: --.--"}, {136, 164, "L5: --.--"}}},
      {182, {{8, 180, "S3: --.--"}, {136, 177, "L6: --.--"}}},
  });
}

TEST_F(TimeTrialTest, PanelDrawsEveryLineOfItsTexts) {
  overlay_time_trial_set_laps(core.get(), 3);
  first_crossing(1002);
  timed_lap(1002, 1, 100, 150, 200);
  // All eight lap rows are drawn, 13 lines apart, even though this trial has three laps.
  expect_panel({{8, 112, "LAP 2"},        {8, 128, "L: 0:00.00"},    {8, 148, "S1: 0:01.67"},
                {8, 164, "S2: 0:02.50"},  {8, 180, "S3: 0:03.33"},   {136, 112, "L1: 0:07.50"},
                {136, 125, "L2: --.--"},  {136, 138, "L3: --.--"},   {136, 151, "L4: --.--"},
                {136, 164, "L5: --.--"},  {136, 177, "L6: --.--"},   {136, 190, "L7: --.--"},
                {136, 203, "L8: --.--"}});
}

TEST_F(TimeTrialTest, PanelBeforeTheFirstTimedLap) {
  // 500 frames have passed since the start, but the running time stays at zero until a lap is
  // timed.
  set_frame(1500);
  expect_lines({
      {114, {{8, 112, "LAP 1"}, {136, 112, "L1: --.--"}}},
      {130, {{8, 128, "L: 0:00.00"}, {136, 125, "L2: --.--"}}},
      {150, {{8, 148, "S1: --.--"}}},
  });
  // The lap shown is one more than the laps done, held at 8.
  m().tt_laps_done = 8;
  expect_lines({{114, {{8, 112, "LAP 8"}, {136, 112, "L1: --.--"}}}});
}

}  // namespace
