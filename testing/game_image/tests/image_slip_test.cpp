// One-line slips in the product manifests, one for each kind of line: each applied to a copy of
// the manifests, the slipped copy still loads, and recomp on the image that the build was made
// from stops, naming the slipped line (or the line that the slip leaves unmet).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/manifest_slip.h"
#include "testing/temp_dir.h"

namespace {

struct Row {
  const char* manifest;        // the end of the slipped manifest's path
  ManifestSlip slip;           // `reason`: a part of recomp's stop
  const char* named_in = "";   // the manifest whose line the stop names, where not the slipped one
};

std::vector<std::string> manifests() {
  std::vector<std::string> paths;
  std::istringstream list(IMAGE_SLIP_MANIFESTS);
  for (std::string path; std::getline(list, path, '|');) paths.push_back(path);
  return paths;
}

void PrintTo(const Row& row, std::ostream* out) { *out << row.slip.name; }

class ImageSlip : public ::testing::TestWithParam<Row> {};

TEST_P(ImageSlip, RecompStopsNamingTheSlippedLine) {
  const Row& row = GetParam();
  TempDir dir;
  EXPECT_EQ(image_slip_mismatch(manifests(), IMAGE_SLIP_IMAGE, row.manifest, row.slip, dir.path().string(), row.named_in),
            "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImageSlip,
    ::testing::Values(
        Row{"epoch3_wram/manifest",
            {"Keys", "  M1X0 2B34-2B48 keys 8", "  M1X0 2B34-2B48 keys 9", "  M1X0 2B34-2B48",
             "the part holds 8 keys, the manifest says 9"}},
        Row{"exec_wram/manifest",
            {"Window", "window 7E:2030-2A6C keys 1338 group regions", "window 7E:2031-2A6C keys 1338 group regions",
             "window 7E:2030", "window 7E:2031 holds 1337 keys, the manifest says 1338"}},
        Row{"epoch3_wram/manifest", {"Expect", "expect 7E:3358 M0X0 1A", "expect 7E:3358 M0X0 3A", "expect 7E:3358",
                                     "expects 3A at 7E:3358"}},
        Row{"epoch3_wram/manifest",
            {"Operand", "operand 7E:2CC0 M0X0 expect 69", "operand 7E:2CC0 M0X0 expect 29", "operand 7E:2CC0",
             "expects 29 at 7E:2CC0"}},
        Row{"epoch3_wram/manifest", {"Occurs", "  m16 x16 dp 4", "  m16 x16 abs 4", "  m16 x16 dp 4",
                                     "occurs LDX m16 x16 abs: 0 found, the manifest says 4"}},
        // The copy's source two bytes on: the first expected bytes that it moves name it.
        Row{"epoch3_wram/manifest",
            {"Copy", "copy 7E:2000-3BFF from 09:899A", "copy 7E:2000-3BFF from 09:899C", "operand 7E:290A",
             "copied from 09:92A6"}},
        Row{"exec_wram/manifest",
            {"Site", "site 7E:2007 M0X0 handler exec_wram_site_7E_2007 expect A5 53",
             "site 7E:2007 M0X0 handler exec_wram_site_7E_2007 expect A5 54", "site 7E:2007", "expects A5 54 at 7E:2007"}},
        // An entry where the manifest states no key: the trace stops at its first instruction.
        Row{"reentry_05/manifest", {"Entry", "entry 05:E5A4 M0X0 DB 00", "entry 05:D000 M0X0 DB 00", "entry 05:E5A4",
                                    "05:D000 M0X0"}},
        Row{"reentry_05/manifest",
            {"IndexedCallTable", "indirect 05:D79D M0X0 expect FC C3 F5 targets F6B3 F6F1 F6F5 F729",
             "indirect 05:D79D M0X0 expect FC C3 F5 targets F6B3 F6F1 F6F5 F72B", "indirect 05:D79D",
             "is $F729, none of the targets of the site"}},
        Row{"later_interrupt/manifest",
            {"Run", "run M0X0 00:897F-898B", "run M0X0 00:897F-898C", "run M0X0 00:897F",
             "the run does not end on its last instruction"}},
        // Without 'keeps', the data bank after the work-RAM program's calls is unknown, and the
        // main loop carries it to the compare whose reads the edition moves.
        Row{"reentry_00/manifest",
            {"CallKeeps", "call 7E:2000 M0X0 returns M0X0 keeps D DB", "call 7E:2000 M0X0 returns M0X0",
             "state 05:EDEE M0X0 DB 00", "the 'state' line says DB = $00, the trace finds unknown"},
            "reentry_05/manifest"},
        Row{"reentry_05/manifest", {"State", "state 05:EDEE M0X0 DB 00", "state 05:EDEE M0X0 DB 01",
                                    "state 05:EDEE", "the 'state' line says DB = $01, the trace finds $00"}},
        Row{"epoch3_wram/manifest",
            {"Shares", "shares exec_wram 7E:290A-2920 7E:29EF-34AD", "shares exec_wram 7E:290A-2920 7E:29F1-34AD",
             "shares exec_wram", "7E:29EF M0X0: a key of epoch3_wram"}},
        Row{"reentry_00/manifest",
            {"SameSurface", "same surface rom_wide 00:8127-83FF", "same surface rom_wide 00:8120-83FF",
             "same surface rom_wide 00:8127-83FF", "00:8122 M0X0: a key of rom_wide"}},
        // The count moved to another value: the table's sums still hold.
        Row{"rom_wide/manifest", {"Cycles", "cycles value 8 253", "cycles value 12 253", "cycles value 8 253",
                                  "the cycle table holds 0 entries of value 12, the manifest says 253"}},
        Row{"later_interrupt/manifest",
            {"Nocycle", "nocycle M0X0 00:B3FE-B461 keys 16", "nocycle M0X0 00:B3FE-B461 keys 17", "nocycle M0X0 00:B3FE",
             "the range holds 16 keys, the manifest says 17 without a cycle count"}},
        Row{"reentry_00/manifest", {"Span", "  span M1X0 90DA 937B", "  span M1X0 90DA 9379", "  span M1X0 90DA",
                                    "M1X0 keys span 90DA-937B, the manifest says 90DA-9379"}},
        Row{"reentry_00/manifest", {"Range", "  range M1X0 90DA-90E6", "  range M1X0 90DA-90E4",
                                    "  range M1X0 90DA-90E6", "range M1X0 90DA-90E4"}},
        Row{"reentry_00/manifest", {"None", "  none 9000-90CB", "  none 9000-90CC", "  none 9000-90CB",
                                    "00:90CC M0X0: a key where 'none 9000-90CC' says none starts"}},
        Row{"reentry_00/manifest", {"Dual", "dual 00:A223 M0X0 M1X0", "dual 00:A225 M0X0 M1X0", "dual 00:A223",
                                    "dual 00:A225 M1X0"}},
        Row{"reentry_00/manifest",
            {"Skip", "skip 00:8783 M0X0 if bank00_lap_rule", "skip 00:8783 M1X0 if bank00_lap_rule",
             "skip 00:8783", "site 00:8783 M1X0"}}),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.slip.name; });

// Without its entry line nothing reaches 00:90CC, whose caller no description names: the stop
// names window 00:9000, its span and the shard that only it reaches, as the translator prints it
// after "recomp: ".
TEST(ImageSlip, WithoutTheEntryOf90CCTheStopNamesTheMissingSeed) {
  TempDir dir;
  ImageSlipRun run;
  const ManifestSlip slip{"Entry90CC", "entry 00:90CC M0X0", "# 00:90CC M0X0", "", ""};
  ASSERT_EQ(image_slip_run(manifests(), IMAGE_SLIP_IMAGE, "reentry_00/manifest", slip, dir.path().string(), &run), "");
  const std::string manifest = run.slipped;
  EXPECT_EQ(run.stop, "surface reentry_00: window 00:9000, span M0X0 90CC-93FE (" + manifest +
                          ":90): no entry line or path that the trace follows reaches its first key, 00:90CC M0X0, "
                          "from which alone the trace reaches what the manifest states of shard 00:8800 (" +
                          manifest + ":68): this entry is the missing seed (trace report: " + run.report + ")");
}

}  // namespace
