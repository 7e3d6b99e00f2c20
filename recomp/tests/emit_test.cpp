/*
 * Checks the C++ text that the emitter produces from manifests and a cartridge image. The helpers
 * build a synthetic image, have it accepted, parse a manifest and walk its surface over that
 * image, in that order, since the walk needs both results. emit_surfaces then fills a map from
 * file name to text, and the tests search those texts for exact fragments, so a change of spacing
 * in the generated code fails them too. Manifests and walked cases travel as two parallel vectors,
 * entry i of one belonging to entry i of the other. Error rows compare whole messages, including
 * the manifest line they name.
 */
#include "recomp/emit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/surfaces.h"
#include "testing/cartridge_header.h"
#include "testing/temp_dir.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

// Bank 00 shows its 32 KB at 8000-FFFF, so `address` must be at least 0x8000: 0x8800 lands at file
// offset 0x800. The checksum is computed last because it covers both the code and the header. The
// header goes in after the code and would overwrite code placed under it.
std::vector<uint8_t> image_with(uint16_t address, const std::vector<uint8_t>& code) {
  std::vector<uint8_t> img(524288, 0);
  std::memcpy(img.data() + (address - 0x8000), code.data(), code.size());
  synthetic_write_header(img);
  synthetic_fix_checksum(img);
  return img;
}

const char kReentry[] =
    "surface demo\nfamily reentry\ndefault \"Unknown Version 22 post-WRAM ROM re-entry context in shard.\"\n"
    "shard 00:8800\nrun M0X0 00:8800-8806\n"
    "site 00:8803 M0X0 handler demo_hook expect 8D 00 20  # hand-written\n"
    "skip 00:8806 M0X0 if demo_skip to 8800 expect 60  # asks first\n";

// `manifests` holds a pointer to the struct's own `manifest`, so a copied or moved Translated
// would still point into the old one. That is why the helpers fill it in place.
struct Translated {
  Manifest manifest;
  Image image;
  std::vector<SurfaceCases> walked;
  std::vector<const Manifest*> manifests;
};

// `code` at `address` of bank 00, walked under `manifest`; by default LDA #$1234, STA $2000,
// RTS at 00:8800 under kReentry.
void translate(Translated* t, uint16_t address = 0x8800,
               const std::vector<uint8_t>& code = {0xA9, 0x34, 0x12, 0x8D, 0x00, 0x20, 0x60},
               const char* manifest = kReentry) {
  // ASSERT_TRUE returns from this helper alone, not from the test that called it. A test that must
  // stop with it wraps the call in ASSERT_NO_FATAL_FAILURE.
  std::string error;
  ASSERT_TRUE(image_accept("t.sfc", image_with(address, code), &t->image, &error)) << error;
  ASSERT_TRUE(manifest_parse("demo.manifest", manifest, &t->manifest, &error)) << error;
  // The slot must exist before the walk, which writes through a pointer to it.
  t->walked.resize(1);
  ASSERT_TRUE(walk_surface(t->manifest, t->image, &t->walked[0], &error)) << error;
  t->manifests = {&t->manifest};
}

