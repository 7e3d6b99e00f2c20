// The surface's manifest against the translator's loader: its totals and the router's pages, the
// stretches of the listed windows and their M1X0 runs, the traced windows, the entries, the edited
// cases, the census, the expected instructions, the relation to the bank-00 manifest, and
// transcription slips that the loader refuses with file:line before any image is read.
#include "recomp/manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "recomp/emit.h"
#include "recomp/hex.h"
#include "recomp/walk.h"
#include "testing/manifest_slip.h"

namespace recomp {
namespace {

// Reports a failed load with the loader's own message but still returns the manifest, since EXPECT
// does not stop the test. Tests that index into the result therefore need their own ASSERT on
// sizes and pointers first.
Manifest load(const char* path) {
  Manifest m;
  std::string error;
  EXPECT_TRUE(manifest_load(path, &m, &error)) << error;
  return m;
}

// One row per 0x400-byte page of the surface. In each row keys equals m0x0 plus m1x0 (441 = 414 +
// 27 for page 8000), and the rows add up to the surface totals of 4349, 3793 and 556. A change to
// one row therefore has to be carried into the totals tested below.
struct ShardRow {
  uint16_t page;
  uint32_t keys, m0x0, m1x0;
  // These are addresses of instruction starts, so they need not touch the page's edges. The CMP
  // #$8000 at 83FF takes three bytes and ends at 8401, which makes 8402 the first key of page
  // 8400.
  uint16_t first, last;  // the first and last key, of either context
  bool traced;
};

const ShardRow kShards[] = {
    {0x8000, 441, 414, 27, 0x8000, 0x83FF, false}, {0x8400, 461, 410, 51, 0x8402, 0x87FD, false},
    {0x8800, 469, 380, 89, 0x8800, 0x8BFD, false}, {0x8C00, 469, 376, 93, 0x8C00, 0x8FFE, false},
    {0x9000, 438, 366, 72, 0x9001, 0x93FD, false}, {0x9400, 442, 407, 35, 0x9400, 0x97FD, false},
    {0x9800, 470, 425, 45, 0x9800, 0x9BFE, true},  {0x9C00, 454, 414, 40, 0x9C00, 0x9FFE, true},
    {0xA000, 477, 422, 55, 0xA001, 0xA3FE, true},  {0xA400, 228, 179, 49, 0xA401, 0xA5DA, false},
};

// Checks the stated totals first, then each shard against its row, then the set of pages against
// the router's. The row comparison goes by position, so the manifest has to list its shards in the
// order of kShards.
TEST(ReentryManifest, LoadsWithTheWindowsTotals) {
  const Manifest m = load(REENTRY_01_MANIFEST);
  EXPECT_EQ(m.name, "reentry_01");
  EXPECT_EQ(m.family, Family::Reentry);
  EXPECT_EQ(m.default_text, "Unknown Version 22 post-WRAM ROM re-entry context in shard.");
  EXPECT_TRUE(m.check_targets);
  EXPECT_EQ(m.keys.value, 4349u);
  EXPECT_EQ(m.ctx_keys[int(Context::M0X0)].value, 3793u);
  EXPECT_EQ(m.ctx_keys[int(Context::M1X0)].value, 556u);
  EXPECT_TRUE(m.dual_list.empty()) << "no address is a key in two contexts";
  // Has to be an ASSERT: the loop below runs over m.shards and indexes kShards with the same i, so
  // a surplus shard would read past the table.
  ASSERT_EQ(m.shards.size(), std::size(kShards));
  for (size_t i = 0; i < m.shards.size(); ++i) {
    const Block& b = m.shards[i];
    const ShardRow& r = kShards[i];
    SCOPED_TRACE(hex(r.page, 4));
    EXPECT_EQ(b.bank, 0x01);
    EXPECT_EQ(b.lo, r.page);
    EXPECT_EQ(b.traced, r.traced);
    EXPECT_EQ(b.keys.value, r.keys);
    EXPECT_EQ(b.ctx_keys[int(Context::M0X0)].value, r.m0x0);
    EXPECT_EQ(b.ctx_keys[int(Context::M1X0)].value, r.m1x0);
    // A context without keys must be left out of the shard altogether: given() has to be false, so
    // even a count that is stated for it fails here.
    for (int c = 0; c < kContexts; ++c) {
      if (c != int(Context::M0X0) && c != int(Context::M1X0)) {
        EXPECT_FALSE(b.ctx_keys[c].given()) << context_name(Context(c));
      }
    }
    const Span& lo = b.spans[int(Context::M0X0)];
    const Span& hi = b.spans[int(Context::M1X0)];
    // Either context can hold a page's outermost key, so the ends are taken over both spans. Page
    // 9800 is such a case: its last key, 9BFE, is a REP #$20 that still runs under M1X0.
    EXPECT_EQ(std::min(lo.lo, hi.lo), r.first);
    EXPECT_EQ(std::max(lo.hi, hi.hi), r.last);
  }

  // The shards are the router's re-entry pages of bank 01.
  std::vector<uint16_t> router, pages;
  // The page list is compared as a vector, so the surface list must name the bank-01 re-entry
  // pages in the same order as the manifest, with none missing and none twice.
  for (const ListEntry& e : surface_list())
    if (e.type == ListEntry::ReentryPage && e.bank == 0x01) router.push_back(e.page);
  for (const Block& b : m.shards) pages.push_back(b.lo);
  EXPECT_EQ(pages, router);
  // match_manifests gets the address of this non-const copy, as m is const and is not handed out
  // for change.
  Manifest reentry = m;
  std::string error;
  EXPECT_TRUE(match_manifests(surface_list(), {&reentry}, &error)) << error;
}

// The sixteen windows of both banks' re-entry surfaces: 5,853 keys, 5,107 M0X0 and 746 M1X0.
TEST(ReentryManifest, TheSixteenWindowsOfBothBanksAddUp) {
  const Manifest bank00 = load(REENTRY_00_MANIFEST), bank01 = load(REENTRY_01_MANIFEST);
  uint32_t keys = 0, m0x0 = 0, m1x0 = 0, windows = 0;
  // Collects into the four counters by reference. The window count is kept beside the key sums so
  // that a shard lost by the filter below shows up as a count and not just as a wrong sum.
  auto add = [&](const Block& b) {
    ++windows;
    keys += b.keys.value;
    m0x0 += b.ctx_keys[int(Context::M0X0)].value;
    m1x0 += b.ctx_keys[int(Context::M1X0)].value;
  };
  // D800-EFFF is 0x1800 bytes, or six pages of 0x400, which with the ten of bank 01 makes sixteen.
  // Bank 00 thus has to supply 5853 - 4349 = 1504 keys, 1314 of them M0X0 and 190 M1X0. Its shards
  // outside that stretch of addresses are left out.
  for (const Block& b : bank00.shards)
    if (b.bank == 0x00 && b.lo >= 0xD800 && b.hi <= 0xEFFF) add(b);
  for (const Block& b : bank01.shards) add(b);
  EXPECT_EQ(windows, 16u);
  EXPECT_EQ(keys, 5853u);
  EXPECT_EQ(m0x0, 5107u);
  EXPECT_EQ(m1x0, 746u);
  EXPECT_EQ(keys, m0x0 + m1x0);
}

// The listed windows' stretches: where each runs, where it runs on to, and its M1X0 runs, each
// entered after the SEP #$20 two bytes before it and left by the REP #$20 or BRA that ends it,
// with the next instruction back to back.
TEST(ReentryManifest, TheStretchesFollowTheRunLists) {
  const Manifest m = load(REENTRY_01_MANIFEST);
  // The on address has a meaning only where runs_on is true; in the other rows it is a filler 0
  // that is not compared.
  struct Row {
    uint16_t first, last;
    bool runs_on;
    uint16_t on;
  };
  // The run-on address is where the instruction after the last key starts: the DEC $1B98 at 8FFE
  // takes three bytes and leads to 9001, the STA $0151,X at 97FD leads to 9800. The hole between
  // 91DE and 921F holds the jump tables of the indexed calls.
  const Row rows[] = {{0x8000, 0x8FFE, true, 0x9001},
                      {0x9001, 0x91DE, false, 0},
                      {0x921F, 0x9696, false, 0},
                      {0x96A3, 0x97FD, true, 0x9800},
                      {0xA401, 0xA5DA, false, 0}};
  ASSERT_EQ(m.stretches.size(), std::size(rows));
  // Looking up a page that is not in the map yields 0, so a listed page whose runs are all missing
  // fails against its row's M1X0 count instead of being passed over.
  std::map<uint16_t, uint32_t> m1x0;  // page -> keys of its M1X0 parts
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Stretch& s = m.stretches[i];
    SCOPED_TRACE(hex(s.first, 4));
    EXPECT_EQ(s.bank, 0x01);
    EXPECT_EQ(s.first, rows[i].first);
    EXPECT_EQ(s.last, rows[i].last);
    EXPECT_EQ(s.runs_on, rows[i].runs_on);
    if (s.runs_on) {
      EXPECT_EQ(s.on_bank, 0x01);
      EXPECT_EQ(s.on_address, rows[i].on);
    }
    // A stretch has to begin and end under M0X0. Together with the strict alternation checked
    // below, this gives each M1X0 part a neighbour on both sides, which the p - 1 and p + 1
    // lookups depend on.
    EXPECT_EQ(s.parts.front().ctx, Context::M0X0);
    EXPECT_EQ(s.parts.back().ctx, Context::M0X0);
    for (size_t p = 0; p < s.parts.size(); ++p) {
      const Part& part = s.parts[p];
      // Even positions are M0X0 and odd ones M1X0, so two neighbouring parts of the same context
      // fail here and have to be written as one.
      EXPECT_EQ(part.ctx, p % 2 ? Context::M1X0 : Context::M0X0) << hex(part.first, 4);
      if (part.ctx == Context::M1X0) {
        ASSERT_TRUE(part.keys.given()) << hex(part.first, 4);
        // Masking with FC00 rounds down to the 0x400-byte page, so the run at 8A18 counts towards
        // page 8800. A run is credited whole to the page of its first key.
        m1x0[part.first & 0xFC00] += part.keys.value;
        // Part ends are addresses of keys, not of last bytes, hence the distance of two on each
        // side. For the run 9224-922F the SEP #$20 is the key at 9222, and the closing REP #$20 at
        // 922F puts the next M0X0 key at 9231. A closing BRA is two bytes long as well, as at 8BF8
        // with 8BFA after it.
        EXPECT_EQ(s.parts[p - 1].last, part.first - 2) << "the SEP #$20 before " << hex(part.first, 4);
        EXPECT_EQ(s.parts[p + 1].first, part.last + 2) << "the two-byte end of " << hex(part.first, 4);
      } else {
        EXPECT_FALSE(part.keys.given()) << "the M0X0 parts are counted by their shards";
      }
    }
  }
  // Compares the sums of the parts with the shard rows. Traced pages are left out because they
  // list no stretches; their runs are summed from ranges in the next test.
  for (const ShardRow& r : kShards) {
    if (!r.traced) {
      EXPECT_EQ(m1x0[r.page], r.m1x0) << hex(r.page, 4);
    }
  }
}

// The traced windows: their M1X0 runs as ranges with their counts, and the bytes without keys.
TEST(ReentryManifest, TheTracedWindowsStateTheirRunsAndGaps) {
  const Manifest m = load(REENTRY_01_MANIFEST);
  // runs counts the M1X0 ranges of the page, five_key_runs those among them with exactly five
  // keys, and nones holds the byte ranges without keys, both ends included.
  struct Row {
    uint16_t page;
    uint32_t runs, five_key_runs;
    std::vector<std::pair<uint16_t, uint16_t>> nones;
  };
  // For 9800 and 9C00 the five-key runs give the whole M1X0 count: 9 * 5 = 45 and 8 * 5 = 40. In
  // A000 they give 40 of 55, and the other five runs share the remaining 15. A000 itself has no
  // key because it is the last byte of the EOR #$FFFF at 9FFE; 99E3 and A22A each follow an RTS
  // and lie just before an entry.
  const Row rows[] = {{0x9800, 9, 9, {{0x99E3, 0x99E4}}},
                      {0x9C00, 8, 8, {}},
                      {0xA000, 13, 8, {{0xA000, 0xA000}, {0xA22A, 0xA22B}}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(hex(r.page, 4));
    const Block* b = manifest_shard(m, 0x01, r.page);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->traced);
    uint32_t sum = 0, fives = 0;
    // The ranges of a traced window must all be M1X0 and carry a count. The M0X0 keys are stated
    // by the shard's own count alone.
    for (const KeyRange& k : b->ranges) {
      EXPECT_EQ(k.ctx, Context::M1X0);
      ASSERT_TRUE(k.keys.given());
      sum += k.keys.value;
      // The comparison adds 1 or 0, so fives ends as the number of five-key runs.
      fives += k.keys.value == 5;
    }
    EXPECT_EQ(b->ranges.size(), r.runs);
    EXPECT_EQ(fives, r.five_key_runs);
    EXPECT_EQ(sum, b->ctx_keys[int(Context::M1X0)].value);
    std::vector<std::pair<uint16_t, uint16_t>> nones;
    for (const NoKeys& n : b->nones) nones.push_back({n.lo, n.hi});
    EXPECT_EQ(nones, r.nones);
  }
  // Both ends are looked up because a stretch can cross pages: 8000-8FFE covers four of them.
  for (const Stretch& s : m.stretches) {
    const Block* first = manifest_shard(m, s.bank, s.first);
    const Block* last = manifest_shard(m, s.bank, s.last);
    EXPECT_FALSE(first->traced || last->traced) << "traced pages list no stretch";
  }
}

// The trace starts at the routine's long-called entry and where the listed windows enter the
// traced ones, every time under M0X0.
TEST(ReentryManifest, TheTraceStartsWhereTheTracedWindowsAreEntered) {
  const Manifest m = load(REENTRY_01_MANIFEST);
  std::vector<uint16_t> entries;
  // Each entry must lie in a traced page, with 8000 as the one exception, and must set neither
  // has_d nor has_db. The addresses are gathered in manifest order for the exact comparison below.
  for (const Entry& e : m.entries) {
    EXPECT_EQ(e.bank, 0x01);
    EXPECT_EQ(e.ctx, Context::M0X0) << hex(e.address, 4);
    EXPECT_FALSE(e.has_d || e.has_db) << hex(e.address, 4);
    const Block* b = manifest_shard(m, e.bank, e.address);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->traced || e.address == 0x8000) << hex(e.address, 4);
    entries.push_back(e.address);
  }
  // Ascending, and compared in order. Many of these appear elsewhere in the tests as destinations:
  // 98A5 is called by the JSR at 9322, 9955 is reached by the JMP at 933D, and 9808 is a target of
  // the indexed call at 8487. A new way from a listed window into a traced one therefore needs an
  // entry here too.
  const std::vector<uint16_t> expected = {0x8000, 0x9800, 0x9808, 0x988B, 0x98A5, 0x9934, 0x9955, 0x99E5,
                                          0x9A68, 0x9B8E, 0x9CE7, 0x9DDD, 0x9EE6, 0x9F58, 0x9FD4, 0xA001,
                                          0xA04B, 0xA0CE, 0xA0E8, 0xA178, 0xA199, 0xA22C, 0xA2B1, 0xA378};
  EXPECT_EQ(entries, expected);
  EXPECT_TRUE(m.calls.empty()) << "the bank-01 code calls nothing outside the image's ROM";
}

