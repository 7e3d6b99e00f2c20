// Time-trial store: validation, ranking, insertion, staging and queries.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "host/time_trial_store.h"
#include "time_trial_fixtures.h"

namespace {

// Each test gets its own initialised store, with run numbers starting at 1. The table helper
// returns the first of five places for one track, car and gearbox.
struct StoreTest : ::testing::Test {
  std::unique_ptr<TimeTrialStore> store = std::make_unique<TimeTrialStore>();
  void SetUp() override { time_trial_store_init(store.get()); }
  const TimeTrialResult* table(int track, int car, int gearbox) { return store->by_gearbox[track][car][gearbox]; }
};

// Taking a reference lets a test pass a freshly made run directly; the store call wants a pointer,
// and the address of a temporary cannot be taken.
int stage(TimeTrialStore* store, const TimeTrialResult& r) { return time_trial_stage_result(store, &r); }

// All five places are examined instead of stopping at the first empty one, so a run behind a gap
// would still be counted.
int present_count(const TimeTrialResult* table) {
  int n = 0;
  for (uint32_t i = 0; i < kTimeTrialPlaces; ++i) n += table[i].flags & 1;
  return n;
}

// Each case carries two expected results, one for a check that demands a run and one for a check
// that also accepts an empty entry.
struct ValidityCase {
  const char* what;
  std::function<void(TimeTrialResult&)> change;
  int strict;
  int allow_empty;
};

// An entry counts as empty when its flags and its total are both 0; its other bytes may hold
// anything. An entry with no flags but a total is neither empty nor a run and fails both checks.
TEST(TimeTrialValidity, RecordChecks) {
  const ValidityCase cases[] = {
      {"well-formed run", [](TimeTrialResult&) {}, 1, 1},
      {"other flag bits and the run number are not examined",
       [](TimeTrialResult& r) { r.flags |= 0x84; r.run_number = 77; r.zero_14[0] = 9; r.zero_164[3] = 1; }, 1, 1},
      {"lap count 9", [](TimeTrialResult& r) { r.lap_count = r.laps_done = 9; }, 0, 0},
      {"laps done differs", [](TimeTrialResult& r) { r.laps_done = 2; }, 0, 0},
      {"splits do not add up", [](TimeTrialResult& r) { r.s2_times[1] += 1; }, 0, 0},
      {"value beyond the lap count", [](TimeTrialResult& r) { r.s3_times[3] = 1; }, 0, 0},
      {"a driven lap with a zero split", [](TimeTrialResult& r) { r.s1_times[0] = 0; r.s2_times[0] += 100; }, 0, 0},
      {"lower-case name", [](TimeTrialResult& r) { r.name[2] = 'e'; }, 0, 0},
      {"track 32", [](TimeTrialResult& r) { r.track = 32; }, 0, 0},
      {"car 4", [](TimeTrialResult& r) { r.car = 4; }, 0, 0},
      {"gearbox 2", [](TimeTrialResult& r) { r.gearbox = 2; }, 0, 0},
      {"splits flag missing", [](TimeTrialResult& r) { r.flags = kTimeTrialPresent; }, 0, 0},
      {"total is not the sum of the laps", [](TimeTrialResult& r) { r.total += 1; }, 0, 0},
      {"best S2 is not the smallest", [](TimeTrialResult& r) { r.best_s2 += 1; }, 0, 0},
      {"all zero", [](TimeTrialResult& r) { r = {}; }, 0, 1},
      {"empty entry with other bytes set", [](TimeTrialResult& r) { r.flags = 0; r.total = 0; }, 0, 1},
      {"empty entry with a total", [](TimeTrialResult& r) { r = {}; r.total = 5; }, 0, 0},
  };
  for (const ValidityCase& c : cases) {
    // The laps are 600, 610 and 605, total 1815. The best splits 90, 190 and 300 come from three
    // different laps, so a check that looked at just one lap would not pass. Index 3 is the first
    // unused lap.
    TimeTrialResult r = make_run(3, 1, 0, {{100, 200, 300}, {90, 210, 310}, {110, 190, 305}});
    c.change(r);
    EXPECT_EQ(time_trial_result_valid(&r, 0), c.strict) << c.what;
    EXPECT_EQ(time_trial_result_valid(&r, 1), c.allow_empty) << c.what;
  }
}

// The keys are compared in order: total, sum of the best splits, run number. Two runs equal on all
// three give 0 in both directions, as a strict order requires.
TEST(TimeTrialRanking, Order) {
  const TimeTrialResult even = make_run(0, 0, 0, {{10, 10, 10}, {10, 10, 10}}, "ACE     ", 1);  // 60, bests 30
  const TimeTrialResult sharp = make_run(0, 0, 0, {{5, 10, 15}, {15, 10, 5}}, "ACE     ", 9);  // 60, bests 20
  TimeTrialResult even_later = even;
  even_later.run_number = 2;
  // The splits add up to 0xFFFFFFFF + 1 = 2^32. In 32 bits that would wrap to 0 and wrongly rank
  // ahead of the other run's 30.
  TimeTrialResult huge_splits = even;  // best-split sum above 32 bits
  huge_splits.best_s1 = 0xFFFFFFFFu;
  huge_splits.best_s2 = 1;
  huge_splits.best_s3 = 0;
  const TimeTrialResult faster = make_lap_run(0, 0, 0, 59, 50);
  const TimeTrialResult empty = {};
  struct Case {
    const char* what;
    const TimeTrialResult& x;
    const TimeTrialResult& y;
    int before;
  } cases[] = {
      {"anything goes before an empty entry", even, empty, 1},
      {"smaller total first", faster, even, 1},
      {"larger total after", even, faster, 0},
      {"equal totals: smaller split sum first despite a higher run number", sharp, even, 1},
      {"equal totals: larger split sum after", even, sharp, 0},
      {"equal totals and sums: lower run number first", even, even_later, 1},
      {"equal totals and sums: higher run number after", even_later, even, 0},
      {"equal on every key stays after", even, even, 0},
      {"split sums compare in 64 bits", huge_splits, even, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(time_trial_ranks_before(&c.x, &c.y), c.before) << c.what;
}

// The table starts with 600, 630, 660, 690 and 720. The 450 takes first place, the rest move down
// one and 720 drops out. Both the gearbox table and the by_car table must show it.
TEST_F(StoreTest, BetterRunPushesTheFifthOut) {
  for (uint32_t i = 0; i < 5; ++i) ASSERT_TRUE(stage(store.get(), make_lap_run(4, 2, 1, 600 + 30 * i)));
  const TimeTrialResult best = make_lap_run(4, 2, 1, 450);
  ASSERT_TRUE(time_trial_stage_result(store.get(), &best));
  const uint32_t expect[5] = {450, 600, 630, 660, 690};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(table(4, 2, 1)[i].total, expect[i]);
    EXPECT_EQ(store->by_car[4][2][i].total, expect[i]);
  }
  EXPECT_EQ(table(4, 2, 1)[0].run_number, 6u);
  EXPECT_EQ(store->next_run, 7u);
  // The stored entry and the last run both carry the number given on staging; the caller's record
  // is const and keeps 0.
  EXPECT_TRUE(same_bytes(store->last_run, table(4, 2, 1)[0]));
  EXPECT_EQ(present_count(table(4, 2, 0)), 0);
}

// A run too slow for the table still succeeds: it gets the next number, 6, becomes the last run
// and asks for a save.
TEST_F(StoreTest, WorseRunIsOnlyTheLastRun) {
  for (uint32_t i = 0; i < 5; ++i) ASSERT_TRUE(stage(store.get(), make_lap_run(4, 2, 1, 600 + i)));
  TimeTrialResult before[5];
  std::memcpy(before, table(4, 2, 1), sizeof before);
  // The five earlier runs set this flag, so it is cleared here to show that the slow run sets it
  // by itself.
  store->needs_save = 0;
  ASSERT_TRUE(stage(store.get(), make_lap_run(4, 2, 1, 900)));
  EXPECT_EQ(std::memcmp(before, table(4, 2, 1), sizeof before), 0);
  EXPECT_EQ(store->last_run.total, 900u);
  EXPECT_EQ(store->last_run.run_number, 6u);
  EXPECT_EQ(store->next_run, 7u);
  EXPECT_EQ(store->needs_save, 1);
}

// Insert stores the run with the number it already has and compares whole records, so the same
// times under another number are a second entry. Staging, in contrast, assigns the number itself.
TEST_F(StoreTest, InsertSkipsAnExactCopy) {
  const TimeTrialResult r = make_lap_run(1, 0, 0, 500, 3);
  EXPECT_EQ(time_trial_insert(store.get(), &r), 1);
  EXPECT_EQ(time_trial_insert(store.get(), &r), 0);
  EXPECT_EQ(present_count(table(1, 0, 0)), 1);
  TimeTrialResult renumbered = r;  // differs in its run number only: a separate entry
  renumbered.run_number = 4;
  EXPECT_EQ(time_trial_insert(store.get(), &renumbered), 1);
  EXPECT_EQ(present_count(table(1, 0, 0)), 2);
}

// The run handed over carries number 0 while the stored copy has 1, so staging must recognise it
// without regard to the number. The repeat returns success and asks for a save, but uses up no
// number.
TEST_F(StoreTest, RunStagedTwiceIsEnteredOnce) {
  const TimeTrialResult run = make_lap_run(7, 3, 0, 720);
  ASSERT_TRUE(time_trial_stage_result(store.get(), &run));
  store->needs_save = 0;
  // The core hands the same run over again, e.g. after loading a snapshot taken before its save.
  ASSERT_TRUE(time_trial_stage_result(store.get(), &run));
  EXPECT_EQ(present_count(table(7, 3, 0)), 1);
  EXPECT_EQ(present_count(store->by_car[7][3]), 1);
  EXPECT_EQ(store->next_run, 2u);
  EXPECT_EQ(store->last_run.run_number, 1u);
  EXPECT_EQ(store->needs_save, 1) << "the run is saved, and so acknowledged, again";

  // A run outside the top five is recognised by the last run.
  for (uint32_t i = 0; i < 5; ++i) ASSERT_TRUE(stage(store.get(), make_lap_run(7, 3, 0, 100 + i)));
  const TimeTrialResult slow = make_lap_run(7, 3, 0, 5000);
  ASSERT_TRUE(time_trial_stage_result(store.get(), &slow));
  const uint32_t next = store->next_run;
  ASSERT_TRUE(time_trial_stage_result(store.get(), &slow));
  EXPECT_EQ(store->next_run, next);
}

// A refused run changes nothing: no number is used and no save is asked for.
TEST_F(StoreTest, StagingRefusesInvalidRunsAndKeepsTheLastNumber) {
  TimeTrialResult bad = make_lap_run(0, 0, 0, 300);
  bad.name[0] = 'a';
  EXPECT_EQ(time_trial_stage_result(store.get(), &bad), 0);
  EXPECT_EQ(store->next_run, 1u);
  EXPECT_EQ(store->needs_save, 0);
  EXPECT_EQ(time_trial_stage_result(nullptr, &bad), 0);

  // At the highest number the counter stops instead of wrapping, so both runs are stored with the
  // same number and their totals decide the order.
  store->next_run = kTimeTrialLastRunNumber;
  ASSERT_TRUE(stage(store.get(), make_lap_run(0, 0, 0, 300)));
  ASSERT_TRUE(stage(store.get(), make_lap_run(0, 0, 0, 301)));
  EXPECT_EQ(store->next_run, kTimeTrialLastRunNumber);
  EXPECT_EQ(table(0, 0, 0)[1].run_number, kTimeTrialLastRunNumber);
}

// by_car holds the best five of both gearbox tables together. From 500, 520, 560 and 510, 530,
// 540, 570 it takes 500 to 540; 560 and 570 remain only in their own tables.
TEST_F(StoreTest, ByCarMergesBothGearboxes) {
  const uint32_t automatic[] = {500, 520, 560};
  const uint32_t manual[] = {510, 530, 540, 570};
  for (uint32_t t : automatic) ASSERT_TRUE(stage(store.get(), make_lap_run(9, 1, 0, t)));
  for (uint32_t t : manual) ASSERT_TRUE(stage(store.get(), make_lap_run(9, 1, 1, t)));
  const uint32_t totals[5] = {500, 510, 520, 530, 540};
  const uint8_t gearboxes[5] = {0, 1, 0, 1, 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(store->by_car[9][1][i].total, totals[i]);
    EXPECT_EQ(store->by_car[9][1][i].gearbox, gearboxes[i]);
  }
  EXPECT_EQ(present_count(store->by_car[9][0]), 0);

  // Runs equal on every key keep the collection order: gearbox 0 first.
  const TimeTrialResult a = make_lap_run(10, 0, 1, 400, 5);
  TimeTrialResult b = make_lap_run(10, 0, 0, 400, 5);
  ASSERT_TRUE(time_trial_insert(store.get(), &a));
  ASSERT_TRUE(time_trial_insert(store.get(), &b));
  EXPECT_EQ(store->by_car[10][0][0].gearbox, 0);
  EXPECT_EQ(store->by_car[10][0][1].gearbox, 1);
}

TEST_F(StoreTest, QueriesAgree) {
  // A fixed seed gives the same runs every time, so a failure can be repeated. It must not be 0,
  // because this shift-and-xor generator would then return 0 for ever.
  uint32_t x = 0x2468ACE1u;
  auto next = [&x]() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (int i = 0; i < 120; ++i) {
    const uint8_t car = next() % 4, gearbox = next() % 2;
    // Few distinct totals, so that ties fall through to the split sums and run numbers.
    const uint32_t s1 = 100 + next() % 4, s2 = 100 + next() % 4, s3 = 100 + next() % 4;
    ASSERT_TRUE(stage(store.get(), make_run(5, car, gearbox, {{s1, s2, s3}})));
  }
  // The argument -1 means any car or any gearbox. The three ways to ask for a whole track must
  // return the same bytes at each place, and narrower queries must match the stored tables.
  for (uint32_t p = 0; p < kTimeTrialPlaces; ++p) {
    TimeTrialResult a = {}, b = {}, c = {};
    ASSERT_TRUE(time_trial_query(store.get(), 5, -1, -1, p, &a));
    ASSERT_TRUE(time_trial_query_track(store.get(), 5, p, &b));
    ASSERT_TRUE(time_trial_core_query(store.get(), 5, -1, p, &c));
    EXPECT_TRUE(same_bytes(a, b) && same_bytes(a, c)) << p;
    if (p > 0) {
      TimeTrialResult prev = {};
      time_trial_query(store.get(), 5, -1, -1, p - 1, &prev);
      // This asks that a place does not rank before the one above it, rather than that it ranks
      // after it, so equal neighbours would be allowed.
      EXPECT_FALSE(time_trial_ranks_before(&a, &prev)) << p;
    }
    for (int32_t car = 0; car < 4; ++car) {
      ASSERT_TRUE(time_trial_query(store.get(), 5, car, -1, p, &a));
      ASSERT_TRUE(time_trial_core_query(store.get(), 5, car, p, &c));
      EXPECT_TRUE(same_bytes(a, store->by_car[5][car][p]) && same_bytes(a, c));
      for (int32_t g = 0; g < 2; ++g) {
        ASSERT_TRUE(time_trial_query(store.get(), 5, car, g, p, &a));
        EXPECT_TRUE(same_bytes(a, store->by_gearbox[5][car][g][p]));
      }
    }
  }
}

// With one stored run, only place 0 of track 2, car 2, gearbox 1 and the lists that include it can
// answer. Only -1 stands for any, so -2 is refused like an index that is too large.
TEST_F(StoreTest, QueriesOutOfBoundsOrBeyondThePresentRuns) {
  ASSERT_TRUE(stage(store.get(), make_lap_run(2, 2, 1, 400)));
  TimeTrialResult out = make_lap_run(31, 3, 1, 999);
  // The output starts with a recognisable run, and the copy shows at the end that none of the
  // refused queries wrote to it.
  const TimeTrialResult untouched = out;
  EXPECT_EQ(time_trial_query(store.get(), 2, 2, 1, 1, &out), 0);
  EXPECT_EQ(time_trial_query(store.get(), 2, 2, 0, 0, &out), 0);
  EXPECT_EQ(time_trial_query_track(store.get(), 2, 1, &out), 0);
  EXPECT_EQ(time_trial_core_query(store.get(), 2, 2, 1, &out), 0);
  EXPECT_EQ(time_trial_core_query(store.get(), 2, 1, 0, &out), 0);
  EXPECT_EQ(time_trial_query(store.get(), 32, -1, -1, 0, &out), 0);
  EXPECT_EQ(time_trial_query(store.get(), 2, 4, -1, 0, &out), 0);
  EXPECT_EQ(time_trial_query(store.get(), 2, -2, -1, 0, &out), 0);
  EXPECT_EQ(time_trial_query(store.get(), 2, -1, 2, 0, &out), 0);
  EXPECT_EQ(time_trial_query(store.get(), 2, -1, -2, 0, &out), 0);
  EXPECT_EQ(time_trial_query(store.get(), 2, -1, -1, 5, &out), 0);
  EXPECT_EQ(time_trial_query_track(store.get(), 32, 0, &out), 0);
  EXPECT_EQ(time_trial_core_query(store.get(), 2, 4, 0, &out), 0);
  EXPECT_EQ(time_trial_core_query(nullptr, 2, -1, 0, &out), 0);
  EXPECT_EQ(time_trial_core_query(store.get(), 2, 2, 0, nullptr), 0);
  EXPECT_TRUE(same_bytes(out, untouched));
  // The same store then answers a proper query, so the refusals above came from their arguments
  // and not from an empty store.
  EXPECT_EQ(time_trial_query(store.get(), 2, -1, -1, 0, &out), 1);
  EXPECT_EQ(out.total, 400u);
}

}  // namespace