TEST(Emit, WithoutAnImageEveryListedSymbolFailsClosed) {
  Outputs out;
  std::string error;
  ASSERT_TRUE(emit_surfaces(surface_list(), {}, {}, nullptr, &out, &error)) << error;
  // Both sides become sets, so the order of the surface list plays no part; a missing file and a
  // surplus one both fail the comparison.
  std::set<std::string> names;
  for (const auto& [name, text] : out) names.insert(name);
  const std::vector<std::string> expected = output_names(surface_list());
  EXPECT_EQ(names, std::set<std::string>(expected.begin(), expected.end()));

  const std::string& shard = out.at("reentry/shard_00_8000.cpp");
  EXPECT_NE(shard.find("return core_fail(core, \"" + std::string(kReentryUnknownContext) + "\", nullptr);"),
            std::string::npos);
  // With no cases the lookup still has to compile and answer no for each key, hence the unused
  // parameter cast to void.
  EXPECT_NE(shard.find("int reentry_has_context_00_8000(ContextKey key) {\n  (void)key;\n  return 0;\n}"),
            std::string::npos);
  EXPECT_NE(out.at("rom_wide/shard_0F_8000.cpp").find(kRomWideUnknownContext), std::string::npos);
  EXPECT_NE(out.at("steps/later_interrupt_step.cpp").find("Unknown Version 22 later interrupt fixed context."),
            std::string::npos);
  EXPECT_NE(out.at("cycle_table.cpp").find("table{nullptr, 0}"), std::string::npos);
  EXPECT_NE(out.at("accepted_digest.cpp").find("return \"\";"), std::string::npos);
}

// The cycle table packs each entry as the key shifted left by four bits with the cycles in the low
// digit: key 0x00008803 with 5 cycles gives 0x00088035. The three entries are searched as one
// string, so they must also stand next to each other in key order.
TEST(Emit, TranslatesTheManifestsPagesAndFillsTheRest) {
  Translated t;
  translate(&t);
  Outputs out;
  std::string error;
  ASSERT_TRUE(emit_surfaces(surface_list(), t.manifests, t.walked, &t.image, &out, &error)) << error;
  const std::string& shard = out.at("reentry/shard_00_8800.cpp");
  EXPECT_NE(shard.find("case 0x00008800u: {  // 00:8800 M0X0 LDA #$1234"), std::string::npos);
  EXPECT_NE(shard.find("return demo_hook(core);"), std::string::npos);
  EXPECT_NE(shard.find("int demo_hook(StaticCore* core);"), std::string::npos);
  // This page is in the surface list but the manifest claims nothing of it, so its file is still
  // written, without a single case.
  EXPECT_EQ(out.at("reentry/shard_00_9000.cpp").find("case "), std::string::npos);
  EXPECT_NE(out.at("accepted_digest.cpp").find(t.image.digest), std::string::npos);
  EXPECT_NE(shard.find("int demo_skip(const StaticCore* core);"), std::string::npos);
  // The skip question has to come before the body of the RTS: when demo_skip answers yes, the case
  // retires to 8800 and nothing of the instruction has run. The `uint16_t v;` at the end of the
  // fragment pins that order.
  EXPECT_NE(shard.find("// 00:8806 M0X0 RTS\n      // asks first\n      if (demo_skip(core)) return sc_retire(core, 0x8800);\n"
                       "      uint16_t v;"),
            std::string::npos);
  EXPECT_NE(out.at("surface_sites.h").find("int plain_00_8803_M0X0(StaticCore* core);"), std::string::npos);
  // LDA # (3 cycles with a 16-bit immediate), the hooked STA abs (5) and RTS (6).
  EXPECT_NE(out.at("cycle_table.cpp").find("0x00088003u, 0x00088035u, 0x00088066u,"), std::string::npos);

  // The same input must give the same text byte for byte; otherwise write_outputs, which compares
  // contents, would rewrite files on a build where nothing changed.
  Outputs again;
  ASSERT_TRUE(emit_surfaces(surface_list(), t.manifests, t.walked, &t.image, &again, &error)) << error;
  EXPECT_EQ(out, again);
}

