// The surface's manifest against the translator's loader: its totals, the router's pages, its
// special sites, its place beside the ROM-wide surface of banks 00 and 07, and transcription slips
// that the loader refuses with file:line before any image is read.
#include "recomp/manifest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "recomp/emit.h"
#include "testing/manifest_slip.h"

namespace recomp {
namespace {

// Uses EXPECT because ASSERT cannot return from a function that yields a value. After a failed
// load the caller goes on with whatever the manifest holds, so the error printed here is the one
// to read first.
Manifest load(const char* path) {
  Manifest m;
  std::string error;
  EXPECT_TRUE(manifest_load(path, &m, &error)) << error;
  return m;
}

// The context totals have to add up to the surface total: 0 + 3741 + 20 + 559 + 140 = 4460. A
// change to the runs that moves keys must be carried into both kinds of number here.
TEST(RomWide0FManifest, LoadsWithTheSurfacesTotals) {
  const Manifest m = load(ROM_WIDE_0F_MANIFEST);
  EXPECT_EQ(m.name, "rom_wide_0f");
  EXPECT_EQ(m.family, Family::RomWide);
  EXPECT_TRUE(m.check_targets);
  EXPECT_EQ(m.keys.value, 4460u);
  EXPECT_EQ(m.ctx_keys[int(Context::E)].value, 0u);
  EXPECT_EQ(m.ctx_keys[int(Context::M0X0)].value, 3741u);
  EXPECT_EQ(m.ctx_keys[int(Context::M0X1)].value, 20u);
  EXPECT_EQ(m.ctx_keys[int(Context::M1X0)].value, 559u);
  EXPECT_EQ(m.ctx_keys[int(Context::M1X1)].value, 140u);
  EXPECT_FALSE(m.duals.given());
  EXPECT_TRUE(m.dual_list.empty());

  // 345 runs, each of one context.
  EXPECT_EQ(m.stretches.size(), 345u);
  // runs_holding below looks only at parts[0], which is sufficient as long as this holds.
  for (const Stretch& s : m.stretches) EXPECT_EQ(s.parts.size(), 1u) << "line " << s.line;

  // The shards are exactly the router's pages of bank 0F.
  std::vector<uint16_t> router, shards;
  // The list covers more than this bank, so both the entry type and the bank are tested before a
  // page counts.
  for (const ListEntry& e : surface_list())
    if (e.type == ListEntry::RomWidePage && e.bank == 0x0F) router.push_back(e.page);
  for (const Block& b : m.shards) {
    EXPECT_EQ(b.bank, 0x0F);
    shards.push_back(b.lo);
  }
  // Comparing the vectors checks order as well as content: a missing, doubled or rearranged shard
  // fails.
  EXPECT_EQ(shards, router);
}

// The 48 special sites, each with the keys its case goes on at, all in runs of its own
// context.
struct Expected {
  // One expected site. The handler's name is not listed, because the test derives it from the
  // address.
  uint16_t address;
  Context ctx;
  const char* bytes;
  // Addresses the handler may set as the next PC. A skipped call lists both the address after it
  // and the callee, while a site that only makes its call lists just the callee.
  std::vector<uint16_t> continuations;
};

// Compared with the manifest index by index, so entries must stay in the manifest's order. The
// targets can be checked from the bytes: 80 95 at 9239 is a branch by -$6B from $923B, which gives
// $91D0.
const Expected kSites[] = {
    {0x8154, Context::M1X0, "8D 40 21", {0x8157}},
    {0x8400, Context::M0X0, "A9 00 00", {0x8403}},
    {0x8416, Context::M0X0, "20 4B 90", {0x84CB, 0x904B}},
    {0x84A7, Context::M0X0, "10|30|50|70|90|B0|D0|F0 22", {0x84A9, 0x84CB}},
    {0x84AC, Context::M0X0, "20 33 87", {0x84AF, 0x918B, 0x8733}},
    {0x85F2, Context::M0X0, "?? ?? ??", {0x8626, 0x863B}},
    {0x8635, Context::M0X0, "A2 66 00", {0x8638}},
    {0x864D, Context::M0X0, "20 AC 9E", {0x9EAC}},
    {0x8669, Context::M0X0, "68", {0x866A, 0x818E, 0x918B}},
    {0x867D, Context::M0X0, "AD 06 1F", {0x8680}},
    {0x8750, Context::M0X0, "A2|A9 12 00", {0x8753, 0x877A}},
    {0x888A, Context::M1X0, "B9|BD 4E 1F", {0x888D, 0x8894}},
    {0x8B7B, Context::M0X0, "20 B6 8B", {0x8B95, 0x8BB6}},
    // The menus, 0F:91A0-0F:9EB5.
    {0x91A0, Context::M0X0, "64 5A", {0x91A2}},
    {0x91AA, Context::M0X0, "20 93 9F", {0x91AD, 0x9F93}},
    {0x91B0, Context::M0X0, "B9 17 A7", {0x91B3}},
    {0x91B5, Context::M0X0, "B9 21 A7", {0x91B8}},
    {0x91D6, Context::M0X0, "A5 0A", {0x91D8}},
    {0x91D8, Context::M0X0, "29 F0 FF", {0x926D, 0x91D0, 0x91FC, 0x91DB}},
    {0x91FC, Context::M0X0, "85 5A", {0x91FE}},
    {0x9200, Context::M0X0, "B9 17 A7", {0x9203}},
    {0x9205, Context::M0X0, "B9 21 A7", {0x9208}},
    {0x9223, Context::M0X0, "20 93 9F", {0x9226, 0x9F93}},
    {0x922F, Context::M0X0, "A5 0A", {0x91D0, 0x9231}},
    {0x9239, Context::M0X0, "80 95", {0x91D0}},
    {0x924C, Context::M0X0, "8D 04 1F", {0x924F}},
    {0x9251, Context::M0X0, "20 88 9F", {0x9254, 0x9F88}},
    {0x9294, Context::M0X0, "60", {0x818E}},
    {0x92B5, Context::M0X0, "A9 07 00", {0x933B, 0x92B8}},
    {0x930A, Context::M0X0, "85 5A", {0x930C}},
    {0x9390, Context::M0X0, "4C B5 92", {0x918B, 0x92B5}},
    {0x93DC, Context::M0X0, "AD 10 1F", {0x93DF}},
    {0x943D, Context::M0X0, "A5 81", {0x9546, 0x943F}},
    {0x9500, Context::M0X0, "85 48", {0x9502}},
    {0x9583, Context::M1X0, "99 68 00", {0x9586}},
    {0x9638, Context::M0X0, "20 C5 9D", {0x9DC5}},
    {0x96A1, Context::M0X0, "85 5A", {0x96A3}},
    {0x96D5, Context::M0X0, "20 C5 9D", {0x9DC5}},
    {0x9744, Context::M0X0, "85 5A", {0x9746}},
    {0x976B, Context::M0X0, "20 C5 9D", {0x9DC5}},
    {0x97C7, Context::M0X0, "20 C5 9D", {0x9DC5}},
    {0x986C, Context::M0X0, "85 5A", {0x986E}},
    {0x98A1, Context::M0X0, "20 C5 9D", {0x9DC5}},
    {0x995F, Context::M0X0, "85 5A", {0x9961}},
    {0x99EC, Context::M0X0, "20 C5 9D", {0x9DC5}},
    {0x9A7B, Context::M0X0, "85 5A", {0x9A7D}},
    {0x9ACD, Context::M0X0, "20 C5 9D", {0x9DC5}},
    {0x9EB5, Context::M0X0, "A5 0A", {0x9EBE, 0x9EAF, 0x9EB7}},
};

// Counts the runs of one context that contain the address, with both ends inclusive. The callers
// expect exactly 1: 0 would mean that no run covers the address, 2 that it is claimed twice.
int runs_holding(const Manifest& m, uint16_t address, Context ctx) {
  int runs = 0;
  for (const Stretch& r : m.stretches) runs += r.parts[0].ctx == ctx && address >= r.first && address <= r.last;
  return runs;
}

// Every check on runs is done for both manifests, the surface's own and the site cartridge's,
// because the hook tests run on the latter and would prove little if its runs differed around a
// site.
TEST(RomWide0FManifest, TheSitesAndTheirContinuationsLieInRunsOfTheirContext) {
  const Manifest m = load(ROM_WIDE_0F_MANIFEST);
  const Manifest cartridge = load(ROM_WIDE_0F_SITES_MANIFEST);
  EXPECT_EQ(cartridge.name, m.name);
  // Must be fatal: the loop below indexes m.sites by the length of kSites and would read past the
  // end of a shorter list.
  ASSERT_EQ(m.sites.size(), std::size(kSites));
  EXPECT_EQ(manifest_sites_mismatch(m, cartridge), "") << "the site cartridge states the same sites";
  for (size_t i = 0; i < std::size(kSites); ++i) {
    const Expected& e = kSites[i];
    const Site& s = m.sites[i];
    char handler[32];
    // The naming rule for handlers, with four upper-case hex digits: 0x84A7 gives
    // bank0f_site_84A7.
    std::snprintf(handler, sizeof handler, "bank0f_site_%04X", e.address);
    SCOPED_TRACE(handler);
    EXPECT_EQ(s.kind, SiteKind::Handler);
    EXPECT_EQ(s.bank, 0x0F);
    EXPECT_EQ(s.address, e.address);
    EXPECT_EQ(s.ctx, e.ctx);
    EXPECT_EQ(s.handler, handler);
    EXPECT_EQ(site_bytes_text(s), e.bytes);
    EXPECT_EQ(runs_holding(m, e.address, e.ctx), 1);
    // A continuation is looked up in the site's own context. The handlers do not change the
    // register widths, so the next instruction has to exist under the same ones.
    for (const uint16_t to : e.continuations) EXPECT_EQ(runs_holding(m, to, e.ctx), 1) << std::hex << to;
    EXPECT_EQ(runs_holding(cartridge, e.address, e.ctx), 1);
    for (const uint16_t to : e.continuations) EXPECT_EQ(runs_holding(cartridge, to, e.ctx), 1) << std::hex << to;
  }
}

// With the surface of banks 00 and 07 the two manifests claim every ROM-wide page once.
TEST(RomWide0FManifest, SharesTheRouterWithBanks00And07) {
  const Manifest banks_00_07 = load(ROM_WIDE_MANIFEST);
  const Manifest bank_0f = load(ROM_WIDE_0F_MANIFEST);
  std::string error;
  // Checks the two manifests against the whole surface list at once; either one alone would leave
  // the pages of the other unclaimed.
  EXPECT_TRUE(match_manifests(surface_list(), {&banks_00_07, &bank_0f}, &error)) << error;

  size_t pages = 0;
  for (const ListEntry& e : surface_list()) pages += e.type == ListEntry::RomWidePage;
  // The sum of the shards equals the number of router pages, so together the two surfaces have
  // neither a page too many nor one too few.
  EXPECT_EQ(banks_00_07.shards.size() + bank_0f.shards.size(), pages);

  // Without an image both are emitted fail-closed, the plain forms of the bank-0F sites included,
  // each with the surface's own name as a forward to it.
  Outputs out;
  // The null argument stands for the missing image. Fatal on failure, because the searches below
  // need the generated text.
  ASSERT_TRUE(emit_surfaces(surface_list(), {&banks_00_07, &bank_0f}, {}, nullptr, &out, &error)) << error;
  const std::string& header = out["surface_sites.h"];
  const std::string& sites = out["surface_sites.cpp"];
  for (const Expected& e : kSites) {
    char name[32];
    std::snprintf(name, sizeof name, "plain_0F_%04X_%s", e.address, context_name(e.ctx));
    SCOPED_TRACE(name);
    // The forward's name is the surface name in front of the plain form's:
    // rom_wide_0f_plain_0F_8154_M1X0 has to return plain_0F_8154_M1X0(core).
    EXPECT_NE(header.find("inline int rom_wide_0f_" + std::string(name) + "(StaticCore* core) { return " + name +
                          "(core); }"),
              std::string::npos);
    const size_t plain = sites.find("int " + std::string(name) + "(StaticCore* core) {");
    // Fatal because the next two searches start from this position, which must be a real one.
    ASSERT_NE(plain, std::string::npos);
    // Both searches begin at the definition, so the message has to belong to the first core_fail
    // met from there on and not to that of a later form.
    EXPECT_EQ(sites.find("core_fail(core, \"Unknown Version 22 ROM-wide fixed W65C816 context in generated shard.\"",
                         plain),
              sites.find("core_fail(", plain));
  }
}

// Each entry replaces one piece of manifest text and names the line to blame and the message. The
// totals follow from the change: M1X1 raised to 141 makes 3741 + 20 + 559 + 141 = 4461.
// ShardsAgainstTheSurface raises a shard and its M0X0 count together, 21 + 49 = 70, so the shard
// agrees with itself and the error appears only at the surface. The blamed line may be another
// than the edited one, as when a shortened run leaves its site outside.
const ManifestSlip kSlips[] = {
    {"SurfaceContextTotal", "keys M1X1 140", "keys M1X1 141", "keys 4460",
     "surface keys 4460 but its contexts add up to 4461"},
    {"ShardTotal", "shard 0F:A400 keys 290", "shard 0F:A400 keys 291", "shard 0F:A400 keys 290",
     "shard keys 291 but its contexts add up to 290"},
    {"ShardContext", "  keys M1X1 108", "  keys M1X1 107", "shard 0F:A400 keys 290",
     "shard keys 290 but its contexts add up to 289"},
    {"ShardsAgainstTheSurface", "shard 0F:B400 keys 69\n  keys M0X0 20\n  keys M1X0 49",
     "shard 0F:B400 keys 70\n  keys M0X0 21\n  keys M1X0 49", "keys 4460",
     "surface keys 4460 but its shards add up to 4461"},
    {"RunInTheGap", "run M1X0 0F:B30A-B323", "run M1X0 0F:A80A-A823", "run M1X0 0F:B30A-B323",
     "the part lies outside the surface's shards"},
    {"RunsOverlap", "run M0X0 0F:8C16-8C67", "run M0X0 0F:8C10-8C67", "run M0X0 0F:8C16-8C67",
     "M0X0 range overlaps the one at line"},
    {"ContextTheShardLacks", "run M1X0 0F:906E-908B", "run M1X1 0F:906E-908B", "run M1X0 0F:906E-908B",
     "the M1X1 part lies in a shard that lists no M1X1 keys"},
    {"SiteContext", "site 0F:8B7B M0X0", "site 0F:8B7B M1X0", "site 0F:8B7B M0X0",
     "the site lies in no stretch part of its context"},
    {"SiteBytesShortOfTheCall", "site 0F:84AC M0X0 handler bank0f_site_84AC expect 20 33 87",
     "site 0F:84AC M0X0 handler bank0f_site_84AC expect 20 33", "site 0F:84AC M0X0",
     "the site's JSR (opcode $20) takes 3 bytes under M0X0, the manifest gives 2"},
    {"RaceEndSiteContext", "site 0F:888A M1X0", "site 0F:888A M0X0", "site 0F:888A M1X0",
     "the site lies in no stretch part of its context"},
    {"SiteOutsideItsRun", "run M0X0 0F:8B40-8B7B", "run M0X0 0F:8B40-8B7A", "site 0F:8B7B M0X0",
     "the site lies in no stretch part of its context"},
    {"LongCallContext", "expect 0F:813F M0X0", "expect 0F:813F M1X0", "expect 0F:813F M0X0",
     "the expected instruction lies in no stretch part of its context"},
    {"OccursLines", "  $21 1", "  $21 2", "occurs REP m8 x16 74", "occurs REP m8 x16 74 but its lines add up to 75"},
};

class RomWide0FSlip : public ::testing::TestWithParam<ManifestSlip> {};

TEST_P(RomWide0FSlip, FailsAtLoadWithFileAndLine) {
  // The helper answers with a description of what differed, so the empty string is success and any
  // other text is printed by the failed comparison.
  EXPECT_EQ(manifest_slip_mismatch(ROM_WIDE_0F_MANIFEST, "rom_wide_0f/manifest", GetParam()), "");
}

// The slip's name becomes the test's name, so it must be unique in the table and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Slips, RomWide0FSlip, ::testing::ValuesIn(kSlips),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace recomp
