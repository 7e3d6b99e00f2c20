// Race standings and their panel, the overlay's text and the line dispatch.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "edition/retry.h"
#include "race_fixture.h"
#include "race_internal.h"

namespace {

using race_test::RaceTest;
using Text = RaceTest::Text;

// Checks the standings tracker, the panel's rows, the time formats, the glyph drawing and the
// choice of panel for a line. StandingsTest prepares a race before each body, and track(frame)
// sets the clock and runs one tracker step on the cars placed so far. The panel tests skip the
// tracker and write the standings fields themselves, which lets them show values that the tracker
// would not store. The drawing tests fill a row with a marker colour, draw, and compare the whole
// row or part of it.
struct StandingsTest : RaceTest {
  void SetUp() override {
    RaceTest::SetUp();
    if (HasFatalFailure()) return;
    overlay_race_prepare(core.get());
  }
  const EditionRaceState& r() const { return core->edition_race; }
  std::vector<uint8_t> order() const { return {r().standings_order, r().standings_order + 20}; }
  void track(uint16_t frame) const {
    set_frame(frame);
    overlay_standings_track(core.get());
  }
};

TEST_F(StandingsTest, CheckpointFramesAndOrderOfTwentyCars) {
  // Slot i at lap 1, 5i segments into the lap: checkpoint i / 2; the slots' car numbers are
  // 0 and 1 by the player offsets, else the low five bits of their record.
  for (uint32_t slot = 0; slot < 20; ++slot) place_car(slot, uint16_t(5 * slot), 1);
  track(100);
  for (uint32_t car = 0; car < 20; ++car) {
    EXPECT_EQ(r().standings_checkpoint_index[car], car / 2) << car;
    // Frame 100 is stored as 101, because 0 is kept for a checkpoint not reached.
    EXPECT_EQ(r().standings_checkpoints[car][car / 2], 101u) << car;
    EXPECT_EQ(r().standings_laps[car], 1) << car;
  }
  std::vector<uint8_t> want(20);
  // Higher slots are further round the lap, so the order is the car numbers reversed.
  for (uint32_t i = 0; i < 20; ++i) want[i] = uint8_t(19 - i);
  EXPECT_EQ(order(), want);
  // A later frame keeps the first frame a checkpoint was reached.
  track(120);
  EXPECT_EQ(r().standings_checkpoints[19][9], 101u);
}

TEST_F(StandingsTest, LapTimeFromTheLapsFirstCheckpoint) {
  place_car(3, 0, 1);
  track(10);
  // The jump from the start to the middle of the lap passes checkpoints 1 to 4 between two calls;
  // they stay 0 and the lap time does not need them.
  place_car(3, 50, 1);
  track(40);
  place_car(3, 0, 2);
  track(70);
  EXPECT_EQ(r().standings_checkpoints[3][0], 11u);
  EXPECT_EQ(r().standings_checkpoints[3][5], 41u);
  EXPECT_EQ(r().standings_checkpoints[3][10], 71u);
  // Checkpoint 10 is the first of lap 2, and 71 - 11 gives the 60 frames of lap 1.
  EXPECT_EQ(r().standings_lap_times[3], 60u);
  EXPECT_EQ(r().standings_checkpoint_index[3], 10);
}

TEST_F(StandingsTest, FinishersLeadInFinishingOrder) {
  // Cars 5 and 2 are placed behind most of the field, so they can lead only through the finish
  // order.
  for (uint32_t slot = 0; slot < 20; ++slot) place_car(slot, uint16_t(4 * slot), 3);
  // Three race laps and two finishers, then the finishers' car numbers, winner first.
  core.set_wram16(0x1E56, 3);
  core.set_wram16(0x1EB0, 2);
  core.set_wram8(0x1F12, 5);
  core.set_wram8(0x1F13, 2);
  track(500);
  EXPECT_EQ(r().standings_order[0], 5);
  EXPECT_EQ(r().standings_order[1], 2);
  EXPECT_EQ(r().standings_order[2], 19);
  // A finisher has passed the end of its last lap: checkpoint 30 of a three-lap race.
  EXPECT_EQ(r().standings_checkpoint_index[5], 30);
  EXPECT_EQ(r().standings_checkpoints[5][30], 501u);
  EXPECT_EQ(r().standings_laps[5], 4);
}

TEST_F(StandingsTest, TiesKeepTheLowerCarNumber) {
  for (uint32_t slot = 0; slot < 20; ++slot) place_car(slot, 40, 2);
  // Car 7 is one lap behind the others, so it alone falls to the end of an order otherwise sorted
  // by car number.
  place_car(7, 40, 1);
  track(10);
  std::vector<uint8_t> want = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 7};
  EXPECT_EQ(order(), want);
}