// A step function over two 1 KB pages: one function per page behind a switch on the page, each
// failing closed for the keys it lacks.
TEST(Emit, StepFunctionSplitsItsCasesByPage) {
  Translated t;
  // The start is chosen so that the code straddles a page border: LDA fills 8BFD-8BFF, STA starts
  // at 8C00 and RTS is at 8C03. One case falls in the lower page and two in the upper.
  ASSERT_NO_FATAL_FAILURE(translate(&t, 0x8BFD, {0xA9, 0x34, 0x12, 0x8D, 0x00, 0x20, 0x60},
                                    "surface s\nfamily step\nstep later_interrupt_step\n"
                                    "default \"Unknown Version 22 later interrupt fixed context.\"\n"
                                    "run M0X0 00:8BFD-8C03\n"));
  Outputs out;
  std::string error;
  ASSERT_TRUE(emit_surfaces(surface_list(), t.manifests, t.walked, &t.image, &out, &error)) << error;
  const std::string& step = out.at("steps/later_interrupt_step.cpp");
  const size_t low = step.find("static int later_interrupt_step_00_8800(StaticCore* core, ContextKey key) {");
  const size_t high = step.find("static int later_interrupt_step_00_8C00(StaticCore* core, ContextKey key) {");
  const size_t main = step.find("int later_interrupt_step(StaticCore* core) {");
  ASSERT_NE(low, std::string::npos);
  ASSERT_NE(high, std::string::npos);
  ASSERT_NE(main, std::string::npos);
  // Positions in the text stand in for membership: a case belongs to the function whose head comes
  // before it and whose successor's head comes after it. So 8BFD must lie between `low` and
  // `high`, and 8C00 and 8C03 between `high` and `main`.
  EXPECT_LT(low, step.find("case 0x00008BFDu:"));
  EXPECT_GT(high, step.find("case 0x00008BFDu:"));
  EXPECT_LT(high, step.find("case 0x00008C00u:"));
  EXPECT_LT(step.find("case 0x00008C03u:"), main);
  // The switch value is the key divided by 1 KB: 0x8BFD >> 10 is 0x22 and 0x8C00 >> 10 is 0x23.
  // The search starts at `main`, so a match inside a page function does not count.
  EXPECT_NE(step.find("    case 0x0022u:\n      return later_interrupt_step_00_8800(core, key);", main), std::string::npos);
  EXPECT_NE(step.find("    case 0x0023u:\n      return later_interrupt_step_00_8C00(core, key);", main), std::string::npos);
  // Three defaults: one per page and the page switch's own.
  size_t defaults = 0;
  for (size_t at = step.find("default:"); at != std::string::npos; at = step.find("default:", at + 1)) ++defaults;
  EXPECT_EQ(defaults, 3u);
}

// A re-entry page's cases go on to their successors of the same page when given a chain: each
// chained exit retires, asks sc_chain with the successor's key and cycles, and jumps to the
// successor's label; a successor on another page is a plain retirement, and only a successor
// carries a label.
TEST(Emit, ReentryCasesChainToTheirSuccessorsOfThePage) {
  // The instructions start at 8800, 8803, 8804, 8807 and 8809. The BNE operand FA is -6, counted
  // from the address after the branch: 8809 - 6 = 8803, the INX. Both ways out of the branch
  // therefore stay on the page, while the JMP leaves it.
  Translated t;
  // LDX #$0000, INX, CPX #$0010, BNE $8803, JMP $9000.
  ASSERT_NO_FATAL_FAILURE(translate(&t, 0x8800, {0xA2, 0x00, 0x00, 0xE8, 0xE0, 0x10, 0x00, 0xD0, 0xFA, 0x4C, 0x00, 0x90},
                                    "surface demo\nfamily reentry\ndefault \"Unknown Version 22 post-WRAM ROM re-entry "
                                    "context in shard.\"\nshard 00:8800\nrun M0X0 00:8800-8809\n"));
  Outputs out;
  std::string error;
  ASSERT_TRUE(emit_surfaces(surface_list(), t.manifests, t.walked, &t.image, &out, &error)) << error;
  const std::string& shard = out.at("reentry/shard_00_8800.cpp");
  EXPECT_NE(shard.find("int reentry_cases_00_8800(StaticCore* core, ContextKey key, StepChain* chain) {\n  switch (key) {"),
            std::string::npos);
  // The 2 is the cost of the INX about to run, not the 3 cycles of the LDX just finished. The
  // retirement comes first, so the core already stands at 8803 when sc_chain is asked, and a
  // nonzero answer returns there instead of jumping.
  EXPECT_NE(shard.find("      sc_retire(core, 0x8803);\n      if (const int r = sc_chain(core, chain, 0x00008803u, 2)) return r;\n"
                       "      goto k_00008803;\n"),
            std::string::npos);
  EXPECT_NE(shard.find("    case 0x00008803u: {  // 00:8803 M0X0 INX\n    k_00008803:\n"), std::string::npos);
  // BNE: Z set falls through to the JMP, clear goes back to the INX.
  EXPECT_NE(shard.find("      if (cpu_flag_test(core, kFlagZ)) {\n        sc_retire(core, 0x8809);\n"
                       "        if (const int r = sc_chain(core, chain, 0x00008809u, 3)) return r;\n        goto k_00008809;\n"
                       "      }\n      sc_retire(core, 0x8803);\n"),
            std::string::npos);
  EXPECT_NE(shard.find("    k_00008809:\n      return sc_retire(core, 0x9000);\n"), std::string::npos);
  // Nothing on the page leads to 8800, so that case gets no label.
  EXPECT_EQ(shard.find("k_00008800"), std::string::npos);
  EXPECT_NE(shard.find("(core, cpu_context_key(core), nullptr);"), std::string::npos);
}

