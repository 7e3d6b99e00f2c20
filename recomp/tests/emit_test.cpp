#include "recomp/emit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/surfaces.h"
#include "testing/cartridge_header.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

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
    "site 00:8803 M0X0 handler demo_hook expect 8D 00 20  # hand-written\n";

struct Translated {
  Manifest manifest;
  Image image;
  std::vector<SurfaceCases> walked;
  std::vector<const Manifest*> manifests;
};

// LDA #$1234, STA $2000, RTS at 00:8800.
void translate(Translated* t) {
  std::string error;
  ASSERT_TRUE(image_accept("t.sfc", image_with(0x8800, {0xA9, 0x34, 0x12, 0x8D, 0x00, 0x20, 0x60}), &t->image, &error))
      << error;
  ASSERT_TRUE(manifest_parse("demo.manifest", kReentry, &t->manifest, &error)) << error;
  t->walked.resize(1);
  ASSERT_TRUE(walk_surface(t->manifest, t->image, &t->walked[0], &error)) << error;
  t->manifests = {&t->manifest};
}

class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() /
            ("recomp-test-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(Emit, WithoutAnImageEveryListedSymbolFailsClosed) {
  Outputs out;
  std::string error;
  ASSERT_TRUE(emit_surfaces(surface_list(), {}, {}, nullptr, &out, &error)) << error;
  std::set<std::string> names;
  for (const auto& [name, text] : out) names.insert(name);
  const std::vector<std::string> expected = output_names(surface_list());
  EXPECT_EQ(names, std::set<std::string>(expected.begin(), expected.end()));

  const std::string& shard = out.at("reentry/shard_00_8000.cpp");
  EXPECT_NE(shard.find("return core_fail(core, \"" + std::string(kReentryUnknownContext) + "\", nullptr);"),
            std::string::npos);
  EXPECT_NE(shard.find("int reentry_has_context_00_8000(ContextKey key) {\n  (void)key;\n  return 0;\n}"),
            std::string::npos);
  EXPECT_NE(out.at("rom_wide/shard_0F_8000.cpp").find(kRomWideUnknownContext), std::string::npos);
  EXPECT_NE(out.at("steps/later_interrupt_step.cpp").find("Unknown Version 22 later interrupt fixed context."),
            std::string::npos);
  EXPECT_NE(out.at("cycle_table.cpp").find("table{nullptr, 0}"), std::string::npos);
  EXPECT_NE(out.at("accepted_digest.cpp").find("return \"\";"), std::string::npos);
}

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
  EXPECT_EQ(out.at("reentry/shard_00_9000.cpp").find("case "), std::string::npos);
  EXPECT_NE(out.at("accepted_digest.cpp").find(t.image.digest), std::string::npos);
  EXPECT_NE(out.at("surface_sites.h").find("int demo_plain_00_8803_M0X0(StaticCore* core);"), std::string::npos);
  // LDA # (3 cycles with a 16-bit immediate), the hooked STA abs (5) and RTS (6).
  EXPECT_NE(out.at("cycle_table.cpp").find("0x00088003u, 0x00088035u, 0x00088066u,"), std::string::npos);

  Outputs again;
  ASSERT_TRUE(emit_surfaces(surface_list(), t.manifests, t.walked, &t.image, &again, &error)) << error;
  EXPECT_EQ(out, again);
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
  EXPECT_EQ(written, int(out.size()));
  ASSERT_TRUE(write_outputs(dir.path().string(), out, &written, &error)) << error;
  EXPECT_EQ(written, 0);
  std::ofstream(dir.path() / "cycle_table.cpp", std::ios::trunc) << "// edited\n";
  ASSERT_TRUE(write_outputs(dir.path().string(), out, &written, &error)) << error;
  EXPECT_EQ(written, 1);
  std::ifstream in(dir.path() / "cycle_table.cpp");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), out.at("cycle_table.cpp"));
}

struct BadSet {
  const char* name;
  std::vector<std::string> texts;
  const char* error;
};

class ManifestSet : public ::testing::TestWithParam<BadSet> {};

TEST_P(ManifestSet, MustNameTheListsSymbolsOnce) {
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
               "m0:2: other_step is not in the list of generated surfaces"}),
    [](const ::testing::TestParamInfo<BadSet>& info) { return info.param.name; });

TEST(Emit, CaseListNamesEveryCaseWithItsStepFunction) {
  Translated t;
  translate(&t);
  const std::string list = emit_case_list(surface_list(), t.walked);
  EXPECT_NE(list.find("{0x00008800u, reentry_shard_00_8800, \"reentry_shard_00_8800\", \"demo\", 0},"),
            std::string::npos);
  EXPECT_NE(list.find("{0x00008803u, reentry_shard_00_8800, \"reentry_shard_00_8800\", \"demo\", 1},"),
            std::string::npos);
  EXPECT_NE(list.find("kGeneratedCaseCount = 3;"), std::string::npos);
}

}  // namespace
}  // namespace recomp