TEST_F(StandingsTest, SkippedSlotsScoreNothing) {
  for (uint32_t slot = 0; slot < 20; ++slot) place_car(slot, 10, 1);
  place_car(4, uint16_t(race_test::kLapLength), 1);  // position beyond the lap
  place_car(6, 10, 10);                              // lap above 9
  // The slot that would be car 8 now claims number 20, which is out of range, so nothing is scored
  // for car 8.
  core.set_wram8(0x0212 + 18 * 8, 0x14);             // car number 20
  track(10);
  const std::vector<uint8_t> o = order();
  // Cars 4, 6 and 8 all keep score 0 and so come last, in number order.
  EXPECT_EQ(std::vector<uint8_t>(o.end() - 3, o.end()), (std::vector<uint8_t>{4, 6, 8}));
  EXPECT_EQ(r().standings_checkpoints[4][0], 0u);
  EXPECT_EQ(r().standings_checkpoints[6][0], 0u);
}

TEST_F(StandingsTest, FrameCounterFallingBackResets) {
  place_car(2, 30, 1);
  track(100);
  ASSERT_EQ(r().standings_checkpoints[2][3], 101u);
  // The clock goes from 100 back to 50, as at a new race, so the earlier checkpoint 3 must be gone
  // and only the new checkpoint 1 is noted.
  place_car(2, 10, 1);
  track(50);
  EXPECT_EQ(r().standings_checkpoints[2][3], 0u);
  EXPECT_EQ(r().standings_checkpoints[2][1], 51u);
  EXPECT_EQ(r().standings_last_frame, 50);
}

// One state in which the standings must stand still: a name for the test and the single change
// that brings it about.
struct Quiet {
  const char* name;
  std::function<void(RaceTest&)> set;
};

// StandingsTest is a plain fixture, so WithParamInterface is what adds the parameter to it.
class StandingsQuiet : public StandingsTest, public ::testing::WithParamInterface<Quiet> {};

TEST_P(StandingsQuiet, FollowNothing) {
  // Car 19 is furthest ahead, so had the tracker run, the order would begin with 19 and the last
  // frame would be 100.
  for (uint32_t slot = 0; slot < 20; ++slot) place_car(slot, uint16_t(slot), 1);
  GetParam().set(*this);
  track(100);
  EXPECT_EQ(r().standings_last_frame, 0);
  EXPECT_EQ(r().standings_checkpoints[19][0], 0u);
  EXPECT_EQ(r().standings_order[0], 0);
}

// Each row breaks a different one of the eight conditions in standings_followed. The short lap has
// length 2, one below the least that is followed.
const Quiet kQuiet[] = {
    {"TimeTrial", [](RaceTest& t) { t.core->edition_menu.tt_active = 1; }},
    {"TwoPlayers", [](RaceTest& t) { t.core.set_wram16(0x1F04, 1); }},
    {"EditionMenu", [](RaceTest& t) { t.core->edition_menu.menu_open = 1; }},
    {"GameMenu", [](RaceTest& t) { t.core->edition_menu.game_menu = 1; }},
    {"NoRaceDisplay", [](RaceTest& t) { t.core->hdmaen = 0x3F; }},
    {"NotPrepared", [](RaceTest& t) { t.core->edition_race.race_prepared = 0; }},
    {"BottomViewHidden", [](RaceTest&) { edition_hooks_double().results[kHookBottomViewHidden] = 1; }},
    {"ShortLap", [](RaceTest& t) { t.core.set_wram16(0x0200, 2); }},
};

