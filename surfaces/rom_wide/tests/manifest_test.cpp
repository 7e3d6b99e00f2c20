// The surface's manifest against the translator's loader: its totals, the router's pages, and
// transcription slips that the loader refuses with file:line before any image is read.
#include "recomp/manifest.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "recomp/emit.h"
#include "testing/manifest_slip.h"

namespace recomp {
namespace {

// The context totals must add up to the surface's: 6 + 3310 + 0 + 729 + 180 = 4225. A change to
// the key set therefore needs the total and at least one context updated together.
TEST(RomWideManifest, LoadsWithTheSurfacesTotals) {
  Manifest m;
  std::string error;
  ASSERT_TRUE(manifest_load(ROM_WIDE_MANIFEST, &m, &error)) << error;
  EXPECT_EQ(m.family, Family::RomWide);
  EXPECT_EQ(m.keys.value, 4225u);
  EXPECT_EQ(m.ctx_keys[int(Context::E)].value, 6u);
  EXPECT_EQ(m.ctx_keys[int(Context::M0X0)].value, 3310u);
  EXPECT_EQ(m.ctx_keys[int(Context::M0X1)].value, 0u);
  EXPECT_EQ(m.ctx_keys[int(Context::M1X0)].value, 729u);
  EXPECT_EQ(m.ctx_keys[int(Context::M1X1)].value, 180u);
  ASSERT_EQ(m.groups.size(), 1u);
  EXPECT_EQ(m.groups[0].keys.value, 176u);
  EXPECT_EQ(m.duals.value, 1u);
  EXPECT_EQ(m.sites.size(), 6u);

  // The shards are exactly the router's pages of banks 00 and 07.
  std::vector<uint32_t> router, shards;
  // Bank and page are packed into one number, so 07:8000 becomes 078000. Bank 0F pages are left
  // out because this manifest's shards cover only banks 00 and 07.
  for (const ListEntry& e : surface_list())
    if (e.type == ListEntry::RomWidePage && e.bank != 0x0F) router.push_back(uint32_t(e.bank) << 16 | e.page);
  for (const Block& b : m.shards) shards.push_back(uint32_t(b.bank) << 16 | b.lo);
  // Vectors compare element by element, so the shards must also stand in the router's order.
  EXPECT_EQ(shards, router);
  EXPECT_TRUE(match_manifests(surface_list(), {&m}, &error)) << error;
}

// The cycle table of every surface together, as the core's instruction-timing table holds it.
TEST(RomWideManifest, StatesTheCycleTableOfTheRun) {
  Manifest m;
  std::string error;
  ASSERT_TRUE(manifest_load(ROM_WIDE_MANIFEST, &m, &error)) << error;
  const CycleCounts& t = m.cycles;
  EXPECT_EQ(t.entries.value, 24919u);
  // Copied into a map so that the comparison does not depend on the order of the lines in the
  // manifest.
  std::map<uint8_t, uint32_t> banks;
  for (const auto& [bank, s] : t.banks) banks[bank] = s.value;
  EXPECT_EQ(banks, (std::map<uint8_t, uint32_t>{
                       {0x00, 9173}, {0x01, 4349}, {0x05, 4065}, {0x07, 169}, {0x0F, 4460}, {0x7E, 2703}}));
  // Only bank 00 is broken down by context.
  ASSERT_EQ(t.bank_contexts.size(), 1u);
  const auto& bank00 = t.bank_contexts.at(0x00);
  EXPECT_EQ(bank00[int(Context::M0X0)].value, 7442u);
  EXPECT_EQ(bank00[int(Context::M0X1)].value, 20u);
  EXPECT_EQ(bank00[int(Context::M1X0)].value, 1339u);
  EXPECT_EQ(bank00[int(Context::M1X1)].value, 366u);
  EXPECT_EQ(bank00[int(Context::E)].value, 6u);
  std::map<unsigned, uint32_t> values;
  for (const auto& [value, s] : t.values) values[value] = s.value;
  EXPECT_EQ(values, (std::map<unsigned, uint32_t>{
                        {2, 5614}, {3, 8800}, {4, 3161}, {5, 4375}, {6, 2307}, {7, 409}, {8, 253}}));
}

// The two manifests must agree in name and in sites, so that results from the site cartridge hold
// for the product's sites. manifest_sites_mismatch returns an empty string on agreement and
// otherwise a description of the difference.
TEST(RomWideManifest, TheSiteCartridgeCarriesTheSameSites) {
  Manifest product, sites;
  std::string error;
  ASSERT_TRUE(manifest_load(ROM_WIDE_MANIFEST, &product, &error)) << error;
  ASSERT_TRUE(manifest_load(ROM_WIDE_SITES_MANIFEST, &sites, &error)) << error;
  EXPECT_EQ(sites.name, product.name);
  EXPECT_EQ(manifest_sites_mismatch(product, sites), "");
}

// The kind rows (every top-level 'occurs' line that names kinds and no value) never count a case
// twice and add up to the surface's keys, so a walk that matches them all has counted every case.
TEST(RomWideManifest, TheKindRowsCountEveryKeyOnce) {
  Manifest m;
  std::string error;
  ASSERT_TRUE(manifest_load(ROM_WIDE_MANIFEST, &m, &error)) << error;
  std::vector<const Occurs*> rows;
  uint32_t sum = 0;
  for (const Occurs& o : m.occurs)
    if (o.parent < 0 && o.filter.kinds.any() && !o.filter.has_value) {
      // Each row is compared with the earlier ones before it joins them, so every pair is checked
      // once and no row is compared with itself.
      for (const Occurs* other : rows)
        EXPECT_FALSE(filters_overlap(o.filter, other->filter)) << "line " << o.line << " and line " << other->line;
      rows.push_back(&o);
      sum += o.count;
    }
  EXPECT_EQ(sum, m.keys.value);
}

// Each row makes one small change to a text of the manifest and ends with the message the loader
// must give. In the first, M1X1 180 becomes 181, so the contexts add up to 4226 against the stated
// 4225. The later rows break shard, stretch, part, window, group, site, run-on and occurrence
// rules in the same way. A change to the real manifest's figures means updating both the quoted
// texts and the sums in the messages.
const ManifestSlip kSlips[] = {
    {"SurfaceContextTotal", "keys M1X1 180", "keys M1X1 181", "keys 4225",
     "surface keys 4225 but its contexts add up to 4226"},
    {"ShardTotal", "shard 00:C000 keys 460", "shard 00:C000 keys 461", "shard 00:C000 keys 460",
     "shard keys 461 but its contexts add up to 460"},
    {"ShardContext", "  keys M1X0 136", "  keys M1X0 137", "shard 00:C000 keys 460",
     "shard keys 460 but its contexts add up to 461"},
    {"StretchTotal", "stretch 00:8175-83FE keys 263 runs on 00:8400", "stretch 00:8175-83FE keys 264 runs on 00:8400",
     "keys 4225", "surface keys 4225 but its stretches add up to 4226"},
    {"PartCount", "  M1X0 EB38-EB65 keys 26", "  M1X0 EB38-EB65 keys 25", "  keys M1X0 167",
     "shard keys M1X0 167 but its M1X0 parts add up to 166"},
    {"ShardSpan", "  span M1X0 C0F9 C3F7", "  span M1X0 C0F9 C3F8", "  span M1X0 C0F9 C3F7",
     "span M1X0 C0F9-C3F8 but its M1X0 parts run C0F9-C3F7"},
    {"ReachedWindow", "window 00:EC01-EC0D keys 8 group reached", "window 00:EC01-EC0D keys 7 group reached",
     "window 00:EC01-EC0D keys 8 group reached", "window keys 7 but its contexts add up to 8"},
    {"ReachedTotal", "group reached keys 176", "group reached keys 175", "group reached keys 176",
     "group 'reached' keys 175 but its windows add up to 176"},
    {"SiteContext", "site 00:81A0 M1X0 handler", "site 00:81A0 M0X0 handler", "site 00:81A0 M1X0 handler",
     "the site lies in no stretch part of its context"},
    {"CallContext", "expect 00:8064 M0X0", "expect 00:8064 M1X0", "expect 00:8064 M0X0",
     "the expected instruction lies in no stretch part of its context"},
    {"RunsOnNowhere", "run M0X0 00:BFBA-BFFF keys 38 runs on 00:C002", "run M0X0 00:BFBA-BFFF keys 38 runs on 00:C001",
     "run M0X0 00:BFBA-BFFF keys 38 runs on 00:C002", "the stretch runs on to an address that lies in no stretch part"},
    {"OccursLines", "  abs,X 112", "  abs,X 113", "occurs LDA mem 16-bit 324",
     "occurs LDA 16-bit mem 324 but its lines add up to 325"},
    {"OccursValueLines", "  $30 15", "  $30 16", "occurs REP imm 104", "occurs REP imm 104 but its lines add up to 105"},
    {"OccursForm", "  (dp),Y 6", "  (dp)Y 6", "  (dp),Y 6", "unknown form '(dp)Y'"},
};

class RomWideSlip : public ::testing::TestWithParam<ManifestSlip> {};

// The helper returns an empty string when the load fails as the row says, and otherwise text that
// gtest prints as the difference.
TEST_P(RomWideSlip, FailsAtLoadWithFileAndLine) {
  EXPECT_EQ(manifest_slip_mismatch(ROM_WIDE_MANIFEST, "rom_wide/manifest", GetParam()), "");
}

INSTANTIATE_TEST_SUITE_P(Slips, RomWideSlip, ::testing::ValuesIn(kSlips),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace recomp
