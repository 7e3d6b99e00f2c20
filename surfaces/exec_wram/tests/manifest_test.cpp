// The surface's manifest against the translator's loader: its totals, regions and pass stages, the
// one stretch of the program with its context parts, the self-modified operands, the expected
// bytes and the hook, the counts by form, and transcription slips that the loader refuses with
// file:line before any image is read.
#include "recomp/manifest.h"

#include <gtest/gtest.h>

#include <string>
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
    if (w.bank == 0x7E && w.lo == lo && w.hi == hi) return &w;
  return nullptr;
}

uint32_t ctx_keys(const Block& b, Context c) { return b.ctx_keys[int(c)].value; }

// The M1X0 parts inside an address range, and their stated keys.
uint32_t m1x0_keys_in(const Manifest& m, uint16_t lo, uint16_t hi) {
  uint32_t sum = 0;
  for (const Stretch& s : m.stretches)
    for (const Part& p : s.parts)
      if (p.ctx == Context::M1X0 && p.first >= lo && p.last <= hi) sum += p.keys.value;
  return sum;
}

TEST(ExecWramManifest, LoadsWithTheSurfacesTotals) {
  const Manifest m = load(EXEC_WRAM_MANIFEST);
  EXPECT_EQ(m.name, "exec_wram");
  EXPECT_EQ(m.family, Family::Step);
  EXPECT_EQ(m.step_name, "wram_code_step");
  EXPECT_EQ(m.membership_name, "wram_code_has_context");
  EXPECT_EQ(m.default_text, "Unknown Version 22 executable-WRAM fixed context.");
  EXPECT_EQ(m.check_text, "Version 22 executable-WRAM instruction bytes changed outside the frozen epoch.");
  EXPECT_TRUE(m.check_targets);
  EXPECT_EQ(m.keys.value, 2703u);
  EXPECT_EQ(m.ctx_keys[int(Context::M0X0)].value, 2409u);
  EXPECT_EQ(m.ctx_keys[int(Context::M1X0)].value, 290u);
  EXPECT_EQ(m.ctx_keys[int(Context::M1X1)].value, 4u);
  EXPECT_FALSE(m.ctx_keys[int(Context::M0X1)].given());
  EXPECT_FALSE(m.ctx_keys[int(Context::E)].given());
  EXPECT_TRUE(m.dual_list.empty()) << "no address is reached in two contexts";

  // The game's block move: 7E:N from 09:(N - $2000 + $899A).
  ASSERT_EQ(m.copies.size(), 1u);
  EXPECT_EQ(m.copies[0].bank, 0x7E);
  EXPECT_EQ(m.copies[0].lo, 0x2000);
  EXPECT_EQ(m.copies[0].hi, 0x3BFF);
  EXPECT_EQ(m.copies[0].src_bank, 0x09);
  EXPECT_EQ(m.copies[0].src, 0x899A);

  // The step function and both texts are the list's.
  std::string error;
  EXPECT_TRUE(match_manifests(surface_list(), {&m}, &error)) << error;
}

struct WindowRow {
  const char* group;
  uint16_t lo, hi;
  uint32_t m0x0, m1x0, m1x1;
};