// The four indexed calls and the skip, as the product's manifest states them.
struct IndexedRow {
  uint16_t address;
  std::vector<uint8_t> bytes;
  std::vector<uint16_t> targets;
};

// Six targets per call match the six even values of X from 4 to E that the domain admits. A target
// may serve several calls: A2B1 and A378 belong to the first two, A442 and A50D to the last two.
const IndexedRow kIndexed[] = {
    {0x831C, {0xFC, 0xDF, 0x91}, {0x921F, 0x949E, 0x96A3, 0x9791, 0xA2B1, 0xA378}},
    {0x8487, {0xFC, 0xEF, 0x91}, {0x9345, 0x9594, 0x9715, 0x9808, 0xA2B1, 0xA378}},
    {0x8839, {0xFC, 0xFF, 0x91}, {0x9A68, 0x9CE7, 0x9EE6, 0x9FD4, 0xA442, 0xA50D}},
    {0x89A4, {0xFC, 0x0F, 0x92}, {0x9B8E, 0x9DDD, 0x9F58, 0xA04B, 0xA442, 0xA50D}},
};

TEST(ReentryManifest, TheIndexedCallsAndTheSkip) {
  const Manifest m = load(REENTRY_01_MANIFEST);
  // The extra one is the skip, which has to come last because it is read with back() further down.
  // The ASSERT also keeps m.sites[i] in range.
  ASSERT_EQ(m.sites.size(), std::size(kIndexed) + 1);
  for (size_t i = 0; i < std::size(kIndexed); ++i) {
    const Site& s = m.sites[i];
    const IndexedRow& r = kIndexed[i];
    SCOPED_TRACE(hex(r.address, 4));
    EXPECT_EQ(s.kind, SiteKind::Indirect);
    EXPECT_EQ(s.bank, 0x01);
    EXPECT_EQ(s.address, r.address);
    EXPECT_EQ(s.ctx, Context::M0X0);
    EXPECT_EQ(s.expect, r.bytes);
    EXPECT_EQ(s.targets, r.targets);
    EXPECT_EQ(s.fail_text, "Version 22 bank-1 indexed JSR target is outside the ROM-proved table set.");
    EXPECT_TRUE(s.has_domain);
    // Table entries are two bytes wide, so an odd X would join halves of two neighbouring
    // addresses. With the bounds 4 and E, the first call reads 91E3 through 91EE.
    EXPECT_TRUE(s.domain_even);
    EXPECT_EQ(s.domain_lo, 0x0004);
    EXPECT_EQ(s.domain_hi, 0x000E);
    EXPECT_EQ(s.domain_text, "Version 22 bank-1 indexed JSR X is outside the ROM table domain.");
    EXPECT_FALSE(s.reason.empty());
    // The domain reaches the last twelve bytes of the site's 16-byte table in 01:91DF-01:921E.
    EXPECT_EQ(uint16_t(r.bytes[1] | r.bytes[2] << 8), 0x91DF + 16 * i);
    // Looks up the shard of each target, so that a call cannot name an address outside the pages
    // this surface covers.
    for (uint16_t t : r.targets) EXPECT_NE(manifest_shard(m, 0x01, t), nullptr) << hex(t, 4);
  }
  // The skip replaces the way on from 8568 when its predicate holds. It goes to the PLB at 8A85
  // and not to the RTL after it: the routine pushes the data bank with PHB at 8002, so the PLB has
  // to run before the return for the stack to balance.
  const Site& skip = m.sites.back();
  EXPECT_EQ(skip.kind, SiteKind::Skip);
  EXPECT_EQ(skip.bank, 0x01);
  EXPECT_EQ(skip.address, 0x8568);
  EXPECT_EQ(skip.ctx, Context::M0X0);
  EXPECT_EQ(skip.predicate, "site_bottom_view_hidden");
  EXPECT_EQ(skip.skip_to, 0x8A85);
  // A5 53 is LDA $53, a direct-page load of two bytes. The expectation ties the skip to the
  // instruction it stands on.
  EXPECT_EQ(skip.expect, (std::vector<uint8_t>{0xA5, 0x53}));
  // Looking up 91DF gives the shard of page 9000. Its second 'none' range must cover the four
  // tables exactly: 4 * 16 = 64 bytes, 91DF-921E, right before the code at 921F. These bytes are
  // addresses, not instructions, so no key may fall among them.
  const Block* tables = manifest_shard(m, 0x01, 0x91DF);
  ASSERT_NE(tables, nullptr);
  ASSERT_EQ(tables->nones.size(), 2u);
  EXPECT_EQ(tables->nones[1].lo, 0x91DF);
  EXPECT_EQ(tables->nones[1].hi, 0x921E);
}