INSTANTIATE_TEST_SUITE_P(Standings, StandingsQuiet, ::testing::ValuesIn(kQuiet),
                         [](const auto& info) { return std::string(info.param.name); });

// The panel's rows: one line inside each text row.
struct StandingsPanelTest : StandingsTest {
  static constexpr uint32_t kTitleLine = 114;
  // Three lines below the top of the text row; the tops are 132, 149, 166, 183 and 200.
  static uint32_t place_line(uint32_t place) { return 132 + 17 * place + 3; }

  void SetUp() override {
    StandingsTest::SetUp();
    if (HasFatalFailure()) return;
    // Only the first five places are written, as the panel shows no more. Car 3 leads, and car 0,
    // the player, is second.
    const uint8_t order[20] = {3, 0, 7, 12, 9};
    std::copy(order, order + 5, core->edition_race.standings_order);
    // The literal is split because a hex escape would also take the 9 after it. '=', 0x7F and 'z'
    // must all show as spaces.
    core.set_wram(0x1F86, "AB=C\x7F" "9 z", 8);
  }
  uint32_t* checkpoints(uint32_t car) const { return core->edition_race.standings_checkpoints[car]; }
};

TEST_F(StandingsPanelTest, LeaderLapTimeAndGaps) {
  // At 60 frames a second, 3600 frames make exactly one minute.
  core->edition_race.standings_lap_times[3] = 3600;
  // Car 0: one frame behind at checkpoint 4. Car 7: a later checkpoint that the leader has
  // not reached, so the gap is taken at an earlier shared one. Car 12: no shared checkpoint.
  // Car 9: reached before the leader.
  checkpoints(3)[2] = 200;
  checkpoints(3)[4] = 400;
  core->edition_race.standings_checkpoint_index[0] = 4;
  checkpoints(0)[4] = 401;
  core->edition_race.standings_checkpoint_index[7] = 6;
  checkpoints(7)[6] = 700;
  // The search for car 7 goes down from 6 and passes 4, where it has no frame of its own, to 2:
  // 260 - 200 = 60 frames, one second.
  checkpoints(7)[2] = 260;
  core->edition_race.standings_checkpoint_index[12] = 3;
  checkpoints(12)[3] = 350;
  core->edition_race.standings_checkpoint_index[9] = 2;
  // Car 9 was at checkpoint 2 before the leader, 150 against 200, so it gets the placeholder and
  // not a negative gap.
  checkpoints(9)[2] = 150;
  expect_lines({
      {kTitleLine, {{8, 112, "TOP 5  CHECKPOINT GAPS"}}},
      {place_line(0), {{8, 132, "1 CEDAR    1:00.00"}}},
      {place_line(1), {{8, 149, "2 AB C 9   +0.016"}}},
      {place_line(2), {{8, 166, "3 GALE     +1.000"}}},
      {place_line(3), {{8, 183, "4 LARCH    +--.---"}}},
      {place_line(4), {{8, 200, "5 INLET    +--.---"}}},
  });
}

TEST_F(StandingsPanelTest, EveryLineOfItsRows) {
  core->edition_race.standings_lap_times[3] = 3600;
  core->edition_race.standings_checkpoint_index[0] = 4;
  checkpoints(3)[4] = 400;
  checkpoints(0)[4] = 401;
  expect_panel({{8, 112, "TOP 5  CHECKPOINT GAPS"},
                {8, 132, "1 CEDAR    1:00.00"},
                {8, 149, "2 AB C 9   +0.016"},
                {8, 166, "3 GALE     +--.---"},
                {8, 183, "4 LARCH    +--.---"},
                {8, 200, "5 INLET    +--.---"}});
}

TEST_F(StandingsPanelTest, SnapshotIndexesAreBounded) {
  core->edition_race.standings_order[2] = 20;
  // Index 91 is one past the last checkpoint. Were it let through, the search would find entry 90
  // in both cars and show a gap of one frame.
  core->edition_race.standings_checkpoint_index[0] = 91;
  checkpoints(0)[90] = 5;
  checkpoints(3)[90] = 4;
  expect_lines({
      {place_line(0), {{8, 132, "1 CEDAR    --:--.--"}}},
      {place_line(1), {{8, 149, "2 AB C 9   +--.---"}}},
      {place_line(2), {}},
  });
}

