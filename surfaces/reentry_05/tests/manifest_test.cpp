// The surface's manifest against the translator's loader: the window table, where the trace
// starts, the edited and proved sites, the instructions it expects, the site cartridge's
// agreement with it, and transcription slips that the loader refuses with file:line before any
// image is read.
#include "recomp/manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "recomp/emit.h"
#include "recomp/hex.h"
#include "recomp/walk.h"
#include "testing/manifest_slip.h"

namespace recomp {
namespace {

// Holds the loaded manifests against figures, site rows and instruction texts written out by hand.
// Each test reads its own copies through load(), so nothing passes between tests and their order
// is free. load() reports a failed read with a non-fatal check and still returns the Manifest, so
// the failures after it may only be consequences of that first error. Shards, sites and states are
// paired with their rows by index, while expected instructions are looked up by bank, address and
// context. The slip cases and the site comparison rely on helpers that return an empty string for
// success.
Manifest load(const char* path) {
  Manifest m;
  std::string error;
  EXPECT_TRUE(manifest_load(path, &m, &error)) << error;
  return m;
}

// The window table: keys per context with the first and last address of each context's keys.
struct WindowRow {
  uint8_t bank;
  // First address of the window. A window spans 0x400 bytes, so page 0xD400 reaches to 0xD7FF.
  uint16_t page;
  // The three context counts add up to keys; in the 05:F400 row 273 + 33 + 22 = 328.
  uint32_t keys, m0x0, m1x0, m1x1;
  uint16_t spans[3][2];  // M0X0, M1X0, M1X1; {0, 0} for none
};

// Rows stand in the manifest's shard order, because the test pairs them by index. The spans of one
// row may overlap, as the same stretch can hold keys of several contexts: in 05:D000 the M1X0 keys
// D2F1-D303 lie inside the M0X0 span D2E0-D3FF.
const WindowRow kWindows[] = {
    {0x05, 0xD000, 127, 119, 8, 0, {{0xD2E0, 0xD3FF}, {0xD2F1, 0xD303}, {0, 0}}},
    {0x05, 0xD400, 463, 395, 68, 0, {{0xD400, 0xD7FC}, {0xD411, 0xD6DD}, {0, 0}}},
    {0x05, 0xD800, 437, 387, 44, 6, {{0xD800, 0xDBFE}, {0xD840, 0xDB80}, {0xDA88, 0xDA93}}},
    {0x05, 0xDC00, 466, 396, 70, 0, {{0xDC01, 0xDFFD}, {0xDC8E, 0xDF43}, {0, 0}}},
    {0x05, 0xE000, 445, 397, 42, 6, {{0xE000, 0xE3FE}, {0xE0A9, 0xE3FC}, {0xE2EE, 0xE2F9}}},
    {0x05, 0xE400, 411, 355, 56, 0, {{0xE401, 0xE7FE}, {0xE45E, 0xE7EE}, {0, 0}}},
    {0x05, 0xE800, 465, 417, 48, 0, {{0xE801, 0xEBFF}, {0xE821, 0xEB0D}, {0, 0}}},
    {0x05, 0xEC00, 462, 411, 46, 5, {{0xEC00, 0xEFFA}, {0xECA8, 0xEFC8}, {0xEE39, 0xEE43}}},
    {0x05, 0xF000, 461, 439, 16, 6, {{0xF002, 0xF3FE}, {0xF00B, 0xF356}, {0xF3D9, 0xF3E4}}},
    {0x05, 0xF400, 328, 273, 33, 22, {{0xF401, 0xF7E7}, {0xF46C, 0xF5AA}, {0xF7A8, 0xF7DA}}},
    {0x07, 0x8000, 169, 64, 105, 0, {{0x8000, 0x8161}, {0x801D, 0x815F}, {0, 0}}},
};

TEST(Reentry05Manifest, TheShardsAreTheWindowTable) {
  const Manifest m = load(REENTRY_05_MANIFEST);
  EXPECT_EQ(m.family, Family::Reentry);
  EXPECT_EQ(m.default_text, "Unknown Version 22 post-WRAM ROM re-entry context in shard.");
  EXPECT_TRUE(m.check_targets);
  // The surface total is stated apart from its contexts, and they must agree: 3653 + 536 + 45 =
  // 4234. The same total is added up again from the shards below.
  EXPECT_EQ(m.keys.value, 4234u);
  EXPECT_EQ(m.ctx_keys[int(Context::M0X0)].value, 3653u);
  EXPECT_EQ(m.ctx_keys[int(Context::M1X0)].value, 536u);
  EXPECT_EQ(m.ctx_keys[int(Context::M1X1)].value, 45u);
  EXPECT_EQ(m.duals.value, 2u);
  EXPECT_TRUE(m.stretches.empty()) << "every window is traced";
  // Fatal, because the loop indexes kWindows with the shard number and would run past the table if
  // the manifest had more shards.
  ASSERT_EQ(m.shards.size(), std::size(kWindows));
  // Same order as the count columns and the spans of WindowRow. The loop uses c for the row and
  // contexts[c] for the manifest's arrays, so the enum's own numbering does not matter.
  const Context contexts[] = {Context::M0X0, Context::M1X0, Context::M1X1};
  uint32_t keys = 0;
  for (size_t i = 0; i < m.shards.size(); ++i) {
    const Block& b = m.shards[i];
    const WindowRow& r = kWindows[i];
    SCOPED_TRACE(addr_text(r.bank, r.page));
    EXPECT_EQ(b.bank, r.bank);
    EXPECT_EQ(b.lo, r.page);
    EXPECT_TRUE(b.traced);
    EXPECT_EQ(b.keys.value, r.keys);
    // Summed from the manifest rather than from the table, so the final comparison ties the shards
    // to the stated surface total.
    keys += b.keys.value;
    const uint32_t counts[] = {r.m0x0, r.m1x0, r.m1x1};
    for (int c = 0; c < 3; ++c) {
      const Stated& stated = b.ctx_keys[int(contexts[c])];
      const Span& span = b.spans[int(contexts[c])];
      // A context that the shard leaves unstated counts as 0, which is how a row with 0 in its
      // column passes, such as M1X1 in 05:D000.
      EXPECT_EQ(stated.given() ? stated.value : 0u, counts[c]) << context_name(contexts[c]);
      EXPECT_EQ(span.lo, r.spans[c][0]) << context_name(contexts[c]);
      EXPECT_EQ(span.hi, r.spans[c][1]) << context_name(contexts[c]);
    }
    // No window holds keys with 8-bit index registers alone or in emulation mode, so WindowRow has
    // no columns for them.
    EXPECT_FALSE(b.ctx_keys[int(Context::M0X1)].value || b.ctx_keys[int(Context::E)].value);
  }
  EXPECT_EQ(keys, 4234u);

  // Where no key starts: below 05:D2E0 and above 07:8161.
  std::vector<std::string> nones;
  // Collected in shard order, so the expected list is ordered too. Only ranges that the manifest
  // declares appear: the addresses after 05:F7E7, the last key of window 05:F400, are not among
  // them.
  for (const Block& b : m.shards)
    for (const NoKeys& n : b.nones) nones.push_back(addr_text(b.bank, n.lo) + "-" + hex(n.hi, 4));
  EXPECT_EQ(nones, (std::vector<std::string>{"05:D000-D2DF", "07:8162-83FF"}));

  // The shards are the router's re-entry pages of banks 05 and 07.
  std::vector<uint32_t> router, pages;
  // Bank and page are packed into one number, 05:D000 becoming 0x05D000. The two lists are
  // compared as vectors, so the manifest's shards must follow the router's order as well as its
  // membership.
  for (const ListEntry& e : surface_list())
    if (e.type == ListEntry::ReentryPage && (e.bank == 0x05 || e.bank == 0x07)) router.push_back(e.bank << 16 | e.page);
  for (const Block& b : m.shards) pages.push_back(b.bank << 16 | b.lo);
  EXPECT_EQ(pages, router);
}

// The manifest joins the other surfaces of the run without claiming their symbols or sites.
TEST(Reentry05Manifest, JoinsTheOtherSurfacesOfTheRun) {
  // The two calls below get pointers to these locals, so the later checks on m and rom_wide look
  // at the same objects that were matched and imported.
  Manifest m = load(REENTRY_05_MANIFEST), bank00 = load(REENTRY_00_MANIFEST), rom_wide = load(ROM_WIDE_MANIFEST),
           later = load(LATER_INTERRUPT_MANIFEST);
  std::string error;
  EXPECT_TRUE(match_manifests(surface_list(), {&m, &bank00, &rom_wide, &later}, &error)) << error;
  EXPECT_TRUE(import_sites({&m, &bank00, &rom_wide, &later}, &error)) << error;

  // 07:8000 is the ROM-wide surface's window with the same 169 keys.
  ASSERT_EQ(m.same.size(), 1u);
  EXPECT_EQ(m.same[0].name, "rom_wide");
  EXPECT_EQ(addr_text(m.same[0].bank, m.same[0].lo) + "-" + hex(m.same[0].hi, 4), "07:8000-83FF");
  // The lookup may return null, hence the fatal check before the counts are read. The shared
  // window must split the same way in both manifests, 64 + 105 = 169.
  const Block* shared = manifest_shard(rom_wide, 0x07, 0x8000);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->keys.value, 169u);
  EXPECT_EQ(shared->ctx_keys[int(Context::M0X0)].value, 64u);
  EXPECT_EQ(shared->ctx_keys[int(Context::M1X0)].value, 105u);
}

// Where the trace starts, the register values it must carry, and the duals.
TEST(Reentry05Manifest, TheTraceStartsWhereTheWindowsAreEntered) {
  const Manifest m = load(REENTRY_05_MANIFEST);
  std::vector<std::string> entries;
  // Each entry is turned into one line of text, so that a single comparison covers the order, the
  // addresses and the register values.
  for (const Entry& e : m.entries) {
    EXPECT_EQ(e.ctx, Context::M0X0) << addr_text(e.bank, e.address);
    std::string text = addr_text(e.bank, e.address);
    // A register is written out only when the entry states it. An entry without D thus differs
    // from one with D 0000: 05:ED92 fixes both registers, 07:8000 fixes neither.
    if (e.has_d) text += " D " + hex(e.d, 4);
    if (e.has_db) text += " DB " + hex(e.db, 2);
    entries.push_back(text);
  }
  EXPECT_EQ(entries, (std::vector<std::string>{"05:D2E0 DB 00", "05:ED92 D 0000 DB 00", "05:E3B9 DB 00",
                                               "05:E5A4 DB 00", "05:E783 DB 00", "05:E943 DB 00", "05:E99E DB 00",
                                               "07:8000"}));
  std::vector<std::string> states;
  // One check concerns one register, chosen by db: the data bank with two hex digits, otherwise
  // the direct page register with four.
  for (const StateCheck& s : m.states)
    states.push_back(addr_text(s.bank, s.address) + " " + context_name(s.ctx) + (s.db ? " DB " : " D ") +
                     hex(s.value, s.db ? 2 : 4));
  EXPECT_EQ(states, (std::vector<std::string>{"05:EDEE M0X0 DB 00", "05:EDF8 M0X0 DB 00"}));
  EXPECT_TRUE(m.calls.empty()) << "no call of these windows leaves the ROM";
  std::vector<uint16_t> duals;
  // A dual is one address with a key in two contexts. The context list is compared in order, M0X0
  // first.
  for (const Dual& d : m.dual_list) {
    duals.push_back(d.address);
    EXPECT_EQ(d.contexts, (std::vector<Context>{Context::M0X0, Context::M1X0}));
  }
  EXPECT_EQ(duals, (std::vector<uint16_t>{0xE821, 0xE8C7}));
}

// The four edited cases and the six proved indexed calls.
TEST(Reentry05Manifest, FourEditedCasesAndSixProvedCalls) {
  const Manifest m = load(REENTRY_05_MANIFEST);
  constexpr char kDomain[] = "Version 22 bank-5 indexed JSR X is outside the ROM table domain.";
  constexpr char kTarget[] = "Version 22 bank-5 indexed JSR target is outside the ROM-proved table set.";
  struct Row {
    uint16_t address;
    SiteKind kind;
    const char* name;  // handler or predicate
    // Used by Skip sites only; the other kinds must hold 0.
    uint16_t skip_to;
    // Instruction bytes as they lie in the ROM, operand low byte first: EE 76 1E is INC $1E76.
    std::vector<uint8_t> expect;
    std::vector<uint16_t> targets;
    // Highest X that the call accepts. The entries are words, so 0x007E admits 64 of them and
    // 0x0076 admits 60.
    uint16_t domain_hi;
  };
  // Permitted targets of the two call tables, named after their base addresses. The ranges
  // overlap: F5C3 + 0x78 is F63B, so X from 0x78 to 0x7E at the first table reads the first four
  // words of the second, and F729 is in both lists. The second table's last word, at F63B + 0x76,
  // ends at F6B2, just before the target F6B3.
  const std::vector<uint16_t> f5c3 = {0xF6B3, 0xF6F1, 0xF6F5, 0xF729}, f63b = {0xF729, 0xF767, 0xF76B};
  const Row rows[] = {
      {0xE823, SiteKind::Handler, "bank05_site_E823", 0, {0xEE, 0x76, 0x1E}, {}, 0},
      {0xE82C, SiteKind::Skip, "site_time_trial", 0xE8E8, {0xAC, 0x06, 0x02}, {}, 0},
      {0xDB52, SiteKind::Handler, "bank05_site_DB52", 0, {0xAD, 0xF3, 0x1E}, {}, 0},
      {0xE3CB, SiteKind::Skip, "site_time_trial", 0xE789, {0xAD, 0x40, 0x00}, {}, 0},
      {0xD79D, SiteKind::Indirect, "", 0, {0xFC, 0xC3, 0xF5}, f5c3, 0x007E},
      {0xD7E1, SiteKind::Indirect, "", 0, {0xFC, 0xC3, 0xF5}, f5c3, 0x007E},
      {0xE003, SiteKind::Indirect, "", 0, {0xFC, 0x3B, 0xF6}, f63b, 0x0076},
      {0xE047, SiteKind::Indirect, "", 0, {0xFC, 0x3B, 0xF6}, f63b, 0x0076},
      {0xF119, SiteKind::Indirect, "", 0, {0xFC, 0x3B, 0xF6}, f63b, 0x0076},
      {0xF165, SiteKind::Indirect, "", 0, {0xFC, 0x3B, 0xF6}, f63b, 0x0076},
  };
  // Fatal because the loop reads m.sites by row number. The rows therefore keep the manifest's
  // order, which is not that of the addresses.
  ASSERT_EQ(m.sites.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Site& s = m.sites[i];
    const Row& r = rows[i];
    SCOPED_TRACE(hex(r.address, 4));
    EXPECT_EQ(s.bank, 0x05);
    EXPECT_EQ(s.address, r.address);
    EXPECT_EQ(s.ctx, Context::M0X0);
    EXPECT_EQ(s.kind, r.kind);
    // A Skip site is named by its predicate, the other kinds by their handler. For the Indirect
    // rows the name is empty, so this also checks that no handler is attached to them.
    EXPECT_EQ(s.kind == SiteKind::Skip ? s.predicate : s.handler, r.name);
    EXPECT_EQ(s.skip_to, r.skip_to);
    EXPECT_EQ(s.expect, r.expect);
    EXPECT_EQ(s.targets, r.targets);
    EXPECT_FALSE(s.reason.empty());
    // What follows applies to the indexed calls alone; handlers and skips have no X domain.
    if (s.kind != SiteKind::Indirect) continue;
    EXPECT_EQ(s.fail_text, kTarget);
    // X must be even because it is a byte offset into a table of words; an odd X would join halves
    // of two neighbouring entries.
    EXPECT_TRUE(s.has_domain && s.domain_even);
    EXPECT_EQ(s.domain_lo, 0x0000);
    EXPECT_EQ(s.domain_hi, r.domain_hi);
    EXPECT_EQ(s.domain_text, kDomain);
  }
}

// The instructions that the manifest expects, decoded under their contexts.
struct Expected {
  uint8_t bank;
  uint16_t address;
  Context ctx;
  // Must match the text of disassemble() exactly, including the $ signs and the number of hex
  // digits.
  const char* instruction;
};

// Looks up each row among the manifest's expected instructions and compares its bytes as text. The
// check is one-way: entries of the manifest that no row names pass unnoticed.
void expect_decoded(const Manifest& m, const std::vector<Expected>& rows) {
  for (const Expected& r : rows) {
    const Expect* found = nullptr;
    for (const Expect& e : m.expects)
      if (e.bank == r.bank && e.address == r.address && e.ctx == r.ctx) found = &e;
    // Fatal only for this helper: the remaining rows are skipped, but the calling test goes on
    // after the call.
    ASSERT_NE(found, nullptr) << addr_text(r.bank, r.address) << " " << context_name(r.ctx);
    // Four bytes hold the longest instruction of the processor, such as JSL $00A89A. Shorter ones
    // leave zeros behind them.
    uint8_t bytes[4] = {};
    std::copy(found->bytes.begin(), found->bytes.end(), bytes);
    // The length depends on the context, since an immediate operand follows the register width:
    // LDA #$0010 takes three bytes with a 16-bit A, where an 8-bit A would take two.
    EXPECT_EQ(found->bytes.size(), instruction_length(bytes[0], r.ctx)) << addr_text(r.bank, r.address);
    EXPECT_EQ(disassemble(bytes, r.ctx, r.address), r.instruction) << addr_text(r.bank, r.address);
  }
}

// Every key that the 60 FPS wrappers act at holds the instruction they rely on.
TEST(Reentry05Manifest, TheThirtyWrapperKeysAreExpected) {
  const Manifest m = load(REENTRY_05_MANIFEST);
  constexpr Context M0X0 = Context::M0X0;
  const std::vector<Expected> rows = {
      {5, 0xD30F, M0X0, "LDA #$0010"}, {5, 0xD31B, M0X0, "SBC #$0030"}, {5, 0xD33C, M0X0, "SBC #$0100"},
      {5, 0xD5E7, M0X0, "STX $0108"},  {5, 0xD65E, M0X0, "EOR #$FFFF"}, {5, 0xD978, M0X0, "SBC $1EEC"},
      {5, 0xD983, M0X0, "ADC $1EEC"},  {5, 0xDB5F, M0X0, "LDA $0053"},  {5, 0xDB98, M0X0, "SBC #$0030"},
      {5, 0xDBB9, M0X0, "SBC #$0100"}, {5, 0xDE49, M0X0, "STX $0108"},  {5, 0xDEC4, M0X0, "EOR #$FFFF"},
      {5, 0xE1E1, M0X0, "SBC $1EEE"},  {5, 0xE1EC, M0X0, "ADC $1EEE"},  {5, 0xED92, M0X0, "LDA #$0010"},
      {5, 0xEF8C, M0X0, "LDA $1E5C"},  {5, 0xEFDA, M0X0, "EOR #$FFFF"}, {5, 0xF2EB, M0X0, "LDA $1A"},
      {5, 0xF2F3, M0X0, "CMP #$0259"}, {5, 0xF319, M0X0, "CMP #$0259"}, {5, 0xF2FC, M0X0, "ADC #$0258"},
      {5, 0xF322, M0X0, "SBC #$0258"}, {5, 0xF303, M0X0, "CMP #$FAFF"}, {5, 0xF329, M0X0, "CMP #$FAFF"},
      {5, 0xF30C, M0X0, "SBC #$0500"}, {5, 0xF332, M0X0, "ADC #$0500"}, {5, 0xF3A8, M0X0, "SBC #$0280"},
      {5, 0xF3B9, M0X0, "ADC #$0280"}, {5, 0xF3AE, M0X0, "SBC $1EEE"},  {5, 0xF3BF, M0X0, "ADC $1EEE"},
  };
  // expect_decoded() checks just the rows it is given, so a row lost from the list would not show
  // without this count.
  ASSERT_EQ(rows.size(), 30u);
  expect_decoded(m, rows);
}

// The calls and returns, the compares whose bytes the edition substitutes, the PB and DB changes
// and the jumps into the edited code.
TEST(Reentry05Manifest, TheCallsReturnsAndTransfersAreExpected) {
  const Manifest m = load(REENTRY_05_MANIFEST);
  constexpr Context M0X0 = Context::M0X0;
  std::vector<Expected> rows = {
      {5, 0xD717, M0X0, "JSR $ED3A"}, {5, 0xD820, M0X0, "JSR $F6FA"}, {5, 0xD838, M0X0, "JSR $F6FF"},
      {5, 0xD868, M0X0, "JSR $E9AF"}, {5, 0xDF7D, M0X0, "JSR $ED01"}, {5, 0xE057, M0X0, "JSR $F7E7"},
      {5, 0xE089, M0X0, "JSR $F770"}, {5, 0xE0A1, M0X0, "JSR $F775"}, {5, 0xE0D1, M0X0, "JSR $EB58"},
      {5, 0xE509, M0X0, "JSR $E99F"}, {5, 0xE56B, M0X0, "JSR $E8E9"}, {5, 0xE598, M0X0, "JSR $E99F"},
      {5, 0xE6E8, M0X0, "JSR $E99F"}, {5, 0xE74A, M0X0, "JSR $E944"}, {5, 0xE777, M0X0, "JSR $E99F"},
      {5, 0xE9A2, M0X0, "JSL $00A89A"}, {5, 0xEDCD, M0X0, "JSR $F79F"}, {5, 0xF08C, M0X0, "JSR $ED01"},
      {5, 0xF1BA, M0X0, "JSR $F79F"}, {5, 0xF6CA, M0X0, "JSR $E99F"}, {5, 0xF740, M0X0, "JSR $E99F"},
      {5, 0xE8E8, M0X0, "RTL"},       {7, 0x8054, M0X0, "RTL"},       {7, 0x8002, M0X0, "PHB"},
      {7, 0x8003, M0X0, "PHK"},       {7, 0x8004, M0X0, "PLB"},       {7, 0x8053, M0X0, "PLB"},
      {5, 0xD30C, M0X0, "JMP $DB52"}, {5, 0xDB5C, M0X0, "JMP $ED92"}, {5, 0xEDEE, M0X0, "CMP $9A4F,Y"},
      {5, 0xEDF8, M0X0, "CMP $9A89,Y"},
  };
  // 05:F7E7 is also the target of the JSR at 05:E057, so that call returns at once.
  for (uint16_t rts : {0xE943, 0xE99E, 0xE9AE, 0xEB57, 0xED00, 0xED15, 0xED25, 0xED4E, 0xED5E, 0xED7F, 0xED91,
                       0xF6F0, 0xF728, 0xF766, 0xF79E, 0xF7E6, 0xF7E7})
    rows.push_back({5, rts, M0X0, "RTS"});
  expect_decoded(m, rows);
}

// The width changes that lead into and out of the 8-bit code.
TEST(Reentry05Manifest, TheWidthChangesAreExpected) {
  const Manifest m = load(REENTRY_05_MANIFEST);
  // The context is the one in force before the instruction runs. SEP #$20 at 05:D2EF is therefore
  // an M0X0 key, and the two bytes after it lead to 05:D2F1, the window's first M1X0 key; REP #$20
  // at 05:D303 is its last.
  std::vector<Expected> rows = {
      {5, 0xD2E0, Context::M0X0, "REP #$30"}, {7, 0x8000, Context::M0X0, "REP #$30"},
      {5, 0xD2EF, Context::M0X0, "SEP #$20"}, {5, 0xD303, Context::M1X0, "REP #$20"},
      {5, 0xE0A7, Context::M0X0, "SEP #$20"}, {5, 0xE0B8, Context::M1X0, "REP #$20"},
  };
  // The two duals: REP #$20 is reached with A either 8 or 16 bits wide and leaves it 16 bits wide,
  // so both contexts expect the same instruction.
  for (uint16_t a : {0xE821, 0xE8C7})
    for (Context c : {Context::M0X0, Context::M1X0}) rows.push_back({5, a, c, "REP #$20"});
  // Each of these stands two bytes before the first M1X1 key of its window, for example 05:DA86
  // before 05:DA88. The REP #$30 addresses in the next loop are the last M1X1 keys of the same
  // windows.
  for (uint16_t a : {0xDA86, 0xE2EC, 0xEE37, 0xF3D7, 0xF7A6}) rows.push_back({5, a, Context::M0X0, "SEP #$30"});
  for (uint16_t a : {0xDA93, 0xE2F9, 0xEE43, 0xF3E4, 0xF7DA}) rows.push_back({5, a, Context::M1X1, "REP #$30"});
  expect_decoded(m, rows);
}

// The site cartridge states the product's sites, and holds the product's instruction wherever
// both expect one at a key.
TEST(Reentry05Manifest, TheSiteCartridgeCarriesTheSameSites) {
  const Manifest product = load(REENTRY_05_MANIFEST), sites = load(REENTRY_05_SITES_MANIFEST);
  EXPECT_EQ(sites.name, product.name);
  EXPECT_EQ(sites.default_text, product.default_text);
  EXPECT_EQ(manifest_sites_mismatch(product, sites), "");
  // Fatal because the loop below indexes both site lists with one counter.
  ASSERT_EQ(sites.sites.size(), product.sites.size());
  for (size_t i = 0; i < sites.sites.size(); ++i) {
    const Site &a = product.sites[i], &b = sites.sites[i];
    EXPECT_EQ(a.fail_text, b.fail_text) << hex(a.address, 4);
    EXPECT_EQ(a.has_domain, b.has_domain) << hex(a.address, 4);
    EXPECT_EQ(a.domain_even, b.domain_even) << hex(a.address, 4);
    EXPECT_EQ(a.domain_lo, b.domain_lo) << hex(a.address, 4);
    EXPECT_EQ(a.domain_hi, b.domain_hi) << hex(a.address, 4);
    EXPECT_EQ(a.domain_text, b.domain_text) << hex(a.address, 4);
  }
  std::map<uint32_t, std::vector<uint8_t>> expected;
  // The context is part of the key, since a dual has two entries at the same address.
  for (const Expect& e : product.expects) expected[context_key(e.ctx, e.bank, e.address)] = e.bytes;
  // With an empty list the loop below would pass without comparing anything.
  ASSERT_FALSE(sites.expects.empty());
  // Runs from the cartridge to the product only: the product may expect more instructions, but the
  // cartridge may not expect one that the product lacks.
  for (const Expect& e : sites.expects) {
    auto it = expected.find(context_key(e.ctx, e.bank, e.address));
    ASSERT_NE(it, expected.end()) << "the product expects nothing at " << addr_text(e.bank, e.address);
    EXPECT_EQ(e.bytes, it->second) << addr_text(e.bank, e.address);
  }
  ASSERT_EQ(sites.states.size(), product.states.size());
  for (size_t i = 0; i < sites.states.size(); ++i) {
    EXPECT_EQ(sites.states[i].address, product.states[i].address);
    EXPECT_EQ(sites.states[i].db, product.states[i].db);
    EXPECT_EQ(sites.states[i].value, product.states[i].value);
  }
}

// Each slip breaks one agreement inside the manifest. M1X1 46 makes 3653 + 536 + 46 = 4235 against
// 4234 keys; M1X1 23 makes 273 + 33 + 23 = 329 against 328; a dual line commented out leaves one
// where two are stated; and opcode FC is given two bytes instead of three.
const ManifestSlip kSlips[] = {
    {"SurfaceContextTotal", "keys M1X1 45", "keys M1X1 46", "keys 4234",
     "surface keys 4234 but its contexts add up to 4235"},
    {"TracedShardContext", "  keys M1X1 22", "  keys M1X1 23", "shard 05:F400 keys 328 traced",
     "shard keys 328 but its contexts add up to 329"},
    {"DualLineMissing", "dual 05:E8C7 M0X0 M1X0", "# dual 05:E8C7 M0X0 M1X0", "duals 2", "duals 2 but 1 'dual' lines"},
    {"IndirectLength", "indirect 05:E047 M0X0 expect FC 3B F6", "indirect 05:E047 M0X0 expect FC 3B",
     "indirect 05:E047", "the site's JSR (opcode $FC) takes 3 bytes under M0X0, the manifest gives 2"},
};

class Reentry05Slip : public ::testing::TestWithParam<ManifestSlip> {};

TEST_P(Reentry05Slip, FailsAtLoadWithFileAndLine) {
  EXPECT_EQ(manifest_slip_mismatch(REENTRY_05_MANIFEST, "reentry_05/manifest", GetParam()), "");
}

// The case name becomes part of the test's name, so it must be unique and hold letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Slips, Reentry05Slip, ::testing::ValuesIn(kSlips),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace recomp

namespace recomp {
namespace {

// The census of the status and mode instructions and of the transfers and stack instructions: one
// total per window, adding up to the tables' 426 (428 less the two cases that only advance PC) and
// 901 (895 and the six indexed calls).
TEST(Reentry05Manifest, TheWindowsCensusAddsUpToTheTables) {
  const Manifest m = load(REENTRY_05_MANIFEST);
  std::map<std::string, uint32_t> status, flow;
  for (const Occurs& o : m.occurs) {
    // Rows with a parent are passed over and only top-level rows are summed; rows without a group
    // belong to no window.
    if (o.parent >= 0 || o.group.empty()) continue;
    // The two kinds of total are recognised by the mnemonics in their text. The count is assigned,
    // not added, so each group needs exactly one such row for the sums to hold.
    if (o.text.find("CLC,SEC,REP,SEP") != std::string::npos) status[o.group] = o.count;
    if (o.text.find("BPL,BMI,BCC,BCS,BNE,BEQ,BRA") != std::string::npos) flow[o.group] = o.count;
  }
  ASSERT_EQ(status.size(), 11u);
  ASSERT_EQ(flow.size(), 11u);
  uint32_t status_sum = 0, flow_sum = 0;
  for (const auto& [group, n] : status) status_sum += n;
  for (const auto& [group, n] : flow) flow_sum += n;
  EXPECT_EQ(status_sum, 426u);
  EXPECT_EQ(flow_sum, 901u);
  EXPECT_EQ(status.at("sound"), 27u);  // 07:8000: CLC 5, REP #$20 11, SEP #$20 10, REP #$30 1
  EXPECT_EQ(flow.at("d400"), 102u);    // with the two indexed calls of 05:D79D and 05:D7E1
  // Each group is one window of the table.
  for (const Block& w : m.windows) {
    SCOPED_TRACE(w.group);
    ASSERT_NE(manifest_shard(m, w.bank, w.lo), nullptr);
    // Having found a shard is not enough: its first address must also be the window's.
    EXPECT_EQ(manifest_shard(m, w.bank, w.lo)->lo, w.lo);
    EXPECT_EQ(w.hi, w.lo + 0x3FF);
  }
}

}  // namespace
}  // namespace recomp