// Each shard's census: one window and one group for the shard, an 'occurs in' line with the
// shard's count, and beneath it the rows of the windows' tables.
TEST(ReentryManifest, TheCensusOfEachShardAddsUpToItsKeys) {
  const Manifest m = load(REENTRY_01_MANIFEST);
  for (const Block& shard : m.shards) {
    SCOPED_TRACE(hex(shard.lo, 4));
    // The group's name is taken from the window with the shard's own bank and bounds, so a window
    // that covers only part of the page leaves it empty and stops the test.
    std::string group;
    for (const Block& w : m.windows)
      if (w.bank == shard.bank && w.lo == shard.lo && w.hi == shard.hi) group = w.group;
    ASSERT_FALSE(group.empty()) << "no window of the shard's page counts towards a group";
    // Stays -1 when no line fits. A head line has no parent, names the shard's group and has an
    // unset filter, so filtered lines of the same group are not mistaken for it.
    int head = -1;
    for (size_t i = 0; i < m.occurs.size(); ++i)
      if (m.occurs[i].parent < 0 && m.occurs[i].group == group && m.occurs[i].filter == CaseFilter()) head = int(i);
    ASSERT_GE(head, 0) << "no 'occurs in " << group << " N' line";
    EXPECT_EQ(m.occurs[size_t(head)].count, shard.keys.value);
    uint32_t rows = 0, sum = 0;
    // Rows are tied to their head by its index in m.occurs. Only direct children are added, so a
    // line that hangs beneath another row does not enter the sum.
    for (const Occurs& o : m.occurs)
      if (o.parent == head) {
        ++rows;
        sum += o.count;
      }
    EXPECT_EQ(sum, shard.keys.value);
    // A lower bound against a table that is cut short while its sum still fits: 60 rows for the
    // traced pages 9800 and 9C00, 9 for the listed ones and for A000.
    EXPECT_GE(rows, shard.traced && shard.lo != 0xA000 ? 60u : 9u);
  }
}

