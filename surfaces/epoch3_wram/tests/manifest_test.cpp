// The surface's manifest against the translator's loader: its totals, the two stretches with the
// 29 M1X0 parts, the sixteen self-modified operands, the expected bytes, the counts by form, the
// agreement with the executable-WRAM surface's manifest, and slips refused with file:line.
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

std::vector<const Part*> m1x0_parts(const Manifest& m) {
  std::vector<const Part*> out;
  for (const Stretch& s : m.stretches)
    for (const Part& p : s.parts)
      if (p.ctx == Context::M1X0) out.push_back(&p);
  return out;
}

std::vector<const Site*> operands(const Manifest& m) {
  std::vector<const Site*> out;
  for (const Site& s : m.sites)
    if (s.kind == SiteKind::Operand) out.push_back(&s);
  return out;
}

TEST(Epoch3WramManifest, LoadsWithTheSurfacesTotals) {
  const Manifest m = load(EPOCH3_WRAM_MANIFEST);
  const Manifest exec = load(EXEC_WRAM_MANIFEST);
  EXPECT_EQ(m.name, "epoch3_wram");
  EXPECT_EQ(m.family, Family::Step);
  EXPECT_EQ(m.step_name, "wram_epoch3_step");
  EXPECT_EQ(m.membership_name, "wram_epoch3_has_context");
  EXPECT_EQ(m.default_text, exec.default_text);
  EXPECT_EQ(m.check_text, exec.check_text);
  EXPECT_TRUE(m.check_targets);
  EXPECT_EQ(m.keys.value, 1427u);
  EXPECT_EQ(m.ctx_keys[int(Context::M0X0)].value, 1282u);
  EXPECT_EQ(m.ctx_keys[int(Context::M1X0)].value, 145u);
  for (Context c : {Context::M0X1, Context::M1X1, Context::E}) EXPECT_FALSE(m.ctx_keys[int(c)].given());
  EXPECT_TRUE(m.dual_list.empty()) << "each PC has one context";
  ASSERT_EQ(m.shares.size(), 1u);
  EXPECT_EQ(m.shares[0].name, exec.name);
  // Where both surfaces hold the same keys: the two stretches, less the gap that the JMP passes over.
  ASSERT_EQ(m.shares[0].ranges.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(m.shares[0].ranges[i].bank, 0x7E);
    EXPECT_EQ(m.shares[0].ranges[i].lo, m.stretches[i].first);
  }
  EXPECT_EQ(m.shares[0].ranges[0].hi, 0x2920) << "the JMP at 291E ends there";
  EXPECT_EQ(m.shares[0].ranges[1].hi, 0x34AD);
  // The same block move fills work RAM for both surfaces.
  ASSERT_EQ(m.copies.size(), 1u);
  ASSERT_EQ(exec.copies.size(), 1u);
  EXPECT_EQ(m.copies[0].lo, exec.copies[0].lo);
  EXPECT_EQ(m.copies[0].hi, exec.copies[0].hi);
  EXPECT_EQ(m.copies[0].src_bank, exec.copies[0].src_bank);
  EXPECT_EQ(m.copies[0].src, exec.copies[0].src);

  // Both manifests in one run: the step function, the membership test and both texts are the
  // list's, and neither claims the other's symbol.
  std::string error;
  EXPECT_TRUE(match_manifests(surface_list(), {&exec, &m}, &error)) << error;
}