// The seven regions and the fourteen pass-stage ranges with their keys per context.
const WindowRow kWindows[] = {
    {"regions", 0x2000, 0x200A, 3, 0, 4},      {"regions", 0x200B, 0x202F, 16, 0, 0},
    {"regions", 0x2030, 0x2A6C, 1193, 145, 0}, {"regions", 0x2A6D, 0x2A70, 2, 0, 0},
    {"regions", 0x2A71, 0x2A8F, 15, 0, 0},     {"regions", 0x2A90, 0x34AB, 1178, 145, 0},
    {"regions", 0x34AC, 0x34AD, 2, 0, 0},      {"pass1", 0x2030, 0x2198, 137, 30, 0},
    {"pass1", 0x219B, 0x231F, 192, 28, 0},     {"pass1", 0x2322, 0x24AA, 189, 17, 0},
    {"pass1", 0x24AC, 0x25E0, 149, 16, 0},     {"pass1", 0x25E2, 0x27A5, 189, 25, 0},
    {"pass1", 0x27A7, 0x291E, 172, 21, 0},     {"pass1", 0x2921, 0x2A6C, 165, 8, 0},
    {"pass2", 0x2A90, 0x2BEF, 134, 30, 0},     {"pass2", 0x2BF2, 0x2D76, 192, 28, 0},
    {"pass2", 0x2D79, 0x2F01, 189, 17, 0},     {"pass2", 0x2F03, 0x3037, 149, 16, 0},
    {"pass2", 0x3039, 0x31FC, 189, 25, 0},     {"pass2", 0x31FE, 0x3369, 166, 21, 0},
    {"pass2", 0x336C, 0x34AB, 159, 8, 0},      {"", 0x290A, 0x34AD, 1374, 153, 0},
    {"", 0x2921, 0x29ED, 92, 8, 0},
};

// Each window with its counts; the regions add up to the surface, each pass's stages to its
// region; and the M1X0 parts of the stretch inside a window hold the window's M1X0 keys.
TEST(ExecWramManifest, RegionsAndStagesAddUp) {
  const Manifest m = load(EXEC_WRAM_MANIFEST);
  ASSERT_EQ(m.windows.size(), std::size(kWindows));
  struct Sum {
    uint32_t keys = 0, m0x0 = 0, m1x0 = 0, m1x1 = 0;
  } regions, pass1, pass2;
  for (const WindowRow& r : kWindows) {
    const Block* w = window(m, r.lo, r.hi);
    ASSERT_NE(w, nullptr) << std::hex << r.lo;
    EXPECT_EQ(w->group, r.group) << std::hex << r.lo;
    EXPECT_EQ(w->keys.value, r.m0x0 + r.m1x0 + r.m1x1) << std::hex << r.lo;
    EXPECT_EQ(ctx_keys(*w, Context::M0X0), r.m0x0) << std::hex << r.lo;
    EXPECT_EQ(ctx_keys(*w, Context::M1X0), r.m1x0) << std::hex << r.lo;
    EXPECT_EQ(ctx_keys(*w, Context::M1X1), r.m1x1) << std::hex << r.lo;
    EXPECT_EQ(m1x0_keys_in(m, r.lo, r.hi), r.m1x0) << std::hex << r.lo;
    Sum* sum = std::string(r.group) == "regions" ? &regions
               : std::string(r.group) == "pass1" ? &pass1
               : std::string(r.group) == "pass2" ? &pass2
                                                   : nullptr;
    if (!sum) continue;
    sum->keys += w->keys.value;
    sum->m0x0 += r.m0x0;
    sum->m1x0 += r.m1x0;
    sum->m1x1 += r.m1x1;
  }
  EXPECT_EQ(regions.keys, 2703u);
  EXPECT_EQ(regions.m0x0, 2409u);
  EXPECT_EQ(regions.m1x0, 290u);
  EXPECT_EQ(regions.m1x1, 4u);
  EXPECT_EQ(pass1.keys, window(m, 0x2030, 0x2A6C)->keys.value);
  EXPECT_EQ(pass1.m1x0, 145u);
  EXPECT_EQ(pass2.keys, window(m, 0x2A90, 0x34AB)->keys.value);
  EXPECT_EQ(pass2.m1x0, 145u);
  // The groups state the same totals, which the loader adds up.
  ASSERT_EQ(m.groups.size(), 3u);
  for (const Block& g : m.groups) {
    const Sum& s = g.group == "regions" ? regions : g.group == "pass1" ? pass1 : pass2;
    EXPECT_EQ(g.keys.value, s.keys) << g.group;
    EXPECT_EQ(ctx_keys(g, Context::M1X0), s.m1x0) << g.group;
  }
  // The epoch-3 surface shares the keys of 290A-34AD less those of 2921-29ED: 1,427.
  EXPECT_EQ(window(m, 0x290A, 0x34AD)->keys.value - window(m, 0x2921, 0x29ED)->keys.value, 1427u);
}