// The expected instructions decode to the transfers and points that the windows' tables name.
struct Expected {
  uint16_t address;
  Context ctx;
  const char* instruction;
};

// Branch rows show the computed destination, not the stored displacement: the BRA at 83E8 counts
// from 83EA, so $840D stands for a displacement of 23 hex. The rows from 9222 to 9234 follow one
// hardware multiplication, with the factors written to $4202 and $4203 under M1X0, three NOPs
// while the product forms, and a 16-bit read of $4216.
const Expected kExpected[] = {
    {0x831F, Context::M0X0, "JMP $82B8"}, {0x848A, Context::M0X0, "JMP $82B8"}, {0x883C, Context::M0X0, "JMP $87D5"},
    {0x89A7, Context::M0X0, "JMP $87D5"}, {0x8000, Context::M0X0, "REP #$30"}, {0x8002, Context::M0X0, "PHB"},
    {0x8003, Context::M0X0, "PHK"}, {0x8004, Context::M0X0, "PLB"}, {0x8A85, Context::M0X0, "PLB"},
    {0x8A86, Context::M0X0, "RTL"}, {0x80CD, Context::M0X0, "JMP $8551"}, {0x80D0, Context::M0X0, "JMP $8568"},
    {0x811D, Context::M0X0, "JMP $8541"}, {0x8154, Context::M0X0, "JMP $8541"}, {0x81A8, Context::M0X0, "JMP $8541"},
    {0x81E2, Context::M0X0, "JMP $8541"}, {0x81FD, Context::M0X0, "JMP $8541"}, {0x82BF, Context::M0X0, "JMP $8541"},
    {0x8363, Context::M0X0, "JMP $8541"}, {0x8354, Context::M0X0, "JMP $8560"}, {0x83E8, Context::M0X0, "BRA $840D"},
    {0x83B8, Context::M0X0, "BMI $842D"}, {0x8118, Context::M0X0, "JSR $8A87"}, {0x814F, Context::M0X0, "JSR $8A87"},
    {0x81A3, Context::M0X0, "JSR $8A87"}, {0x81DD, Context::M0X0, "JSR $8A87"}, {0x81F8, Context::M0X0, "JSR $8A87"},
    {0x82B3, Context::M0X0, "JSR $8A87"}, {0x834F, Context::M0X0, "JSR $8A87"}, {0x83FF, Context::M0X0, "CMP #$8000"},
    {0x8427, Context::M0X0, "JMP $8373"}, {0x84C8, Context::M0X0, "JMP $8373"}, {0x841E, Context::M0X0, "JSR $8C5C"},
    {0x84BA, Context::M0X0, "JSR $8C5C"}, {0x8629, Context::M0X0, "JSR $8E33"}, {0x8660, Context::M0X0, "JSR $8E33"},
    {0x86B4, Context::M0X0, "JSR $8E33"}, {0x86EE, Context::M0X0, "JSR $8E33"}, {0x8715, Context::M0X0, "JSR $8E33"},
    {0x87D0, Context::M0X0, "JSR $8E33"}, {0x85DE, Context::M0X0, "JMP $8A6E"}, {0x85E1, Context::M0X0, "JMP $8A85"},
    {0x862E, Context::M0X0, "JMP $8A5E"}, {0x8665, Context::M0X0, "JMP $8A5E"}, {0x86B9, Context::M0X0, "JMP $8A5E"},
    {0x86F3, Context::M0X0, "JMP $8A5E"}, {0x871A, Context::M0X0, "JMP $8A5E"}, {0x87DC, Context::M0X0, "JMP $8A5E"},
    {0x8731, Context::M0X0, "JMP $8883"}, {0x87E5, Context::M0X0, "BCS $8835"}, {0x87FD, Context::M0X0, "LDX $1B82"},
    {0x893B, Context::M0X0, "JSR $9008"}, {0x89D7, Context::M0X0, "JSR $9008"}, {0x886C, Context::M0X0, "JSR $8E33"},
    {0x887D, Context::M0X0, "JMP $85E4"}, {0x8877, Context::M0X0, "BNE $87FD"}, {0x8B89, Context::M0X0, "JMP $8C52"},
    {0x8BCA, Context::M0X0, "BMI $8C4A"}, {0x8BFA, Context::M0X0, "JMP $8C4A"}, {0x8BF8, Context::M1X0, "BRA $8C33"},
    {0x8BFD, Context::M0X0, "ADC $1B8A"}, {0x8B78, Context::M0X0, "RTS"}, {0x8C4F, Context::M0X0, "JMP $8B92"},
    {0x8C57, Context::M0X0, "JMP $8AA7"}, {0x8FFE, Context::M0X0, "DEC $1B98"}, {0x8C49, Context::M0X0, "RTS"},
    {0x8C5B, Context::M0X0, "RTS"}, {0x8D4E, Context::M0X0, "RTS"}, {0x8E20, Context::M0X0, "RTS"},
    {0x8E32, Context::M0X0, "RTS"}, {0x8F24, Context::M0X0, "RTS"}, {0x8FF5, Context::M0X0, "RTS"},
    {0x9003, Context::M0X0, "JMP $8E53"}, {0x9322, Context::M0X0, "JSR $98A5"}, {0x933D, Context::M0X0, "JMP $9955"},
    {0x9340, Context::M0X0, "JMP $99E5"}, {0x93FD, Context::M0X0, "SBC $016D"}, {0x9007, Context::M0X0, "RTS"},
    {0x90FA, Context::M0X0, "RTS"}, {0x91CC, Context::M0X0, "RTS"}, {0x91DE, Context::M0X0, "RTS"},
    {0x9344, Context::M0X0, "RTS"}, {0x947B, Context::M0X0, "JSR $98A5"}, {0x9496, Context::M0X0, "JMP $9955"},
    {0x9499, Context::M0X0, "JMP $99E5"}, {0x9588, Context::M0X0, "JSR $9934"}, {0x9590, Context::M0X0, "JMP $988B"},
    {0x9712, Context::M0X0, "JMP $988B"}, {0x978E, Context::M0X0, "JMP $988B"}, {0x97E8, Context::M0X0, "BEQ $9800"},
    {0x97FD, Context::M0X0, "STA $0151,X"}, {0x949D, Context::M0X0, "RTS"}, {0x9593, Context::M0X0, "RTS"},
    {0x9696, Context::M0X0, "RTS"}, {0x96AB, Context::M0X0, "RTS"}, {0x971D, Context::M0X0, "RTS"},
    {0x9799, Context::M0X0, "RTS"}, {0x9B6B, Context::M0X0, "JSR $A0E8"}, {0x9B86, Context::M0X0, "JMP $A199"},
    {0x9B89, Context::M0X0, "JMP $A22C"}, {0x9CC4, Context::M0X0, "JSR $A0E8"}, {0x9CDF, Context::M0X0, "JMP $A199"},
    {0x9CE2, Context::M0X0, "JMP $A22C"}, {0x9DD1, Context::M0X0, "JSR $A178"}, {0x9EDA, Context::M0X0, "JSR $A178"},
    {0x9DD9, Context::M0X0, "JMP $A0CE"}, {0x9EE2, Context::M0X0, "JMP $A0CE"}, {0x9F55, Context::M0X0, "JMP $A0CE"},
    {0x9FD1, Context::M0X0, "JMP $A0CE"}, {0x9BFE, Context::M1X0, "REP #$20"}, {0x9FFE, Context::M0X0, "EOR #$FFFF"},
    {0x9810, Context::M0X0, "RTS"}, {0x988A, Context::M0X0, "RTS"}, {0x992F, Context::M0X0, "RTS"},
    {0x9931, Context::M0X0, "RTS"}, {0x9933, Context::M0X0, "RTS"}, {0x99E0, Context::M0X0, "RTS"},
    {0x99E2, Context::M0X0, "RTS"}, {0x9A65, Context::M0X0, "RTS"}, {0x9A67, Context::M0X0, "RTS"},
    {0x9B8D, Context::M0X0, "RTS"}, {0x9CE6, Context::M0X0, "RTS"}, {0x9DDC, Context::M0X0, "RTS"},
    {0x9EE5, Context::M0X0, "RTS"}, {0x9EEE, Context::M0X0, "RTS"}, {0x9F60, Context::M0X0, "RTS"},
    {0x9FDC, Context::M0X0, "RTS"}, {0xA3E2, Context::M0X0, "BPL $A43C"}, {0xA3E7, Context::M0X0, "BMI $A43C"},
    {0xA3FE, Context::M0X0, "ADC #$0008"}, {0xA053, Context::M0X0, "RTS"}, {0xA0CD, Context::M0X0, "RTS"},
    {0xA173, Context::M0X0, "RTS"}, {0xA175, Context::M0X0, "RTS"}, {0xA177, Context::M0X0, "RTS"},
    {0xA227, Context::M0X0, "RTS"}, {0xA229, Context::M0X0, "RTS"}, {0xA2AC, Context::M0X0, "RTS"},
    {0xA2AE, Context::M0X0, "RTS"}, {0xA2B0, Context::M0X0, "RTS"}, {0xA373, Context::M0X0, "RTS"},
    {0xA375, Context::M0X0, "RTS"}, {0xA377, Context::M0X0, "RTS"}, {0xA43D, Context::M0X0, "RTS"},
    {0xA43F, Context::M0X0, "RTS"}, {0xA441, Context::M0X0, "RTS"}, {0xA508, Context::M0X0, "RTS"},
    {0xA50A, Context::M0X0, "RTS"}, {0xA50C, Context::M0X0, "RTS"}, {0xA5D8, Context::M0X0, "RTS"},
    {0xA5DA, Context::M0X0, "RTS"}, {0x8B27, Context::M1X0, "BRA $8B62"}, {0x8CFB, Context::M1X0, "BRA $8D35"},
    {0x8DCD, Context::M1X0, "BRA $8E07"}, {0x8ED3, Context::M1X0, "BRA $8F0E"}, {0x8FA4, Context::M1X0, "BRA $8FDF"},
    {0x90A7, Context::M1X0, "BRA $90E1"}, {0x9179, Context::M1X0, "BRA $91B3"}, {0x8B76, Context::M0X0, "BCC $8B79"},
    {0x8C47, Context::M0X0, "BCC $8C4A"}, {0x8D4C, Context::M0X0, "BCC $8D4F"}, {0x8E1E, Context::M0X0, "BCC $8E21"},
    {0x8F22, Context::M0X0, "BCC $8F25"}, {0x8FF3, Context::M0X0, "BCC $8FF6"}, {0x90F8, Context::M0X0, "BCC $90FB"},
    {0x91CA, Context::M0X0, "BCC $91CD"}, {0x96A9, Context::M0X0, "BCC $96AC"}, {0x971B, Context::M0X0, "BCC $971E"},
    {0x9797, Context::M0X0, "BCC $979A"}, {0x980E, Context::M0X0, "BCC $9811"}, {0xA051, Context::M0X0, "BCC $A054"},
    {0xA194, Context::M0X0, "BCS $A199"}, {0x82BA, Context::M0X0, "BEQ $82BF"}, {0x822C, Context::M0X0, "LDA $A94D,X"},
    {0x8808, Context::M0X0, "LDA $AE09,X"}, {0x9010, Context::M0X0, "LDA $AE15,X"}, {0xA13E, Context::M1X0, "AND $AE01,X"},
    {0x80BA, Context::M1X0, "STA ($CC),Y"}, {0x9093, Context::M0X0, "STA ($D8),Y"}, {0xA127, Context::M0X0, "STA ($D8),Y"},
    {0x8A65, Context::M0X0, "SBC $00D4"}, {0x8A82, Context::M0X0, "STA $00D4"}, {0x94E6, Context::M0X0, "STA $001A"},
    {0x92DA, Context::M0X0, "STA $1A"}, {0x9756, Context::M0X0, "STA $015D"}, {0x974D, Context::M0X0, "STA $015D,X"},
    {0x9266, Context::M0X0, "SBC $01,S"}, {0x938C, Context::M0X0, "SBC $01,S"}, {0x9500, Context::M0X0, "SBC $01,S"},
    {0x95F6, Context::M0X0, "SBC $01,S"}, {0x800B, Context::M0X0, "LDA #$0000"}, {0x803A, Context::M0X0, "LDA #$0000"},
    {0x8240, Context::M0X0, "LDA #$0000"}, {0x83AB, Context::M0X0, "LDA #$0000"}, {0x84E0, Context::M0X0, "LDA #$0000"},
    {0x875D, Context::M0X0, "LDA #$0000"}, {0x88C8, Context::M0X0, "LDA #$0000"}, {0x89FD, Context::M0X0, "LDA #$0000"},
    {0x924C, Context::M0X0, "LDA #$0000"}, {0x9301, Context::M0X0, "LDA #$0000"}, {0x93F3, Context::M0X0, "LDA #$0000"},
    {0x9410, Context::M0X0, "LDA #$0000"}, {0x974A, Context::M0X0, "LDA #$0000"}, {0x8088, Context::M0X0, "LDY #$0000"},
    {0x858D, Context::M0X0, "LDY #$0000"}, {0x80B8, Context::M1X0, "LDA #$00"}, {0x85C9, Context::M1X0, "LDA #$00"},
    {0x82B8, Context::M0X0, "DEC $50"}, {0x835C, Context::M0X0, "DEC $50"}, {0x8423, Context::M0X0, "DEC $50"},
    {0x84C4, Context::M0X0, "DEC $50"}, {0x87D5, Context::M0X0, "DEC $63"}, {0x8357, Context::M0X0, "DEC $1B80"},
    {0x84BF, Context::M0X0, "DEC $1B80"}, {0x921F, Context::M0X0, "INC $1B8A"}, {0x9222, Context::M0X0, "SEP #$20"},
    {0x9224, Context::M1X0, "LDA #$A2"}, {0x9226, Context::M1X0, "STA $4202"}, {0x9229, Context::M1X0, "LDA $1B7E"},
    {0x922C, Context::M1X0, "STA $4203"}, {0x922F, Context::M1X0, "REP #$20"}, {0x9231, Context::M0X0, "NOP"},
    {0x9232, Context::M0X0, "NOP"}, {0x9233, Context::M0X0, "NOP"}, {0x9234, Context::M0X0, "LDA $4216"},
    {0x881A, Context::M0X0, "NOP"}, {0x881B, Context::M0X0, "NOP"}, {0x881C, Context::M0X0, "NOP"},
    {0x9C00, Context::M0X0, "NOP"}, {0x9C01, Context::M0X0, "NOP"}, {0x9C02, Context::M0X0, "NOP"},
    {0xA061, Context::M1X0, "STA $4203"}, {0xA064, Context::M1X0, "REP #$20"}, {0xA066, Context::M0X0, "NOP"},
    {0xA067, Context::M0X0, "NOP"}, {0xA068, Context::M0X0, "NOP"}, {0xA069, Context::M0X0, "LDA $4216"},
    {0xA04B, Context::M0X0, "LDX $1EC2"}, {0xA2B1, Context::M0X0, "SEP #$20"}, {0xA378, Context::M0X0, "SEP #$20"},
    {0xA442, Context::M0X0, "SEP #$20"}, {0xA50D, Context::M0X0, "SEP #$20"}, {0x96A3, Context::M0X0, "LDX $1EC0"},
    {0x96A6, Context::M0X0, "CPX #$0006"}, {0x97BB, Context::M0X0, "EOR #$FFFF"},
};

