// The surface's manifest against the translator's loader: its totals, the router's pages, the
// census, the transfers it expects, its relation to the ROM-wide manifest, and transcription
// slips that the loader refuses with file:line before any image is read.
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

// Loads a manifest and reports the loader's message on failure. ASSERT_TRUE cannot stand in a
// function that returns a value, so a refused file is recorded as a failure and the caller runs on
// with whatever the loader left in m; the callers' size checks then stop them before they index a
// table.
Manifest load(const char* path) {
  Manifest m;
  std::string error;
  EXPECT_TRUE(manifest_load(path, &m, &error)) << error;
  return m;
}

// Takes a block only when it lies wholly inside 00:D800-00:EFFF. in_traced_windows further down
// stops at 00:D7FF, so no shard can count towards both tables.
bool in_windows(const Block& b) { return b.bank == 0x00 && b.lo >= 0xD800 && b.hi <= 0xEFFF; }

struct ShardRow {
  uint16_t page;
  uint32_t keys, m0x0, m1x0;
  uint16_t first, last;  // the first and last key, of either context
};

// The rows stand in the order of the manifest's shards, since the test pairs them by index. Their
// columns add up to the totals it checks: 310 + 202 + 242 + 487 + 257 + 6 = 1504 keys, of which
// 1314 are M0X0 and 190 are M1X0. A change to one row needs the same change in those sums.
const ShardRow kShards[] = {
    {0xD800, 310, 273, 37, 0xD913, 0xDBFF}, {0xDC00, 202, 202, 0, 0xDC02, 0xDDE3},
    {0xE000, 242, 242, 0, 0xE20D, 0xE3FE}, {0xE400, 487, 479, 8, 0xE401, 0xE7FE},
    {0xE800, 257, 112, 145, 0xE801, 0xEBB5}, {0xEC00, 6, 6, 0, 0xEC0E, 0xEC19},
};

TEST(ReentryManifest, LoadsWithTheWindowsTotals) {
  const Manifest m = load(REENTRY_00_MANIFEST);
  EXPECT_EQ(m.family, Family::Reentry);
  // This looks at the sites as loaded, before import_sites has run, so it covers the sites that
  // the manifest states itself.
  for (const Site& s : m.sites) EXPECT_FALSE(s.bank == 0x00 && s.address >= 0xD800) << "no case of these windows is edited";
  for (const Dual& d : m.dual_list)
    if (d.bank == 0x00 && d.address >= 0xD800) {
      // The loop allows no other dual from 00:D800 up, but would pass with none at all. That this
      // one is present is checked with the full list of duals in
      // TheTraceStartsWhereTheWindowsAreEntered.
      EXPECT_EQ(d.address, 0xEA8E);
    }

  std::vector<const Block*> shards;
  uint32_t keys = 0, m0x0 = 0, m1x0 = 0;
  for (const Block& b : m.shards)
    if (in_windows(b)) {
      shards.push_back(&b);
      keys += b.keys.value;
      m0x0 += b.ctx_keys[int(Context::M0X0)].value;
      m1x0 += b.ctx_keys[int(Context::M1X0)].value;
    }
  EXPECT_EQ(keys, 1504u);
  EXPECT_EQ(m0x0, 1314u);
  EXPECT_EQ(m1x0, 190u);
  // Has to be fatal: the loop below indexes kShards with the shard's position, and a manifest with
  // an extra shard would read past the table.
  ASSERT_EQ(shards.size(), std::size(kShards));
  for (size_t i = 0; i < shards.size(); ++i) {
    const Block& b = *shards[i];
    const ShardRow& r = kShards[i];
    SCOPED_TRACE(hex(r.page, 4));
    EXPECT_EQ(b.lo, r.page);
    EXPECT_EQ(b.keys.value, r.keys);
    EXPECT_EQ(b.ctx_keys[int(Context::M0X0)].value, r.m0x0);
    EXPECT_EQ(b.ctx_keys[int(Context::M1X0)].value, r.m1x0);
    const Span& lo = b.spans[int(Context::M0X0)];
    // A shard without M1X0 keys has no span for them, and a missing span reads as 0. Taking the
    // M0X0 span twice keeps that 0 out of the minimum: page DC00 then gives DC02 as its first key,
    // not 0000.
    const Span& hi = r.m1x0 ? b.spans[int(Context::M1X0)] : lo;
    // Either context may hold the outermost key, so the row's first and last are taken across both
    // spans and not from M0X0 alone.
    EXPECT_EQ(std::min(lo.lo, hi.lo), r.first);
    EXPECT_EQ(std::max(lo.hi, hi.hi), r.last);
  }

  // The shards of these windows are the router's re-entry pages there.
  std::vector<uint16_t> router, pages;
  // The pages are collected in the order of the surface list and compared as vectors, so the
  // manifest's shards must follow the router's order as well as name the same pages.
  for (const ListEntry& e : surface_list())
    if (e.type == ListEntry::ReentryPage && e.bank == 0x00 && e.page >= 0xD800) router.push_back(e.page);
  for (const Block* b : shards) pages.push_back(b->lo);
  EXPECT_EQ(pages, router);

  // The matching and the import take pointers to manifests they may change, and the import adds
  // sites to the importing one. They therefore work on a copy, while m stays as it was loaded.
  Manifest rom_wide = load(ROM_WIDE_MANIFEST), later = load(LATER_INTERRUPT_MANIFEST);
  Manifest reentry = m;
  std::string error;
  EXPECT_TRUE(match_manifests(surface_list(), {&reentry, &rom_wide, &later}, &error)) << error;
  EXPECT_TRUE(import_sites({&reentry, &rom_wide, &later}, &error)) << error;
}

