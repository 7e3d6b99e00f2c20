// The surface's manifest against the translator's loader: the windows' totals, the router's pages,
// the sites it takes from the ROM-wide surface of bank 0F, the relation of its runs to that
// surface's runs, and transcription slips that the loader or the relation refuses before any
// image is read.
#include "recomp/manifest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "recomp/emit.h"
#include "recomp/hex.h"
#include "testing/manifest_slip.h"

namespace recomp {
namespace {

// A failed load is recorded with the loader's message but does not stop the caller, because EXPECT
// cannot end the calling test. The test then goes on with whatever `m` holds, so the first failure
// in the log is the one to read.
Manifest load(const char* path) {
  Manifest m;
  std::string error;
  EXPECT_TRUE(manifest_load(path, &m, &error)) << error;
  return m;
}

// Binary mode leaves line ends as they are in the file. A file that cannot be opened reads as an
// empty string, which load_slipped then reports as a missing `from`.
std::string read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The manifest at `path` with the line that starts with `from` replaced by `to`.
Manifest load_slipped(const char* path, const std::string& from, const std::string& to) {
  std::string text = read(path);
  // The leading newline ties the match to the start of a line, so a line at the very top of the
  // file cannot be slipped. Only the first match counts, and `from` may be just the beginning of
  // its line.
  const size_t at = text.find("\n" + from);
  EXPECT_NE(at, std::string::npos) << from;
  // Replacing from `at + 1` keeps the newline, and whatever follows `from` on the line stays. "run
  // M0X0 0F:8B7E" can thus become "run M0X0 0F:8B7E-8B92" without the table having to quote the
  // rest of the line.
  if (at != std::string::npos) text.replace(at + 1, from.size(), to);
  Manifest m;
  std::string error;
  // The slip has to get past the loader here. One that the loader refuses belongs in kSlips, since
  // the relation tests need two parsed manifests to compare.
  EXPECT_TRUE(manifest_parse(path, text, &m, &error)) << error;
  return m;
}

// The order matters: the window test pairs position c of this array with position c of its
// `by_context`, which is filled as M0X0, M0X1, M1X0, M1X1.
const Context kNativeContexts[] = {Context::M0X0, Context::M0X1, Context::M1X0, Context::M1X1};

// The windows: keys by context and the first and last key.
struct Window {
  uint16_t page;
  // `keys` is the sum of the four context counts, as in window A400: 91 + 17 + 74 + 108 = 290.
  uint32_t keys, m0x0, m0x1, m1x0, m1x1;
  // Both ends are inclusive: the lowest first address and the highest last address among the runs
  // that begin in the window.
  uint16_t first, last;
};

const Window kWindows[] = {
    {0x8000, 387, 341, 0, 46, 0, 0x806D, 0x83FD},   {0x8400, 421, 360, 0, 61, 0, 0x8400, 0x87FF},
    {0x8800, 479, 361, 2, 84, 32, 0x8801, 0x8BFF},  {0x8C00, 422, 401, 0, 21, 0, 0x8C00, 0x8FFF},
    {0x9000, 426, 414, 0, 12, 0, 0x9002, 0x93FD},   {0x9400, 425, 422, 0, 3, 0, 0x9400, 0x97FF},
    {0x9800, 431, 411, 0, 20, 0, 0x9802, 0x9BFF},   {0x9C00, 472, 437, 0, 35, 0, 0x9C00, 0x9FFF},
    {0xA000, 496, 422, 1, 73, 0, 0xA000, 0xA3FF},   {0xA400, 290, 91, 17, 74, 108, 0xA401, 0xA6A8},
    {0xB000, 142, 61, 0, 81, 0, 0xB2F6, 0xB3FF},    {0xB400, 69, 20, 0, 49, 0, 0xB402, 0xB481},
};

TEST(Reentry0FManifest, LoadsWithTheWindowsTotals) {
  const Manifest m = load(REENTRY_0F_MANIFEST);
  EXPECT_EQ(m.name, "reentry_0f");
  EXPECT_EQ(m.family, Family::Reentry);
  EXPECT_EQ(m.default_text, "Unknown Version 22 post-WRAM ROM re-entry context in shard.");
  EXPECT_TRUE(m.check_targets);
  EXPECT_EQ(m.keys.value, 4460u);
  // The four context totals add up to the surface's own: 3741 + 20 + 559 + 140 = 4460. They are
  // also the column sums of kWindows, such as 2 + 1 + 17 = 20 for M0X1.
  EXPECT_EQ(m.ctx_keys[int(Context::M0X0)].value, 3741u);
  EXPECT_EQ(m.ctx_keys[int(Context::M0X1)].value, 20u);
  EXPECT_EQ(m.ctx_keys[int(Context::M1X0)].value, 559u);
  EXPECT_EQ(m.ctx_keys[int(Context::M1X1)].value, 140u);
  EXPECT_EQ(m.duals.value, 28u);
  EXPECT_TRUE(m.dual_list.empty()) << "the addresses are known only as ranges";
  EXPECT_TRUE(m.sites.empty()) << "every site comes from the ROM-wide surface";
  EXPECT_TRUE(m.entries.empty());

  // 187 runs, each of one context with its count.
  ASSERT_EQ(m.stretches.size(), 187u);
  // One context per run is what lets the rest of these tests read `parts[0]` alone, and a stated
  // count on each run is what lets them add up `keys.value`.
  for (const Stretch& s : m.stretches) {
    EXPECT_EQ(s.bank, 0x0F);
    EXPECT_EQ(s.parts.size(), 1u) << "line " << s.line;
    EXPECT_TRUE(s.keys.given()) << "line " << s.line;
  }

  // Fatal on a difference, because the loop below indexes the shards by the table's position. The
  // shards must also stand in the table's order.
  ASSERT_EQ(m.shards.size(), std::size(kWindows));
  uint32_t total = 0;
  for (size_t i = 0; i < std::size(kWindows); ++i) {
    const Window& w = kWindows[i];
    const Block& b = m.shards[i];
    SCOPED_TRACE(hex(w.page, 4));
    EXPECT_EQ(b.bank, 0x0F);
    EXPECT_EQ(b.lo, w.page);
    EXPECT_FALSE(b.traced);
    EXPECT_EQ(b.keys.value, w.keys);
    const uint32_t by_context[] = {w.m0x0, w.m0x1, w.m1x0, w.m1x1};
    // Indexed by the context's own value and so sized by kContexts, unlike `by_context`, which
    // goes by position in kNativeContexts.
    uint32_t runs[kContexts] = {};
    // The start values lie at the wrong ends on purpose: a window in which no run begins would
    // keep FFFF and 0000 and fail against the table.
    uint16_t first = 0xFFFF, last = 0;
    // A run belongs to the window in which it begins. One that reached into the next window would
    // raise `last` above the table's value, so the check of `last` also holds runs within their
    // window.
    for (const Stretch& s : m.stretches)
      if (s.first >= b.lo && s.first <= b.hi) {
        runs[int(s.parts[0].ctx)] += s.keys.value;
        first = std::min(first, s.first);
        last = std::max(last, s.last);
      }
    for (int c = 0; c < 4; ++c) {
      const Stated& stated = b.ctx_keys[int(kNativeContexts[c])];
      // A shard may leave out a context in which it has no keys, so an unstated count is taken as
      // 0. The next check compares the same table value with the sum over the runs, which keeps
      // shard line, run lines and table in step.
      EXPECT_EQ(stated.given() ? stated.value : 0u, by_context[c]) << context_name(kNativeContexts[c]);
      EXPECT_EQ(runs[int(kNativeContexts[c])], by_context[c]) << context_name(kNativeContexts[c]);
    }
    EXPECT_EQ(first, w.first);
    EXPECT_EQ(last, w.last);
    total += w.keys;
  }
  EXPECT_EQ(total, 4460u);

  // The shards are exactly the router's re-entry pages of bank 0F.
  std::vector<uint16_t> router, shards;
  for (const ListEntry& e : surface_list())
    if (e.type == ListEntry::ReentryPage && e.bank == 0x0F) router.push_back(e.page);
  for (const Block& b : m.shards) shards.push_back(b.lo);
  // The vectors are compared element by element, so the shards must follow the router's order as
  // well as name the same pages.
  EXPECT_EQ(shards, router);

  ASSERT_EQ(m.same.size(), 1u);
  EXPECT_EQ(m.same[0].name, "rom_wide_0f");
  EXPECT_EQ(m.same[0].bank, 0x0F);
  EXPECT_EQ(m.same[0].lo, 0x8000);
  EXPECT_EQ(m.same[0].hi, 0xB7FF);
  ASSERT_EQ(m.shares.size(), 1u);
  EXPECT_EQ(m.shares[0].name, "rom_wide_0f");
}

// The 28 addresses with keys of two contexts: the runs of 0F:A644-A68F, two per address.
TEST(Reentry0FManifest, TheDualRunsPairUp) {
  const Manifest m = load(REENTRY_0F_MANIFEST);
  struct Pair {
    uint16_t first, last;
    Context a, b;
    uint32_t keys;
  };
  // `keys` is the number of addresses that both contexts share in the range: 1 + 7 + 17 + 3 = 28,
  // the manifest's stated `duals`.
  const Pair pairs[] = {{0xA644, 0xA644, Context::M0X0, Context::M1X1, 1},
                        {0xA646, 0xA656, Context::M1X0, Context::M1X1, 7},
                        {0xA658, 0xA688, Context::M0X0, Context::M0X1, 17},
                        {0xA68A, 0xA68F, Context::M1X0, Context::M1X1, 3}};
  uint32_t duals = 0;
  for (const Pair& p : pairs) {
    SCOPED_TRACE(hex(p.first, 4));
    int found = 0;
    for (const Stretch& s : m.stretches) {
      const Context c = s.parts[0].ctx;
      if (c != p.a && c != p.b) continue;
      // A run with exactly the pair's bounds must also carry the pair's count. A wider run counts
      // only as present, since its own count takes in keys outside the pair. For 0F:A644 the M0X0
      // run matches exactly with 1 key and the M1X1 run encloses it, which makes 2.
      if (s.first == p.first && s.last == p.last) {
        EXPECT_EQ(s.keys.value, p.keys);
        ++found;
      } else if (s.first <= p.first && s.last >= p.last) {
        ++found;  // the M1X1 run 0F:A53E-A656 that falls into 0F:A644
      }
    }
    EXPECT_EQ(found, 2);
    duals += p.keys;
  }
  EXPECT_EQ(duals, m.duals.value);
}

// Each run of `theirs` lies inside one run of `mine` of its context, each run of `mine` begins at
// the first PC of one of theirs and ends at the last PC of one, and each window's keys by context
// agree (the shards' counts, and the counts of `mine`'s runs). Empty, or the first difference.
std::string runs_mismatch(const Manifest& mine, const Manifest& theirs) {
  // The three checks run in a fixed order and the first difference ends the function. The expected
  // texts in kRelationSlips depend on that order: a shortened run of `mine` is reported as a run
  // of `theirs` left outside, before its own ends are looked at.
  std::ostringstream out;
  for (const Stretch& t : theirs.stretches) {
    int inside = 0;
    for (const Stretch& r : mine.stretches)
      inside += r.parts[0].ctx == t.parts[0].ctx && t.first >= r.first && t.last <= r.last;
    // 0 means that the run sticks out of, or misses, the runs of its context in `mine`; more than
    // 1 would mean that those runs overlap.
    if (inside != 1) {
      out << theirs.name << " run " << context_name(t.parts[0].ctx) << " " << hex(t.first, 4) << "-" << hex(t.last, 4)
          << " lies inside " << inside << " runs of " << mine.name;
      return out.str();
    }
  }
  for (const Stretch& r : mine.stretches) {
    // The two ends are looked up separately and may come from different runs of `theirs`. That is
    // how one run of `mine` can join several of theirs.
    bool starts = false, ends = false;
    for (const Stretch& t : theirs.stretches) {
      if (t.parts[0].ctx != r.parts[0].ctx) continue;
      starts = starts || t.first == r.first;
      ends = ends || t.last == r.last;
    }
    if (!starts || !ends) {
      // If neither end matches, only the beginning is reported.
      out << mine.name << " run " << context_name(r.parts[0].ctx) << " " << hex(r.first, 4) << "-" << hex(r.last, 4)
          << (starts ? " ends" : " begins") << " where no run of " << theirs.name << " does";
      return out.str();
    }
  }
  // Checked before the loop, which uses one index for both shard lists.
  if (mine.shards.size() != theirs.shards.size()) return "the surfaces have different shards";
  for (size_t i = 0; i < mine.shards.size(); ++i) {
    const Block& a = mine.shards[i];
    const Block& b = theirs.shards[i];
    if (a.bank != b.bank || a.lo != b.lo) return "shard " + hex(a.lo, 4) + " against " + hex(b.lo, 4);
    for (Context c : kNativeContexts) {
      uint32_t runs = 0;
      for (const Stretch& r : mine.stretches)
        if (r.parts[0].ctx == c && r.first >= a.lo && r.first <= a.hi) runs += r.keys.value;
      const uint32_t ours = a.ctx_keys[int(c)].given() ? a.ctx_keys[int(c)].value : 0;
      const uint32_t others = b.ctx_keys[int(c)].given() ? b.ctx_keys[int(c)].value : 0;
      // Three numbers must agree: the shard counts of both surfaces and the sum over the runs of
      // `mine`. The run counts of `theirs` are not read here.
      if (ours != others || runs != ours) {
        out << "window " << hex(a.lo, 4) << " " << context_name(c) << ": " << mine.name << " " << ours << " (runs "
            << runs << "), " << theirs.name << " " << others;
        return out.str();
      }
    }
  }
  return "";
}

TEST(Reentry0FManifest, ItsRunsJoinTheRomWideRuns) {
  const Manifest mine = load(REENTRY_0F_MANIFEST);
  const Manifest theirs = load(ROM_WIDE_0F_MANIFEST);
  // 345 runs here against the 187 of this surface: the relation allows joining, so the run counts
  // need not agree.
  EXPECT_EQ(theirs.stretches.size(), 345u);
  EXPECT_EQ(runs_mismatch(mine, theirs), "");
}

// One slip in either transcription that the loader's own totals let pass breaks the relation.
struct RelationSlip {
  const char* name;
  bool in_rom_wide;  // the slip is in the ROM-wide manifest
  const char* from;
  const char* to;
  // Compared with the whole result of runs_mismatch, so a change to the wording there has to be
  // made in the table too. A run of one address prints its address twice, as in "B359-B359".
  const char* mismatch;
};

const RelationSlip kRelationSlips[] = {
    {"RunEndsShort", false, "run M0X0 0F:8B40-8B7E keys 23", "run M0X0 0F:8B40-8B7B keys 23",
     "rom_wide_0f run M0X0 8B7E-8B7E lies inside 0 runs of reentry_0f"},
    {"RunBeginsLate", false, "run M1X0 0F:9BAB-9BC1 keys 13", "run M1X0 0F:9BAD-9BC1 keys 13",
     "rom_wide_0f run M1X0 9BAB-9BC1 lies inside 0 runs of reentry_0f"},
    {"RunBeginsEarly", false, "run M0X0 0F:9002-906C keys 44", "run M0X0 0F:9000-906C keys 44",
     "reentry_0f run M0X0 9000-906C begins where no run of rom_wide_0f does"},
    {"RunEndsLate", false, "run M0X0 0F:8896-88D7 keys 34", "run M0X0 0F:8896-88D8 keys 34",
     "reentry_0f run M0X0 8896-88D8 ends where no run of rom_wide_0f does"},
    {"RomWideRunReachesPastARun", true, "run M0X0 0F:8B7E", "run M0X0 0F:8B7E-8B92",
     "rom_wide_0f run M0X0 8B7E-8B92 lies inside 0 runs of reentry_0f"},
    {"RomWideRunSplitsDifferently", true, "run M0X0 0F:A3F2-A3FF", "run M0X0 0F:A3F2-A3FE",
     "reentry_0f run M0X0 A3F2-A3FF ends where no run of rom_wide_0f does"},
    {"RomWideRunOutsideEveryRun", true, "run M1X0 0F:B35A", "run M1X0 0F:B359",
     "rom_wide_0f run M1X0 B359-B359 lies inside 0 runs of reentry_0f"},
};

// Each row slips one manifest and loads the other unchanged. RunEndsLate moves 88D7 to 88D8 and
// leaves the count at 34: the totals still add up and the runs of `theirs` still lie inside, so
// only the check of the ends finds it.
class Reentry0FRelationSlip : public ::testing::TestWithParam<RelationSlip> {};

TEST_P(Reentry0FRelationSlip, BreaksTheRelation) {
  const RelationSlip& s = GetParam();
  const Manifest mine = s.in_rom_wide ? load(REENTRY_0F_MANIFEST) : load_slipped(REENTRY_0F_MANIFEST, s.from, s.to);
  const Manifest theirs = s.in_rom_wide ? load_slipped(ROM_WIDE_0F_MANIFEST, s.from, s.to) : load(ROM_WIDE_0F_MANIFEST);
  EXPECT_EQ(runs_mismatch(mine, theirs), s.mismatch);
}

INSTANTIATE_TEST_SUITE_P(Slips, Reentry0FRelationSlip, ::testing::ValuesIn(kRelationSlips),
                         [](const auto& info) { return std::string(info.param.name); });

// The 48 sites of the ROM-wide surface become this surface's, unchanged.
TEST(Reentry0FManifest, TakesTheRomWideSites) {
  Manifest mine = load(REENTRY_0F_MANIFEST);
  Manifest theirs = load(ROM_WIDE_0F_MANIFEST);
  ASSERT_EQ(mine.sites_from.size(), 1u);
  EXPECT_EQ(mine.sites_from[0].name, "rom_wide_0f");
  std::string error;
  // Fills `mine.sites`, which is empty after loading, so the manifests here cannot be const.
  ASSERT_TRUE(import_sites({&mine, &theirs}, &error)) << error;
  ASSERT_EQ(theirs.sites.size(), 48u);
  ASSERT_EQ(mine.sites.size(), theirs.sites.size());
  for (size_t i = 0; i < mine.sites.size(); ++i) {
    const Site& a = mine.sites[i];
    const Site& b = theirs.sites[i];
    SCOPED_TRACE(hex(b.address, 4));
    EXPECT_EQ(a.from, "rom_wide_0f");
    // An imported site keeps two places: the line in this manifest that takes the sites over, and
    // the line in the ROM-wide manifest where the site is written.
    EXPECT_EQ(a.via_line, mine.sites_from[0].line);
    EXPECT_EQ(a.origin.line, b.line);
    EXPECT_EQ(a.kind, SiteKind::Handler);
    EXPECT_EQ(a.bank, 0x0F);
    EXPECT_EQ(a.address, b.address);
    EXPECT_EQ(a.ctx, b.ctx);
    EXPECT_EQ(a.handler, b.handler);
    EXPECT_EQ(a.handler, "bank0f_site_" + hex(b.address, 4));
    EXPECT_EQ(site_bytes_text(a), site_bytes_text(b));
    EXPECT_EQ(a.expect_any, b.expect_any);
    EXPECT_EQ(a.expect_also, b.expect_also);
    EXPECT_EQ(a.reason, b.reason);
    // A site taken over must also be a key of this surface in the same context, not just of the
    // surface it comes from.
    EXPECT_TRUE(manifest_covers(mine, a.bank, a.address, a.ctx));
  }
  // The four sites whose instruction is not known for sure keep their unknown bytes and shapes.
  std::map<uint16_t, std::string> unknown;
  for (const Site& s : mine.sites) {
    bool several = false;
    // `expect_also` holds a list of alternatives per entry; one list that is not empty is enough
    // to count the site as uncertain.
    for (const std::vector<uint8_t>& also : s.expect_also) several = several || !also.empty();
    if (s.expect_any || several) unknown[s.address] = site_bytes_text(s);
  }
  EXPECT_EQ(unknown, (std::map<uint16_t, std::string>{{0x84A7, "10|30|50|70|90|B0|D0|F0 22"},
                                                      {0x85F2, "?? ?? ??"},
                                                      {0x8750, "A2|A9 12 00"},
                                                      {0x888A, "B9|BD 4E 1F"}}));
}

// Without an image both surfaces are emitted fail-closed; each site's plain form exists once and
// each surface has its own forward to it.
TEST(Reentry0FManifest, BothSurfacesShareEachPlainForm) {
  Manifest mine = load(REENTRY_0F_MANIFEST);
  Manifest theirs = load(ROM_WIDE_0F_MANIFEST);
  std::string error;
  ASSERT_TRUE(match_manifests(surface_list(), {&mine, &theirs}, &error)) << error;
  ASSERT_TRUE(import_sites({&mine, &theirs}, &error)) << error;
  Outputs out;
  ASSERT_TRUE(emit_surfaces(surface_list(), {&mine, &theirs}, {}, nullptr, &out, &error)) << error;
  const std::string& header = out["surface_sites.h"];
  const std::string& sites = out["surface_sites.cpp"];
  for (const Site& s : mine.sites) {
    // For the site at 0F:8154 in M1X0 this gives plain_0F_8154_M1X0, and the header must hold the
    // forwards reentry_0f_plain_0F_8154_M1X0 and rom_wide_0f_plain_0F_8154_M1X0 to it.
    const std::string name = "plain_0F_" + hex(s.address, 4) + "_" + context_name(s.ctx);
    SCOPED_TRACE(name);
    for (const char* surface : {"reentry_0f_", "rom_wide_0f_"})
      EXPECT_NE(header.find("inline int " + std::string(surface) + name + "(StaticCore* core) { return " + name +
                            "(core); }"),
                std::string::npos);
    const std::string definition = "int " + name + "(StaticCore* core) {";
    const size_t plain = sites.find(definition);
    // Fatal, because the second search starts at `plain + 1`, which would wrap round to 0 if
    // nothing had been found.
    ASSERT_NE(plain, std::string::npos);
    EXPECT_EQ(sites.find(definition, plain + 1), std::string::npos) << "defined twice";
  }
}

// The site cartridge's re-entry manifest states the runs and shards of its ROM-wide manifest, and
// takes its sites from there.
TEST(Reentry0FManifest, TheSiteCartridgeHoldsTheSameKeysOnBothSurfaces) {
  Manifest mine = load(REENTRY_0F_SITES_MANIFEST);
  Manifest theirs = load(ROM_WIDE_0F_SITES_MANIFEST);
  // Loaded only for its name, family and default text, which the site cartridge's manifest must
  // share.
  const Manifest product = load(REENTRY_0F_MANIFEST);
  EXPECT_EQ(mine.name, product.name);
  EXPECT_EQ(mine.family, product.family);
  EXPECT_EQ(mine.default_text, product.default_text);
  EXPECT_TRUE(mine.check_targets);
  EXPECT_EQ(mine.keys.value, theirs.keys.value);
  // Here the runs match one for one, not joined as in the product's manifests, so both lists can
  // be walked with one index.
  ASSERT_EQ(mine.stretches.size(), theirs.stretches.size());
  for (size_t i = 0; i < mine.stretches.size(); ++i) {
    const Stretch& a = mine.stretches[i];
    const Stretch& b = theirs.stretches[i];
    EXPECT_EQ(a.first, b.first) << "line " << a.line;
    EXPECT_EQ(a.last, b.last) << "line " << a.line;
    EXPECT_EQ(a.parts[0].ctx, b.parts[0].ctx) << "line " << a.line;
  }
  ASSERT_EQ(mine.shards.size(), theirs.shards.size());
  for (size_t i = 0; i < mine.shards.size(); ++i) {
    EXPECT_EQ(mine.shards[i].lo, theirs.shards[i].lo);
    EXPECT_EQ(mine.shards[i].keys.value, theirs.shards[i].keys.value);
  }
  ASSERT_EQ(mine.same.size(), 1u);
  EXPECT_EQ(mine.same[0].name, "rom_wide_0f");
  EXPECT_EQ(mine.same[0].lo, 0x8000);
  EXPECT_EQ(mine.same[0].hi, 0xB7FF);
  ASSERT_EQ(mine.shares.size(), 1u);
  EXPECT_EQ(mine.shares[0].name, "rom_wide_0f");
  std::string error;
  ASSERT_TRUE(import_sites({&mine, &theirs}, &error)) << error;
  EXPECT_EQ(mine.sites.size(), 48u);
  // Only meaningful after the import, which gives `mine` its sites.
  EXPECT_EQ(manifest_sites_mismatch(theirs, mine), "");
}

// The loader refuses each slip with file:line.
const ManifestSlip kSlips[] = {
    {"SurfaceContextTotal", "keys M1X0 559", "keys M1X0 558", "keys 4460",
     "surface keys 4460 but its contexts add up to 4459"},
    {"ShardTotal", "shard 0F:9C00 keys 472", "shard 0F:9C00 keys 473", "shard 0F:9C00 keys 472",
     "shard keys 473 but its contexts add up to 472"},
    {"RunCount", "run M0X0 0F:9002-906C keys 44", "run M0X0 0F:9002-906C keys 45", "keys 4460",
     "surface keys 4460 but its stretches add up to 4461"},
    {"RunInTheGap", "run M1X0 0F:B30A-B323 keys 13", "run M1X0 0F:A80A-A823 keys 13", "run M1X0 0F:B30A-B323",
     "the part lies outside the surface's shards"},
    {"RunsOverlap", "run M0X0 0F:8C00-8CA8 keys 83", "run M0X0 0F:8C00-8CBE keys 83", "run M0X0 0F:8CBE-8DCB keys 98",
     "M0X0 range overlaps the one at line"},
    {"RunOfAnotherContext", "run M1X0 0F:906E-908B keys 12", "run M1X1 0F:906E-908B keys 12", "keys M1X0 559",
     "surface keys M1X0 559 but its stretch parts add up to 547"},
    {"ExpectContext", "expect 0F:813F M0X0", "expect 0F:813F M1X0", "expect 0F:813F M0X0",
     "the expected instruction lies in no stretch part of its context"},
    {"SameSurfaceItself", "same surface rom_wide_0f", "same surface reentry_0f", "same surface rom_wide_0f",
     "'same surface' names this surface itself"},
};

// The totals catch slips by arithmetic. M1X0 stated as 558 gives 3741 + 20 + 558 + 140 = 4459
// against 4460. A run of 12 keys moved to M1X1 leaves the surface total intact, but M1X0 then adds
// up to 559 - 12 = 547. In RunsOverlap the stretched run ends at 8CBE, where the next one begins,
// so a single shared address is enough to be refused.
class Reentry0FSlip : public ::testing::TestWithParam<ManifestSlip> {};

TEST_P(Reentry0FSlip, FailsAtLoadWithFileAndLine) {
  EXPECT_EQ(manifest_slip_mismatch(REENTRY_0F_MANIFEST, "reentry_0f/manifest", GetParam()), "");
}

INSTANTIATE_TEST_SUITE_P(Slips, Reentry0FSlip, ::testing::ValuesIn(kSlips),
                         [](const auto& info) { return std::string(info.param.name); });

// A site line of its own at an imported site's key is refused, naming both lines.
TEST(Reentry0FManifest, AnOwnSiteAtAnImportedKeyIsRefused) {
  std::string text = read(REENTRY_0F_MANIFEST);
  text += "site 0F:8154 M1X0 handler bank0f_site_8154 expect 8D 40 21  # a copy\n";
  Manifest mine, theirs = load(ROM_WIDE_0F_MANIFEST);
  std::string error;
  // The added line parses without complaint, because the clash arises only when import_sites
  // brings in the ROM-wide site with the same address and context.
  ASSERT_TRUE(manifest_parse(REENTRY_0F_MANIFEST, text, &mine, &error)) << error;
  EXPECT_FALSE(import_sites({&mine, &theirs}, &error));
  EXPECT_NE(error.find("8154"), std::string::npos) << error;
}

}  // namespace
}  // namespace recomp