// Pass 2's address of a pass-1 instruction.
uint16_t twin(uint16_t p) {
  const struct {
    uint16_t lo, hi, offset;
  } ranges[] = {{0x2033, 0x2045, 0xA5F}, {0x2048, 0x2050, 0xA60}, {0x2058, 0x20B5, 0xA5B}, {0x20BB, 0x2859, 0xA57},
                {0x2861, 0x288C, 0xA51}, {0x2894, 0x2949, 0xA4B}, {0x2951, 0x29F3, 0xA45}, {0x29FB, 0x2A6A, 0xA3F}};
  for (const auto& r : ranges)
    if (p >= r.lo && p <= r.hi) return uint16_t(p + r.offset);
  return 0;
}

// One stretch over every byte of 7E:2000-34AD: M0X0 2000, the M1X1 entry 2002-2005, then M0X0
// and M1X0 parts in turn. Each M0X0 part ends on its SEP #$20 two bytes before the M1X0 part,
// which ends on the REP #$20 two bytes before the next M0X0 part; pass 2's M1X0 parts are pass 1's
// moved up with the same keys.
TEST(ExecWramManifest, OneStretchOfPartsWithoutAGap) {
  const Manifest m = load(EXEC_WRAM_MANIFEST);
  ASSERT_EQ(m.stretches.size(), 1u);
  const Stretch& s = m.stretches[0];
  EXPECT_EQ(s.bank, 0x7E);
  EXPECT_EQ(s.first, 0x2000);
  EXPECT_EQ(s.last, 0x34AD);
  EXPECT_EQ(s.keys.value, 2703u);
  EXPECT_FALSE(s.runs_on) << "the RTL at 34AD ends the program";
  ASSERT_EQ(s.parts.size(), 2u + 58 * 2 + 1);
  EXPECT_EQ(s.parts[0].ctx, Context::M0X0);
  EXPECT_EQ(s.parts[0].first, 0x2000);
  EXPECT_EQ(s.parts[0].last, 0x2000);
  EXPECT_EQ(s.parts[1].ctx, Context::M1X1);
  EXPECT_EQ(s.parts[1].first, 0x2002);
  EXPECT_EQ(s.parts[1].last, 0x2005);
  EXPECT_EQ(s.parts[1].keys.value, 4u);
  std::vector<const Part*> m1x0;
  for (size_t i = 1; i < s.parts.size(); ++i) {
    const Part& p = s.parts[i];
    EXPECT_EQ(p.first, s.parts[i - 1].last + 2) << "line " << p.line << ": a SEP or REP of two bytes before it";
    if (i >= 2) {
      EXPECT_EQ(p.ctx, i % 2 == 0 ? Context::M0X0 : Context::M1X0) << "line " << p.line;
    }
    if (p.ctx == Context::M1X0) {
      m1x0.push_back(&p);
      EXPECT_TRUE(p.keys.given()) << "line " << p.line;
      EXPECT_LE(p.keys.value, p.last - p.first + 1u) << "line " << p.line << ": at most one key per byte";
    }
  }
  ASSERT_EQ(m1x0.size(), 58u);
  uint32_t sum = 0;
  for (const Part* p : m1x0) sum += p->keys.value;
  EXPECT_EQ(sum, 290u);
  for (size_t i = 0; i < 29; ++i) {
    const Part& one = *m1x0[i];
    const Part& two = *m1x0[i + 29];
    EXPECT_LT(one.last, 0x2A6D);
    EXPECT_GT(two.first, 0x2A90);
    EXPECT_EQ(twin(one.first), two.first) << "line " << one.line;
    EXPECT_EQ(twin(one.last), two.last) << "line " << one.line;
    EXPECT_EQ(one.keys.value, two.keys.value) << "line " << one.line;
  }
}