// Each shard's census: one window and one group for the shard, an 'occurs in' line with the
// shard's count, and beneath it the nine groups of kinds.
TEST(ReentryManifest, TheCensusOfEachShardAddsUpToItsKeys) {
  // Ties three parts of the manifest together for each shard: the window of its page names a
  // group, the group's top line repeats the shard's key count, and the lines beneath it name the
  // nine kinds in this order. The sum of those nine counts is left to the loader, which refuses a
  // manifest whose lines do not add up, as the CensusRow slip shows.
  const Manifest m = load(REENTRY_00_MANIFEST);
  const std::vector<std::string> rows = {
      "LDA,LDX,LDY",
      "STA,STX,STY,STZ",
      "ADC,SBC,CMP,CPX,CPY,AND,ORA,EOR,BIT",
      "INC,DEC,ASL,LSR,ROL,ROR,TSB,TRB",
      "TAX,TAY,TXA,TYA,TXY,TYX,XBA,INX,INY,DEX,DEY",
      "CLC,SEC,REP,SEP",
      "PHA,PHB,PHX,PHY,PLA,PLB,PLX,PLY",
      "BCC,BCS,BEQ,BNE,BMI,BPL",
      "BRA,JMP,JSR,RTS",
  };
  for (const Block& shard : m.shards) {
    if (!in_windows(shard)) continue;
    SCOPED_TRACE(hex(shard.lo, 4));
    // The window must have exactly the shard's bank and bounds. If none does, the name stays empty
    // and the assertion below ends the test before an empty group is looked up.
    std::string group;
    for (const Block& w : m.windows)
      if (w.bank == shard.bank && w.lo == shard.lo && w.hi == shard.hi) group = w.group;
    ASSERT_FALSE(group.empty()) << "no window of the shard's page counts towards a group";
    // An index and not a pointer, because the lines beneath refer to their parent by its position
    // in m.occurs. Only a line with no parent and a default filter qualifies, so a filtered count
    // of the same group is not mistaken for the total.
    int head = -1;
    for (size_t i = 0; i < m.occurs.size(); ++i)
      if (m.occurs[i].parent < 0 && m.occurs[i].group == group && m.occurs[i].filter == CaseFilter()) head = int(i);
    ASSERT_GE(head, 0) << "no 'occurs in " << group << " N' line";
    EXPECT_EQ(m.occurs[size_t(head)].count, shard.keys.value);
    std::vector<std::string> texts;
    // Drops the group's name and the four characters after it, which leaves the list of mnemonics.
    // For the group d800 that is the first eight characters of the text.
    for (const Occurs& o : m.occurs)
      if (o.parent == head) texts.push_back(o.text.substr(group.size() + 4));
    EXPECT_EQ(texts, rows);
  }
}

// The transfers that leave the windows, as the manifest's expected bytes decode them.
struct Transfer {
  uint16_t address;
  // The context is part of the lookup and also of the decoding, since the M and X flags set the
  // width of immediate operands.
  Context ctx;
  const char* instruction;
};

// Besides jumps, branches and returns the table holds loads, stores and block moves, which are
// checked in the same way. Branches show the resolved target and not the stored offset: BRA at
// D940 is two bytes long, so its offset counts from D942, and an offset of 3F gives the D981 in
// the table.
const Transfer kTransfers[] = {
    {0xDAA2, Context::M0X0, "JSR $DDC0"}, {0xDBE5, Context::M0X0, "JSR $DDC0"}, {0xDBFF, Context::M0X0, "JSR $DDC0"},
    {0xDBAA, Context::M0X0, "JSR $DD9C"}, {0xDBBC, Context::M0X0, "JSR $DD9C"}, {0xDAE4, Context::M0X0, "JMP $DC08"},
    {0xDB95, Context::M0X0, "BRA $DC08"}, {0xDBAD, Context::M0X0, "BRA $DC08"}, {0xDBC5, Context::M0X0, "BRA $DC08"},
    {0xDBFA, Context::M0X0, "BRA $DC08"}, {0xDB9A, Context::M0X0, "BNE $DC08"}, {0xDBC8, Context::M0X0, "BNE $DC05"},
    {0xDBE0, Context::M0X0, "BRA $DC02"}, {0xDA74, Context::M0X0, "RTS"},       {0xDD9B, Context::M0X0, "RTS"},
    {0xDDBF, Context::M0X0, "RTS"},       {0xDDE3, Context::M0X0, "RTS"},       {0xE227, Context::M0X0, "JMP $E55A"},
    {0xE35B, Context::M0X0, "JMP $E500"}, {0xE36B, Context::M0X0, "JMP $E559"}, {0xE3AE, Context::M0X0, "JMP $E559"},
    {0xE3BC, Context::M0X0, "JMP $E559"}, {0xE3D6, Context::M0X0, "JMP $E559"}, {0xE3F5, Context::M0X0, "JMP $E4A3"},
    {0xE3FB, Context::M0X0, "JMP $E489"}, {0xE3FE, Context::M0X0, "LDA $1C88,X"}, {0xE231, Context::M0X0, "RTS"},
    {0xE495, Context::M0X0, "JMP $E3BF"}, {0xE68B, Context::M0X0, "JMP $E830"}, {0xE69B, Context::M0X0, "JMP $E889"},
    {0xE6DE, Context::M0X0, "JMP $E889"}, {0xE6EC, Context::M0X0, "JMP $E889"}, {0xE706, Context::M0X0, "JMP $E889"},
    {0xE7FE, Context::M0X0, "LDA $1D14,Y"}, {0xE507, Context::M0X0, "RTS"},     {0xE559, Context::M0X0, "RTS"},
    {0xE561, Context::M0X0, "RTS"},       {0xE837, Context::M0X0, "RTS"},       {0xE889, Context::M0X0, "RTS"},
    {0xEA8D, Context::M0X0, "RTS"},       {0xEAAA, Context::M1X0, "RTS"},       {0xEB4D, Context::M1X0, "RTS"},
    {0xEB51, Context::M1X0, "RTS"},       {0xEB64, Context::M1X0, "RTS"},       {0xEBB5, Context::M1X0, "RTS"},
    {0xEC19, Context::M0X0, "RTS"},       {0xD940, Context::M1X0, "BRA $D981"}, {0xD971, Context::M1X0, "BRA $D981"},
    {0xDB5A, Context::M0X0, "BMI $DB5D"}, {0xDCEC, Context::M0X0, "BMI $DCEF"}, {0xEC17, Context::M0X0, "BNE $EC15"},
    // The traced windows.
    {0x84B7, Context::M0X0, "JSL $7E2000"}, {0x84CD, Context::M0X0, "JSL $7E2000"}, {0x85F6, Context::M0X0, "JSL $7E2000"},
    {0x8762, Context::M0X0, "JSL $7E2000"}, {0x870F, Context::M0X0, "JSL $05D2E0"}, {0x886F, Context::M0X0, "JSL $0F806D"},
    {0x84B4, Context::M0X0, "JSR $ABFC"}, {0x8754, Context::M0X0, "JSR $ABFC"}, {0x860E, Context::M0X0, "JSR $AEF3"},
    {0x8751, Context::M0X0, "JSR $A175"}, {0x880A, Context::M0X0, "JSR $AB7A"}, {0x8815, Context::M0X0, "JSR $A1BD"},
    {0x90FE, Context::M0X0, "JSR $8B26"}, {0x9252, Context::M0X0, "JSR $8B67"}, {0x86C7, Context::M0X0, "BEQ $86C5"},
    {0x87F4, Context::M0X0, "BNE $878D"}, {0x87FC, Context::M0X0, "BCS $882E"}, {0x93EF, Context::M0X0, "BNE $941B"},
    {0x941E, Context::M0X0, "BMI $944B"}, {0x9420, Context::M0X0, "BEQ $9474"}, {0x9596, Context::M0X0, "RTS"},
    {0xA1B0, Context::M0X0, "BCC $A1B5"}, {0xA1B2, Context::M0X0, "JMP $A2C4"}, {0xA233, Context::M0X0, "JSR $AA79"},
    {0xA23C, Context::M0X0, "JSR $AA79"}, {0xA247, Context::M0X0, "RTS"},       {0xA2C1, Context::M0X0, "JMP $A1C4"},
    {0xA2E8, Context::M0X0, "JSR $A30C"}, {0xA2FD, Context::M0X0, "JSR $A372"}, {0xA371, Context::M0X0, "RTS"},
    {0xA3D7, Context::M0X0, "RTS"},       {0xA55B, Context::M0X0, "BEQ $A569"}, {0xA622, Context::M0X0, "JSR $A89E"},
    {0xA64D, Context::M0X0, "JSR $A89E"}, {0xA731, Context::M0X0, "RTS"},       {0xA89A, Context::M0X0, "JSR $A89E"},
    {0xA89D, Context::M0X0, "RTL"},       {0xABFB, Context::M0X0, "RTS"},       {0xAEF2, Context::M0X0, "RTS"},
    {0x9129, Context::M0X0, "MVN $00,$08"}, {0x927D, Context::M0X0, "MVN $00,$08"}, {0xA5C4, Context::M0X0, "MVN $00,$00"},
    {0xA5D6, Context::M0X0, "MVN $00,$00"}, {0xA5DF, Context::M0X0, "MVN $00,$00"},
    // The windows from 00:B000.
    {0xB3CA, Context::M0X0, "DEC $1EFB"}, {0xB3EE, Context::M0X0, "DEC $1EFC"}, {0xBF50, Context::M0X0, "MVN $7E,$09"},
    {0xC059, Context::M0X0, "MVN $7E,$0C"}, {0xC11E, Context::M0X0, "JSR $EA8E"}, {0xC1D2, Context::M1X0, "LDA [$22],Y"},
    {0xC1EF, Context::M1X0, "LDA [$22],Y"}, {0xCD11, Context::M0X0, "MVN $00,$08"}, {0xCE3D, Context::M0X0, "MVN $00,$08"},
    {0xCE51, Context::M0X0, "MVN $00,$00"}, {0xCE5D, Context::M0X0, "MVN $00,$00"}, {0xCE40, Context::M0X0, "STA $038C"},
    {0xCE43, Context::M0X0, "LDA $038C"}, {0xCE46, Context::M0X0, "BMI $CE43"}, {0xD3EA, Context::M0X0, "MVN $00,$00"},
    {0xD3FF, Context::M0X0, "LDX #$D816"}, {0xD63E, Context::M0X0, "MVN $00,$00"}, {0xD665, Context::M0X0, "RTS"},
};