TEST(ReentryManifest, TheExpectedInstructionsDecodeToTheirTables) {
  const Manifest m = load(REENTRY_01_MANIFEST);
  // The loop below looks up only the table's rows, so this count is what notices an expectation
  // that was added to the manifest but not to the table.
  EXPECT_EQ(m.expects.size(), std::size(kExpected));
  for (const Expected& t : kExpected) {
    const Expect* found = nullptr;
    for (const Expect& e : m.expects)
      if (e.bank == 0x01 && e.address == t.address && e.ctx == t.ctx) found = &e;
    ASSERT_NE(found, nullptr) << hex(t.address, 4);
    // Four bytes hold the longest 65816 instruction. The rest stays zero when the manifest gives
    // fewer, and the length is compared separately so that the padding cannot make a short
    // expectation pass.
    uint8_t bytes[4] = {};
    std::copy(found->bytes.begin(), found->bytes.end(), bytes);
    EXPECT_EQ(found->bytes.size(), instruction_length(bytes[0], t.ctx)) << hex(t.address, 4);
    // The address is passed along because relative branches are printed with their absolute
    // destination.
    EXPECT_EQ(disassemble(bytes, t.ctx, t.address), t.instruction) << hex(t.address, 4);
  }
}

// The site manifest must agree with the product's on name, default text and sites, where an empty
// mismatch string means agreement. Its expected instructions may be a selection, but each must
// exist in the product's with the same bytes.
TEST(ReentryManifest, TheSiteCartridgeCarriesTheSameSites) {
  const Manifest product = load(REENTRY_01_MANIFEST), sites = load(REENTRY_01_SITES_MANIFEST);
  EXPECT_EQ(sites.name, product.name);
  EXPECT_EQ(sites.default_text, product.default_text);
  EXPECT_EQ(manifest_sites_mismatch(product, sites), "");
  // Keyed by context, bank and address together, so an expectation at the right address but under
  // the other context counts as missing.
  std::map<uint32_t, std::vector<uint8_t>> expected;
  for (const Expect& e : product.expects) expected[context_key(e.ctx, e.bank, e.address)] = e.bytes;
  // Without this an empty list would pass, as the loop below would have nothing to compare.
  ASSERT_FALSE(sites.expects.empty());
  for (const Expect& e : sites.expects) {
    auto it = expected.find(context_key(e.ctx, e.bank, e.address));
    ASSERT_NE(it, expected.end()) << "the product expects nothing at " << hex(e.address, 4);
    EXPECT_EQ(e.bytes, it->second) << hex(e.address, 4);
  }
}

