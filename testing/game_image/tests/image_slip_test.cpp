// One-line slips in the product manifests, one for each kind of line: each applied to a copy of
// the manifests, the slipped copy still loads, and recomp on the image that the build was made
// from stops, naming the slipped line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/manifest_slip.h"
#include "testing/temp_dir.h"

namespace {

struct Row {
  const char* manifest;  // the end of the slipped manifest's path
  ManifestSlip slip;     // `reason`: a part of recomp's stop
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
  EXPECT_EQ(image_slip_mismatch(manifests(), IMAGE_SLIP_IMAGE, row.manifest, row.slip, dir.path().string()), "");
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
             "the run does not end on its last instruction"}}),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.slip.name; });

}  // namespace