TEST(ReentryManifest, TheExpectedTransfersReachTheirTargets) {
  const Manifest m = load(REENTRY_00_MANIFEST);
  for (const Transfer& t : kTransfers) {
    // Stays null when the manifest expects nothing at this key. The assertion after the search
    // stops the test there, before the pointer is used.
    const Expect* found = nullptr;
    for (const Expect& e : m.expects)
      if (e.bank == 0x00 && e.address == t.address && e.ctx == t.ctx) found = &e;
    ASSERT_NE(found, nullptr) << hex(t.address, 4);
    // Four bytes hold the longest 65816 instruction, such as JSL $7E2000. A shorter one leaves
    // zeros behind it, which the length check keeps apart from bytes that the manifest really
    // states.
    uint8_t bytes[4] = {};
    std::copy(found->bytes.begin(), found->bytes.end(), bytes);
    // The opcode and the context together give the length. LDX #$D816 at D3FF takes three bytes
    // because X is 0; with X set to 1 the same opcode would take two, and the expected bytes would
    // no longer fit.
    EXPECT_EQ(found->bytes.size(), instruction_length(bytes[0], t.ctx)) << hex(t.address, 4);
    // The address is passed because a branch holds only a relative offset; without it the target
    // could not be printed.
    EXPECT_EQ(disassemble(bytes, t.ctx, t.address), t.instruction) << hex(t.address, 4);
  }
}

// The block moves that the windows from 00:B000 expect, by window: one each at 00:BF50 and
// 00:C059, nine in 00:CC00, sixteen MVN $00,$00 in 00:D000-00:D7FF.
TEST(ReentryManifest, TheLaterWindowsExpectTheirBlockMoves) {
  const Manifest m = load(REENTRY_00_MANIFEST);
  // Counts the moves under the first address of their page. The whole map is compared at the end,
  // so a move in a page that is not listed fails the test just as a wrong count does.
  std::map<uint16_t, int> moves;
  for (const Expect& e : m.expects)
    if (e.bank == 0x00 && e.address >= 0xB000 && e.address < 0xD800 && e.bytes[0] == 0x54) {
      // MVN takes its count and addresses from the 16-bit A, X and Y, and these moves are all
      // expected with M and X clear.
      EXPECT_EQ(e.ctx, Context::M0X0) << hex(e.address, 4);
      // Clearing the low ten bits gives the start of the 1 KB page, so BF50 counts under BC00 and
      // CD11 under CC00. From D000 on both pages share one entry: D3EA and D63E each count under
      // D000.
      ++moves[uint16_t(e.address < 0xD000 ? e.address & 0xFC00 : 0xD000)];
    }
  EXPECT_EQ(moves, (std::map<uint16_t, int>{{0xBC00, 1}, {0xC000, 1}, {0xCC00, 9}, {0xD000, 16}}));
}

// The rule cartridge holds the product's instruction wherever both expect one at a key.
TEST(ReentryManifest, TheRuleCartridgeAgreesWithTheProduct) {
  // The comparison runs one way. The rule cartridge may expect fewer instructions than the
  // product, but each one it has must exist there under the same context, bank and address, with
  // the same bytes.
  const Manifest product = load(REENTRY_00_MANIFEST);
  const Manifest rules = load(REENTRY_00_RULES_MANIFEST);
  EXPECT_EQ(rules.name, product.name);
  EXPECT_EQ(rules.default_text, product.default_text);
  std::map<uint32_t, std::vector<uint8_t>> expected;
  // The context belongs to the key because one address can be run in more than one context, as the
  // duals are, and each has its own expectation.
  for (const Expect& e : product.expects) expected[context_key(e.ctx, e.bank, e.address)] = e.bytes;
  // Without this an empty rule cartridge would pass, since the loop below would have nothing to
  // compare.
  ASSERT_FALSE(rules.expects.empty());
  for (const Expect& e : rules.expects) {
    auto it = expected.find(context_key(e.ctx, e.bank, e.address));
    ASSERT_NE(it, expected.end()) << "the product expects nothing at " << hex(e.address, 4);
    EXPECT_EQ(e.bytes, it->second) << hex(e.address, 4);
  }
}

