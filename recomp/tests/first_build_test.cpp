// What a player's first build from the image meets, on a small cartridge: a callee that keeps
// D and DB, a wrong image, keys that the trace does not reach, and the identity checks. Each row
// changes one byte of the image or one line of a manifest and names the stop it must give, with
// its file:line, or none.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "patched_image.h"
#include "recomp/driver.h"
#include "recomp/image.h"
#include "testing/cartridge_header.h"
#include "testing/temp_dir.h"

namespace recomp {
namespace {

// The main loop at 00:8000 sets DB to 00 and long-calls the work-RAM program and the routine at
// 05:D000, whose compare reads bank DB. The program, copied from 09:899A to 7E:2000, saves DB,
// works under its own and restores it before each of its two returns.
const std::vector<Patch> kCode = {
    {0x00, 0x8000,
     {0x4B,                    // 8000 PHK
      0xAB,                    // 8001 PLB
      0x22, 0x00, 0x20, 0x7E,  // 8002 JSL $7E2000
      0x22, 0x00, 0xD0, 0x05,  // 8006 JSL $05D000
      0x80, 0xF6}},            // 800A BRA $8002
    {0x05, 0xD000,
     {0xC2, 0x30,        // D000 REP #$30
      0xD9, 0x4F, 0x9A,  // D002 CMP $9A4F,Y
      0x6B}},            // D005 RTL
    {0x09, 0x899A,
     {0xE2, 0x30,  // 2000 SEP #$30
      0x8B,        // 2002 PHB
      0x4B,        // 2003 PHK
      0xAB,        // 2004 PLB
      0xC2, 0x30,  // 2005 REP #$30
      0xA5, 0x53,  // 2007 LDA $53
      0x30, 0x02,  // 2009 BMI $200D
      0xAB,        // 200B PLB
      0x6B,        // 200C RTL
      0xAB,        // 200D PLB
      0x6B}},      // 200E RTL
};

std::vector<uint8_t> cartridge(const std::vector<Patch>& changes) {
  std::vector<Patch> all = kCode;
  all.insert(all.end(), changes.begin(), changes.end());
  return image_bytes(all);
}

// Line numbers matter: the rows' messages name them.
const std::string kLoop =
    "surface first\n"                                                            // 1
    "family reentry\n"                                                           // 2
    "default \"Unknown Version 22 post-WRAM ROM re-entry context in shard.\"\n"  // 3
    "entry 00:8000 M0X0  # the main loop\n"                                      // 4
    "call 7E:2000 M0X0 returns M0X0 keeps D DB  # the work-RAM program\n"        // 5
    "state 05:D002 M0X0 DB 00  # CMP $9A4F,Y reads bank 00\n"                    // 6
    "shard 00:8000 keys 5 traced\n"                                              // 7
    "  span M0X0 8000 800A\n"                                                    // 8
    "shard 05:D000 keys 3 traced\n"                                              // 9
    "  keys M0X0 3\n"                                                            // 10
    "expect 00:8002 M0X0 22 00 20 7E  # JSL $7E2000\n";                          // 11

const std::string kWram =
    "surface first_wram\n"                                                                          // 1
    "family step\n"                                                                                 // 2
    "step wram_code_step\n"                                                                         // 3
    "default \"Unknown Version 22 executable-WRAM fixed context.\"\n"                               // 4
    "check bytes \"Version 22 executable-WRAM instruction bytes changed outside the frozen epoch.\"\n"  // 5
    "check targets\n"                                                                               // 6
    "copy 7E:2000-200E from 09:899A\n"                                                              // 7
    "stretch 7E:2000-200E keys 11\n"                                                                // 8
    "  M0X0 2000\n"                                                                                 // 9
    "  M1X1 2002-2005\n"                                                                            // 10
    "  M0X0 2007-200E\n";                                                                           // 11

// One line of a manifest replaced by another.
struct Edit {
  bool wram;  // of kWram, else of kLoop
  std::string from, to;
};

struct Row {
  const char* name;
  std::vector<Patch> changes;
  std::vector<Edit> edits;
  const char* error;  // "" when the build goes through; @L, @W: the two manifests, @R: the report
};

// Writes the manifests and the image into a folder and runs recomp on them.
struct Build {
  TempDir dir;
  std::string error;
  Summary summary;