// Each row gives a test name, a text to replace, its replacement, the text of the line to be
// blamed, and the message. The blamed text is written as before the edit: RunOutOfOrder still
// names 8B00. The numbers follow from the edit: 3793 + 557 = 4350, 376 + 94 = 470, 55 - 2 = 53.
// The 'none' range stretched to A2B3 reaches the code after the two-byte SEP #$20 at A2B1. A
// change to the manifest's wording or counts has to be repeated here.
const ManifestSlip kSlips[] = {
    {"SurfaceContextTotal", "keys M1X0 556", "keys M1X0 557", "keys 4349",
     "surface keys 4349 but its contexts add up to 4350"},
    {"ShardContext", "  keys M1X0 93", "  keys M1X0 94", "shard 01:8C00 keys 469",
     "shard keys 469 but its contexts add up to 470"},
    {"PartCount", "  M1X0 8A18-8A47 keys 23", "  M1X0 8A18-8A47 keys 24", "  keys M1X0 89",
     "shard keys M1X0 89 but its M1X0 parts add up to 90"},
    {"RunOutOfOrder", "  M1X0 8B00-8B06 keys 5", "  M1X0 8AE0-8B06 keys 5", "  M1X0 8B00-8B06 keys 5",
     "parts of a stretch are in address order and do not overlap"},
    {"TracedRangeCount", "  range M1X0 A34D-A35B keys 7", "  range M1X0 A34D-A35B keys 5", "  keys M1X0 55",
     "shard keys M1X0 55 but its M1X0 ranges add up to 53"},
    {"NoneHoldsARangesEnd", "  none A22A-A22B", "  none A22A-A2B3", "  none A22A-A22B",
     "the 'none' range holds an end of the range at line"},
    {"CensusRow", "  LDA m16 abs 25", "  LDA m16 abs 24", "occurs in w9800 470",
     "occurs in w9800 470 but its lines add up to 469"},
    {"SkipLength", "skip 01:8568 M0X0 if site_bottom_view_hidden to 8A85 expect A5 53",
     "skip 01:8568 M0X0 if site_bottom_view_hidden to 8A85 expect A5 53 00",
     "skip 01:8568 M0X0 if site_bottom_view_hidden to 8A85 expect A5 53",
     "the site's LDA (opcode $A5) takes 2 bytes under M0X0, the manifest gives 3"},
    {"ExpectContext", "expect 01:8BF8 M1X0", "expect 01:8BF8 M0X0", "expect 01:8BF8 M1X0",
     "the expected instruction lies in no stretch part of its context"},
};

// The fixture has no state; it only carries the slip, so each row runs as a test of its own.
class ReentrySlip : public ::testing::TestWithParam<ManifestSlip> {};

TEST_P(ReentrySlip, FailsAtLoadWithFileAndLine) {
  // An empty string means that the edited manifest failed as the slip describes; otherwise the
  // returned text shows up in the failure.
  EXPECT_EQ(manifest_slip_mismatch(REENTRY_01_MANIFEST, "reentry_01/manifest", GetParam()), "");
}

// The first field of each slip becomes the test's name, so it has to be unique and made of
// letters, digits or underscores, as GoogleTest demands of parameter names.
INSTANTIATE_TEST_SUITE_P(Slips, ReentrySlip, ::testing::ValuesIn(kSlips),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace recomp