// The ranges that both surfaces hold alike, and the ROM-wide shards' counts that go with them.
TEST(ReentryManifest, TheSameKeysAsTheRomWideShards) {
  const Manifest m = load(REENTRY_00_MANIFEST);
  const Manifest rom_wide = load(ROM_WIDE_MANIFEST);
  struct Row {
    uint16_t lo, hi;
    // This is the count of the whole page, even where the range covers part of it. The sums in the
    // rows start with this surface's own count from kShards: 257 + 38 means that the ROM-wide
    // shard of page E800 has 38 keys more than the 257 held here.
    uint32_t rom_wide_keys;  // the ROM-wide shard of the page
  };
  const Row rows[] = {{0xD800, 0xDA74, 152}, {0xE000, 0xE3FF, 242}, {0xE400, 0xE7FF, 487},
                      {0xE800, 0xEBB5, 257 + 38}, {0xEC0E, 0xEFFF, 6 + 8}};
  std::vector<const SameSurface*> lines;
  // The name filter leaves out the later_interrupt range, which TheSharedRangesHoldTheSameParts
  // covers.
  for (const SameSurface& s : m.same)
    if (s.name == "rom_wide" && s.bank == 0x00 && s.lo >= 0xD800) lines.push_back(&s);
  ASSERT_EQ(lines.size(), std::size(rows));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]->bank, 0x00);
    EXPECT_EQ(lines[i]->lo, rows[i].lo);
    EXPECT_EQ(lines[i]->hi, rows[i].hi);
    // The lookup is given the range's first address, which need not be the start of a page: EC0E
    // has to find the shard of page EC00.
    const Block* shard = manifest_shard(rom_wide, 0x00, rows[i].lo);
    ASSERT_NE(shard, nullptr);
    EXPECT_EQ(shard->keys.value, rows[i].rom_wide_keys);
  }
}

// The parts of one context that touch a range, in address order and cut to the range; a part
// that runs on into the next page is joined with the part it runs on to.
std::vector<std::pair<uint16_t, uint16_t>> parts_in(const Manifest& m, Context c, const SameSurface& range) {
  // Collects the parts of the context in the range's bank, sorts them, joins those that run on and
  // only then cuts them to the range. Two manifests can divide the same code at different points,
  // and the joining makes their lists comparable. With made-up numbers, E3F0-E3FE running on to
  // E400 and a part E400-E420 become E3F0-E420; cut to E000-E3FF that gives E3F0-E3FF.
  struct Piece {
    uint16_t first, last;
    int on;  // the address the part runs on to, or -1
  };
  std::vector<Piece> pieces;
  // The part must be bound by reference: the test for the last part compares its address with that
  // of parts.back(), and a copy would never match. Only the last part of a stretch can carry the
  // run-on address; the ones before it get -1.
  for (const Stretch& s : m.stretches)
    for (const Part& p : s.parts)
      if (s.bank == range.bank && p.ctx == c)
        pieces.push_back({p.first, p.last, s.runs_on && &p == &s.parts.back() ? int(s.on_address) : -1});
  // The joining below looks only at the piece directly before, so the pieces have to be in address
  // order, whatever order the stretches are listed in.
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.first < b.first; });
  std::vector<std::pair<uint16_t, uint16_t>> joined;
  // -1 matches no 16-bit address, so the first piece, and any piece after one that does not run
  // on, starts a new part.
  int on = -1;
  for (const Piece& p : pieces) {
    // Only the end moves, so a chain over several pages grows into one part that keeps its first
    // address.
    if (!joined.empty() && on == p.first) joined.back().second = p.last;
    else joined.push_back({p.first, p.last});
    on = p.on;
  }
  std::vector<std::pair<uint16_t, uint16_t>> out;
  // Both ends are inclusive, so a part that touches the range in a single address is kept. The cut
  // on both sides matters for ranges that end inside a page, such as D800-DA74.
  for (const auto& [first, last] : joined)
    if (last >= range.lo && first <= range.hi) out.push_back({std::max(first, range.lo), std::min(last, range.hi)});
  return out;
}

// What the manifests say of each shared range agrees already: the ROM-wide manifest lists the
// same parts there; the later-interrupt manifest the same M1X0 parts, and M0X0 runs that each lie
// inside one of this manifest's M0X0 parts. The walk of an image checks the key sets themselves.
TEST(ReentryManifest, TheSharedRangesHoldTheSameParts) {
  const Manifest m = load(REENTRY_00_MANIFEST);
  const Manifest rom_wide = load(ROM_WIDE_MANIFEST);
  const Manifest later = load(LATER_INTERRUPT_MANIFEST);
  // The comparisons sit inside a loop over the manifest's own lines and would pass if it had none.
  // These counters prove at the end that five ROM-wide ranges and one later-interrupt range were
  // really compared.
  int rom_wide_lines = 0, later_lines = 0;
  for (const SameSurface& same : m.same) {
    if (same.bank != 0x00 || same.lo < 0xD800) continue;
    SCOPED_TRACE(hex(same.lo, 4) + "-" + hex(same.hi, 4));
    if (same.name == "rom_wide") {
      ++rom_wide_lines;
      // M1X1 is left out because the shards of these windows hold keys of M0X0 and M1X0 only; the
      // two counts of each kShards row add up to its total.
      for (Context c : {Context::M0X0, Context::M1X0}) EXPECT_EQ(parts_in(m, c, same), parts_in(rom_wide, c, same));
    } else {
      ASSERT_EQ(same.name, "later_interrupt");
      ++later_lines;
      EXPECT_EQ(same.lo, 0xE20F);
      EXPECT_EQ(same.hi, 0xE889);
      EXPECT_EQ(parts_in(m, Context::M1X0, same), parts_in(later, Context::M1X0, same));
      // The M0X0 parts need not be equal here, only contain the other manifest's runs. Both sides
      // are cut to E20F-E889 first, so a run that crosses an edge of the range is judged by the
      // piece inside it.
      const auto mine = parts_in(m, Context::M0X0, same);
      for (const auto& [first, last] : parts_in(later, Context::M0X0, same)) {
        int inside = 0;
        // Adds one for each part that holds the whole run. The count must be exactly 1: 0 means
        // that the run leaves a part or spans two of them, and 2 would mean that the parts
        // themselves overlap.
        for (const auto& [lo, hi] : mine) inside += first >= lo && last <= hi;
        EXPECT_EQ(inside, 1) << hex(first, 4) << "-" << hex(last, 4);
      }
    }
  }
  EXPECT_EQ(rom_wide_lines, 5);
  EXPECT_EQ(later_lines, 1);
}

// The traced windows 00:8000-00:AFFF: each shard's keys per context with the first and last
// address of each context's keys, as the table of the windows gives them.
struct TracedRow {
  uint16_t page;
  uint32_t keys, m0x0, m1x0, m1x1;
  // The inner order is that of the contexts array in the test, which indexes both with the same
  // number.
  uint16_t spans[3][2];  // M0X0, M1X0, M1X1; {0, 0} for none
};