TEST_F(StandingsPanelTest, LeaderOutOfRangeHasNoGaps) {
  // Without a valid leader the first row is blank, and the other rows keep their names but have no
  // gap to show.
  core->edition_race.standings_order[0] = 200;
  core->edition_race.standings_checkpoint_index[0] = 0;
  checkpoints(0)[0] = 5;
  expect_lines({{place_line(0), {}}, {place_line(1), {{8, 149, "2 AB C 9   +--.---"}}}});
}

TEST(OverlayFormat, TimesAndGaps) {
  struct Row {
    uint32_t frames;
    const char* time;
    const char* gap;
  };
  // Hundredths are rounded and thousandths cut off: one frame is (10 + 3) / 6 = 2 hundredths but
  // 1000 / 60 = 16 thousandths. The rows also stand on both sides of each upper limit, 60000
  // frames for the gap and 3600000 for the time.
  const Row rows[] = {
      {0, "0:00.00", "0.000"},          {1, "0:00.02", "0.016"},
      {59, "0:00.98", "0.983"},         {3599, "0:59.98", "59.983"},
      {3600, "1:00.00", "60.000"},      {59999, "16:39.98", "999.983"},
      {60000, "16:40.00", "999.999"},   {3599999, "999:59.98", "999.999"},
      {3600000, "999:59.99", "999.999"}, {0xFFFFFFFF, "999:59.99", "999.999"},
  };
  for (const Row& row : rows) {
    char time[16], gap[16];
    overlay_format_time(row.frames, time, sizeof time);
    race::format_gap(row.frames, gap, sizeof gap);
    EXPECT_STREQ(time, row.time) << row.frames;
    EXPECT_STREQ(gap, row.gap) << row.frames;
  }
}

// The formats leave what snprintf leaves of them: random frame counts (now and then past the
// 1,000-minute and 1,000-second ends) into every capacity up to 16, the bytes past the end
// untouched.
TEST(OverlayFormat, AsSnprintfLeavesThem) {
  // The fixed seed gives the same cases in every run.
  std::mt19937 random(60);
  for (uint32_t i = 0; i < 3000; ++i) {
    const uint32_t frames = i % 4 == 0 ? uint32_t(random()) : uint32_t(random() % 4000000);
    // Capacities run from 0 to 16; with 0 nothing may be written at all.
    const size_t capacity = random() % 17;
    const uint64_t ms = uint64_t{frames} * 1000 / 60, minutes = frames / 3600;
    char time[16], gap[16], want_time[16], want_gap[16];
    // The filler shows up any byte written past the capacity, since all 16 bytes are compared.
    std::memset(time, '#', 16), std::memset(gap, '#', 16), std::memset(want_time, '#', 16), std::memset(want_gap, '#', 16);
    if (minutes >= 1000) std::snprintf(want_time, capacity, "999:59.99");
    else std::snprintf(want_time, capacity, "%u:%02u.%02u", unsigned(minutes), unsigned(frames / 60 % 60), unsigned((frames % 60 * 10 + 3) / 6));
    if (ms >= 1000000) std::snprintf(want_gap, capacity, "999.999");
    else std::snprintf(want_gap, capacity, "%u.%03u", unsigned(ms / 1000), unsigned(ms % 1000));
    overlay_format_time(frames, time, capacity);
    race::format_gap(frames, gap, capacity);
    EXPECT_EQ(std::string(time, 16), std::string(want_time, 16)) << frames << " into " << capacity;
    EXPECT_EQ(std::string(gap, 16), std::string(want_gap, 16)) << frames << " into " << capacity;
  }
}