  std::string path(const char* name) const { return (dir.path() / name).string(); }

  int run(const std::vector<uint8_t>& image, const std::vector<Edit>& edits, bool with_wram = true) {
    std::string loop = kLoop, wram = kWram;
    for (const Edit& e : edits) {
      std::string& text = e.wram ? wram : loop;
      const size_t at = text.find(e.from + "\n");
      EXPECT_NE(at, std::string::npos) << e.from;
      if (at != std::string::npos) text.replace(at, e.from.size(), e.to);
    }
    write_file(dir.path() / "loop.manifest", loop);
    write_file(dir.path() / "wram.manifest", wram);
    write_file(dir.path() / "image.sfc", std::string(image.begin(), image.end()));
    Options o;
    o.out_dir = path("out");
    o.image = path("image.sfc");
    o.trace_report = path("trace-report.txt");
    o.manifests = {path("loop.manifest")};
    if (with_wram) o.manifests.push_back(path("wram.manifest"));
    return recomp::run(o, &summary, &error);
  }

  std::string expand(std::string text) const {
    const std::pair<const char*, std::string> marks[] = {
        {"@L", path("loop.manifest")}, {"@W", path("wram.manifest")}, {"@R", path("trace-report.txt")},
        {"@I", path("image.sfc")}};
    for (const auto& [mark, value] : marks)
      for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
        text.replace(at, 2, value);
    return text;
  }
};

void check_row(const Row& row, bool with_wram = true) {
  Build b;
  const int ok = b.run(cartridge(row.changes), row.edits, with_wram);
  if (row.error[0] == 0) {
    EXPECT_TRUE(ok) << b.error;
  } else {
    EXPECT_FALSE(ok);
    EXPECT_EQ(b.error, b.expand(row.error));
  }
}

class Keeps : public ::testing::TestWithParam<Row> {};

TEST_P(Keeps, TheCalleesPromiseHoldsOrStops) { check_row(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, Keeps,
    ::testing::Values(
        Row{"BothReturnsRestoreDb", {}, {}, ""},
        Row{"WithoutKeepsTheDataBankIsLost",
            {},
            {{false, "call 7E:2000 M0X0 returns M0X0 keeps D DB  # the work-RAM program",
              "call 7E:2000 M0X0 returns M0X0  # the work-RAM program"}},
            "surface first: 05:D002 M0X0: the 'state' line says DB = $00, the trace finds unknown (@L:6); reached "
            "from 05:D000 M0X0 ← 00:8006 M0X0 ← 00:8002 M0X0 ← 00:8001 M0X0 ← entry 00:8000 M0X0 (@L:4) (trace report: @R)"},
        Row{"KeepsDAlone",
            {},
            {{false, "call 7E:2000 M0X0 returns M0X0 keeps D DB  # the work-RAM program",
              "call 7E:2000 M0X0 returns M0X0 keeps D  # the work-RAM program"}},
            "surface first: 05:D002 M0X0: the 'state' line says DB = $00, the trace finds unknown (@L:6); reached "
            "from 05:D000 M0X0 ← 00:8006 M0X0 ← 00:8002 M0X0 ← 00:8001 M0X0 ← entry 00:8000 M0X0 (@L:4) (trace report: @R)"},
        // PHK for PHB: the program pulls its own bank back at both returns.
        Row{"AReturnLeavesTheProgramsBank",
            {{0x09, 0x899C, {0x4B}}},
            {},
            "surface first_wram: 7E:200C M0X0: RTL leaves DB $7E, not the caller's (the 'call' line at @L:5 says "
            "the callee of 00:8002 M0X0 keeps D DB); reached from 7E:200B M0X0 ← 7E:2009 M0X0 ← 7E:2007 M0X0 ← "
            "7E:2005 M1X1 ← 7E:2004 M1X1 ← 7E:2003 M1X1 ← 7E:2002 M1X1 ← 7E:2000 M0X0, the callee's entry (trace report: @R)"},
        // NOP for the second PLB: that return leaves the saved byte on the stack.
        Row{"AReturnLeavesABytePushed",
            {{0x09, 0x89A7, {0xEA}}},
            {},
            "surface first_wram: 7E:200E M0X0: RTL at stack depth 1, not as it found it (the 'call' line at @L:5 "
            "says the callee of 00:8002 M0X0 keeps D DB); reached from 7E:200D M0X0 ← 7E:2009 M0X0 ← 7E:2007 M0X0 ← "
            "7E:2005 M1X1 ← 7E:2004 M1X1 ← 7E:2003 M1X1 ← 7E:2002 M1X1 ← 7E:2000 M0X0, the callee's entry (trace report: @R)"},
        Row{"AReturnOfTheOtherKind",
            {{0x09, 0x89A8, {0x60}}},
            {},
            "surface first_wram: 7E:200E M0X0: RTS: the callee returns by RTS, but it is called by JSL (the 'call' "
            "line at @L:5 says the callee of 00:8002 M0X0 keeps D DB); reached from 7E:200D M0X0 ← 7E:2009 M0X0 ← "
            "7E:2007 M0X0 ← 7E:2005 M1X1 ← 7E:2004 M1X1 ← 7E:2003 M1X1 ← 7E:2002 M1X1 ← 7E:2000 M0X0, the callee's "
            "entry (trace report: @R)"}),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

TEST(Keeps, NeedTheCalleesCodeInTheRun) {
  check_row({"", {}, {},
             "surface first: 00:8002 M0X0: the 'call' line at @L:5 says the callee keeps D DB, but no surface of the "
             "run holds its code at 7E:2000 M0X0 to show it (trace report: @R)"},
            false);
}

// The keys that the manifest states and the trace does not reach are named together, with the
// page's line in the trace report. A routine at 00:8100 (RTS) that no traced code calls:
const Patch kRoutine = {0x00, 0x8100, {0x60}};
const std::vector<Edit> kRoutineStated = {{false, "shard 00:8000 keys 5 traced", "shard 00:8000 keys 6 traced"},
                                          {false, "  span M0X0 8000 800A", "  span M0X0 8000 8100"}};
std::vector<Edit> with(std::vector<Edit> edits, const Edit& more) {
  edits.push_back(more);
  return edits;
}

class Unreached : public ::testing::TestWithParam<Row> {};

TEST_P(Unreached, KeysAreNamedWithTheReportsLine) { check_row(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, Unreached,
    ::testing::Values(
        Row{"AnEntryReachesTheRoutine",
            {kRoutine},
            with(kRoutineStated, {false, "entry 00:8000 M0X0  # the main loop",
                                  "entry 00:8000 M0X0  # the main loop\nentry 00:8100 M0X0  # called from elsewhere"}),
            ""},
        Row{"NothingReachesTheRoutine",
            {kRoutine},
            with(kRoutineStated, {false, "expect 00:8002 M0X0 22 00 20 7E  # JSL $7E2000",
                                  "expect 00:8002 M0X0 22 00 20 7E  # JSL $7E2000\nexpect 00:8100 M0X0 60  # RTS"}),
            "surface first: shard 00:8000 (@L:7): the trace does not reach what the manifest states of it, no entry "
            "line or path that the trace follows leading there (its page in the trace report: @R:6):"
            " span M0X0 8000-8100 (@L:8): the last M0X0 key that the trace reaches is 800A;"
            " expect 00:8100 M0X0 (@L:12);"
            " 5 of the shard's 6 keys (@L:7)"},
        // RTS for the RTL at 05:D005: the long call no longer returns, and the loop's BRA is lost.
        Row{"AReturnOfTheWrongKindLosesTheLoop",
            {{0x05, 0xD005, {0x60}}},
            {},
            "surface first: shard 00:8000 (@L:7): the trace does not reach what the manifest states of it, no entry "
            "line or path that the trace follows leading there (its page in the trace report: @R:6):"
            " span M0X0 8000-800A (@L:8): the last M0X0 key that the trace reaches is 8006;"
            " 4 of the shard's 5 keys (@L:7)"}),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// What the manifest states of a shard is reached only from another window, whose first key no
// path that the trace follows reaches: the stop names that window, its span and line, and says
// that this entry is the missing seed. The routine at 00:8100 is called only from 00:90CC.
const Patch kCaller = {0x00, 0x90CC, {0x20, 0x00, 0x81, 0x60}};  // JSR $8100; RTS
const std::vector<Edit> kCallerStated =
    with(kRoutineStated, {false, "expect 00:8002 M0X0 22 00 20 7E  # JSL $7E2000",
                          "expect 00:8002 M0X0 22 00 20 7E  # JSL $7E2000\n"
                          "shard 00:9000 keys 2 traced\n"  // 12
                          "  span M0X0 90CC 90CF"});       // 13

INSTANTIATE_TEST_SUITE_P(
    Seed, Unreached,
    ::testing::Values(
        Row{"NoPathReachesTheWindowThatCallsTheRoutine",
            {kRoutine, kCaller},
            kCallerStated,
            "surface first: window 00:9000, span M0X0 90CC-90CF (@L:13): no entry line or path that the trace "
            "follows reaches its first key, 00:90CC M0X0, from which alone the trace reaches what the manifest states "
            "of shard 00:8000 (@L:7): this entry is the missing seed (trace report: @R)"},
        Row{"AnEntryOfTheWindowIsTheSeed",
            {kRoutine, kCaller},
            with(kCallerStated, {false, "entry 00:8000 M0X0  # the main loop",
                                 "entry 00:8000 M0X0  # the main loop\nentry 00:90CC M0X0  # called from elsewhere"}),
            ""}),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// A wrong image stops the build before anything is traced, with one line that says so; the trace
// report then says that nothing was traced (it never keeps an earlier run's trace).
TEST(WrongImage, IsSaidInOneLine) {
  const struct {
    const char* name;
    void (*make)(std::vector<uint8_t>&);
    const char* error;  // the start of the line after kWrongImage
  } rows[] = {
      {"Truncated", [](std::vector<uint8_t>& i) { i.resize(300000); },
       "@I holds 300,000 bytes, 224,288 fewer than the image: the image is exactly 524,288 bytes"},
      {"Headered", [](std::vector<uint8_t>& i) { i.insert(i.begin(), 512, 0); },
       "@I holds 524,800 bytes, 512 more than the image, as a copier header adds: the image is exactly 524,288 "
       "bytes, without one"},
      {"OtherHeader",
       [](std::vector<uint8_t>& i) {
         i[0x7FD6] = 0x02;
         synthetic_fix_checksum(i);
       },
       "@I: its header's cartridge type is $02, not $00"},
      {"OneByteChanged", [](std::vector<uint8_t>& i) { i[0x12345] ^= 0x10; }, "@I: its bytes add up to $"},
  };
  for (const auto& row : rows) {
    std::vector<uint8_t> image = cartridge({});
    row.make(image);
    Build b;
    write_file(b.dir.path() / "trace-report.txt", "# an earlier run's trace\n");
    EXPECT_FALSE(b.run(image, {})) << row.name;
    EXPECT_TRUE(b.summary.wrong_image) << row.name;
    const std::string expected = kWrongImage + b.expand(row.error);
    EXPECT_EQ(b.error.rfind(expected, 0), 0u) << row.name << "\n" << b.error;
    EXPECT_EQ(b.error.find('\n'), std::string::npos) << row.name << ": one line";
    EXPECT_EQ(read_file(b.path("trace-report.txt")), "# Nothing was traced: the image was refused.\n") << row.name;
  }
  // The right image is no wrong one, and a stop after the trace is none either.
  Build right;
  EXPECT_TRUE(right.run(cartridge({}), {})) << right.error;
  Build stop;
  EXPECT_FALSE(stop.run(cartridge({}), {{false, "shard 00:8000 keys 5 traced", "shard 00:8000 keys 6 traced"}}));
  EXPECT_FALSE(stop.summary.wrong_image) << stop.error;
}

// A file far larger than the image is told by the byte past the image's size, never read whole:
// a sparse file of 1 TiB, more than any allocation can hold.
TEST(WrongImage, AHugeFileIsNotReadWhole) {
  Build b;
  b.run(cartridge({}), {});
  std::filesystem::resize_file(b.path("image.sfc"), uint64_t(1) << 40);
  Options o;
  o.out_dir = b.path("out");
  o.image = b.path("image.sfc");
  o.manifests = {b.path("loop.manifest")};
  EXPECT_FALSE(recomp::run(o, &b.summary, &b.error));
  EXPECT_EQ(b.error, kWrongImage + b.expand("@I holds 1,099,511,627,776 bytes: the image is exactly 524,288 bytes"));
}

// Where the image keeps the size, header, checksum and reset vector, a stated byte that differs
// may be the image's fault (another revision) or the manifest's (a mistyped line): the one line
// says both, names the line and asks for the trace report, which holds this image's trace.
TEST(WrongImage, AStatedByteNamesBothCauses) {
  const char* const kBoth = ": the image is another revision of the game, or the line @L:@N is wrong; please report "
                            "this line and the trace report, @R";
  const struct {
    const char* name;
    std::vector<Patch> changes;  // the checksum fixed after them
    std::vector<Edit> edits;
    const char* line;            // the line named
    const char* error;           // after kStatedBytesDiffer, before kBoth
  } rows[] = {
      {"AnotherRevision", {{0x00, 0x8002, {0xEA}}}, {}, "11",
       "@I: surface first expects 22 00 20 7E at 00:8002 (@L:11), the image holds EA 00 20 7E there"},
      {"AnOperandOfALaterLine",
       {{0x05, 0xD004, {0x9B}}},
       {{false, "expect 00:8002 M0X0 22 00 20 7E  # JSL $7E2000",
         "expect 00:8002 M0X0 22 00 20 7E  # JSL $7E2000\nexpect 05:D002 M0X0 D9 4F 9A  # CMP $9A4F,Y"}},
       "12", "@I: surface first expects D9 4F 9A at 05:D002 (@L:12), the image holds D9 4F 9B there"},
      // The right image and a mistyped line.
      {"AMistypedLine",
       {},
       {{false, "expect 00:8002 M0X0 22 00 20 7E  # JSL $7E2000", "expect 00:8002 M0X0 22 00 02 7E  # JSL $7E2000"}},
       "11", "@I: surface first expects 22 00 02 7E at 00:8002 (@L:11), the image holds 22 00 20 7E there"},
  };
  for (const auto& row : rows) {
    std::vector<uint8_t> image = cartridge(row.changes);
    synthetic_fix_checksum(image);
    Build b;
    write_file(b.dir.path() / "trace-report.txt", "# an earlier run's trace\n");
    EXPECT_FALSE(b.run(image, row.edits)) << row.name;
    EXPECT_TRUE(b.summary.wrong_image) << row.name;
    std::string both = kBoth;
    both.replace(both.find("@N"), 2, row.line);
    EXPECT_EQ(b.error, kStatedBytesDiffer + b.expand(row.error + both)) << row.name;
    const std::string report = read_file(b.path("trace-report.txt"));
    EXPECT_NE(report.find("entry 00:8000 M0X0 of surface first  # the main loop"), std::string::npos)
        << row.name << "\n" << report;
  }
}

// The image path names no file to read: the stop says so in one line, and is no wrong image.
TEST(ImagePath, IsReadOnlyWhenItNamesARegularFile) {
  TempDir dir;
  const std::string pipe = (dir.path() / "pipe.sfc").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::pair<std::string, const char*> rows[] = {
      {dir.path().string(), "is a folder, not a regular file"},
      {pipe, "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {(dir.path() / "missing.sfc").string(), "does not exist"},
  };
  for (const auto& [path, why] : rows) {
    Build b;
    write_file(b.dir.path() / "loop.manifest", kLoop);
    Options o;
    o.out_dir = b.path("out");
    o.image = path;
    o.manifests = {b.path("loop.manifest")};
    EXPECT_FALSE(recomp::run(o, &b.summary, &b.error)) << path;
    EXPECT_EQ(b.error, path + " " + why);
    EXPECT_FALSE(b.summary.wrong_image) << path;
  }
}

}  // namespace
}  // namespace recomp
