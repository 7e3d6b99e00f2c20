// The leaderboard's texts: the time formats, the rows over a store filled with real runs (the
// filters handed to the query, names kept byte for byte, the "No record" placeholders) and the
// width of the last column.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/time_trial_store.h"
#include "launcher/leaderboard_rows.h"
#include "time_trial_fixtures.h"

namespace {

// The formatter writes into a caller-supplied buffer whose capacity is counted in char16_t units,
// not bytes. Returning the array as a string copies up to the terminator, so the text outlives the
// buffer.
std::u16string total(uint32_t frames) {
  char16_t out[kLeaderboardCellSize];
  leaderboard_format_total(frames, out, kLeaderboardCellSize);
  return out;
}
std::u16string sector(uint32_t frames) {
  char16_t out[kLeaderboardCellSize];
  leaderboard_format_sector(frames, out, kLeaderboardCellSize);
  return out;
}

// Totals round to the nearest millisecond: 7261 frames / 60 = 121.0167 s, shown as 2:01.017.
// Minutes are never folded into hours, so the largest count gives 1193046 minutes and 28.25 s.
TEST(LeaderboardRows, TotalsAndSectorsAtSixtyFramesASecond) {
  EXPECT_EQ(total(3600), u"1:00.000");
  EXPECT_EQ(total(7261), u"2:01.017");
  EXPECT_EQ(total(59), u"0:00.983");
  EXPECT_EQ(total(216000), u"60:00.000") << "no hour field";
  EXPECT_EQ(total(0), u"0:00.000");
  EXPECT_EQ(total(0xFFFFFFFFu), u"1193046:28.250");

  // Sectors round to the nearest tenth with halves going up: 3 frames are 0.05 s and read 00.1.
  // Rounding can also reach the next whole second, as 3597 frames are 59.95 s and read 60.0.
  EXPECT_EQ(sector(3), u"00.1");
  EXPECT_EQ(sector(2), u"00.0") << "a thirtieth of a second rounds down";
  EXPECT_EQ(sector(1234), u"20.6");
  EXPECT_EQ(sector(3597), u"60.0");
  EXPECT_EQ(sector(6000), u"100.0") << "the field widens";
  EXPECT_EQ(sector(0xFFFFFFFFu), u"71582788.3") << "not wrapped in 32 bits";
}

TEST(LeaderboardRows, PlaceSuffixesAndTheLastColumnWidth) {
  const char16_t* expected[] = {u"st", u"nd", u"rd", u"th", u"th"};
  for (uint32_t p = 0; p < 5; ++p) EXPECT_EQ(std::u16string(leaderboard_place_suffix(p)), expected[p]) << p;
  // The other columns take 666 of the width, so 834 leaves 168 and 766 leaves exactly 100.
  // Anything narrower stays at the minimum of 100.
  EXPECT_EQ(leaderboard_last_column_width(834), 168);
  EXPECT_EQ(leaderboard_last_column_width(766), 100);
  EXPECT_EQ(leaderboard_last_column_width(700), 100);
  EXPECT_EQ(leaderboard_last_column_width(0), 100);
  EXPECT_EQ(leaderboard_last_column_width(1500), 834);
}

// Records each query and answers from a store.
struct Recorder {
  // Borrowed from the fixture, which deletes it in TearDown.
  const TimeTrialStore* store;
  struct Call {
    uint32_t track;
    int32_t car, gearbox;
    uint32_t position;
  };
  std::vector<Call> calls;
};
// The call is recorded before the store answers, so queries that find nothing are counted too.
int recorded_query(void* user, uint32_t track, int32_t car, int32_t gearbox, uint32_t position, TimeTrialResult* out) {
  auto* r = static_cast<Recorder*>(user);
  r->calls.push_back({track, car, gearbox, position});
  return time_trial_query(r->store, track, car, gearbox, position, out);
}

std::vector<std::u16string> cells(const LeaderboardRow& row) {
  std::vector<std::u16string> out;
  for (const auto& cell : row.cells) out.emplace_back(cell);
  return out;
}

// Each test gets a fresh store, so places depend only on the runs that test adds.
class LeaderboardStore : public ::testing::Test {
 protected:
  void SetUp() override {
    store = new TimeTrialStore;
    time_trial_store_init(store);
  }
  void TearDown() override { delete store; }
  // The run is taken by value so that its address can be passed on. A failed ASSERT here returns
  // from add only; the test body carries on.
  void add(TimeTrialResult run) { ASSERT_EQ(time_trial_insert(store, &run), 1); }
  TimeTrialStore* store = nullptr;
};

TEST_F(LeaderboardStore, RowsOverTheQueryWithTheFiltersOfTheSelections) {
  // The sectors sum to 5431 frames, 90.517 s, against 8003 for the next run, so this one takes
  // first place although it has the slower first sector.
  add(make_run(5, 3, 1, {{1234, 600, 3597}}, "AB 12   "));  // Ferret, manual
  add(make_run(5, 0, 0, {{3, 4000, 4000}}, "CAR0    "));    // Stallion, automatic
  // At 300 frames this would come first if the track were ignored.
  add(make_run(6, 3, 1, {{100, 100, 100}}, "OTHER   "));    // another track

  Recorder rec{store, {}};
  LeaderboardRow row;
  // "All cars", "All gearboxes": both filters -1; the faster run first.
  ASSERT_EQ(leaderboard_build_row(recorded_query, &rec, 5, 0, 0, 0, &row), 1);
  EXPECT_EQ(cells(row), (std::vector<std::u16string>{u"1st", u"AB 12   ", u"Ferret", u"Manual", u"1:30.517", u"20.6",
                                                      u"10.0", u"60.0"}))
      << "the name keeps its trailing spaces";
  ASSERT_EQ(leaderboard_build_row(recorded_query, &rec, 5, 0, 0, 1, &row), 1);
  EXPECT_EQ(cells(row), (std::vector<std::u16string>{u"2nd", u"CAR0    ", u"Stallion", u"Automatic", u"2:13.383", u"00.1",
                                                      u"66.7", u"66.7"}));
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].track, 5u);
  EXPECT_EQ(rec.calls[0].car, -1);
  EXPECT_EQ(rec.calls[0].gearbox, -1);
  EXPECT_EQ(rec.calls[1].position, 1u);

  // "Ferret" (index 4) and "Manual" (index 2): car 3, gearbox 1.
  rec.calls.clear();
  // A selection is one more than the value it filters on, which is why 0 turns into -1, meaning no
  // filter.
  ASSERT_EQ(leaderboard_build_row(recorded_query, &rec, 5, 4, 2, 0, &row), 1);
  EXPECT_EQ(std::u16string(row.cells[1]), u"AB 12   ");
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].car, 3);
  EXPECT_EQ(rec.calls[0].gearbox, 1);
  EXPECT_EQ(leaderboard_build_row(recorded_query, &rec, 5, 1, 2, 0, &row), 0) << "Stallion has no manual run";
}