TEST(Emit, RewritesOnlyChangedFiles) {
  Translated t;
  translate(&t);
  Outputs out;
  std::string error;
  ASSERT_TRUE(emit_surfaces(surface_list(), t.manifests, t.walked, &t.image, &out, &error)) << error;
  TempDir dir;
  int written = 0;
  ASSERT_TRUE(write_outputs(dir.path().string(), out, &written, &error)) << error;
  // The folder starts empty, so each output counts as written.
  EXPECT_EQ(written, int(out.size()));
  ASSERT_TRUE(write_outputs(dir.path().string(), out, &written, &error)) << error;
  // Zero on the second pass also shows that the count is set anew by each call, not added to the
  // earlier one.
  EXPECT_EQ(written, 0);
  // The stream is a temporary, destroyed at the end of this statement, so the edit is flushed and
  // closed before write_outputs looks at the file.
  std::ofstream(dir.path() / "cycle_table.cpp", std::ios::trunc) << "// edited\n";
  ASSERT_TRUE(write_outputs(dir.path().string(), out, &written, &error)) << error;
  EXPECT_EQ(written, 1);
  std::ifstream in(dir.path() / "cycle_table.cpp");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), out.at("cycle_table.cpp"));
}

// Each text is parsed under the name m0, m1 and so on by its position, and `error` is the full
// message expected, with that name in it.
struct BadSet {
  const char* name;
  std::vector<std::string> texts;
  const char* error;
};

class ManifestSet : public ::testing::TestWithParam<BadSet> {};

TEST_P(ManifestSet, MustNameTheListsSymbolsOnce) {
  // Sized once up front: `ptrs` keeps addresses of the elements, which a growing vector would
  // invalidate.
  std::vector<Manifest> ms(GetParam().texts.size());
  std::vector<const Manifest*> ptrs;
  std::string error;
  for (size_t i = 0; i < ms.size(); ++i) {
    ASSERT_TRUE(manifest_parse("m" + std::to_string(i), GetParam().texts[i], &ms[i], &error)) << error;
    ptrs.push_back(&ms[i]);
  }
  EXPECT_FALSE(match_manifests(surface_list(), ptrs, &error));
  EXPECT_EQ(error, GetParam().error);
}

