/*
 * Builds small cartridge images and manifest texts in memory, walks the manifest's surfaces over
 * the image, and checks the decoded cases or the exact wording of the refusal. A single-surface
 * test runs image acceptance, manifest parsing and the walk in that order through one helper.
 * Tests across surfaces add a step that imports sites before the walks and a comparison of the
 * results after them. The shared texts are built so that a row's own lines start at a known line
 * number, because the expected messages quote those numbers. Cases point back at the site lines of
 * their manifest, so a manifest has to live as long as the cases walked from it.
 */
#include "recomp/walk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "patched_image.h"
#include "testing/cartridge_header.h"

namespace recomp {
namespace {

// 00:8000 M0X0 LDA #$1234 / STA $2000 / SEP #$20, M1X0 LDA #$12 / REP #$20,
// M0X0 JSR $8000, then RTS in the context the call returns with.
const std::vector<uint8_t> kCode = {0xA9, 0x34, 0x12, 0x8D, 0x00, 0x20, 0xE2, 0x20, 0xA9,
                                    0x12, 0xC2, 0x20, 0x20, 0x00, 0x80, 0x60};

const std::string kHead =
    "surface w\nfamily reentry\ndefault \"Unknown Version 22 post-WRAM ROM re-entry context in shard.\"\n";

const std::string kGood = kHead +
                          "keys 7\n"                   // 4
                          "keys M0X0 4\n"              // 5
                          "keys M1X0 3\n"              // 6
                          "shard 00:8000 keys 7\n"     // 7
                          "  keys M0X0 4\n"            // 8
                          "  keys M1X0 3\n"            // 9
                          "  span M0X0 8000 800C\n"    // 10
                          "stretch 00:8000-800F keys 7\n"  // 11
                          "  M0X0 8000-8006 keys 3\n"  // 12
                          "  M1X0 8008-800A keys 2\n"  // 13
                          "  M0X0 800C keys 1\n"       // 14
                          "  M1X0 800F keys 1\n";      // 15

// Returns 0 at the first stage that fails and leaves that stage's message in *error, so a caller
// sees one kind of failure whether the image, the manifest or the walk was at fault. The manifest
// belongs to the caller because the cases in *out keep pointers into its sites. With a local
// manifest those pointers would dangle as soon as this returns.
int walk(const std::vector<Patch>& patches, const std::string& text, SurfaceCases* out, std::string* error,
         Manifest* m) {
  // A local image is enough here: the tests read the instruction bytes from the cases after it is
  // gone.
  Image image;
  if (!image_accept("test.sfc", image_bytes(patches), &image, error)) return 0;
  // The name given here is the one that the expected messages quote, as in "w.manifest:5".
  if (!manifest_parse("w.manifest", text, m, error)) return 0;
  return walk_surface(*m, image, out, error);
}

TEST(Walk, DecodesTheStretchIntoSortedCases) {
  Manifest m;
  SurfaceCases cases;
  std::string error;
  ASSERT_TRUE(walk({{0, 0x8000, kCode}}, kGood, &cases, &error, &m)) << error;
  ASSERT_EQ(cases.cases.size(), 7u);
  // A key holds the context in its top byte, then the bank and the address: 0x04008008 is M1X0 at
  // 00:8008, while M0X0 has a top byte of 0. Sorting by this number puts the M0X0 keys first, so
  // 800C comes before 8008 although the manifest lists the parts by address.
  const uint32_t keys[] = {0x00008000, 0x00008003, 0x00008006, 0x0000800C, 0x04008008, 0x0400800A, 0x0400800F};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(cases.cases[i].key, keys[i]) << i;
  EXPECT_EQ(cases.cases[1].length, 3);
  EXPECT_EQ(cases.cases[4].length, 2);  // LDA #$12 under M1X0
}

// One row of a table of refusals: the patches make the image, the text is the whole manifest, and
// the error is a piece of the message that must come back. The name becomes the last part of the
// test's name, so it must be unique within its table and hold only letters and digits.
struct Mismatch {
  const char* name;
  std::vector<Patch> patches;
  std::string text;
  const char* error;
};

// Used by two tables, one for code in the cartridge and one for code copied to work RAM. Both run
// through the same test body.
class WalkMismatch : public ::testing::TestWithParam<Mismatch> {};

// The expected error is searched for anywhere in the message, so a row may leave out the leading
// "surface w: " or the closing line reference when another row already covers it. The full message
// is printed when the text isn't found.
TEST_P(WalkMismatch, StopsWithSurfaceAddressAndExpectation) {
  Manifest m;
  SurfaceCases cases;
  std::string error;
  EXPECT_FALSE(walk(GetParam().patches, GetParam().text, &cases, &error, &m));
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

// Changes just the first occurrence, which matters for a text such as "shard 00:8000" that could
// appear again later. If `from` is missing, the check records a failure and s.replace then throws
// std::out_of_range, since npos lies past the end. A row therefore can't go on with an unchanged
// manifest after a shared text is reworded.
std::string replace(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return s.replace(at, from.size(), to);
}

// Must stay below kCode, which it copies: objects in one source file are initialized from top to
// bottom, and so are the strings built from kHead.
const std::vector<Patch> kBase = {{0, 0x8000, kCode}};
// Takes the list by value, so kBase stays as it is for the other rows. The extra patch goes last
// because a few tests lay it over kCode, for example at 8003, and expect its bytes to be the ones
// decoded.
std::vector<Patch> with(std::vector<Patch> p, Patch extra) {
  p.push_back(extra);
  return p;
}

const std::string kSimple = kHead + "shard 00:8000\n";

// A site written ?? there accepts whatever instruction of its length the image holds.
TEST(Walk, AnyByteSiteTakesTheImagesInstruction) {
  // Four instructions that are 3 bytes long under M0X0: STA $2000, LDA $2000, STZ $2000 and STA
  // $1234. The equal length keeps the next key at 8006, so the run still ends on its SEP and holds
  // three cases.
  const std::vector<uint8_t> stores[] = {{0x8D, 0x00, 0x20}, {0xAD, 0x00, 0x20}, {0x9C, 0x00, 0x20}, {0x8D, 0x34, 0x12}};
  for (const std::vector<uint8_t>& bytes : stores) {
    Manifest m;
    SurfaceCases cases;
    std::string error;
    ASSERT_TRUE(walk(with(kBase, {0, 0x8003, bytes}),
                     kSimple + "run M0X0 00:8000-8006\nsite 00:8003 M0X0 handler h expect ?? ?? ??  # why\n"
                               "site 00:8000 M0X0 handler g expect ?? 34 12  # why\n",
                     &cases, &error, &m))
        << error;
    ASSERT_EQ(cases.cases.size(), 3u);
    EXPECT_EQ(cases.cases[1].bytes[0], bytes[0]);
    // The site for 8003 is written before the one for 8000, so it is sites[0] although its case is
    // the second by address. A case is tied to its site by key, not by position.
    EXPECT_EQ(cases.cases[1].site, &m.sites[0]);
  }
}

// A byte written HH|HH takes exactly the values it lists: the shapes that the game's instruction
// may have.
TEST(Walk, ASitesListedValuesTakeOnlyThoseShapes) {
  // Each row replaces the STA at 8003 with another 3-byte instruction, so the outcome depends on
  // the bytes alone. The last row has a listed opcode, A9, but fails on its second byte: 13 where
  // the site fixes 12.
  const struct {
    std::vector<uint8_t> bytes;
    bool taken;
  } rows[] = {{{0xA2, 0x12, 0x00}, true},    // LDX #$0012
              {{0xA9, 0x12, 0x00}, true},    // LDA #$0012
              {{0xA0, 0x12, 0x00}, false},   // LDY #$0012
              {{0x8D, 0x12, 0x00}, false},   // STA $0012
              {{0xA9, 0x13, 0x00}, false}};  // LDA #$0013
  for (const auto& row : rows) {
    Manifest m;
    SurfaceCases cases;
    std::string error;
    const bool ok = walk(with(kBase, {0, 0x8003, row.bytes}),
                         kSimple + "run M0X0 00:8000-8006\nsite 00:8003 M0X0 handler h expect A2|A9 12 00  # why\n",
                         &cases, &error, &m);
    EXPECT_EQ(ok, row.taken) << error;
    if (!row.taken) {
      EXPECT_NE(error.find("the manifest expects A2|A9 12 00 (w.manifest:6)"), std::string::npos) << error;
    }
  }
}

// Two rules explain most of the addresses below. A run ends where its last instruction starts, so
// 8000-8004 is refused: the STA at 8003 takes 3 bytes and the next key would be 8006. Shards and
// pages are 0x400 bytes long: shard 00:8000 ends at 83FF, so the NOP at 8400 has no shard, and the
// branch at 8BF0 reaches 8BF2 + 7F = 8C71, on page 8C00, past the end of shard 00:8800. Targets
// must also match in context: 8008 is a key, but of M1X0, so an M0X0 jump or skip to it fails.
INSTANTIATE_TEST_SUITE_P(
    Table, WalkMismatch,
    ::testing::Values(
        Mismatch{"RunPastItsEnd", kBase, kSimple + "run M0X0 00:8000-8004\n",
                 "surface w: 00:8003 M0X0: the run does not end on its last instruction: STA $2000 (3 bytes) runs "
                 "past 8004 (w.manifest:5)"},
        Mismatch{"ContextChangeInsidePart", kBase, kSimple + "stretch 00:8000-800F\n  M0X0 8000-8006\n  M1X0 8008-800F\n",
                 "surface w: 00:800A M1X0: context change: REP #$20 leaves M0X0, but the manifest continues in M1X0 "
                 "at 800C (w.manifest:7)"},
        Mismatch{"ContextChangeWithoutCause", kBase, kSimple + "stretch 00:8000-8003\n  M0X0 8000\n  M1X0 8003\n",
                 "00:8000 M0X0: LDA #$1234 keeps its context, but the manifest continues in M1X0 at 8003"},
        Mismatch{"PartGap", kBase, kSimple + "stretch 00:8000-8006\n  M0X0 8000\n  M1X0 8006\n",
                 "00:8006 M1X0: the part does not start where the instruction at 8000 (LDA #$1234) ends, at 8003"},
        Mismatch{"PartCount", kBase, kSimple + "stretch 00:8000-8006\n  M0X0 8000-8003 keys 1\n  M0X0 8006\n",
                 "00:8000 M0X0: the part holds 2 keys, the manifest says 1 (w.manifest:6)"},
        Mismatch{"StretchCount", kBase, kSimple + "run M0X0 00:8000-8006 keys 4\n",
                 "00:8000 M0X0: the stretch holds 3 keys, the manifest says 4 (w.manifest:5)"},
        Mismatch{"ShardContextCount", kBase,
                 kHead + "shard 00:8000 keys 3\n  keys M0X0 2\n  keys M1X0 1\nrun M0X0 00:8000-8006\n",
                 "shard 00:8000 holds 3 M0X0 keys, the manifest says 2 (w.manifest:5)"},
        Mismatch{"ShardSpan", kBase, replace(kGood, "span M0X0 8000 800C", "span M0X0 8000 8006"),
                 "w.manifest:10: span M0X0 8000-8006 but its M0X0 parts run 8000-800C"},
        Mismatch{"SurfaceCount", kBase, kSimple + "keys 4\nrun M0X0 00:8000-8006\n",
                 "surface w: the surface holds 3 keys, the manifest says 4 (w.manifest:5)"},
        Mismatch{"SiteBytes", kBase, kSimple + "run M0X0 00:8000-8006\nsite 00:8003 M0X0 handler h expect 8D 00 21  # why\n",
                 "00:8003 M0X0: the special site holds 8D 00 20 (STA $2000), the manifest expects 8D 00 21"},
        Mismatch{"SiteNotAKey", kBase, kSimple + "run M0X0 00:8000-8006\nsite 00:8004 M0X0 handler h expect 00 00  # why\n",
                 "00:8004 M0X0: the special site is not a key of the surface"},
        Mismatch{"AnyOpcodeStillChecksTheOperand", kBase,
                 kSimple + "run M0X0 00:8000-8006\nsite 00:8003 M0X0 handler h expect ?? 00 21  # why\n",
                 "00:8003 M0X0: the special site holds 8D 00 20 (STA $2000), the manifest expects ?? 00 21"},
        Mismatch{"AnyOpcodeLongerThanTheInstruction", kBase,
                 kSimple + "run M0X0 00:8000-8006\nsite 00:8003 M0X0 handler h expect ?? 00 20 ??  # why\n",
                 "00:8003 M0X0: the special site holds 8D 00 20 E2 (STA $2000), 3 bytes under M0X0; the manifest "
                 "expects 4: ?? 00 20 ?? (w.manifest:6)"},
        Mismatch{"AnyOpcodeShorterThanTheInstruction", kBase,
                 kSimple + "run M0X0 00:8000-8006\nsite 00:8003 M0X0 handler h expect ?? ??  # why\n",
                 "00:8003 M0X0: the special site holds 8D 00 (STA $2000), 3 bytes under M0X0; the manifest expects 2: "
                 "?? ??"},
        Mismatch{"NoTranslation", with(kBase, {0, 0x8010, {0xBA}}), kSimple + "run M0X0 00:8010\n",
                 "00:8010 M0X0: no translation for TSX (opcode $BA)"},
        Mismatch{"DecimalModeBySep", with(kBase, {0, 0x8010, {0xE2, 0x28}}), kSimple + "run M0X0 00:8010\n",
                 "surface w: 00:8010 M0X0: SEP #$28: decimal mode is not translated (w.manifest:5)"},
        Mismatch{"DecimalModeBySed", with(kBase, {0, 0x8010, {0xF8}}), kSimple + "run M0X0 00:8010\n",
                 "00:8010 M0X0: SED (opcode $F8): decimal mode is not translated"},
        Mismatch{"SkipTargetIsNoKey", kBase,
                 kSimple + "run M0X0 00:8000-8006\nskip 00:8003 M0X0 if p to 8004 expect 8D 00 20  # why\n",
                 "surface w: 00:8003 M0X0: the skip target 00:8004 is no M0X0 key of the surface (w.manifest:6)"},
        Mismatch{"SkipTargetInAnotherContext", kBase,
                 kGood + "skip 00:8003 M0X0 if p to 8008 expect 8D 00 20  # why\n",
                 "00:8003 M0X0: the skip target 00:8008 is no M0X0 key of the surface (w.manifest:16)"},
        Mismatch{"SkipBytes", kBase, kGood + "skip 00:8003 M0X0 if p to 8000 expect 8D 00 21  # why\n",
                 "00:8003 M0X0: the special site holds 8D 00 20 (STA $2000), the manifest expects 8D 00 21"},
        Mismatch{"IndirectWithoutProof", with(kBase, {0, 0x8010, {0xFC, 0x00, 0x90}}), kSimple + "run M0X0 00:8010\n",
                 "00:8010 M0X0: indirect transfer JSR (opcode $FC) has no proved target set in the manifest"},
        Mismatch{"HighFirstOnALoad", kBase,
                 kSimple + "run M0X0 00:8000-8006\nhigh-first 00:8000 M0X0 expect A9 34 12  # why\n",
                 "00:8000 M0X0: a high-first site must be a 16-bit store, not LDA"},
        Mismatch{"KeyOutsideShards", {{0, 0x83FD, std::vector<uint8_t>(0x404, 0xEA)}},
                 kHead + "shard 00:8000\nshard 00:8800\nrun M0X0 00:83FD-8800\n",
                 "00:8400 M0X0: the key lies in no shard of the surface"},
        Mismatch{"UndeclaredDual", with(kBase, {0, 0x8020, {0xEA, 0xEA}}),
                 kSimple + "run M0X0 00:8020-8021\nrun M1X0 00:8020-8021\ndual 00:8020 M0X0 M1X0\n",
                 "00:8021 M0X0: the address is a key under more than one context but has no 'dual' line"},
        Mismatch{"DualsCount", with(kBase, {0, 0x8020, {0xEA}}),
                 kSimple + "duals 2\nrun M0X0 00:8020\nrun M1X0 00:8020\n",
                 "surface w: 1 addresses are keys under more than one context, the manifest says 2 (w.manifest:5)"},
        Mismatch{"TargetIsNoKey", {{0, 0x8000, {0xA9, 0x34, 0x12, 0x8D, 0x00, 0x20, 0xE2, 0x20, 0xA9, 0x12, 0xC2,
                                                0x20, 0x20, 0x08, 0x80, 0x60}}},
                 replace(kGood, "shard 00:8000", "check targets\nshard 00:8000"),
                 "00:800C M0X0: JSR $8008: the target 00:8008 is no M0X0 key of the surface"},
        Mismatch{"ProvedTargetIsNoKey", with(kBase, {0, 0x8010, {0xFC, 0x00, 0x90}}),
                 kSimple + "check targets\nrun M0X0 00:8000-8006\nrun M0X0 00:8010\n"
                           "indirect 00:8010 M0X0 expect FC 00 90 targets 8003 8004 fail \"f\"  # why\n",
                 "00:8010 M0X0: JSR ($9000,X): the proved target 00:8004 is no M0X0 key of the surface (w.manifest:8)"},
        Mismatch{"TargetOnAPageWithoutAShard", with(kBase, {0, 0x8010, {0x4C, 0x10, 0x8C}}), kSimple + "run M0X0 00:8010\n",
                 "surface w: 00:8010 M0X0: JMP $8C10: the target 00:8C10 lies on page 00:8C00, which no surface has a "
                 "shard for, so the step there would fail (w.manifest:5)"},
        Mismatch{"LongCallIntoBank7F", with(kBase, {0, 0x8010, {0x22, 0x00, 0x00, 0x7F}}), kSimple + "run M0X0 00:8010\n",
                 "00:8010 M0X0: JSL $7F0000: the target 7F:0000 lies on page 7F:0000, which no surface has a shard for"},
        Mismatch{"BranchOfASiteOffThePages", with(kBase, {0, 0x8BF0, {0xD0, 0x7F}}),
                 kHead + "shard 00:8800\nrun M0X0 00:8BF0\nsite 00:8BF0 M0X0 handler h expect D0 7F  # why\n",
                 "00:8BF0 M0X0: BNE $8C71: the target 00:8C71 lies on page 00:8C00, which no surface has a shard for, "
                 "so the step there would fail (w.manifest:6)"},
        Mismatch{"NoCycleCount", kBase, kSimple + "run M0X0 00:8000-8006\nnocycle M0X0 00:8000-8003 keys 3\n",
                 "00:8000 M0X0: the range holds 2 keys, the manifest says 3 without a cycle count"},
        Mismatch{"NoCodeInTheImage", kBase, kHead + "shard 00:7000\nrun M0X0 00:7000\n",
                 "00:7000 M0X0: the image holds no code at this address"},
        Mismatch{"ExpectedBytes", kBase, kSimple + "run M0X0 00:8000-8006\nexpect 00:8003 M0X0 8D 00 21\n",
                 "00:8003 M0X0: the key holds 8D 00 20 (STA $2000), the manifest expects 8D 00 21 (w.manifest:6)"},
        Mismatch{"ExpectedNotAKey", kBase, kSimple + "run M0X0 00:8000-8006\nexpect 00:8004 M0X0 00\n",
                 "00:8004 M0X0: the expected instruction is not a key of the surface"},
        Mismatch{"RunsOnElsewhere", kBase, kSimple + "run M0X0 00:8000-8003 runs on 00:8008\nrun M1X0 00:8008\n",
                 "00:8003 M0X0: STA $2000 ends at 00:8006, the stretch runs on to 00:8008 (w.manifest:5)"},
        Mismatch{"RunsOnInTheWrongContext", kBase, kSimple + "run M0X0 00:8000-8006 runs on 00:8008\nrun M0X0 00:8008\n",
                 "00:8006 M0X0: SEP #$20 runs on to 00:8008, which is no key in a context that the instruction leaves"},
        Mismatch{"RunsOnAfterAReturn", with(kBase, {0, 0x8010, {0xEA}}),
                 kSimple + "run M0X0 00:800F runs on 00:8010\nrun M0X0 00:8010\n",
                 "00:800F M0X0: RTS does not fall through, but the stretch runs on"},
        Mismatch{"OccursCount", kBase, kGood + "occurs LDA imm 16-bit 2\n",
                 "surface w: occurs LDA 16-bit imm: 1 found, the manifest says 2 (w.manifest:16)"},
        Mismatch{"OccursNarrowedLine", kBase, kGood + "occurs LDA 2\n  m16 2\n",
                 "surface w: occurs LDA m16: 1 found, the manifest says 2 (w.manifest:17)"},
        Mismatch{"OccursValue", kBase, kGood + "occurs SEP $30 1\n",
                 "surface w: occurs SEP $30: 0 found, the manifest says 1 (w.manifest:16)"},
        Mismatch{"OccursInGroup", kBase, kGood + "group g\nwindow 00:8008-800F group g\noccurs in g LDA 2\n",
                 "surface w: occurs in g LDA: 1 found, the manifest says 2 (w.manifest:18)"}),
    [](const ::testing::TestParamInfo<Mismatch>& info) { return info.param.name; });

// Targets in work RAM and on pages that some surface serves are no stop, whichever surface holds them.
TEST(Walk, TargetsOnServedPagesAndInWorkRamPass) {
  Manifest m;
  SurfaceCases cases;
  std::string error;
  EXPECT_TRUE(walk(with(kBase, {0, 0x8010, {0x22, 0x00, 0x20, 0x7E, 0x22, 0x00, 0x80, 0x0F, 0x4C, 0x00, 0xE8}}),
                   kSimple + "run M0X0 00:8010-8018\n", &cases, &error, &m))
      << error;
}

// The code is cut into three runs where its context changes: the SEP at 8006 ends at 8008 in M1X0,
// and the REP at 800A ends at 800C back in M0X0. 'runs on' must name both that end address and a
// key in the new context. The expect lines check bytes without making the key a special site.
TEST(Walk, RunsOnAcrossStretchesAndExpectedBytes) {
  Manifest m;
  SurfaceCases cases;
  std::string error;
  EXPECT_TRUE(walk(kBase,
                   kSimple + "run M0X0 00:8000-8006 runs on 00:8008\nrun M1X0 00:8008-800A runs on 00:800C\n"
                             "run M0X0 00:800C\nexpect 00:800C M0X0 20 00 80\nexpect 00:8008 M1X0 A9 12\n",
                   &cases, &error, &m))
      << error;
}

// The counts follow from the seven instructions of kCode. The two LDA split into the 16-bit one at
// 8000 and the 8-bit one at 8008, and the indented lines narrow the line above them. Window
// 8000-8007 holds LDA, STA and SEP, so 'imm' is 2 there: the operand of SEP counts as an
// immediate. 'mem' finds just the STA, as a JSR operand counts under 'addr'. The handler site at
// 8003 stays in the counts as the instruction it replaces.
TEST(Walk, CountsCasesByKindWidthFormAndValue) {
  Manifest m;
  SurfaceCases cases;
  std::string error;
  EXPECT_TRUE(walk(kBase,
                   kGood + "site 00:8003 M0X0 handler h expect 8D 00 20  # counted as its STA\n"
                           "group g\nwindow 00:8000-8007 group g\n"
                           "occurs LDA 2\n  16-bit imm 1\n  8-bit imm 1\n"
                           "occurs in g STA abs 16-bit 1\n"
                           "occurs REP,SEP $20 2\n"
                           "occurs JSR addr 1\n"
                           "occurs RTS m8 1\n"
                           "occurs mem 1\n"
                           "occurs 7\n"
                           "occurs in g imm 2\n",
                   &cases, &error, &m))
      << error;
}

// Each refusal names the part of the contract that the bytes break.
TEST(Walk, RefusesImagesThatBreakTheContracts) {
  const struct {
    const char* name;
    size_t size;
    void (*damage)(std::vector<uint8_t>&);
    bool refix;  // the checksum fixed again after the damage
    const char* error;
  } rows[] = {
      {"Headered", 524800, nullptr, false,
       "i.sfc holds 524,800 bytes, 512 more than the image, as a copier header adds: the image is exactly 524,288 "
       "bytes, without one"},
      {"Truncated", 262144, nullptr, false,
       "i.sfc holds 262,144 bytes, 262,144 fewer than the image: the image is exactly 524,288 bytes"},
      {"Longer", 1048576, nullptr, false, "i.sfc holds 1,048,576 bytes: the image is exactly 524,288 bytes"},
      {"Title", 524288, [](std::vector<uint8_t>& i) { i[0x7FC0] = 'X'; }, true,
       "i.sfc: its header's title begins \"XANTORIX\", not \"VANTORIX\""},
      {"MapMode", 524288, [](std::vector<uint8_t>& i) { i[0x7FD5] = 0x21; }, true,
       "i.sfc: its header's map mode is $21, not $20"},
      {"Destination", 524288, [](std::vector<uint8_t>& i) { i[0x7FD9] = 0x02; }, true,
       "i.sfc: its header's destination code is $02, not $01"},
      {"ResetVector", 524288, [](std::vector<uint8_t>& i) { i[0x7FFD] = 0x90; }, true,
       "i.sfc: its reset vector is $9000, not $8000"},
      {"OneByte", 524288, [](std::vector<uint8_t>& i) { i[0x100] ^= 1; }, false,
       "i.sfc: its bytes add up to $"},
      {"Complement", 524288, [](std::vector<uint8_t>& i) { ++i[0x7FDC], --i[0x7FDD]; }, false,  // the same sum
       "i.sfc: its header's checksum complement is $"},
  };
  for (const auto& row : rows) {
    std::vector<uint8_t> bytes = image_bytes({});
    // Cuts the image short or extends it with zero bytes. The rows of the regular size pass
    // through unchanged.
    bytes.resize(row.size);
    if (row.damage) row.damage(bytes);
    // Changing a header byte also changes the byte sum. Fixing the checksum again leaves the
    // header field as the only thing wrong, so the row tests that field's own check. The last two
    // rows skip this because the checksum itself is what they break.
    if (row.refix) synthetic_fix_checksum(bytes);
    Image image;
    std::string error;
    EXPECT_FALSE(image_accept("i.sfc", bytes, &image, &error)) << row.name;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It lets the checksum rows stop at "$" and leave out the computed values.
    EXPECT_EQ(error.rfind(row.error, 0), 0u) << row.name << ": " << error;
  }
  // The same image without damage must pass. Otherwise the refusals above could come from a flaw
  // in the synthetic image and not from the damage.
  Image image;
  std::string error;
  EXPECT_TRUE(image_accept("d.sfc", image_bytes({}), &image, &error)) << error;
  EXPECT_EQ(std::strlen(image.digest), 64u);
}

// Loads the manifests ("a", "b", ...) as one run, imports their sites, walks each on the image and
// checks them across surfaces.
struct Surfaces {
  // Kept as a member together with the manifests, since the results in `walked` point into them
  // and the tests read both after go() returns.
  Image image;
  std::vector<Manifest> manifests;
  std::vector<SurfaceCases> walked;
  std::string error;
  // Manifest number i is named by a letter, 0 as "a" and 1 as "b", which is what "a:6" or "b:5" in
  // a message refers to. The first failing stage ends the run with 0 and its message in `error`.
  // The comparison across surfaces comes last because it needs every surface walked.
  int go(const std::vector<Patch>& patches, const std::vector<std::string>& texts) {
    if (!image_accept("t.sfc", image_bytes(patches), &image, &error)) return 0;
    // Sized once, before the addresses of its elements go into `run`. Growing it inside the loop
    // could move the manifests and leave those pointers dangling.
    manifests.resize(texts.size());
    std::vector<Manifest*> run;
    for (size_t i = 0; i < texts.size(); ++i) {
      if (!manifest_parse(std::string(1, char('a' + i)), texts[i], &manifests[i], &error)) return 0;
      run.push_back(&manifests[i]);
    }
    // Imports come before the first walk, so that a site taken from another surface is checked
    // against the image and tied to its case just like a line of the surface itself. The manifests
    // are passed as pointers because the imported sites are added to them in place.
    if (!import_sites(run, &error)) return 0;
    walked.resize(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
      if (!walk_surface(manifests[i], image, &walked[i], &error)) return 0;
    return check_surfaces(walked, &error);
  }
};

// The second surface of most rows, of another family than w. It is four lines long, so a row's
// first line is b:5 and its second b:6.
const std::string kOther = "surface r\nfamily rom_wide\ndefault \"x\"\nshard 00:8000\n";

// The texts become surfaces "a", "b" and so on in order, with the one under test first. Unlike in
// Mismatch, the error is compared as a whole, so a row must spell out the surface, the key and the
// line references of both manifests.
struct Across {
  const char* name;
  std::vector<std::string> texts;
  const char* error;  // empty: the run passes
};

class AcrossSurfaces : public ::testing::TestWithParam<Across> {};

TEST_P(AcrossSurfaces, HoldOrNameTheKeyAndBothLines) {
  Surfaces run;
  // The NOP at 8010 gives a row a key just outside the range 8000-800F, to show that 'same
  // surface' ignores what the other surface holds beyond it.
  const int ok = run.go(with(with(kBase, {0, 0x8010, {0xEA}}), {0, 0x9000, {0xEA}}), GetParam().texts);
  if (GetParam().error[0] == 0) {
    EXPECT_TRUE(ok) << run.error;
  } else {
    EXPECT_FALSE(ok);
    EXPECT_EQ(run.error, GetParam().error);
  }
}

// kBase: M0X0 8000-8006, M1X0 8008-800A, M0X0 800C, then RTS at 800F.
const std::string kSame = kHead + "same surface r 00:8000-800F\nshard 00:8000\n";  // 'same' at line 4
const std::string kFrom = kHead + "sites from r\nshard 00:8000\n";                  // 'sites from' at line 4

// Keys are compared with their context: in ContextDiffersAtOneAddress both surfaces hold 800F, one
// as M0X0 and the other as M1X0, and that counts as a missing key. An imported site is reported by
// both lines, "b:6 via a:4": where it is written and which line takes it. A clash with an own line
// is refused even if both expect the same bytes. An imported site whose address is in w's shard
// but in none of its parts is refused as well, not dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, AcrossSurfaces,
    ::testing::Values(
        Across{"SameKeys", {kSame + "run M0X0 00:8000-8006\n", kOther + "run M0X0 00:8000-8006\nrun M0X0 00:8010\n"}, ""},
        Across{"OneKeyMoreHere",
               {kSame + "run M0X0 00:8000-8006\n", kOther + "run M0X0 00:8003-8006\n"},
               "surface w: 00:8000 M0X0: a key of w (a:6) but not of r; 'same surface r 00:8000-800F' (a:4)"},
        Across{"OneKeyMoreThere",
               {kSame + "run M0X0 00:8003-8006\n", kOther + "run M0X0 00:8000-8006\n"},
               "surface w: 00:8000 M0X0: a key of r (b:5) but not of w; 'same surface r 00:8000-800F' (a:4)"},
        Across{"ContextDiffersAtOneAddress",
               {kSame + "run M0X0 00:8000-8006\nrun M0X0 00:800F\n",
                kOther + "run M0X0 00:8000-8006\nrun M1X0 00:800F\n"},
               "surface w: 00:800F M0X0: a key of w (a:7) but not of r; 'same surface r 00:8000-800F' (a:4)"},
        Across{"SameSurfaceMissing", {kSame + "run M0X0 00:8000-8006\n"},
               "surface w: 'same surface' needs the manifest of surface r (a:4)"},
        Across{"SiteImported",
               {kFrom + "run M0X0 00:8000-8006\n",
                kOther + "run M0X0 00:8000-8006\nsite 00:8003 M0X0 handler h expect 8D 00 20  # why\n"},
               ""},
        Across{"ImportedBytesChecked",
               {kFrom + "run M0X0 00:8000-8006\n",
                kOther + "run M0X0 00:8000-8006\nsite 00:8003 M0X0 handler h expect 8D 00 21  # why\n"},
               "surface w: 00:8003 M0X0: the special site holds 8D 00 20 (STA $2000), the manifest expects 8D 00 21 "
               "(b:6 via a:4)"},
        Across{"ImportClashesWithAnOwnLine",
               {kFrom + "run M0X0 00:8000-8006\nsite 00:8003 M0X0 handler g expect 8D 00 20  # mine\n",
                kOther + "run M0X0 00:8000-8006\nsite 00:8003 M0X0 handler h expect 8D 00 20  # why\n"},
               "a:7: the site at 00:8003 M0X0 is also a site of surface r (b:6), which 'sites from' at line 4 takes"},
        Across{"ImportOutsideTheParts",
               {kFrom + "run M0X0 00:8000-8006\n", kOther + "run M1X0 00:8008\nsite 00:8008 M1X0 handler h expect A9 12  # why\n"},
               "b:6 via a:4: the site at 00:8008 M1X0 lies in no stretch part of its context"},
        Across{"ImportFromAnUnknownSurface", {kFrom + "run M0X0 00:8000-8006\n"},
               "a:4: 'sites from' needs the manifest of surface r"}),
    [](const ::testing::TestParamInfo<Across>& info) { return info.param.name; });

TEST(Walk, ImportedSitesAreTheOwnLinesInTheShards) {
  Surfaces run;
  const std::string other = "surface r\nfamily rom_wide\ndefault \"x\"\nshard 00:8000\nshard 00:9000\n"
                            "run M0X0 00:8000-8006\nrun M0X0 00:9000\n"
                            "site 00:8003 M0X0 handler h expect 8D 00 20  # the store\n"
                            "skip 00:9000 M0X0 if p to 9000 expect EA  # outside w's shards\n";
  ASSERT_TRUE(run.go(with(kBase, {0, 0x9000, {0xEA}}), {kFrom + "run M0X0 00:8000-8006\n", other})) << run.error;
  const Manifest& w = run.manifests[0];
  ASSERT_EQ(w.sites.size(), 1u);
  EXPECT_EQ(w.sites[0].handler, "h");
  EXPECT_EQ(w.sites[0].reason, "the store");
  EXPECT_EQ(w.sites[0].from, "r");
  EXPECT_EQ(site_where(w, w.sites[0]), "b:8 via a:4");
  // The case points at w's own copy of the site, not at the line in r's manifest.
  EXPECT_EQ(run.walked[0].cases[1].site, &w.sites[0]);
}

// Surface w holds 8000, 8003 and 8006, and r holds just 8003, so two keys of w lie outside the
// family rom_wide.
TEST(Walk, OutsideCountsKeysThatTheOtherSurfacesLack) {
  Image image;
  std::string error;
  ASSERT_TRUE(image_accept("t.sfc", image_bytes(kBase), &image, &error)) << error;
  Manifest a, b;
  ASSERT_TRUE(manifest_parse("a", kHead + "outside family rom_wide keys 2\nshard 00:8000\nrun M0X0 00:8000-8006\n", &a,
                             &error))
      << error;
  ASSERT_TRUE(manifest_parse("b",
                             "surface r\nfamily rom_wide\ndefault \"x\"\nshard 00:8000\nrun M0X0 00:8003\n", &b,
                             &error))
      << error;
  std::vector<SurfaceCases> all(2);
  ASSERT_TRUE(walk_surface(a, image, &all[0], &error)) << error;
  ASSERT_TRUE(walk_surface(b, image, &all[1], &error)) << error;
  EXPECT_TRUE(check_surfaces(all, &error)) << error;

  // The count is changed in the parsed manifest and the check is repeated without a new walk. This
  // works because the results refer to their manifest and don't hold a copy of the count.
  a.outside[0].keys = 3;
  EXPECT_FALSE(check_surfaces(all, &error));
  EXPECT_EQ(error, "surface w: 2 keys lie outside rom_wide, the manifest says 3 (a:4)");
  // With r gone, all three keys of w would lie outside, which is the very number now stated. The
  // check must still fail: a missing manifest is reported and not treated as a family without
  // keys.
  all.pop_back();
  EXPECT_FALSE(check_surfaces(all, &error));
  EXPECT_EQ(error, "surface w: 'outside' needs the manifest of family rom_wide (a:4)");
}

}  // namespace
}  // namespace recomp

namespace recomp {
namespace {

// Work-RAM code: LDA $002134, STA $0200,Y, RTL at 09:899A, copied to 7E:2000.
const std::vector<Patch> kWramImage = {{0x09, 0x899A, {0xAF, 0x34, 0x21, 0x00, 0x99, 0x00, 0x02, 0x6B}}};
const std::string kWramHead =
    "surface w\nfamily step\nstep wram_code_step\ndefault \"Unknown Version 22 executable-WRAM fixed context.\"\n"
    "check bytes \"Version 22 executable-WRAM instruction bytes changed outside the frozen epoch.\"\n";
const std::string kWram = kWramHead +
                          "copy 7E:2000-20FF from 09:899A\n"
                          "run M0X0 7E:2000-2007 keys 3\n"
                          "site 7E:2000 M0X0 handler h expect AF 34 21 00  # hand-written\n"
                          "expect 7E:2007 M0X0 6B\n"
                          "operand 7E:2004 M0X0 expect 99  # written before it runs\n";

// Addresses in the keys are those in work RAM, while the bytes come from 09:899A in the image. The
// handler and the operand line both end up as the site of their case and differ in kind. The STA
// keeps its full length of 3 although its operand line names one byte.
TEST(Walk, WorkRamCodeIsTheCopysImageBytes) {
  Manifest m;
  SurfaceCases cases;
  std::string error;
  ASSERT_TRUE(walk(kWramImage, kWram, &cases, &error, &m)) << error;
  ASSERT_EQ(cases.cases.size(), 3u);
  const Case& load = cases.cases[0];
  EXPECT_EQ(load.key, 0x007E2000u);
  EXPECT_EQ(std::vector<uint8_t>(load.bytes, load.bytes + 4), (std::vector<uint8_t>{0xAF, 0x34, 0x21, 0x00}));
  ASSERT_NE(load.site, nullptr);
  EXPECT_EQ(load.site->kind, SiteKind::Handler);
  ASSERT_NE(cases.cases[1].site, nullptr);
  EXPECT_EQ(cases.cases[1].site->kind, SiteKind::Operand);
  EXPECT_EQ(cases.cases[1].length, 3);
  EXPECT_EQ(cases.cases[2].bytes[0], 0x6B);
}

// The copied range limits what can be decoded: 2000-2005 holds six bytes, and the STA at 2004
// would need 2006 too. Operand lines are refused on a long load and on a jump even though the
// expected opcode matches, since the addressing form decides. The source range has the length of
// the target: 2000-20FF from 40:8000 asks for 40:8000-80FF.
INSTANTIATE_TEST_SUITE_P(
    WorkRam, WalkMismatch,
    ::testing::Values(
        Mismatch{"ExpectReadsTheCopy", kWramImage, replace(kWram, "expect 7E:2007 M0X0 6B", "expect 7E:2007 M0X0 60"),
                 "7E:2007 M0X0: the key holds 6B (RTL), the manifest expects 60 (w.manifest:9)"},
        Mismatch{"SiteReadsTheCopy", kWramImage, replace(kWram, "expect AF 34 21 00", "expect AF 35 21 00"),
                 "7E:2000 M0X0: the special site holds AF 34 21 00 (LDA $002134), the manifest expects AF 35 21 00"},
        Mismatch{"OperandOnALongLoad", kWramImage,
                 kWramHead + "copy 7E:2000-20FF from 09:899A\nrun M0X0 7E:2000\noperand 7E:2000 M0X0 expect AF  # no\n",
                 "7E:2000 M0X0: a run-time operand is an immediate or an abs, abs,X or abs,Y data operand"},
        Mismatch{"OperandOnAJump", {{0x09, 0x899A, {0x4C, 0x00, 0x20}}},
                 kWramHead + "copy 7E:2000-20FF from 09:899A\nrun M0X0 7E:2000\noperand 7E:2000 M0X0 expect 4C  # no\n",
                 "7E:2000 M0X0: a run-time operand is an immediate or an abs, abs,X or abs,Y data operand"},
        Mismatch{"InstructionPastItsCopy", kWramImage,
                 kWramHead + "copy 7E:2000-2005 from 09:899A\nrun M0X0 7E:2000-2004\n",
                 "7E:2004 M0X0: STA (opcode $99, 3 bytes) runs past the end of its copy (w.manifest:7)"},
        Mismatch{"CopyOutsideTheImage", kWramImage, kWramHead + "copy 7E:2000-20FF from 40:8000\nrun M0X0 7E:2000\n",
                 "surface w: the copy's source 40:8000-80FF lies outside the image (w.manifest:6)"}),
    [](const ::testing::TestParamInfo<Mismatch>& info) { return info.param.name; });

// A surface that shares the keys and cases of the work-RAM surface r ('shares r' at line 6, its
// first part at line 8; r's part at line 7).
const std::string kSharer = replace(replace(kWramHead, "surface w", "surface e"), "wram_code_step", "wram_epoch3_step") +
                            "shares r\ncopy 7E:2000-20FF from 09:899A\n";
// Copies the same image bytes as kSharer, so the cases of the two surfaces agree until a row
// changes one side. The step lines differ in both texts and TheSameCases still passes, so the
// step's name is no part of the comparison.
const std::string kShared = replace(kWramHead, "surface w", "surface r") + "copy 7E:2000-20FF from 09:899A\n";
const std::string kOperand = "operand 7E:2004 M0X0 expect 99  # written before it runs\n";

// Takes rows of the same form as AcrossSurfaces but has its own test body, because these surfaces
// run on the work-RAM image.
class SharedCases : public ::testing::TestWithParam<Across> {};

TEST_P(SharedCases, AreTheSameOrTheFirstKeyIsNamed) {
  Surfaces run;
  const int ok = run.go(kWramImage, GetParam().texts);
  if (GetParam().error[0] == 0) {
    EXPECT_TRUE(ok) << run.error;
  } else {
    EXPECT_FALSE(ok);
    EXPECT_EQ(run.error, GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    WorkRam, SharedCases,
    ::testing::Values(
        Across{"TheSameCases",
               {kSharer + "run M0X0 7E:2000-2007\n" + kOperand, kShared + "run M0X0 7E:2000-2007\n" + kOperand}, ""},
        Across{"AKeyThatTheOtherLacks",
               {kSharer + "run M0X0 7E:2000-2007\n", kShared + "run M0X0 7E:2004-2007\n"},
               "surface e: 7E:2000 M0X0: a key of e (a:8) but not of r; 'shares r' (a:6)"},
        Across{"AKeyThatOnlyTheOtherHas",
               {kSharer + "run M0X0 7E:2004-2007\n", kShared + "run M0X0 7E:2000-2007\n"},
               "surface e: 7E:2000 M0X0: a key of r (b:7) but not of e; 'shares r' (a:6)"},
        Across{"ARangeTakesPartOfTheOther",
               {replace(kSharer, "shares r\n", "shares r 7E:2004-2007\n") + "run M0X0 7E:2004-2007\n",
                kShared + "run M0X0 7E:2000-2007\n"},
               ""},
        Across{"AKeyOutsideTheRanges",
               {replace(kSharer, "shares r\n", "shares r 7E:2004-2007\n") + "run M0X0 7E:2000-2007\n",
                kShared + "run M0X0 7E:2000-2007\n"},
               "surface e: 7E:2000 M0X0: a key of e (a:8) outside the ranges of 'shares r 7E:2004-2007' (a:6)"},
        Across{"ARunTimeOperandOnlyHere",
               {kSharer + "run M0X0 7E:2000-2007\n" + kOperand, kShared + "run M0X0 7E:2000-2007\n"},
               "surface e: 7E:2004 M0X0: the case differs from the one of r in its compared bytes: 99 ?? ?? against "
               "99 00 02 (a:8, b:7); 'shares r' (a:6)"},
        Across{"NoByteCheckHere",
               {replace(kSharer, "check bytes", "# check bytes") + "run M0X0 7E:2000-2007\n", kShared + "run M0X0 7E:2000-2007\n"},
               "surface e: 7E:2000 M0X0: the case differs from the one of r in its compared bytes: none against "
               "AF 34 21 00 (a:8, b:7); 'shares r' (a:6)"},
        Across{"AHandlerOnlyThere",
               {kSharer + "run M0X0 7E:2000-2007\n",
                kShared + "run M0X0 7E:2000-2007\nsite 7E:2000 M0X0 handler h expect AF 34 21 00  # hand-written\n"},
               "surface e: 7E:2000 M0X0: the case differs from the one of r in its special site: none against handler h "
               "(a:8, b:7); 'shares r' (a:6)"},
        Across{"ATranslationThatDiffers",
               {replace(replace(kSharer, "frozen epoch.", "epoch."), "shares r\n", "shares r 7E:2007-2007\n") +
                    "run M0X0 7E:2007\n",
                kShared + "run M0X0 7E:2000-2007\n"},
               "surface e: 7E:2007 M0X0: the case differs from the one of r in its translation, line 2: `return "
               "core_fail(core, \"Version 22 executable-WRAM instruction bytes changed outside the epoch.\", \"7E:2007\");` "
               "against `return core_fail(core, \"Version 22 executable-WRAM instruction bytes changed outside the frozen "
               "epoch.\", \"7E:2007\");` (a:8, b:7); 'shares r 7E:2007-2007' (a:6)"},
        Across{"TheSharedSurfaceMissing", {kSharer + "run M0X0 7E:2004-2007\n"},
               "surface e: 'shares' needs the manifest of surface r (a:6)"}),
    [](const ::testing::TestParamInfo<Across>& info) { return info.param.name; });

}  // namespace
}  // namespace recomp