// 7E:290A-291E (12 keys) and 7E:29EF-34AD (1,415), which add up to 1,427; the second stretch's
// 29 M1X0 parts give 145 keys, each part two bytes after a SEP #$20 and two before the next M0X0
// part, and they are the executable-WRAM surface's M1X0 parts of that range.
TEST(Epoch3WramManifest, TwoStretchesAndTheirParts) {
  const Manifest m = load(EPOCH3_WRAM_MANIFEST);
  const Manifest exec = load(EXEC_WRAM_MANIFEST);
  ASSERT_EQ(m.stretches.size(), 2u);
  const Stretch& first = m.stretches[0];
  const Stretch& second = m.stretches[1];
  EXPECT_EQ(first.bank, 0x7E);
  EXPECT_EQ(first.first, 0x290A);
  EXPECT_EQ(first.last, 0x291E) << "the JMP $29EF, whose bytes end at 7E:2920";
  EXPECT_EQ(first.keys.value, 12u);
  ASSERT_EQ(first.parts.size(), 1u);
  EXPECT_EQ(first.parts[0].ctx, Context::M0X0);
  EXPECT_EQ(second.bank, 0x7E);
  EXPECT_EQ(second.first, 0x29EF);
  EXPECT_EQ(second.last, 0x34AD);
  EXPECT_EQ(second.keys.value, 1415u);
  EXPECT_EQ(first.keys.value + second.keys.value, m.keys.value);
  EXPECT_FALSE(first.runs_on || second.runs_on) << "the JMP and the RTL end them";

  ASSERT_EQ(second.parts.size(), 29u * 2 + 1);
  EXPECT_EQ(second.parts[0].ctx, Context::M0X0);
  EXPECT_EQ(second.parts[0].first, 0x29EF);
  for (size_t i = 1; i < second.parts.size(); ++i) {
    const Part& p = second.parts[i];
    EXPECT_EQ(p.ctx, i % 2 ? Context::M1X0 : Context::M0X0) << "line " << p.line;
    EXPECT_EQ(p.first, second.parts[i - 1].last + 2) << "line " << p.line << ": a SEP or REP of two bytes before it";
  }
  EXPECT_EQ(second.parts.back().last, 0x34AD);

  const std::vector<const Part*> mine = m1x0_parts(m);
  ASSERT_EQ(mine.size(), 29u);
  uint32_t sum = 0;
  std::vector<const Part*> theirs;
  for (const Part* p : m1x0_parts(exec))
    if (p->first >= 0x29EF) theirs.push_back(p);
  ASSERT_EQ(theirs.size(), 29u);
  for (size_t i = 0; i < mine.size(); ++i) {
    sum += mine[i]->keys.value;
    EXPECT_GE(mine[i]->first, 0x2B34);
    EXPECT_LE(mine[i]->last, 0x3430);
    EXPECT_EQ(mine[i]->first, theirs[i]->first) << "line " << mine[i]->line;
    EXPECT_EQ(mine[i]->last, theirs[i]->last) << "line " << mine[i]->line;
    EXPECT_EQ(mine[i]->keys.value, theirs[i]->keys.value) << "line " << mine[i]->line;
  }
  EXPECT_EQ(sum, 145u);
  EXPECT_EQ(mine.front()->first, 0x2B34) << "the lowest M1X0 key";
  EXPECT_EQ(mine.back()->last, 0x3430) << "the highest M1X0 key";

  // Nothing of 7E:2921-29EE, nothing below 290A or above 34AD.
  for (uint32_t pc : {0x2909u, 0x2921u, 0x2980u, 0x29EDu, 0x29EEu, 0x34AEu})
    for (Context c : {Context::M0X0, Context::M1X0})
      EXPECT_FALSE(manifest_covers(m, 0x7E, uint16_t(pc), c)) << std::hex << pc;
  EXPECT_TRUE(manifest_covers(m, 0x7E, 0x29EF, Context::M0X0));
  EXPECT_TRUE(manifest_covers(exec, 0x7E, 0x2921, Context::M0X0)) << "the other surface holds the gap";
}

// Sixteen operands: 7 STA abs,Y, 2 ADC #, 2 ORA # and 1 LDA # of 16 bits under M0X0; 2 LDA # and
// 2 SBC # of 8 bits under M1X0; each inside a part of its context, each one of the executable-WRAM
// surface's operands, which has these and the three of 7E:2921-29ED from 290A on.
TEST(Epoch3WramManifest, SixteenSelfModifiedOperands) {
  const Manifest m = load(EPOCH3_WRAM_MANIFEST);
  const Manifest exec = load(EXEC_WRAM_MANIFEST);
  const std::vector<const Site*> mine = operands(m);
  ASSERT_EQ(mine.size(), 16u);
  EXPECT_EQ(m.sites.size(), mine.size()) << "no hand-written site: 7E:2007 lies below the surface";
  const struct {
    uint8_t opcode;
    Context ctx;
    int count;
  } forms[] = {{0x99, Context::M0X0, 7}, {0x69, Context::M0X0, 2}, {0x09, Context::M0X0, 2},
               {0xA9, Context::M0X0, 1}, {0xA9, Context::M1X0, 2}, {0xE9, Context::M1X0, 2}};
  for (const auto& f : forms) {
    int n = 0;
    for (const Site* s : mine) n += s->expect[0] == f.opcode && s->ctx == f.ctx;
    EXPECT_EQ(n, f.count) << std::hex << int(f.opcode) << " " << context_name(f.ctx);
  }
  for (const Site* s : mine) {
    EXPECT_EQ(s->bank, 0x7E);
    ASSERT_EQ(s->expect.size(), 1u) << "line " << s->line;
    EXPECT_TRUE(manifest_covers(m, s->bank, s->address, s->ctx)) << "line " << s->line;
    EXPECT_FALSE(s->reason.empty()) << "line " << s->line;
    const Site* twin = nullptr;
    for (const Site* t : operands(exec))
      if (t->address == s->address) twin = t;
    ASSERT_NE(twin, nullptr) << "line " << s->line;
    EXPECT_EQ(twin->ctx, s->ctx) << "line " << s->line;
    EXPECT_EQ(twin->expect, s->expect) << "line " << s->line;
  }
  int from_290a = 0;
  for (const Site* t : operands(exec)) from_290a += t->address >= 0x290A;
  EXPECT_EQ(from_290a, 16 + 3);
  // Both entries of the epoch are run-time STA abs,Y.
  for (uint16_t entry : {uint16_t(0x290A), uint16_t(0x3355)}) {
    bool found = false;
    for (const Site* s : mine) found = found || (s->address == entry && s->expect[0] == 0x99 && s->ctx == Context::M0X0);
    EXPECT_TRUE(found) << std::hex << entry;
  }
}