// Two lines, so after a `surface` line the shard comes fourth, which gives the `:4` in the
// messages below.
const std::string kRe = "family reentry\ndefault \"Unknown Version 22 post-WRAM ROM re-entry context in shard.\"\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ManifestSet,
    ::testing::Values(
        BadSet{"PageNotInTheList", {"surface a\n" + kRe + "shard 00:8C00\n"},
               "m0:4: reentry_shard_00_8C00 is not in the list of generated surfaces"},
        BadSet{"OtherDefaultText", {"surface a\nfamily rom_wide\ndefault \"Wrong.\"\nshard 00:8000\n"},
               "m0:4: the default text of rom_wide_shard_00_8000 must be \"Unknown Version 22 ROM-wide fixed "
               "W65C816 context in generated shard.\""},
        BadSet{"PageClaimedTwice", {"surface a\n" + kRe + "shard 00:8000\n", "surface b\n" + kRe + "shard 00:8000\n"},
               "m1:4: reentry_shard_00_8000 is also generated from m0"},
        BadSet{"SurfaceNamedTwice", {"surface a\n" + kRe, "surface a\n" + kRe},
               "m1: surface a is also defined by m0"},
        BadSet{"UnknownStep", {"surface s\nfamily step\nstep other_step\ndefault \"x\"\n"},
               "m0:2: other_step is not in the list of generated surfaces"},
        BadSet{"OtherByteCheckText",
               {"surface w\nfamily step\nstep wram_code_step\ndefault \"Unknown Version 22 executable-WRAM fixed "
                "context.\"\ncheck bytes \"Bytes changed.\"\n"},
               "m0:5: the text of 'check bytes' must be \"Version 22 executable-WRAM instruction bytes changed outside "
               "the frozen epoch.\""}),
    [](const ::testing::TestParamInfo<BadSet>& info) { return info.param.name; });

TEST(Emit, CaseListNamesEveryCaseWithItsStepFunction) {
  Translated t;
  translate(&t);
  const std::string list = emit_case_list(surface_list(), t.walked);
  EXPECT_NE(list.find("{0x00008800u, reentry_shard_00_8800, \"reentry_shard_00_8800\", \"demo\", 0},"),
            std::string::npos);
  EXPECT_NE(list.find("{0x00008803u, reentry_shard_00_8800, \"reentry_shard_00_8800\", \"demo\", 1},"),
            std::string::npos);
  EXPECT_NE(list.find("{0x00008806u, reentry_shard_00_8800, \"reentry_shard_00_8800\", \"demo\", 4},"),
            std::string::npos);
  // One case per instruction, not per byte: the seven bytes at 8800-8806 make three.
  EXPECT_NE(list.find("kGeneratedCaseCount = 3;"), std::string::npos);
}

// The search resumes one character after each hit, so overlapping matches count as well: "aa"
// occurs twice in "aaa".
size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A step surface that holds the demo page's code with its own handler at the same key.
std::string interrupt_manifest(const char* expect) {
  // The site is the sixth line, which the mismatch messages cite as li.manifest:6.
  return std::string("surface li\nfamily step\nstep later_interrupt_step\n"
                     "default \"Unknown Version 22 later interrupt fixed context.\"\nrun M0X0 00:8800-8806\n"
                     "site 00:8803 M0X0 handler li_hook expect ") +
         expect + "  # its own hook\n";
}

