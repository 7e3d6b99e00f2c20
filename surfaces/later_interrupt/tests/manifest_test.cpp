// The surface's manifest against the translator's loader: its totals and windows, its runs, its
// special sites and cycle exceptions, and transcription slips that the loader refuses with
// file:line before any image is read.
#include "recomp/manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "recomp/emit.h"
#include "testing/manifest_slip.h"

namespace recomp {
namespace {

Manifest load(const char* path) {
  Manifest m;
  std::string error;
  EXPECT_TRUE(manifest_load(path, &m, &error)) << error;
  return m;
}

const Block* window(const Manifest& m, uint16_t lo, uint16_t hi) {
  for (const Block& w : m.windows)
    if (w.bank == 0x00 && w.lo == lo && w.hi == hi) return &w;
  return nullptr;
}

TEST(LaterInterruptManifest, LoadsWithTheSurfacesTotals) {
  const Manifest m = load(LATER_INTERRUPT_MANIFEST);
  EXPECT_EQ(m.name, "later_interrupt");
  EXPECT_EQ(m.family, Family::Step);
  EXPECT_EQ(m.step_name, "later_interrupt_step");
  EXPECT_TRUE(m.membership_name.empty());
  EXPECT_TRUE(m.check_targets);
  EXPECT_EQ(m.keys.value, 2601u);
  EXPECT_EQ(m.ctx_keys[int(Context::E)].value, 0u);
  EXPECT_EQ(m.ctx_keys[int(Context::M0X0)].value, 1958u);
  EXPECT_EQ(m.ctx_keys[int(Context::M0X1)].value, 20u);
  EXPECT_EQ(m.ctx_keys[int(Context::M1X0)].value, 463u);
  EXPECT_EQ(m.ctx_keys[int(Context::M1X1)].value, 160u);
  EXPECT_FALSE(m.duals.given());
  EXPECT_TRUE(m.dual_list.empty());

  // The step function and its text are the list's.
  std::string error;
  EXPECT_TRUE(match_manifests(surface_list(), {&m}, &error)) << error;
}

// The four windows hold every key, with the stated counts per context; the page B000-B3FF only
// the key B3FE.
TEST(LaterInterruptManifest, WindowsAddUpToTheSurface) {
  const Manifest m = load(LATER_INTERRUPT_MANIFEST);
  struct Row {
    uint16_t lo, hi;
    uint32_t keys, m0x0, m0x1, m1x0, m1x1;
  };
  const Row rows[] = {{0x8800, 0x93FF, 572, 394, 0, 178, 0},
                      {0xB000, 0xBFFF, 1104, 685, 18, 243, 158},
                      {0xD800, 0xDBFF, 69, 53, 0, 16, 0},
                      {0xE000, 0xEFFF, 856, 826, 2, 26, 2},
                      {0xB000, 0xB3FF, 1, 1, 0, 0, 0}};
  uint32_t sum = 0, per[kContexts] = {};
  for (const Row& r : rows) {
    const Block* w = window(m, r.lo, r.hi);
    ASSERT_NE(w, nullptr) << std::hex << r.lo;
    EXPECT_EQ(w->keys.value, r.keys);
    EXPECT_EQ(w->ctx_keys[int(Context::M0X0)].value, r.m0x0);
    EXPECT_EQ(w->ctx_keys[int(Context::M0X1)].value, r.m0x1);
    EXPECT_EQ(w->ctx_keys[int(Context::M1X0)].value, r.m1x0);
    EXPECT_EQ(w->ctx_keys[int(Context::M1X1)].value, r.m1x1);
    if (r.lo == 0xB000 && r.hi == 0xB3FF) continue;  // inside the window B000-BFFF
    sum += r.keys;
    for (int c = 0; c < kContexts; ++c) per[c] += w->ctx_keys[c].value;
  }
  EXPECT_EQ(m.windows.size(), std::size(rows));
  EXPECT_EQ(sum, m.keys.value);
  for (int c = 0; c < kContexts; ++c) EXPECT_EQ(per[c], m.ctx_keys[c].value) << context_name(Context(c));

  // Every run lies in one of the four windows; only the run B3FE-B404 touches the page B000-B3FF.
  for (const Stretch& s : m.stretches) {
    int in = 0;
    for (const Row& r : rows)
      if (r.hi != 0xB3FF) in += s.first >= r.lo && s.last <= r.hi;
    EXPECT_EQ(in, 1) << "line " << s.line;
    if (s.first <= 0xB3FF && s.last >= 0xB000) {
      EXPECT_EQ(s.first, 0xB3FE) << "line " << s.line;
    }
  }
}

// 213 runs of one context each; both entries are keys under all four native contexts.
TEST(LaterInterruptManifest, RunsAndEntries) {
  const Manifest m = load(LATER_INTERRUPT_MANIFEST);
  EXPECT_EQ(m.stretches.size(), 213u);
  for (const Stretch& s : m.stretches) {
    EXPECT_EQ(s.bank, 0x00);
    EXPECT_EQ(s.parts.size(), 1u) << "line " << s.line;
  }
  auto covered = [&](uint16_t address, Context c) {
    int runs = 0;
    for (const Stretch& s : m.stretches) runs += s.parts[0].ctx == c && address >= s.first && address <= s.last;
    return runs;
  };
  for (const uint16_t entry : {0xEC1A, 0xEC5B})
    for (const Context c : {Context::M0X0, Context::M0X1, Context::M1X0, Context::M1X1})
      EXPECT_EQ(covered(entry, c), 1) << std::hex << entry << " " << context_name(c);
  // The handlers' returns, their common RTS and the second instructions after the entries.
  for (const uint16_t address : {0xEC1C, 0xEC5D, 0xEC5A, 0xEC7C, 0xEC7E})
    EXPECT_EQ(covered(address, Context::M0X0), 1) << std::hex << address;
  // 00:E20D only under M1X0, where the interrupt code calls the streaming routine.
  EXPECT_EQ(covered(0xE20D, Context::M1X0), 1);
  EXPECT_EQ(covered(0xE20D, Context::M0X0), 0);
}

TEST(LaterInterruptManifest, SpecialSitesAndCycleExceptions) {
  const Manifest m = load(LATER_INTERRUPT_MANIFEST);
  struct Row {
    SiteKind kind;
    uint16_t address;
    Context ctx;
    std::vector<uint8_t> expect;
    std::vector<uint16_t> targets;
    const char* fail;
  };
  const Row rows[] = {
      {SiteKind::HighFirst, 0xB514, Context::M0X0, {0x8D, 0x23, 0x21}, {}, ""},
      {SiteKind::HighFirst, 0xB53A, Context::M0X0, {0x85, 0x0A}, {}, ""},
      {SiteKind::HighFirst, 0xB53F, Context::M0X0, {0x8D, 0x09, 0x42}, {}, ""},
      {SiteKind::Indirect, 0xB756, Context::M0X0, {0xFC, 0x08, 0x00}, {0xEC7E, 0xB75A},
       "Version 22 $0008 auxiliary IRQ indirect JSR target is outside its ROM-proved finite set."},
      {SiteKind::Indirect, 0xEC72, Context::M0X0, {0xFC, 0x0A, 0x00},
       {0xEC7E, 0xB511, 0xB4C4, 0xB57B, 0xB5B6, 0xB5E2, 0xB6D1},
       "Version 22 $000A raster IRQ indirect JSR target is outside its ROM-proved finite set."},
      {SiteKind::Indirect, 0xBE75, Context::M0X0, {0x6C, 0xAC, 0x00}, {0xB3FE, 0xB42F, 0xB462, 0xB49B, 0xEC7E},
       "Version 22 $00AC indirect JMP target is outside the ROM-proved finite set."},
      {SiteKind::Handler, 0xB959, Context::M1X1, {0x8D, 0x41, 0x21}, {}, ""},
  };
  ASSERT_EQ(m.sites.size(), std::size(rows));
  for (const Row& r : rows) {
    const Site* s = nullptr;
    for (const Site& x : m.sites)
      if (x.bank == 0x00 && x.address == r.address) s = &x;
    ASSERT_NE(s, nullptr) << std::hex << r.address;
    EXPECT_EQ(s->kind, r.kind);
    EXPECT_EQ(s->ctx, r.ctx);
    EXPECT_EQ(s->expect, r.expect);
    EXPECT_EQ(s->targets, r.targets) << "in the order compared";
    EXPECT_EQ(s->fail_text, r.fail);
    EXPECT_FALSE(s->has_domain) << "only the pointer's value decides";
    EXPECT_EQ(s->handler, r.kind == SiteKind::Handler ? "later_interrupt_site_00_B959" : "");
  }

  ASSERT_EQ(m.nocycles.size(), 2u);
  EXPECT_EQ(m.nocycles[0].ctx, Context::M0X0);
  EXPECT_EQ(m.nocycles[0].lo, 0xB3FE);
  EXPECT_EQ(m.nocycles[0].hi, 0xB461);
  EXPECT_EQ(m.nocycles[0].keys.value, 16u);
  EXPECT_EQ(m.nocycles[1].ctx, Context::M1X0);
  EXPECT_EQ(m.nocycles[1].lo, 0xB406);
  EXPECT_EQ(m.nocycles[1].hi, 0xB455);
  EXPECT_EQ(m.nocycles[1].keys.value, 25u);
}

// The site cartridge's manifest states the product's special sites word for word.
TEST(LaterInterruptManifest, SiteCartridgeHoldsTheSameSites) {
  const Manifest m = load(LATER_INTERRUPT_MANIFEST);
  const Manifest sites = load(LATER_INTERRUPT_SITES_MANIFEST);
  EXPECT_EQ(sites.name, m.name);
  EXPECT_EQ(sites.step_name, m.step_name);
  EXPECT_EQ(sites.default_text, m.default_text);
  ASSERT_EQ(sites.sites.size(), m.sites.size());
  for (const Site& s : m.sites) {
    const Site* t = nullptr;
    for (const Site& x : sites.sites)
      if (x.address == s.address) t = &x;
    ASSERT_NE(t, nullptr) << std::hex << s.address;
    EXPECT_EQ(t->kind, s.kind);
    EXPECT_EQ(t->ctx, s.ctx);
    EXPECT_EQ(t->expect, s.expect);
    EXPECT_EQ(t->handler, s.handler);
    EXPECT_EQ(t->targets, s.targets);
    EXPECT_EQ(t->fail_text, s.fail_text);
    EXPECT_EQ(t->reason, s.reason);
  }
}

// The streaming routine's keys 00:E20F-00:E889 are the ROM-wide surface's too. What the two
// manifests say of the range agrees already: the same M1X0 parts, and every M0X0 run inside one
// of the ROM-wide M0X0 parts. The walk of an image checks the key sets themselves.
TEST(LaterInterruptManifest, SharesTheStreamingRoutineWithTheRomWideSurface) {
  const Manifest m = load(LATER_INTERRUPT_MANIFEST);
  const Manifest rom_wide = load(ROM_WIDE_MANIFEST);
  ASSERT_EQ(m.same.size(), 1u);
  EXPECT_EQ(m.same[0].name, "rom_wide");
  EXPECT_EQ(m.same[0].bank, 0x00);
  EXPECT_EQ(m.same[0].lo, 0xE20F);
  EXPECT_EQ(m.same[0].hi, 0xE889);

  // The parts of one context in the range, in address order; a part that runs on into the next
  // page is joined with the part it runs on to.
  struct Span {
    uint16_t first, last;
    int on;  // the address the part runs on to, or -1
    bool operator<(const Span& o) const { return first < o.first; }
  };
  auto parts_in = [](const Manifest& x, Context c) {
    std::vector<Span> spans;
    for (const Stretch& s : x.stretches)
      for (const Part& p : s.parts)
        if (s.bank == 0x00 && p.ctx == c && p.last >= 0xE20F && p.first <= 0xE889)
          spans.push_back({p.first, p.last, s.runs_on && &p == &s.parts.back() ? int(s.on_address) : -1});
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<uint16_t, uint16_t>> out;
    int on = -1;
    for (const Span& sp : spans) {
      if (!out.empty() && on == sp.first) out.back().second = sp.last;
      else out.push_back({sp.first, sp.last});
      on = sp.on;
    }
    return out;
  };
  const auto narrow = parts_in(m, Context::M1X0), wide = parts_in(rom_wide, Context::M1X0);
  EXPECT_EQ(narrow, wide);
  EXPECT_EQ(narrow.size(), 4u);
  const auto theirs = parts_in(rom_wide, Context::M0X0);
  for (const auto& [first, last] : parts_in(m, Context::M0X0)) {
    int inside = 0;
    for (const auto& [lo, hi] : theirs) inside += first >= lo && last <= hi;
    EXPECT_EQ(inside, 1) << std::hex << first << "-" << last;
  }
}

// Without an image the step function and the site's plain form are emitted fail-closed.
TEST(LaterInterruptManifest, FailClosedWithoutAnImage) {
  const Manifest m = load(LATER_INTERRUPT_MANIFEST);
  Outputs out;
  std::string error;
  ASSERT_TRUE(emit_surfaces(surface_list(), {&m}, {}, nullptr, &out, &error)) << error;
  const std::string& step = out["steps/later_interrupt_step.cpp"];
  EXPECT_NE(step.find("fail-closed"), std::string::npos);
  EXPECT_EQ(step.find("switch"), std::string::npos);
  EXPECT_NE(out["surface_sites.h"].find("inline int later_interrupt_plain_00_B959_M1X1(StaticCore* core) { return "
                                        "plain_00_B959_M1X1(core); }"),
            std::string::npos);
  const std::string& sites = out["surface_sites.cpp"];
  const size_t plain = sites.find("int plain_00_B959_M1X1(StaticCore* core) {");
  ASSERT_NE(plain, std::string::npos);
  EXPECT_NE(sites.find("core_fail(core, \"Unknown Version 22 later interrupt fixed context.\"", plain),
            std::string::npos);
}

const ManifestSlip kSlips[] = {
    {"SurfaceContextTotal", "keys M1X1 160", "keys M1X1 161", "keys 2601",
     "surface keys 2601 but its contexts add up to 2602"},
    {"WindowTotal", "window 00:D800-DBFF keys 69", "window 00:D800-DBFF keys 70", "window 00:D800-DBFF keys 69",
     "window keys 70 but its contexts add up to 69"},
    {"WindowContext", "  keys M1X1 158", "  keys M1X1 157", "window 00:B000-BFFF keys 1104",
     "window keys 1104 but its contexts add up to 1103"},
    {"RunsOverlap", "run M0X0 00:B48A-B4A1", "run M0X0 00:B48A-B4B9", "run M0X0 00:B4B9-B4C8",
     "M0X0 range overlaps the one at line"},
    {"SiteContext", "site 00:B959 M1X1", "site 00:B959 M1X0", "site 00:B959 M1X1",
     "the site lies in no stretch part of its context"},
    {"SiteOutsideItsRun", "run M0X0 00:EC6B-EC7C", "run M0X0 00:EC73-EC7C", "indirect 00:EC72",
     "the site lies in no stretch part of its context"},
    {"HighFirstContext", "high-first 00:B53F M0X0", "high-first 00:B53F M1X0", "high-first 00:B53F M0X0",
     "the site lies in no stretch part of its context"},
    {"IndirectWithoutTargets", "indirect 00:B756 M0X0 expect FC 08 00 targets EC7E B75A",
     "indirect 00:B756 M0X0 expect FC 08 00 targets", "indirect 00:B756",
     "an indirect site needs 'targets TTTT...' and 'fail \"TEXT\"'"},
    {"EntryContext", "expect 00:EC5B M1X1", "expect 00:EC5B E", "expect 00:EC5B M1X1",
     "the expected instruction lies in no stretch part of its context"},
    {"OccursLines", "  $30 10", "  $30 11", "occurs REP m8 x8 12", "occurs REP m8 x8 12 but its lines add up to 13"},
};

class LaterInterruptSlip : public ::testing::TestWithParam<ManifestSlip> {};

TEST_P(LaterInterruptSlip, FailsAtLoadWithFileAndLine) {
  EXPECT_EQ(manifest_slip_mismatch(LATER_INTERRUPT_MANIFEST, "later_interrupt/manifest", GetParam()), "");
}

INSTANTIATE_TEST_SUITE_P(Slips, LaterInterruptSlip, ::testing::ValuesIn(kSlips),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace recomp