struct TextTest : RaceTest {
  void SetUp() override {
    RaceTest::SetUp();
    if (HasFatalFailure()) return;
    // 'A' (tile 1), row 2: colours 1, 2, 3, 4, 8 and 5 (white), then two of colour 0.
    uint8_t* a = core->vram + 0x2000 + 32;
    // A tile row spreads over four bytes, planes 0 and 1 at 2 * row and planes 2 and 3 sixteen
    // bytes later, with the leftmost pixel in the top bit. Pixel 2 is set in planes 0 and 1, which
    // makes colour 3.
    a[4] = 0xA4;   // plane 0: pixels 0, 2, 5
    a[5] = 0x60;   // plane 1: pixels 1, 2
    a[20] = 0x14;  // plane 2: pixels 3, 5
    a[21] = 0x08;  // plane 3: pixel 4
    // Captured after the tile has been written, since the captured copy of the font is what the
    // tests expect to see drawn.
    race::capture_font(core.get());
    fill_row(50, 0x1234);
  }
};

TEST_F(TextTest, GoldenRowOfOneGlyph) {
  overlay_draw_text(core.get(), 50, 10, 48, "A");
  const std::vector<uint16_t> got = row(50);
  // Column 9 lies before the glyph and columns 16 and 17 have colour 0; all three keep the fill,
  // so colour 0 is transparent.
  const uint16_t want[10] = {0x1234, 0x0521, 0x0942, 0x0D63, 0x1184, 0x2208, 0x7FFF, 0x1234, 0x1234, 0x1234};
  EXPECT_EQ(std::vector<uint16_t>(got.begin() + 9, got.begin() + 19), std::vector<uint16_t>(want, want + 10));
}

TEST_F(TextTest, OnlyTheEightLinesOfTheText) {
  overlay_draw_text(core.get(), 50, 10, 51, "A");
  overlay_draw_text(core.get(), 50, 10, 42, "A");
  overlay_draw_text(core.get(), 50, 10, 48, nullptr);
  overlay_draw_text(nullptr, 50, 10, 48, "A");
  EXPECT_EQ(row(50), std::vector<uint16_t>(kFrameWidth, 0x1234));
}

TEST_F(TextTest, SignsSpacesAndTheRightEdge) {
  fill_row(51, 0x1234);
  fill_row(53, 0x1234);
  overlay_draw_text(core.get(), 51, 0, 50, "+- ?");
  overlay_draw_text(core.get(), 53, 0, 50, "+-");
  // Row 1: the middle pixel of '+' only; row 3: the bar of both.
  std::vector<uint16_t> plus_row = std::vector<uint16_t>(kFrameWidth, 0x1234), bar_row = plus_row;
  // '+' starts at column 0, so its middle pixel is column 3. '-' starts at column 8 and has
  // nothing in this row.
  plus_row[3] = 0x7FFF;
  for (uint32_t px = 1; px <= 5; ++px) bar_row[px] = bar_row[8 + px] = 0x7FFF;
  EXPECT_EQ(row(51), plus_row);
  EXPECT_EQ(row(53), bar_row);
  // A glyph from column 250 is cut at 255; the one after it is not drawn.
  overlay_draw_text(core.get(), 50, 250, 48, "AA");
  overlay_draw_text(core.get(), 50, 256, 48, "A");
  const std::vector<uint16_t> got = row(50);
  const std::vector<uint16_t> want = {0x0521, 0x0942, 0x0D63, 0x1184, 0x2208, 0x7FFF};
  EXPECT_EQ(std::vector<uint16_t>(got.begin() + 250, got.end()), want);
  // Columns 0 to 249 still hold the fill, so nothing cut off at the right edge has wrapped round
  // to the left.
  EXPECT_EQ(std::count(got.begin(), got.end(), 0x1234), 250);
}

TEST_F(TextTest, FontCaptureCopiesTilesAndPalette) {
  EXPECT_EQ(core->edition_font.captured, 1);
  // The font is 48 tiles of 32 bytes each.
  EXPECT_EQ(std::memcmp(core->edition_font.tiles, core->vram + 0x2000, 48 * 32), 0);
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(core->edition_font.palette[k], race_test::palette_colour(k)) << k;
}