// Every expected instruction lies in a part of its context with its length there; the 36 NOPs;
// a SEP #$20 before and a REP #$20 at the end of each M1X0 part; and where the executable-WRAM
// manifest states bytes at the same key they are the same.
TEST(Epoch3WramManifest, ExpectedBytes) {
  const Manifest m = load(EPOCH3_WRAM_MANIFEST);
  const Manifest exec = load(EXEC_WRAM_MANIFEST);
  auto expected = [](const Manifest& in, uint16_t address, Context c) -> const Expect* {
    for (const Expect& e : in.expects)
      if (e.bank == 0x7E && e.address == address && e.ctx == c) return &e;
    return nullptr;
  };
  int nops = 0, compared = 0;
  for (const Expect& e : m.expects) {
    EXPECT_TRUE(manifest_covers(m, e.bank, e.address, e.ctx)) << "line " << e.line;
    EXPECT_EQ(e.bytes.size(), instruction_length(e.bytes[0], e.ctx)) << "line " << e.line;
    if (e.bytes == std::vector<uint8_t>{0xEA}) {
      ++nops;
      EXPECT_EQ(e.ctx, Context::M0X0) << "line " << e.line;
    }
    if (const Expect* there = expected(exec, e.address, e.ctx)) {
      ++compared;
      EXPECT_EQ(there->bytes, e.bytes) << "line " << e.line;
    }
  }
  EXPECT_EQ(nops, 36);
  EXPECT_GE(compared, 20) << "the rows both manifests state";
  for (const Part* p : m1x0_parts(m)) {
    const Expect* sep = expected(m, uint16_t(p->first - 2), Context::M0X0);
    const Expect* rep = expected(m, p->last, Context::M1X0);
    ASSERT_NE(sep, nullptr) << "line " << p->line;
    ASSERT_NE(rep, nullptr) << "line " << p->line;
    EXPECT_EQ(sep->bytes, (std::vector<uint8_t>{0xE2, 0x20})) << "line " << p->line;
    EXPECT_EQ(rep->bytes, (std::vector<uint8_t>{0xC2, 0x20})) << "line " << p->line;
  }
  const struct {
    uint16_t address;
    Context ctx;
    std::vector<uint8_t> bytes;
  } rows[] = {{0x2912, Context::M0X0, {0x10, 0xF6}},       {0x335D, Context::M0X0, {0x10, 0xF6}},
              {0x291E, Context::M0X0, {0x4C, 0xEF, 0x29}}, {0x34AD, Context::M0X0, {0x6B}},
              {0x2D37, Context::M0X0, {0xEA}},             {0x2914, Context::M0X0, {0xA9, 0xB6, 0xB5}}};
  for (const auto& r : rows) {
    const Expect* e = expected(m, r.address, r.ctx);
    ASSERT_NE(e, nullptr) << std::hex << r.address;
    EXPECT_EQ(e->bytes, r.bytes) << std::hex << r.address;
  }
}