// The thirty instructions that take their operand from work RAM: their forms, contexts and
// opcodes, pass 2's at pass 1's twins, and where they lie.
TEST(ExecWramManifest, SelfModifiedOperands) {
  const Manifest m = load(EXEC_WRAM_MANIFEST);
  std::vector<const Site*> operands;
  for (const Site& s : m.sites)
    if (s.kind == SiteKind::Operand) operands.push_back(&s);
  ASSERT_EQ(operands.size(), 30u);
  struct Form {
    uint8_t opcode;
    Context ctx;
    int count;
  };
  const Form forms[] = {{0x69, Context::M0X0, 4}, {0x09, Context::M0X0, 4}, {0xA9, Context::M0X0, 2},
                        {0xA9, Context::M1X0, 4}, {0x99, Context::M0X0, 12}, {0xE9, Context::M1X0, 4}};
  int sixteen = 0, eight = 0, below = 0, shared = 0, skipped = 0;
  for (const Form& f : forms) {
    int n = 0;
    for (const Site* s : operands) n += s->expect[0] == f.opcode && s->ctx == f.ctx;
    EXPECT_EQ(n, f.count) << std::hex << int(f.opcode) << " " << context_name(f.ctx);
  }
  for (size_t i = 0; i < operands.size(); ++i) {
    const Site& s = *operands[i];
    EXPECT_EQ(s.bank, 0x7E);
    ASSERT_EQ(s.expect.size(), 1u) << "line " << s.line;
    EXPECT_TRUE(manifest_covers(m, s.bank, s.address, s.ctx)) << "line " << s.line;
    EXPECT_FALSE(s.reason.empty());
    (s.ctx == Context::M0X0 ? sixteen : eight) += 1;
    if (s.address < 0x290A) ++below;
    else ++shared;
    skipped += s.address >= 0x2921 && s.address <= 0x29ED;
    if (i < 15) {
      const Site& two = *operands[i + 15];
      EXPECT_EQ(twin(s.address), two.address) << "line " << s.line;
      EXPECT_EQ(s.ctx, two.ctx);
      EXPECT_EQ(s.expect, two.expect);
    }
  }
  EXPECT_EQ(sixteen, 22);
  EXPECT_EQ(eight, 8);
  EXPECT_EQ(below, 11);
  EXPECT_EQ(shared, 19);
  EXPECT_EQ(skipped, 3);
  // The operand bytes of the thirty lie in no other instruction's key.
  EXPECT_FALSE(manifest_covers(m, 0x7E, 0x290B, Context::M1X0));
}