TEST_F(LeaderboardStore, MissingPlacesReadNoRecordWithThePlaceholders) {
  // This single run fills place 0, so the loop starts at 1.
  add(make_lap_run(0, 1, 0, 3600));
  Recorder rec{store, {}};
  const char16_t* places[] = {u"1st", u"2nd", u"3rd", u"4th", u"5th"};
  for (uint32_t p = 1; p < 5; ++p) {
    LeaderboardRow row;
    EXPECT_EQ(leaderboard_build_row(recorded_query, &rec, 0, 0, 0, p, &row), 0) << p;
    // The placeholder has a colon before the thousandths, unlike the 0:00.000 formatted for zero
    // frames.
    EXPECT_EQ(cells(row), (std::vector<std::u16string>{places[p], u"No record", u"-", u"-", u"0:00:000", u"00.0", u"00.0",
                                                        u"00.0"}))
        << p;
  }
  // A new row, so the texts checked below cannot be left over from the loop.
  LeaderboardRow row;
  EXPECT_EQ(leaderboard_build_row(nullptr, nullptr, 0, 0, 0, 0, &row), 0) << "no store to ask";
  EXPECT_EQ(std::u16string(row.cells[1]), u"No record");
  EXPECT_EQ(leaderboard_build_row(recorded_query, &rec, -1, 0, 0, 0, &row), 0) << "no track chosen";
  EXPECT_EQ(std::u16string(row.cells[0]), u"1st");
}

}  // namespace