// Within a row the three context counts add up to the keys: for page 8000, 159 + 35 + 101 = 295.
// The spans may overlap, since each gives only the outermost keys of its context: 8142-81B6 of
// M1X0 lies inside 812A-8309 of M0X0. Pages without a row, such as 8C00 and B800, must have no
// shard in the manifest.
const TracedRow kTraced[] = {
    {0x8000, 295, 159, 35, 101, {{0x812A, 0x8309}, {0x8142, 0x81B6}, {0x830B, 0x83FE}}},
    {0x8400, 408, 339, 14, 55, {{0x8488, 0x87FE}, {0x84E5, 0x85DC}, {0x8400, 0x8486}}},
    {0x8800, 209, 189, 20, 0, {{0x8801, 0x8BA7}, {0x8844, 0x8B91}, {0, 0}}},
    {0x9000, 348, 300, 48, 0, {{0x90CC, 0x93FE}, {0x90DA, 0x937B}, {0, 0}}},
    {0x9400, 212, 212, 0, 0, {{0x9401, 0x9596}, {0, 0}, {0, 0}}},
    {0xA000, 296, 260, 36, 0, {{0xA175, 0xA3D7}, {0xA18D, 0xA38F}, {0, 0}}},
    {0xA400, 205, 175, 30, 0, {{0xA558, 0xA731}, {0xA582, 0xA6EA}, {0, 0}}},
    {0xA800, 390, 244, 146, 0, {{0xA89A, 0xABFE}, {0xA8CA, 0xABDD}, {0, 0}}},
    {0xAC00, 466, 466, 0, 0, {{0xAC01, 0xAFFF}, {0, 0}, {0, 0}}},
    {0xB000, 365, 365, 0, 0, {{0xB002, 0xB3FD}, {0, 0}, {0, 0}}},
    {0xB400, 60, 32, 28, 0, {{0xB631, 0xB6D0}, {0xB63B, 0xB6CE}, {0, 0}}},
    {0xBC00, 116, 112, 4, 0, {{0xBF14, 0xBFFF}, {0xBF55, 0xBF59}, {0, 0}}},
    {0xC000, 460, 301, 136, 23, {{0xC002, 0xC3FF}, {0xC0F9, 0xC3F7}, {0xC184, 0xC1B6}}},
    {0xC400, 369, 276, 93, 0, {{0xC400, 0xC7FE}, {0xC425, 0xC754}, {0, 0}}},
    {0xC800, 367, 363, 4, 0, {{0xC801, 0xCBFD}, {0xCB0F, 0xCB76}, {0, 0}}},
    {0xCC00, 421, 361, 34, 26, {{0xCC00, 0xCFFD}, {0xCC1A, 0xCF8D}, {0xCE6F, 0xCF5C}}},
    {0xD000, 466, 448, 18, 0, {{0xD000, 0xD3FF}, {0xD1C0, 0xD291}, {0, 0}}},
    {0xD400, 270, 270, 0, 0, {{0xD402, 0xD665}, {0, 0}, {0, 0}}},
};

// The counterpart of in_windows for 00:8000-00:D7FF. The two ranges meet at D800 without
// overlapping.
bool in_traced_windows(const Block& b) { return b.bank == 0x00 && b.lo >= 0x8000 && b.hi <= 0xD7FF; }

TEST(ReentryManifest, TheTracedWindowsMatchTheirTable) {
  const Manifest m = load(REENTRY_00_MANIFEST);
  std::vector<const Block*> shards;
  uint32_t keys = 0, m0x0 = 0, m1x0 = 0, m1x1 = 0;
  for (const Block& b : m.shards)
    if (in_traced_windows(b)) {
      shards.push_back(&b);
      keys += b.keys.value;
      m0x0 += b.ctx_keys[int(Context::M0X0)].value;
      m1x0 += b.ctx_keys[int(Context::M1X0)].value;
      m1x1 += b.ctx_keys[int(Context::M1X1)].value;
    }
  // The eighteen windows: 2,829 keys up to 00:AFFF (2,344 / 329 / 156) and 2,894 from 00:B000
  // (2,528 / 317 / 49).
  EXPECT_EQ(keys, 5723u);
  EXPECT_EQ(m0x0, 4872u);
  EXPECT_EQ(m1x0, 646u);
  EXPECT_EQ(m1x1, 205u);
  // Holds keys, M0X0, M1X0 and M1X1 in that order for the pages from B000. Checking this half
  // apart from the whole catches a key moved between the halves, which the full totals would hide:
  // 2829 + 2894 is 5723 whichever side a key is counted on.
  uint32_t late[4] = {};
  for (const Block* b : shards)
    if (b->lo >= 0xB000) {
      late[0] += b->keys.value;
      late[1] += b->ctx_keys[int(Context::M0X0)].value;
      late[2] += b->ctx_keys[int(Context::M1X0)].value;
      late[3] += b->ctx_keys[int(Context::M1X1)].value;
    }
  EXPECT_EQ(late[0], 2894u);
  EXPECT_EQ(late[1], 2528u);
  EXPECT_EQ(late[2], 317u);
  EXPECT_EQ(late[3], 49u);
  // Fatal for the same reason as in the first test: the loop pairs shards and rows by index.
  ASSERT_EQ(shards.size(), std::size(kTraced));
  const Context contexts[] = {Context::M0X0, Context::M1X0, Context::M1X1};
  for (size_t i = 0; i < shards.size(); ++i) {
    const Block& b = *shards[i];
    const TracedRow& r = kTraced[i];
    SCOPED_TRACE(hex(r.page, 4));
    EXPECT_EQ(b.lo, r.page);
    EXPECT_TRUE(b.traced);
    EXPECT_EQ(b.keys.value, r.keys);
    const uint32_t counts[] = {r.m0x0, r.m1x0, r.m1x1};
    for (int c = 0; c < 3; ++c) {
      const Stated& stated = b.ctx_keys[int(contexts[c])];
      const Span& span = b.spans[int(contexts[c])];
      // A context with no count in the manifest is read as 0 keys, so the row's 0 stands for a
      // count left out as well as for one stated as 0.
      EXPECT_EQ(stated.given() ? stated.value : 0u, counts[c]) << context_name(contexts[c]);
      EXPECT_EQ(span.lo, r.spans[c][0]) << context_name(contexts[c]);
      EXPECT_EQ(span.hi, r.spans[c][1]) << context_name(contexts[c]);
      // The line number tells whether the manifest states a span at all. A context with keys must
      // have one and a context without keys must not, which the bounds of 0 alone would not show.
      EXPECT_EQ(span.line != 0, counts[c] != 0) << context_name(contexts[c]);
    }
  }
  // The traced pages get their keys from following the code from the entries, so they state
  // counts, spans and ranges. The listed stretches belong to the pages from D800 up.
  for (const Stretch& s : m.stretches) EXPECT_FALSE(s.bank == 0x00 && s.first < 0xD800) << "traced pages list no stretch";
}