// The frame's bytes, the block moves and the hook at 7E:2007; every expected instruction lies in
// a part of its context.
TEST(ExecWramManifest, ExpectedBytesAndTheHook) {
  const Manifest m = load(EXEC_WRAM_MANIFEST);
  auto expected = [&](uint16_t address) -> const Expect* {
    for (const Expect& e : m.expects)
      if (e.bank == 0x7E && e.address == address) return &e;
    return nullptr;
  };
  const struct {
    uint16_t address;
    Context ctx;
    std::vector<uint8_t> bytes;
  } rows[] = {{0x2000, Context::M0X0, {0xE2, 0x30}}, {0x2002, Context::M1X1, {0x8B}},
              {0x2003, Context::M1X1, {0x4B}},       {0x2004, Context::M1X1, {0xAB}},
              {0x2005, Context::M1X1, {0xC2, 0x30}}, {0x2009, Context::M0X0, {0x10, 0x25}},
              {0x34AC, Context::M0X0, {0xAB}},       {0x34AD, Context::M0X0, {0x6B}},
              {0x2A38, Context::M0X0, {0x54, 0x7E, 0x05}}, {0x2A64, Context::M0X0, {0x54, 0x7E, 0x05}},
              {0x3477, Context::M0X0, {0x54, 0x7E, 0x05}}, {0x34A3, Context::M0X0, {0x54, 0x7E, 0x05}},
              {0x2914, Context::M0X0, {0xA9, 0xB6, 0xB5}}, {0x2B4A, Context::M0X0, {0xAF, 0x35, 0x21, 0x00}}};
  for (const auto& r : rows) {
    const Expect* e = expected(r.address);
    ASSERT_NE(e, nullptr) << std::hex << r.address;
    EXPECT_EQ(e->ctx, r.ctx) << std::hex << r.address;
    EXPECT_EQ(e->bytes, r.bytes) << std::hex << r.address;
  }
  for (const Expect& e : m.expects) {
    EXPECT_TRUE(manifest_covers(m, e.bank, e.address, e.ctx)) << "line " << e.line;
    // An M1X0 immediate is one byte shorter than its M0X0 form.
    EXPECT_EQ(e.bytes.size(), instruction_length(e.bytes[0], e.ctx)) << "line " << e.line;
  }

  const Site* hook = nullptr;
  for (const Site& s : m.sites)
    if (s.kind != SiteKind::Operand) {
      EXPECT_EQ(hook, nullptr) << "one hand-written site";
      hook = &s;
    }
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(hook->kind, SiteKind::Handler);
  EXPECT_EQ(hook->bank, 0x7E);
  EXPECT_EQ(hook->address, 0x2007);
  EXPECT_EQ(hook->ctx, Context::M0X0);
  EXPECT_EQ(hook->handler, "exec_wram_site_7E_2007");
  EXPECT_EQ(hook->expect, (std::vector<uint8_t>{0xA5, 0x53}));
}

// The site cartridge's manifest states the product's hook word for word.
TEST(ExecWramManifest, SiteCartridgeHoldsTheSameHook) {
  const Manifest m = load(EXEC_WRAM_MANIFEST);
  const Manifest sites = load(EXEC_WRAM_SITES_MANIFEST);
  EXPECT_EQ(sites.name, m.name);
  EXPECT_EQ(sites.step_name, m.step_name);
  EXPECT_EQ(sites.default_text, m.default_text);
  EXPECT_EQ(sites.check_text, m.check_text);
  ASSERT_EQ(sites.sites.size(), 1u);
  for (const Site& s : m.sites)
    if (s.kind == SiteKind::Handler) {
      EXPECT_EQ(s.handler, sites.sites[0].handler);
      EXPECT_EQ(s.expect, sites.sites[0].expect);
      EXPECT_EQ(s.reason, sites.sites[0].reason);
    }
}

// One 'occurs' line per kind: they add up to every key, and per context to the surface's counts.
TEST(ExecWramManifest, CountsByFormAddUpToTheKeys) {
  const Manifest m = load(EXEC_WRAM_MANIFEST);
  uint32_t all = 0, m16 = 0, m8x16 = 0, m8x8 = 0;
  int kinds = 0;
  for (const Occurs& o : m.occurs) {
    if (o.parent < 0) {
      EXPECT_EQ(o.filter.kinds.count(), 1u) << "line " << o.line;
      EXPECT_TRUE(o.group.empty()) << "line " << o.line;
      all += o.count;
      kinds += o.count > 0;
      continue;
    }
    EXPECT_NE(o.filter.m_width, 0) << "line " << o.line;
    EXPECT_NE(o.filter.x_width, 0) << "line " << o.line;
    if (o.filter.m_width == 16) m16 += o.count;
    else if (o.filter.x_width == 16) m8x16 += o.count;
    else m8x8 += o.count;
  }
  EXPECT_EQ(all, 2703u);
  EXPECT_EQ(kinds, 50) << "the forms of the program's 50 mnemonics";
  EXPECT_EQ(m16, 2409u);
  EXPECT_EQ(m8x16, 290u);
  EXPECT_EQ(m8x8, 4u);
}