TEST(Emit, OnePlainFormPerKeyAndAForwardPerSurface) {
  Translated t;
  translate(&t);
  Manifest li;
  std::string error;
  ASSERT_TRUE(manifest_parse("li.manifest", interrupt_manifest("8D 00 20"), &li, &error)) << error;
  t.walked.emplace_back();
  ASSERT_TRUE(walk_surface(li, t.image, &t.walked.back(), &error)) << error;
  // Must be pushed in the same order as its walked cases above, since the two vectors are matched
  // by index.
  t.manifests.push_back(&li);
  Outputs out;
  ASSERT_TRUE(emit_surfaces(surface_list(), t.manifests, t.walked, &t.image, &out, &error)) << error;
  const std::string& header = out.at("surface_sites.h");
  // The forwards do not disturb this count: their names put `demo_` or `li_` between `int ` and
  // `plain_`, so the searched text does not occur in them.
  EXPECT_EQ(occurrences(header, "int plain_00_8803_M0X0(StaticCore* core);"), 1u);
  EXPECT_NE(header.find("inline int demo_plain_00_8803_M0X0(StaticCore* core) { return plain_00_8803_M0X0(core); }"),
            std::string::npos);
  EXPECT_NE(header.find("inline int li_plain_00_8803_M0X0(StaticCore* core) { return plain_00_8803_M0X0(core); }"),
            std::string::npos);
  const std::string& source = out.at("surface_sites.cpp");
  EXPECT_EQ(occurrences(source, "int plain_00_8803_M0X0(StaticCore* core) {"), 1u);
  EXPECT_NE(source.find("if (!bus_write16(core, sc_abs(core, 0x2000), core->a)) return 0;"), std::string::npos);
  // The leading underscore singles out the prefixed forwards; the shared form's name follows a
  // space.
  EXPECT_EQ(occurrences(source, "_plain_"), 0u) << "the forwards live in the header";
  // Only the plain form is shared; the step surface's case still calls its own handler, not
  // demo_hook.
  EXPECT_NE(out.at("steps/later_interrupt_step.cpp").find("return li_hook(core);"), std::string::npos);
}

TEST(Emit, HandlerSitesOfOneKeyExpectTheSameBytes) {
  for (const char* other : {"8D 00 21", "?? 00 20"}) {
    Manifest demo, li;
    std::string error;
    ASSERT_TRUE(manifest_parse("demo.manifest", kReentry, &demo, &error)) << error;
    ASSERT_TRUE(manifest_parse("li.manifest", interrupt_manifest(other), &li, &error)) << error;
    Outputs out;
    // Neither walked cases nor an image is given, so the conflict has to be found from the parsed
    // manifests alone.
    EXPECT_FALSE(emit_surfaces(surface_list(), {&li, &demo}, {}, nullptr, &out, &error));
    EXPECT_EQ(error, "surface li: 00:8803 M0X0: the handler site expects " + std::string(other) +
                         " (li.manifest:6), the one of surface demo 8D 00 20 (demo.manifest:6)");
  }
}

// Work-RAM code at 09:899A, copied to 7E:2000: LDA $002134, ADC #$1234 (run-time), the hook
// LDA $53 and STA $0200,Y (run-time).
const char kWram[] =
    "surface exec_wram\nfamily step\nstep wram_code_step\n"
    "default \"Unknown Version 22 executable-WRAM fixed context.\"\n"
    "check bytes \"Version 22 executable-WRAM instruction bytes changed outside the frozen epoch.\"\n"
    "copy 7E:2000-20FF from 09:899A\n"
    "run M0X0 7E:2000-2009\n"
    "operand 7E:2004 M0X0 expect 69  # the addend is written before it runs\n"
    "site 7E:2007 M0X0 handler hook expect A5 53  # asks the edition first\n"
    "operand 7E:2009 M0X0 expect 99  # the base is written before it runs\n";

void translate_wram(Translated* t) {
  std::string error;
  std::vector<uint8_t> img = image_with(0x8000, {0x00});
  const uint8_t code[] = {0xAF, 0x34, 0x21, 0x00, 0x69, 0x34, 0x12, 0xA5, 0x53, 0x99, 0x00, 0x02};
  // Each bank takes 0x8000 bytes of the file, so 09:899A lies at 0x48000 + 0x99A = 0x4899A.
  std::memcpy(img.data() + 0x09 * 0x8000 + 0x099A, code, sizeof code);
  // image_with fixed the checksum before these bytes went in, so it has to be computed again
  // before the image is offered.
  synthetic_fix_checksum(img);
  ASSERT_TRUE(image_accept("w.sfc", img, &t->image, &error)) << error;
  ASSERT_TRUE(manifest_parse("w.manifest", kWram, &t->manifest, &error)) << error;
  t->walked.resize(1);
  ASSERT_TRUE(walk_surface(t->manifest, t->image, &t->walked[0], &error)) << error;
  t->manifests = {&t->manifest};
}

