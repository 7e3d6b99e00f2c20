/*
 * Runs trace_count_check on one small manifest and a report that agrees with it, then on copies of
 * the report with one text changed. Each row states the mismatches, in order, and the numbers of
 * checked and crossed counts that its change must lead to. The manifest stays the same throughout,
 * so a row shows how a single difference in the report spreads to the shard's counts and to the
 * surface's totals.
 */
#include "../trace_counts.h"

#include <gtest/gtest.h>

namespace game_image {
namespace {

// Line numbers matter: the mismatches name them.
const std::string kManifest =
    "surface first\n"                                                            // 1
    "family reentry\n"                                                           // 2
    "default \"Unknown Version 22 post-WRAM ROM re-entry context in shard.\"\n"  // 3
    "keys 8\n"                                                                   // 4
    "keys M0X0 6\n"                                                              // 5
    "keys M1X1 2\n"                                                              // 6
    "entry 00:8000 M0X0  # the main loop\n"                                      // 7
    "shard 00:8000 keys 5 traced\n"                                              // 8
    "  span M0X0 8000 800A\n"                                                    // 9
    "  range M0X0 8000-8004 keys 3\n"                                            // 10
    "  none 8005-8007\n"                                                         // 11
    "shard 05:D000 keys 3 traced\n"                                              // 12
    "  keys M0X0 1\n"                                                            // 13
    "  keys M1X1 2\n";                                                           // 14

// The last run stands under a heading that is no page, so its 9 keys must not be added to page
// 05:D000, whose M0X0 count is 1.
const std::string kReport =
    "# The trace of the re-entry surfaces: 1 entries, 8 states, 0 routines, 0 places where the call model may not "
    "hold.\n"
    "\n# Page 00:8000 of surface first: 5 keys\n"
    "run M0X0 00:8000-8004 keys 3\n"
    "run M0X0 00:8008-800A keys 2\n"
    "state M0X0 00:8000-800A D 0000\n"
    "\n# Page 05:D000 of surface first: 3 keys\n"
    "run M0X0 05:D000 keys 1\n"
    "run M1X1 05:D002-D004 keys 2\n"
    "\n# Routines, the contexts they return in, and the D and DB their exits leave\n"
    "run M0X0 05:D010-D020 keys 9\n";

// Two shard totals, a span's two ends, two context counts, a range, a key-free stretch and three
// surface totals.
constexpr int kCounts = 11;

// One change to the report and its expected outcome. The defaults describe a change that leaves
// every count comparable, so only rows that lose a count set `checked` or `crossed`.
struct Row {
  const char* name;
  // An empty `from` leaves the report as it is.
  std::string from, to;  // a text of the report replaced
  std::vector<std::string> mismatches;
  int checked = kCounts, crossed = 0;
};

class TraceCounts : public ::testing::TestWithParam<Row> {};

// The whole mismatch vector is compared, so the order matters too: a shard's texts come before
// those of the surface's totals, whatever their line numbers.
TEST_P(TraceCounts, EveryStatedCountOfATracedPageIsComparedWithTheReport) {
  const Row& row = GetParam();
  recomp::Manifest m;
  std::string error;
  ASSERT_TRUE(recomp::manifest_parse("first.manifest", kManifest, &m, &error)) << error;
  std::string report = kReport;
  if (!row.from.empty()) {
    const size_t at = report.find(row.from);
    // A `from` that is not in the report would test nothing, so it ends the case here.
    ASSERT_NE(at, std::string::npos) << row.from;
    report.replace(at, row.from.size(), row.to);
  }
  // The surface name inside the manifest picks the pages, while the path given to manifest_parse
  // begins each mismatch text.
  const TraceCountCheck check = trace_count_check(report, {&m});
  EXPECT_EQ(check.mismatches, row.mismatches);
  EXPECT_EQ(check.checked, row.checked);
  EXPECT_EQ(check.crossed, row.crossed);
}

// A page's total comes from its heading and a context's from the runs, so APagesKeys changes only
// the first kind: 6 for the shard and 6 + 3 = 9 for the surface. In ARunCrossesTheRange, 8003-800A
// reaches over the end of range 8000-8004, so that range moves from checked to crossed and 10
// counts remain. APageMissing keeps the 5 counts of shard 00:8000: its keys, two span ends, the
// range and the key-free stretch.
INSTANTIATE_TEST_SUITE_P(
    Table, TraceCounts,
    ::testing::Values(
        Row{"AllReproduced", "", "", {}},
        Row{"APagesKeys", "first: 5 keys", "first: 6 keys",
            {"first.manifest:8: keys 5, the trace report 6", "first.manifest:4: keys 8, the trace report 9"}},
        Row{"AContextsKeys", "run M1X1 05:D002-D004 keys 2", "run M1X1 05:D002-D004 keys 3",
            {"first.manifest:14: keys M1X1 2, the trace report 3", "first.manifest:6: keys M1X1 2, the trace report 3"}},
        Row{"ASpansEnd", "run M0X0 00:8008-800A keys 2", "run M0X0 00:8008-800C keys 2",
            {"first.manifest:9: span M0X0 ends at 800A, the trace report 800C"}},
        Row{"ASpansStart", "run M0X0 00:8000-8004 keys 3", "run M0X0 00:8001-8004 keys 3",
            {"first.manifest:9: span M0X0 starts at 8000, the trace report 8001"}},
        Row{"ARangesKeys", "run M0X0 00:8000-8004 keys 3", "run M0X0 00:8000-8004 keys 4",
            {"first.manifest:10: range M0X0 keys 3, the trace report 4",
             "first.manifest:5: keys M0X0 6, the trace report 7"}},
        Row{"ARunCrossesTheRange", "run M0X0 00:8000-8004 keys 3\nrun M0X0 00:8008-800A keys 2",
            "run M0X0 00:8000-8002 keys 2\nrun M0X0 00:8003-800A keys 3", {}, kCounts - 1, 1},
        Row{"AKeyWhereNoneIs", "run M0X0 00:8008-800A keys 2", "run M0X0 00:8006-800A keys 2",
            {"first.manifest:11: no key in 8005-8007, the trace report a run 8006-800A"}},
        // Without the page, neither its counts nor the surface's.
        Row{"APageMissing", "# Page 05:D000", "# Page 05:D400",
            {"first.manifest:12: the trace report has no page first 05:D000"}, 5}),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
}  // namespace game_image