// Where the windows' descriptions say that no key starts.
TEST(ReentryManifest, TheTracedWindowsHoldNoKeyWhereTheySayNone) {
  const Manifest m = load(REENTRY_00_MANIFEST);
  // Gathered in the manifest's order over all traced shards, then compared as one list, so an
  // added, missing or moved gap fails.
  std::vector<std::pair<uint16_t, uint16_t>> nones;
  for (const Block& b : m.shards)
    if (in_traced_windows(b))
      for (const NoKeys& n : b.nones) nones.push_back({n.lo, n.hi});
  // Many of these gaps meet the spans in kTraced: 8000-8129 ends just before the first key 812A,
  // and 9597-97FF begins just after the last key 9596. Others, such as 8966-8AFD, lie between the
  // keys of a page. If a page's first or last key changes, both tables have to follow.
  const std::vector<std::pair<uint16_t, uint16_t>> expected = {
      {0x8000, 0x8129}, {0x8966, 0x8AFD}, {0x9000, 0x90CB}, {0x9400, 0x9400}, {0x9597, 0x97FF}, {0xA000, 0xA174},
      {0xA3D8, 0xA3FF}, {0xA400, 0xA557}, {0xA732, 0xA7FF}, {0xA800, 0xA899}, {0xAC00, 0xAC00}, {0xB000, 0xB001},
      {0xC000, 0xC001}, {0xC552, 0xC5B1}, {0xC7FF, 0xC7FF}, {0xC800, 0xC800}, {0xCC8B, 0xCC9A}, {0xD400, 0xD401},
      {0xD666, 0xD7FF}};
  EXPECT_EQ(nones, expected);
}

// The ranges of one context that the windows from 00:B000 state, with their counts (0: none
// stated).
TEST(ReentryManifest, TheLaterWindowsStateTheirRuns) {
  const Manifest m = load(REENTRY_00_MANIFEST);
  struct Row {
    uint16_t page;
    Context ctx;
    uint16_t lo, hi;
    uint32_t keys;
  };
  // Where every range of a context has a count, the counts add up to that context's count in
  // kTraced: in page D000 six ranges of 3 keys make 18, and in page CC00 two M1X1 ranges of 13
  // make 26. The M1X0 ranges of CC00 state none, so their 34 keys are checked only as the shard's
  // total.
  const Row rows[] = {
      {0xB400, Context::M1X0, 0xB63B, 0xB640, 0}, {0xB400, Context::M1X0, 0xB691, 0xB6CE, 0},
      {0xBC00, Context::M1X0, 0xBF55, 0xBF59, 4}, {0xC000, Context::M1X1, 0xC184, 0xC1B6, 23},
      {0xC800, Context::M1X0, 0xCB0F, 0xCB12, 2}, {0xC800, Context::M1X0, 0xCB73, 0xCB76, 2},
      {0xCC00, Context::M1X0, 0xCC1A, 0xCC1F, 0}, {0xCC00, Context::M1X0, 0xCC83, 0xCC88, 0},
      {0xCC00, Context::M1X0, 0xCC9D, 0xCCB3, 0}, {0xCC00, Context::M1X0, 0xCE01, 0xCE06, 0},
      {0xCC00, Context::M1X0, 0xCE1D, 0xCE22, 0}, {0xCC00, Context::M1X0, 0xCE98, 0xCE9D, 0},
      {0xCC00, Context::M1X0, 0xCEB8, 0xCEBD, 0}, {0xCC00, Context::M1X0, 0xCF68, 0xCF6D, 0},
      {0xCC00, Context::M1X0, 0xCF88, 0xCF8D, 0}, {0xCC00, Context::M1X1, 0xCE6F, 0xCE8C, 13},
      {0xCC00, Context::M1X1, 0xCF3F, 0xCF5C, 13}, {0xD000, Context::M1X0, 0xD1C0, 0xD1C5, 3},
      {0xD000, Context::M1X0, 0xD1DB, 0xD1E0, 3}, {0xD000, Context::M1X0, 0xD203, 0xD208, 3},
      {0xD000, Context::M1X0, 0xD249, 0xD24E, 3}, {0xD000, Context::M1X0, 0xD264, 0xD269, 3},
      {0xD000, Context::M1X0, 0xD28C, 0xD291, 3},
  };
  // The two vectors grow together, because a range does not tell which shard it came from. The
  // pointers refer into m, which is const and outlives them.
  std::vector<const KeyRange*> ranges;
  std::vector<uint16_t> pages;
  for (const Block& b : m.shards)
    if (b.bank == 0x00 && b.lo >= 0xB000 && b.hi <= 0xD7FF)
      for (const KeyRange& r : b.ranges) {
        ranges.push_back(&r);
        pages.push_back(b.lo);
      }
  ASSERT_EQ(ranges.size(), std::size(rows));
  for (size_t i = 0; i < ranges.size(); ++i) {
    SCOPED_TRACE(hex(rows[i].lo, 4));
    EXPECT_EQ(pages[i], rows[i].page);
    EXPECT_EQ(ranges[i]->ctx, rows[i].ctx);
    EXPECT_EQ(ranges[i]->lo, rows[i].lo);
    EXPECT_EQ(ranges[i]->hi, rows[i].hi);
    // A range without a stated count compares as 0, in line with the rows.
    EXPECT_EQ(ranges[i]->keys.given() ? ranges[i]->keys.value : 0u, rows[i].keys);
  }
}