// The cases come in address order: 2000, 2004, 2007, 2009. A fixed instruction compares all its
// bytes, because its operand is written into the generated code as a constant. One with an
// `operand` line compares the opcode alone and builds the operand when it runs: bytes 34 12 give
// 0x34 | 0x12 << 8 = 0x1234.
TEST(Emit, WorkRamCasesCheckTheirBytesFirstInAddressOrder) {
  Translated t;
  translate_wram(&t);
  const std::vector<Case>& cases = t.walked[0].cases;
  ASSERT_EQ(cases.size(), 4u);
  const std::string fail =
      "  return core_fail(core, \"Version 22 executable-WRAM instruction bytes changed outside the frozen epoch.\", ";
  // The whole text is compared, which fixes the order: the byte check stands before the bus read,
  // so changed code stops the case before it has had any effect.
  EXPECT_EQ(translate_case(cases[0], t.manifest),
            "      if (core->wram[0x2000] != 0xAF || core->wram[0x2001] != 0x34 || core->wram[0x2002] != 0x21 || "
            "core->wram[0x2003] != 0x00)\n"
            "      " + fail + "\"7E:2000\");\n"
            "      uint16_t v;\n"
            "      if (!bus_read16(core, 0x002134u, &v)) return 0;\n"
            "      cpu_set_a16(core, v);\n"
            "      cpu_set_nz16(core, v);\n"
            "      return sc_retire(core, 0x2004);\n");
  // A run-time operand: the opcode alone is compared, then the operand is read low byte first.
  EXPECT_EQ(translate_case(cases[1], t.manifest),
            "      if (core->wram[0x2004] != 0x69)\n"
            "      " + fail + "\"7E:2004\");\n"
            "      const uint16_t op = uint16_t(core->wram[0x2005] | core->wram[0x2006] << 8);  // the operand, from "
            "work RAM\n"
            "      cpu_adc16(core, op);\n"
            "      return sc_retire(core, 0x2007);\n");
  const std::string store = translate_case(cases[3], t.manifest);
  EXPECT_NE(store.find("if (!bus_write16(core, sc_abs_y(core, op), core->a)) return 0;"), std::string::npos) << store;

  Outputs out;
  std::string error;
  ASSERT_TRUE(emit_surfaces(surface_list(), t.manifests, t.walked, &t.image, &out, &error)) << error;
  const std::string& step = out.at("steps/wram_code_step.cpp");
  EXPECT_NE(step.find("// 7E:2004 M0X0 ADC #$1234, its operand read from work RAM"), std::string::npos);
  EXPECT_NE(step.find("return hook(core);"), std::string::npos);
  // The handler's plain form holds the check; its case calls the handler first.
  const std::string& sites = out.at("surface_sites.cpp");
  // Both bytes are compared here because the site states both, A5 53, and has no `operand` line.
  EXPECT_NE(sites.find("if (core->wram[0x2007] != 0xA5 || core->wram[0x2008] != 0x53)"), std::string::npos) << sites;
  EXPECT_NE(out.at("surface_sites.h").find("inline int exec_wram_plain_7E_2007_M0X0(StaticCore* core)"),
            std::string::npos);
  const std::string list = emit_case_list(surface_list(), t.walked);
  // The bank sits above the 16-bit address in the key, so 7E:2004 becomes 0x007E2004.
  EXPECT_NE(list.find("{0x007E2004u, wram_code_step, \"wram_code_step\", \"exec_wram\", 5},"), std::string::npos);
}

}  // namespace
}  // namespace recomp