// One 'occurs' line per kind, its lines by context and form: they add up to every key, per
// context to the surface's counts, and per family to the counts of the family tables.
TEST(Epoch3WramManifest, CountsByFormAddUpToTheKeys) {
  const Manifest m = load(EPOCH3_WRAM_MANIFEST);
  uint32_t all = 0, m16 = 0, m8 = 0;
  int kinds = 0;
  std::vector<std::pair<std::string, uint32_t>> by_kind;
  for (const Occurs& o : m.occurs) {
    if (o.parent < 0) {
      EXPECT_EQ(o.filter.kinds.count(), 1u) << "line " << o.line;
      EXPECT_TRUE(o.group.empty()) << "line " << o.line;
      all += o.count;
      kinds += o.count > 0;
      by_kind.push_back({o.text, o.count});
      continue;
    }
    EXPECT_EQ(o.filter.x_width, 16) << "line " << o.line;
    if (o.filter.m_width == 16) m16 += o.count;
    else if (o.filter.m_width == 8) m8 += o.count;
    else ADD_FAILURE() << "line " << o.line << ": no accumulator width";
  }
  EXPECT_EQ(all, 1427u);
  EXPECT_EQ(kinds, 48);
  EXPECT_EQ(m16, 1282u);
  EXPECT_EQ(m8, 145u);
  auto count = [&](const char* kind) -> uint32_t {
    for (const auto& [text, n] : by_kind)
      if (text == kind) return n;
    ADD_FAILURE() << kind;
    return 0;
  };
  auto family = [&](std::initializer_list<const char*> kinds_of) {
    uint32_t n = 0;
    for (const char* k : kinds_of) n += count(k);
    return n;
  };
  EXPECT_EQ(family({"STA", "STX", "STY", "STZ"}), 240u);
  EXPECT_EQ(family({"LDA", "LDX", "LDY"}), 223u);
  EXPECT_EQ(family({"ADC", "SBC", "CLC", "SEC"}), 269u);
  EXPECT_EQ(family({"ROL", "ASL", "AND", "EOR", "LSR", "ROR", "ORA", "BIT"}), 202u);
  EXPECT_EQ(family({"TAX", "TXA", "INC", "CMP", "DEC", "XBA", "DEY", "INY", "TAY", "DEX", "TYA", "CPX"}), 243u);
  EXPECT_EQ(family({"BCS", "REP", "SEP", "BRA", "JMP", "BEQ", "BPL", "BCC", "BMI", "BNE", "PHA", "PLA", "MVN", "PLX",
                    "PLB", "RTL"}),
            214u);
  EXPECT_EQ(count("NOP"), 36u);
}

// Without an image the step function and the membership test are emitted fail-closed.
TEST(Epoch3WramManifest, FailClosedWithoutAnImage) {
  const Manifest m = load(EPOCH3_WRAM_MANIFEST);
  const Manifest exec = load(EXEC_WRAM_MANIFEST);
  Outputs out;
  std::string error;
  ASSERT_TRUE(emit_surfaces(surface_list(), {&exec, &m}, {}, nullptr, &out, &error)) << error;
  const std::string& step = out["steps/wram_epoch3_step.cpp"];
  EXPECT_NE(step.find("fail-closed"), std::string::npos);
  EXPECT_EQ(step.find("switch"), std::string::npos);
  EXPECT_NE(step.find("core_fail(core, \"Unknown Version 22 executable-WRAM fixed context.\", nullptr)"),
            std::string::npos);
  const std::string& member = out["steps/wram_epoch3_has_context.cpp"];
  EXPECT_NE(member.find("fail-closed"), std::string::npos);
  EXPECT_NE(member.find("return 0;"), std::string::npos);
  EXPECT_EQ(member.find("return 1;"), std::string::npos);
}

const ManifestSlip kSlips[] = {
    {"SurfaceContextTotal", "keys M1X0 145", "keys M1X0 146", "keys 1427",
     "surface keys 1427 but its contexts add up to 1428"},
    {"StretchTotal", "stretch 7E:29EF-34AD keys 1415", "stretch 7E:29EF-34AD keys 1414", "keys 1427",
     "surface keys 1427 but its stretches add up to 1426"},
    {"PartsOverlap", "  M0X0 29EF-2B32", "  M0X0 29EF-2B35", "  M1X0 2B34-2B48 keys 8",
     "parts of a stretch are in address order and do not overlap"},
    {"OperandContext", "operand 7E:2DF8 M1X0", "operand 7E:2DF8 M0X0", "operand 7E:2DF8",
     "the site lies in no stretch part of its context"},
    {"OperandInTheGap", "operand 7E:290A M0X0", "operand 7E:2963 M0X0", "operand 7E:290A",
     "the site lies in no stretch part of its context"},
    {"ExpectContext", "expect 7E:2B3D M1X0", "expect 7E:2B3D M0X0", "expect 7E:2B3D",
     "the expected instruction lies in no stretch part of its context"},
    {"SharesItself", "shares exec_wram", "shares epoch3_wram", "shares", "'shares' names this surface itself"},
    {"OccursLines", "  m16 x16 dp 75", "  m16 x16 dp 76", "occurs LDA 196", "occurs LDA 196 but its lines add up to 197"},
};

class Epoch3WramSlip : public ::testing::TestWithParam<ManifestSlip> {};

TEST_P(Epoch3WramSlip, FailsAtLoadWithFileAndLine) {
  EXPECT_EQ(manifest_slip_mismatch(EPOCH3_WRAM_MANIFEST, "epoch3_wram/manifest", GetParam()), "");
}

INSTANTIATE_TEST_SUITE_P(Slips, Epoch3WramSlip, ::testing::ValuesIn(kSlips),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace recomp