// The trace's entries, the duals and the call out of the ROM.
TEST(ReentryManifest, TheTraceStartsWhereTheWindowsAreEntered) {
  const Manifest m = load(REENTRY_00_MANIFEST);
  // Keeps the order of the manifest, which is not that of the addresses: 90CC follows AE53, and
  // ACD6 follows AFEE. A new entry has to go into the same place in both lists.
  std::vector<uint16_t> entries;
  for (const Entry& e : m.entries) {
    EXPECT_EQ(e.bank, 0x00);
    EXPECT_EQ(e.ctx, Context::M0X0) << hex(e.address, 4);
    entries.push_back(e.address);
  }
  const std::vector<uint16_t> expected = {0x812A, 0x9401, 0x941B, 0x949B, 0xA175, 0xA1BD, 0xA2C4,
                                          0xA30C, 0xA372, 0xA558, 0xA89A, 0xA8E1, 0xAA79, 0xAB7A,
                                          0xABFC, 0xAEF3, 0xAFEE, 0xACD6, 0xAE53, 0x90CC, 0xB18C, 0xB33B, 0xB631,
                                          0xC002, 0xC014, 0xC182, 0xC230, 0xC5B2, 0xC6BB, 0xC722, 0xCC9B,
                                          0xCCDB, 0xCE61};
  EXPECT_EQ(entries, expected);
  // Fatal, since the lines below read the first call without looking again.
  ASSERT_EQ(m.calls.size(), 1u);
  EXPECT_TRUE(m.calls[0].target);
  // One number checks context, bank and address together: M0X0, bank 7E and address 2000. This is
  // the target of the JSL $7E2000 instructions in kTransfers, in work RAM and so outside what a
  // walk of the ROM can follow; the manifest has to state how it returns.
  EXPECT_EQ(context_key(m.calls[0].ctx, m.calls[0].bank, m.calls[0].address), 0x007E2000u);
  // A mask with one bit for each context. Only the M0X0 bit may be set, so the code after the call
  // is taken to run in that context alone.
  EXPECT_EQ(m.calls[0].returns, 1u << int(Context::M0X0));
  EXPECT_EQ(m.calls[0].keeps, kKeepD | kKeepDb) << "the program returns D and DB as it found them";
  std::vector<uint16_t> duals;
  for (const Dual& d : m.dual_list) {
    duals.push_back(d.address);
    EXPECT_EQ(d.contexts, (std::vector<Context>{Context::M0X0, Context::M1X0})) << hex(d.address, 4);
  }
  // The first two lie in the traced windows. The third is the one that LoadsWithTheWindowsTotals
  // allows from D800 up, and the target of the JSR at C11E.
  EXPECT_EQ(duals, (std::vector<uint16_t>{0xA223, 0xABDD, 0xEA8E}));
  // The stated number of duals is a value of its own beside the list, so both are checked.
  EXPECT_EQ(m.duals.value, 3u);
}

// Six sites come from the ROM-wide surface, thirteen are the windows' own: six up to 00:AFFF and
// the seven second-view skips.
TEST(ReentryManifest, SixSitesImportedAndThirteenOwn) {
  Manifest m = load(REENTRY_00_MANIFEST), rom_wide = load(ROM_WIDE_MANIFEST), later = load(LATER_INTERRUPT_MANIFEST);
  std::string error;
  // The import has to come first and has to succeed: the last six rows exist only after it has
  // added the ROM-wide sites to m.
  ASSERT_TRUE(import_sites({&m, &rom_wide, &later}, &error)) << error;
  struct Row {
    uint16_t address;
    Context ctx;
    SiteKind kind;
    const char* name;  // handler or predicate
    uint16_t skip_to;
    const char* from;
  };
  // The own sites come first and the imported ones after them, which is why 8186 follows D51A.
  // Handlers have 0 as skip_to. Two rows form a chain: in a time trial with bit 7 of $1F01 clear,
  // 87E9 skips to 87F6, which is itself a site with the same predicate and skips on to 882E. The
  // lap rule at 8783 needs that bit set, so it never answers for the same state.
  const Row rows[] = {
      {0x8783, Context::M0X0, SiteKind::Skip, "bank00_lap_rule", 0x878A, ""},
      {0x87E9, Context::M0X0, SiteKind::Skip, "bank00_time_trial_pass", 0x87F6, ""},
      {0x87F6, Context::M0X0, SiteKind::Skip, "bank00_time_trial_pass", 0x882E, ""},
      {0xA237, Context::M0X0, SiteKind::Handler, "bank00_site_A237", 0, ""},
      {0xA2C4, Context::M0X0, SiteKind::Skip, "site_time_trial", 0xA1B5, ""},
      {0xAF4A, Context::M0X0, SiteKind::Skip, "bank00_first_list", 0xAF23, ""},
      {0xCF33, Context::M0X0, SiteKind::Skip, "site_bottom_view_hidden", 0xD003, ""},
      {0xD026, Context::M0X0, SiteKind::Skip, "site_bottom_view_hidden", 0xD049, ""},
      {0xD064, Context::M0X0, SiteKind::Skip, "site_bottom_view_hidden", 0xD07F, ""},
      {0xD119, Context::M0X0, SiteKind::Skip, "site_bottom_view_hidden", 0xD1B3, ""},
      {0xD23C, Context::M0X0, SiteKind::Skip, "site_bottom_view_hidden", 0xD2C5, ""},
      {0xD34A, Context::M0X0, SiteKind::Skip, "site_bottom_view_hidden", 0xD3CF, ""},
      {0xD51A, Context::M0X0, SiteKind::Skip, "site_bottom_view_hidden", 0xD665, ""},
      {0x8186, Context::M0X0, SiteKind::Handler, "bank00_site_8186", 0, "rom_wide"},
      {0x81A0, Context::M1X0, SiteKind::Handler, "bank00_site_81A0", 0, "rom_wide"},
      {0x81B3, Context::M1X0, SiteKind::Handler, "bank00_site_81B3", 0, "rom_wide"},
      {0xA569, Context::M0X0, SiteKind::Handler, "bank00_site_A569", 0, "rom_wide"},
      {0xACF6, Context::M0X0, SiteKind::Skip, "bank00_first_list", 0xAC62, "rom_wide"},
      {0xBF40, Context::M0X0, SiteKind::Handler, "bank00_site_BF40", 0, "rom_wide"},
  };
  ASSERT_EQ(m.sites.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Site& s = m.sites[i];
    const Row& r = rows[i];
    SCOPED_TRACE(hex(r.address, 4));
    EXPECT_EQ(s.bank, 0x00);
    EXPECT_EQ(s.address, r.address);
    EXPECT_EQ(s.ctx, r.ctx);
    EXPECT_EQ(s.kind, r.kind);
    // A skip is named by its predicate and a handler site by its handler, so the field to compare
    // depends on the kind.
    EXPECT_EQ(s.kind == SiteKind::Skip ? s.predicate : s.handler, r.name);
    EXPECT_EQ(s.skip_to, r.skip_to);
    // Empty for the surface's own sites, and the name of the manifest it came from for an imported
    // one.
    EXPECT_EQ(s.from, r.from);
    EXPECT_FALSE(s.reason.empty());
  }
}

TEST(ReentryManifest, TheSiteCartridgeCarriesTheSameSites) {
  // Neither manifest goes through import_sites here. Their sites are compared as each file states
  // them, and the import is checked through the sites_from line that names rom_wide.
  const Manifest product = load(REENTRY_00_MANIFEST), sites = load(REENTRY_00_SITES_MANIFEST);
  EXPECT_EQ(sites.name, product.name);
  EXPECT_EQ(sites.default_text, product.default_text);
  // The helper returns a description of the first difference or an empty string, so a failure
  // prints what differs.
  EXPECT_EQ(manifest_sites_mismatch(product, sites), "");
  ASSERT_EQ(sites.sites_from.size(), 1u);
  EXPECT_EQ(sites.sites_from[0].name, "rom_wide");
  std::map<uint32_t, std::vector<uint8_t>> expected;
  for (const Expect& e : product.expects) expected[context_key(e.ctx, e.bank, e.address)] = e.bytes;
  // As with the rule cartridge, the product may expect more than this cartridge, but not the other
  // way round.
  for (const Expect& e : sites.expects) {
    auto it = expected.find(context_key(e.ctx, e.bank, e.address));
    ASSERT_NE(it, expected.end()) << "the product expects nothing at " << hex(e.address, 4);
    EXPECT_EQ(e.bytes, it->second) << hex(e.address, 4);
  }
}