namespace recomp {
namespace {

// The cycle table against the run's 'cycles' lines and 'nocycle' lines: the demo surface's three
// keys (LDA #, 3 cycles; STA abs, 5; RTS, 6), with a second surface of the same keys where given.
struct CycleRow {
  const char* name;
  std::string lines;  // after kReentry, from its line 8 on
  std::string other;  // a second surface ("s.manifest"), or empty
  const char* error;  // empty: the table is emitted
};

class CycleTable : public ::testing::TestWithParam<CycleRow> {};

TEST_P(CycleTable, HoldsWhatTheManifestsStateOrStops) {
  const CycleRow& row = GetParam();
  std::string error;
  Image image;
  ASSERT_TRUE(image_accept("t.sfc", image_with(0x8800, {0xA9, 0x34, 0x12, 0x8D, 0x00, 0x20, 0x60}), &image, &error));
  std::vector<Manifest> m(row.other.empty() ? 1 : 2);
  ASSERT_TRUE(manifest_parse("demo.manifest", kReentry + row.lines, &m[0], &error)) << error;
  if (!row.other.empty()) {
    ASSERT_TRUE(manifest_parse("s.manifest", row.other, &m[1], &error)) << error;
  }
  std::vector<SurfaceCases> walked(m.size());
  std::vector<const Manifest*> manifests;
  for (size_t i = 0; i < m.size(); ++i) {
    ASSERT_TRUE(walk_surface(m[i], image, &walked[i], &error)) << error;
    manifests.push_back(&m[i]);
  }
  Outputs out;
  const int ok = emit_surfaces(surface_list(), manifests, walked, &image, &out, &error);
  // An empty `error` marks a row that must succeed; the others must fail with exactly the text
  // given.
  if (row.error[0] == 0) {
    EXPECT_TRUE(ok) << error;
  } else {
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, row.error);
  }
}

const std::string kStep =
    "surface s\nfamily step\nstep later_interrupt_step\ndefault \"Unknown Version 22 later interrupt fixed context.\"\n"
    "run M0X0 00:8800-8806\n";

INSTANTIATE_TEST_SUITE_P(
    Table, CycleTable,
    ::testing::Values(
        CycleRow{"AsStated",
                 "cycles 3\ncycles 00 3\ncycles 00 M0X0 3\ncycles value 3 1\ncycles value 5 1\ncycles value 6 1\n", "",
                 ""},
        CycleRow{"Entries", "cycles 4\n", "", "the cycle table holds 3 entries, the manifest says 4 (demo.manifest:8)"},
        CycleRow{"ABank", "cycles 01 1\n", "", "the cycle table holds 0 entries of bank 01, the manifest says 1 (demo.manifest:8)"},
        CycleRow{"AContext", "cycles 00 3\ncycles 00 M1X0 1\ncycles 00 M0X0 2\n", "",
                 "the cycle table holds 3 entries of bank 00 under M0X0, the manifest says 2 (demo.manifest:10)"},
        CycleRow{"AValue", "cycles value 5 2\n", "",
                 "the cycle table holds 1 entry of value 5, the manifest says 2 (demo.manifest:8)"},
        CycleRow{"KeysLeftOutBothTimes", "nocycle M0X0 00:8800-8806 keys 3\ncycles 0\n",
                 kStep + "nocycle M0X0 00:8800-8806 keys 3\n", ""},
        CycleRow{"AKeyLeftOutGetsAnEntryElsewhere", "", kStep + "nocycle M0X0 00:8803 keys 1\n",
                 "surface demo: 00:8803 M0X0: the cycle table gets an entry for this key from this surface "
                 "(demo.manifest:5), which the 'nocycle' line of surface s leaves out (s.manifest:6)"},
        CycleRow{"StatedTwice", "cycles 3\n", kStep + "cycles 3\n",
                 "s.manifest: the cycle table is stated by demo.manifest already"}),
    [](const ::testing::TestParamInfo<CycleRow>& info) { return info.param.name; });

}  // namespace
}  // namespace recomp