TEST_F(StandingsTest, DispatchByViewAndRetryState) {
  place_car(0, 0, 1);
  track(10);
  const std::vector<uint16_t> standings = expected_row(114, {{8, 112, "TOP 5  CHECKPOINT GAPS"}});
  fill_row(114, 0x1234);
  // The blank view and then the centre view are each tried alone; either must leave the row as it
  // was.
  edition_double().bottom_blank = 1;
  overlay_draw_line(core.get(), 114);
  edition_double().bottom_blank = 0;
  edition_double().center_view = 1;
  overlay_draw_line(core.get(), 114);
  EXPECT_EQ(row(114), std::vector<uint16_t>(kFrameWidth, 0x1234));
  edition_double().center_view = 0;
  overlay_draw_line(core.get(), 114);
  EXPECT_EQ(row(114), standings);
  // While the offer is shown or decided the retry panel takes the lines (it leaves those above
  // 168 alone); state 5 is never shown.
  for (uint8_t state : {1, 2, 3, 4, 5}) {
    core->edition_race.retry_state = state;
    fill_row(150, 0x1234);
    overlay_draw_line(core.get(), 150);
    const bool retry_panel = state >= 2 && state <= 4;
    EXPECT_EQ(row(150) == std::vector<uint16_t>(kFrameWidth, 0x1234), retry_panel) << int(state);
  }
}

// overlay_line_cleared answers 1 exactly where nothing that a row held before overlay_draw_line
// shows after it: the row drawn over two fills, in random retry, time-trial, race and view
// states.
TEST_F(StandingsTest, ClearedLinesAreThoseWhoseFillNeverShows) {
  place_car(0, 0, 1);
  track(10);
  std::mt19937 random(108);
  // True once in one_in draws on average. Most conditions are broken only one time in eight, so
  // that enough cases still reach a panel.
  const auto bit = [&](uint32_t one_in) { return random() % one_in == 0; };
  uint32_t cleared = 0, kept = 0;
  for (uint32_t i = 0; i < 600; ++i) {
    core->edition_race.retry_state = uint8_t(random() % 6);
    core->edition_menu.tt_active = bit(3);
    core->edition_race.race_prepared = !bit(6);
    core.set_wram16(game_ram::kPlayers, bit(8));
    core->edition_menu.menu_open = bit(8);
    core->edition_menu.game_menu = bit(8);
    core->hdmaen = bit(8) ? 0x3F : 0x7F;
    core->edition_font.captured = !bit(8);
    edition_double().bottom_blank = bit(8);
    edition_double().center_view = bit(8);
    const uint32_t line = random() % kFrameHeight;
    fill_row(line, 0x1234);
    overlay_draw_line(core.get(), line);
    const std::vector<uint16_t> over_one = row(line);
    // The same state is drawn again over a different fill. Equal results mean that no pixel of the
    // old row shows through.
    fill_row(line, 0x4321);
    overlay_draw_line(core.get(), line);
    const bool same = row(line) == over_one;
    EXPECT_EQ(overlay_line_cleared(core.get(), line), same ? 1 : 0) << "case " << i << ", line " << line;
    ++(same ? cleared : kept);
  }
  // Both outcomes must occur often enough, or an answer that never changed could pass.
  EXPECT_GT(cleared, 100u);
  EXPECT_GT(kept, 100u);
  EXPECT_EQ(overlay_line_cleared(core.get(), kFrameHeight), 0);
  EXPECT_EQ(overlay_line_cleared(nullptr, 150), 0);
}

TEST_F(StandingsTest, PanelNeedsTheFontAndTheLowerLines) {
  fill_row(107, 0x1234);
  overlay_draw_line(core.get(), 107);
  EXPECT_EQ(row(107), std::vector<uint16_t>(kFrameWidth, 0x1234));
  core->edition_font.captured = 0;
  fill_row(114, 0x1234);
  overlay_draw_line(core.get(), 114);
  EXPECT_EQ(row(114), std::vector<uint16_t>(kFrameWidth, 0x1234));
  // These two calls have nothing to compare; they only have to return.
  overlay_draw_line(core.get(), 224);
  overlay_draw_line(nullptr, 114);
}

}  // namespace