// The ROM-wide surface's shards of the traced pages, and the ranges in which both hold the same
// keys: a superset at 00:8000, subsets at 00:8400, 00:A800 and 00:AC00, the same at 00:A400.
TEST(ReentryManifest, TheTracedWindowsShareTheirRomWideKeys) {
  const Manifest m = load(REENTRY_00_MANIFEST);
  const Manifest rom_wide = load(ROM_WIDE_MANIFEST);
  struct Row {
    uint16_t lo, hi;
    uint32_t rom_wide_keys;
  };
  // The third column counts the whole ROM-wide page, so the two ranges in page A800 both give 200.
  // Beside kTraced it shows how the surfaces relate: 425 against 295 keys at 8000, 73 against 408
  // at 8400, and 205 on both sides at A400.
  const Row rows[] = {{0x8127, 0x83FF, 425}, {0x8400, 0x84B7, 73},   {0xA400, 0xA7FF, 205},
                      {0xA89E, 0xAA78, 200}, {0xABFC, 0xABFF, 200}, {0xAC00, 0xAEF2, 344},
                      {0xB400, 0xB7FF, 60},  {0xBC00, 0xBFFF, 116}, {0xC000, 0xC3FF, 460},
                      {0xC400, 0xC7FF, 369}, {0xC800, 0xCBFF, 367}, {0xCC00, 0xCE60, 247}};
  std::vector<const SameSurface*> lines;
  for (const SameSurface& s : m.same)
    if (s.bank == 0x00 && s.lo < 0xD800) lines.push_back(&s);
  ASSERT_EQ(lines.size(), std::size(rows));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]->name, "rom_wide");
    EXPECT_EQ(lines[i]->lo, rows[i].lo);
    EXPECT_EQ(lines[i]->hi, rows[i].hi);
    const Block* shard = manifest_shard(rom_wide, 0x00, rows[i].lo);
    ASSERT_NE(shard, nullptr);
    EXPECT_EQ(shard->keys.value, rows[i].rom_wide_keys);
  }
  // These seven pages and the eleven that the rows touch make up the eighteen traced windows, so
  // each window is either shared in some range or shown to have no ROM-wide shard.
  for (uint16_t page : {0x8800, 0x9000, 0x9400, 0xA000, 0xB000, 0xD000, 0xD400})
    EXPECT_EQ(manifest_shard(rom_wide, 0x00, page), nullptr) << "no ROM-wide shard at " << hex(page, 4);
}

// Each row gives a name, a text of the manifest, the slip that replaces it, the text of a line and
// the loader's message. That line is often not the changed one: when a range count goes from 13 to
// 12, it is the total "keys M1X1 26". The first row joins both halves of the surface: 1504 + 5723
// = 7227 keys, and 190 + 646 = 836 of them M1X0. The texts quote the manifest, so they must change
// with its counts.
const ManifestSlip kSlips[] = {
    {"SurfaceContextTotal", "keys M1X0 836", "keys M1X0 837", "keys 7227",
     "surface keys 7227 but its contexts add up to 7228"},
    {"LaterRangeCount", "  range M1X1 CF3F-CF5C keys 13", "  range M1X1 CF3F-CF5C keys 12", "  keys M1X1 26",
     "shard keys M1X1 26 but its M1X1 ranges add up to 25"},
    {"TracedRangeCount", "  range M1X0 A18D-A1A2 keys 10", "  range M1X0 A18D-A1A2 keys 11", "  keys M1X0 36",
     "shard keys M1X0 36 but its M1X0 ranges add up to 37"},
    {"TracedShardContext", "  keys M1X1 55", "  keys M1X1 56", "shard 00:8400 keys 408 traced",
     "shard keys 408 but its contexts add up to 409"},
    {"ShardContext", "  keys M1X0 145", "  keys M1X0 146", "shard 00:E800 keys 257",
     "shard keys 257 but its contexts add up to 258"},
    {"ShardSpan", "  span M1X0 D940 DA7C", "  span M1X0 D940 DA7E", "  span M1X0 D940 DA7C",
     "span M1X0 D940-DA7E but its M1X0 parts run D940-DA7C"},
    {"PartCount", "  M1X0 EB86-EBB5 keys 23", "  M1X0 EB86-EBB5 keys 24", "  keys M1X0 145",
     "shard keys M1X0 145 but its M1X0 parts add up to 146"},
    {"RunOfOneKey", "  M1X0 D971 keys 1", "  M1X0 D971 keys 2", "  keys M1X0 37",
     "shard keys M1X0 37 but its M1X0 parts add up to 38"},
    {"ExpectContext", "expect 00:EAAA M1X0", "expect 00:EAAA M0X0", "expect 00:EAAA M1X0",
     "the expected instruction lies in no stretch part of its context"},
    {"CensusRow", "  BCC,BCS,BEQ,BNE,BMI,BPL 45", "  BCC,BCS,BEQ,BNE,BMI,BPL 44", "occurs in d800 310",
     "occurs in d800 310 but its lines add up to 309"},
    {"CensusGroup", "window 00:EC00-EFFF group ec00", "window 00:EC00-EFFF group ec0", "window 00:EC00-EFFF group ec00",
     "the window counts towards the unknown group 'ec0'"},
    {"SameSurfaceItself", "same surface rom_wide 00:E000-E3FF", "same surface reentry_00 00:E000-E3FF",
     "same surface rom_wide 00:E000-E3FF", "'same surface' names this surface itself"},
};

// Needs no state of its own; it only gives the test its row of kSlips as the parameter.
class ReentrySlip : public ::testing::TestWithParam<ManifestSlip> {};

TEST_P(ReentrySlip, FailsAtLoadWithFileAndLine) {
  // The helper answers with an empty string when the load fails as the row says, and otherwise
  // with the mismatch, which the comparison then prints.
  EXPECT_EQ(manifest_slip_mismatch(REENTRY_00_MANIFEST, "reentry_00/manifest", GetParam()), "");
}

// Names each case after its row instead of a number. GoogleTest accepts only letters, digits and
// underscores here and needs the names to be unique, so a new row must have a name of that kind.
INSTANTIATE_TEST_SUITE_P(Slips, ReentrySlip, ::testing::ValuesIn(kSlips),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace recomp