// Without an image the step function and the hook's plain form are emitted fail-closed.
TEST(ExecWramManifest, FailClosedWithoutAnImage) {
  const Manifest m = load(EXEC_WRAM_MANIFEST);
  Outputs out;
  std::string error;
  ASSERT_TRUE(emit_surfaces(surface_list(), {&m}, {}, nullptr, &out, &error)) << error;
  const std::string& step = out["steps/wram_code_step.cpp"];
  EXPECT_NE(step.find("fail-closed"), std::string::npos);
  EXPECT_EQ(step.find("switch"), std::string::npos);
  EXPECT_NE(out["surface_sites.h"].find("inline int exec_wram_plain_7E_2007_M0X0(StaticCore* core) { return "
                                        "plain_7E_2007_M0X0(core); }"),
            std::string::npos);
  const std::string& sites = out["surface_sites.cpp"];
  const size_t plain = sites.find("int plain_7E_2007_M0X0(StaticCore* core) {");
  ASSERT_NE(plain, std::string::npos);
  EXPECT_NE(sites.find("core_fail(core, \"Unknown Version 22 executable-WRAM fixed context.\"", plain),
            std::string::npos);
}

const ManifestSlip kSlips[] = {
    {"SurfaceContextTotal", "keys M1X0 290", "keys M1X0 291", "keys 2703",
     "surface keys 2703 but its contexts add up to 2704"},
    {"RegionTotal", "window 7E:2A71-2A8F keys 15", "window 7E:2A71-2A8F keys 16", "window 7E:2A71-2A8F keys 15",
     "window keys 16 but its contexts add up to 15"},
    {"RegionsGroup", "  keys M0X0 1193", "  keys M0X0 1192", "window 7E:2030-2A6C keys 1338",
     "window keys 1338 but its contexts add up to 1337"},
    {"StageOutsideItsGroup", "window 7E:2BF2-2D76 keys 220 group pass2", "window 7E:2BF2-2D76 keys 220 group pass1",
     "group pass1 keys 1338", "group 'pass1' keys 1338 but its windows add up to 1558"},
    {"PartsOverlap", "  M0X0 2007-20DB", "  M0X0 2007-20DE", "  M1X0 20DD-20F1 keys 8",
     "parts of a stretch are in address order and do not overlap"},
    {"StretchTotal", "stretch 7E:2000-34AD keys 2703", "stretch 7E:2000-34AD keys 2702", "keys 2703",
     "surface keys 2703 but its stretches add up to 2702"},
    {"OperandContext", "operand 7E:23A1 M1X0", "operand 7E:23A1 M0X0", "operand 7E:23A1",
     "the site lies in no stretch part of its context"},
    {"OperandOfAPush", "operand 7E:2804 M0X0 expect 99", "operand 7E:2804 M0X0 expect 48", "operand 7E:2804",
     "the site's PHA (opcode $48) has no operand under M0X0"},
    {"ExpectContext", "expect 7E:2B3D M1X0", "expect 7E:2B3D M0X0", "expect 7E:2B3D",
     "the expected instruction lies in no stretch part of its context"},
    {"CopyOutsideWorkRam", "copy 7E:2000-3BFF from 09:899A", "copy 00:2000-3BFF from 09:899A", "copy ",
     "a copy fills work RAM"},
    {"OccursLines", "  m16 x16 dp 137", "  m16 x16 dp 138", "occurs LDA 370", "occurs LDA 370 but its lines add up to 371"},
};

class ExecWramSlip : public ::testing::TestWithParam<ManifestSlip> {};

TEST_P(ExecWramSlip, FailsAtLoadWithFileAndLine) {
  EXPECT_EQ(manifest_slip_mismatch(EXEC_WRAM_MANIFEST, "exec_wram/manifest", GetParam()), "");
}

INSTANTIATE_TEST_SUITE_P(Slips, ExecWramSlip, ::testing::ValuesIn(kSlips),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace recomp
