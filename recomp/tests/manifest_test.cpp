/*
 * Exercises the manifest parser from both sides: texts it must accept, with the fields they fill,
 * and texts it must refuse, with the message they earn. Each test builds its text in memory, hands
 * it to manifest_parse and inspects the resulting Manifest or the error string. Some accepting
 * tests go on to pass parsed sites, copies and filters to the helpers that match them against
 * bytes and addresses. Refusals run as one parameterised test over a table of rows. Line numbers
 * appear in many expectations, so a line added to a shared header or in the middle of a text
 * shifts the numbers that follow.
 */
#include "recomp/manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recomp/hex.h"

namespace recomp {
namespace {

const char kHead[] =
    "surface demo\n"
    "family reentry\n"
    "default \"Unknown Version 22 post-WRAM ROM re-entry context in shard.\"\n";

// Mixes many directives in one text, so they are also read next to one another. Indentation
// matters: the keys and span lines belong to the shard above them and the context lines to the
// stretch above them, and an indented line without such a block is refused.
TEST(Manifest, ReadsEveryDirective) {
  // The totals have to agree or the parser refuses the text. The stretch holds 10 keys, 7 under
  // M0X0 and 3 under M1X0, and the run adds 2 under M0X0, which gives 9 + 3 = 12 for both the
  // surface and the shard. The span 8000 to 800C likewise runs from the start of the first M0X0
  // part to the end of the run. 'duals 1' matches the single dual line, at 800A, an address that
  // both an M0X0 and an M1X0 part hold.
  const std::string text = std::string(kHead) +
                           "keys 12\n"
                           "keys M0X0 9\n"
                           "keys M1X0 3\n"
                           "duals 1\n"
                           "check targets\n"
                           "outside family rom_wide keys 2\n"
                           "shard 00:8000 keys 12\n"
                           "  keys M0X0 9\n"
                           "  keys M1X0 3\n"
                           "  span M0X0 8000 800C\n"
                           "stretch 00:8000-8010 keys 10\n"
                           "  M0X0 8000-8008 keys 7\n"
                           "  M1X0 800A-8010 keys 3   # after SEP\n"
                           "run M0X0 00:800A-800C keys 2\n"
                           "dual 00:800A M0X0 M1X0\n"
                           "site 00:8004 M0X0 handler hook expect 22 00 80 07  # calls the edition first\n"
                           "indirect 00:800A M0X0 expect FC 08 00 targets 8000 8010 fail \"bad\" domain even 0004 000E \"dom\"  # table\n"
                           "high-first 00:8008 M0X0 expect 8D 23 21  # high byte first\n"
                           "nocycle M1X0 00:800A-8010 keys 3\n"
                           "same surface rom_wide 00:8000-83FF\n"
                           "sites from rom_wide\n"
                           "skip 00:800C M1X0 if demo_skip to 800A expect A9 00  # skipped in a time trial\n";
  Manifest m;
  std::string error;
  // ASSERT ends the test on a refusal: the fields below mean nothing after a failed parse, and
  // indexing an empty list would be undefined. The parser's own message is printed with the
  // failure.
  ASSERT_TRUE(manifest_parse("demo.manifest", text, &m, &error)) << error;
  EXPECT_EQ(m.name, "demo");
  EXPECT_EQ(m.family, Family::Reentry);
  EXPECT_EQ(m.keys.value, 12u);
  EXPECT_EQ(m.ctx_keys[int(Context::M1X0)].value, 3u);
  EXPECT_TRUE(m.check_targets);
  ASSERT_EQ(m.shards.size(), 1u);
  // A shard line gives only its start; the end follows from the 1 KB page, 0x8000 + 0x400 - 1 =
  // 0x83FF.
  EXPECT_EQ(m.shards[0].hi, 0x83FF);
  EXPECT_EQ(m.shards[0].spans[int(Context::M0X0)].hi, 0x800C);
  // A 'run' line is shorthand for a stretch with one part, so it lands in the same list after the
  // block form, and its context moves from the line into that part.
  ASSERT_EQ(m.stretches.size(), 2u);
  EXPECT_EQ(m.stretches[0].parts.size(), 2u);
  EXPECT_EQ(m.stretches[1].parts[0].ctx, Context::M0X0);
  EXPECT_EQ(m.sites[0].handler, "hook");
  // The trailing comment is data here: it is kept as the site's reason, without the '#' and the
  // blank after it. A special site with no such comment is refused.
  EXPECT_EQ(m.sites[0].reason, "calls the edition first");
  // Site, indirect, high-first and skip lines share one list in the order of the text, so index 1
  // is the indirect site and index 3 the skip.
  EXPECT_EQ(m.sites[1].targets.size(), 2u);
  EXPECT_TRUE(m.sites[1].domain_even);
  // The bounds of 'even 0004 000E' are hexadecimal and the upper one is stored as written. The
  // quoted text behind them is the domain's own, apart from the text after 'fail'.
  EXPECT_EQ(m.sites[1].domain_hi, 0x000E);
  EXPECT_EQ(m.sites[1].domain_text, "dom");
  ASSERT_EQ(m.sites.size(), 4u);
  EXPECT_EQ(m.sites[2].kind, SiteKind::HighFirst);
  EXPECT_EQ(m.sites[3].kind, SiteKind::Skip);
  EXPECT_EQ(m.sites[3].predicate, "demo_skip");
  // The line writes the target without a bank; a form such as 00:8000 is refused, as the error
  // table shows. Here it points back from 800C to 800A, so a target need not lie after its site.
  EXPECT_EQ(m.sites[3].skip_to, 0x800A);
  ASSERT_EQ(m.same.size(), 1u);
  EXPECT_EQ(m.same[0].name, "rom_wide");
  EXPECT_EQ(m.same[0].hi, 0x83FF);
  ASSERT_EQ(m.sites_from.size(), 1u);
  EXPECT_EQ(m.sites_from[0].name, "rom_wide");
  // 'sites from' is the 21st line after the three header lines, hence 24. Inserting a directive
  // above it moves this number.
  EXPECT_EQ(m.sites_from[0].line, 24);
  EXPECT_EQ(m.nocycles[0].keys.value, 3u);
  EXPECT_EQ(m.outside[0].name, "rom_wide");
}

TEST(Manifest, ReadsTheWorkRamDirectives) {
  // No shard is declared: work-RAM code comes from the image through the 'copy' lines, and these
  // say where the runs may lie. The first covers 0x1C00 bytes, 7E:2000 to 7E:3BFF, so its source
  // runs from 09:899A to 09:A599 and stays inside the bank; a copy that runs past $FFFF is
  // refused. The two copies fill different banks, so they cannot overlap.
  const std::string text =
      "surface w\nfamily step\nstep wram_code_step\ndefault \"Unknown Version 22 executable-WRAM fixed context.\"\n"
      "check bytes \"Changed.\"\n"
      "copy 7E:2000-3BFF from 09:899A\n"
      "copy 7F:0000-00FF from 89:8000\n"
      "run M0X0 7E:2000-2010\n"
      "run M0X0 7F:0010\n"
      "operand 7E:2003 M0X0 expect 99  # written before it runs\n";
  Manifest m;
  std::string error;
  ASSERT_TRUE(manifest_parse("w.manifest", text, &m, &error)) << error;
  EXPECT_EQ(m.check_text, "Changed.");
  // The parser can name this line later on, as it does when it complains about a run outside work
  // RAM.
  EXPECT_EQ(m.check_line, 5);
  ASSERT_EQ(m.copies.size(), 2u);
  EXPECT_EQ(m.copies[0].bank, 0x7E);
  EXPECT_EQ(m.copies[0].hi, 0x3BFF);
  EXPECT_EQ(m.copies[0].src_bank, 0x09);
  EXPECT_EQ(m.copies[0].src, 0x899A);
  // The end of a copy belongs to it: 7F:00FF is found and 7F:0100 is not. Comparing addresses
  // shows that the result points into m.copies and not at a duplicate, so it must not be used once
  // that vector changes or the manifest is gone.
  EXPECT_EQ(manifest_copy(m, 0x7F, 0x00FF), &m.copies[1]);
  EXPECT_EQ(manifest_copy(m, 0x7F, 0x0100), nullptr);
  ASSERT_EQ(m.sites.size(), 1u);
  EXPECT_EQ(m.sites[0].kind, SiteKind::Operand);
  // An operand site lists its opcode alone, here $99, although STA abs,Y takes three bytes: the
  // operand is read from work RAM, where it may be written before the instruction runs. Giving
  // operand bytes as well is refused.
  EXPECT_EQ(m.sites[0].expect, std::vector<uint8_t>{0x99});
}

TEST(Manifest, ReadsGroupsRunsOnAndExpects) {
  // The lines fit together as one path: the run at 8000 goes on to 8008, where the stretch begins,
  // and the stretch goes on to 800F, where the last run lies. A 'runs on' address outside every
  // stretch part would be refused. The group's 5 keys are the sum of its windows, 3 under M0X0 and
  // 2 under M1X0. The optional words after a window's range appear in both orders, keys before
  // group and group before keys.
  const std::string text = std::string(kHead) +
                           "group reached keys 5\n"
                           "  keys M0X0 3\n"
                           "  keys M1X0 2\n"
                           "shard 00:8000\n"
                           "window 00:8000-8006 keys 3 group reached\n"
                           "  keys M0X0 3\n"
                           "window 00:8008-800A group reached keys 2\n"
                           "  keys M1X0 2\n"
                           "run M0X0 00:8000-8006 keys 3 runs on 00:8008\n"
                           "stretch 00:8008-800C runs on 00:800F keys 3\n"
                           "  M1X0 8008-800A\n"
                           "  M0X0 800C\n"
                           "run M0X0 00:800F\n"
                           "expect 00:800C M0X0 20 00 80  # JSR $8000\n";
  Manifest m;
  std::string error;
  ASSERT_TRUE(manifest_parse("g.manifest", text, &m, &error)) << error;
  ASSERT_EQ(m.groups.size(), 1u);
  EXPECT_EQ(m.groups[0].group, "reached");
  EXPECT_EQ(m.groups[0].ctx_keys[int(Context::M1X0)].value, 2u);
  ASSERT_EQ(m.windows.size(), 2u);
  EXPECT_EQ(m.windows[1].group, "reached");
  EXPECT_EQ(m.windows[1].keys.value, 2u);
  EXPECT_TRUE(m.stretches[0].runs_on);
  EXPECT_EQ(m.stretches[0].on_address, 0x8008);
  // On this line the count follows 'runs on 00:800F', so reading the address must not swallow the
  // words after it.
  EXPECT_EQ(m.stretches[1].keys.value, 3u);
  EXPECT_EQ(m.stretches[1].on_address, 0x800F);
  // The last run states no continuation, so the flag stays false; on_address has a meaning only
  // where the flag is set.
  EXPECT_FALSE(m.stretches[2].runs_on);
  ASSERT_EQ(m.expects.size(), 1u);
  // Bytes are kept in memory order, low address byte first, so JSR $8000 is 20 00 80. The
  // instruction at 800C takes three bytes, which is why the stretch continues at 800C + 3 = 800F.
  EXPECT_EQ(m.expects[0].bytes, (std::vector<uint8_t>{0x20, 0x00, 0x80}));
}

TEST(Manifest, ReadsTheTraceDirectives) {
  // A traced shard takes its keys from the trace, so no stretch or run line describes it, and a
  // part inside it is refused. Its own lines still have to fit: the keys 3 + 2 make the stated 5,
  // the M0X0 range ends at 8010, the other range is 8020 alone, and 'none 8011-801F' lies between
  // them without holding an end of either. The handler site needs no stretch part here, unlike a
  // site in an ordinary shard.
  const std::string text = std::string(kHead) +
                           "entry 00:8000 M0X0  # the main loop\n"
                           "call 00:8010 M0X0 returns M0X0 M1X0  # into work RAM\n"
                           "shard 00:8000 keys 5 traced\n"  // 6
                           "  keys M0X0 3\n"
                           "  keys M1X0 2\n"
                           "  range M0X0 8000-8010 keys 3\n"
                           "  range M1X0 8020\n"
                           "  none 8011-801F\n"
                           "site 00:8003 M0X0 handler h expect EA  # a handler in a traced shard\n"
                           "dual 00:8020 M0X0 M1X0\n"
                           "entry 00:8020 M1X0 D 0200 DB 7E  # with its values\n"
                           "state 00:8003 M0X0 DB 7E  # relied on\n";
  Manifest m;
  std::string error;
  ASSERT_TRUE(manifest_parse("t.manifest", text, &m, &error)) << error;
  ASSERT_EQ(m.entries.size(), 2u);
  EXPECT_EQ(m.entries[0].reason, "the main loop");
  // Flags record whether D and DB were stated, so an entry without them is not mistaken for one
  // that states zero.
  EXPECT_FALSE(m.entries[0].has_d || m.entries[0].has_db);
  EXPECT_TRUE(m.entries[1].has_d && m.entries[1].has_db);
  // D takes four hexadecimal digits and DB two, in that order; the error table has rows that
  // refuse a wrong width and the reverse order.
  EXPECT_EQ(m.entries[1].d, 0x0200);
  EXPECT_EQ(m.entries[1].db, 0x7E);
  ASSERT_EQ(m.states.size(), 1u);
  // A 'state' line names one register, D or DB, and this flag is set for DB.
  EXPECT_TRUE(m.states[0].db);
  EXPECT_EQ(m.states[0].value, 0x7E);
  EXPECT_EQ(m.states[0].address, 0x8003);
  ASSERT_EQ(m.calls.size(), 1u);
  // The contexts a call may return in form a bit set with one bit per context: M0X0 is bit 0 and
  // M1X0 is bit 2, so the mask is 1 + 4 = 5. The shifts bind tighter than the or, so no
  // parentheses are needed. These literals depend on the order of the contexts and would have to
  // follow a change in it.
  EXPECT_EQ(m.calls[0].returns, 1u << 0 | 1u << 2);
  ASSERT_EQ(m.shards.size(), 1u);
  EXPECT_TRUE(m.shards[0].traced);
  ASSERT_EQ(m.shards[0].ranges.size(), 2u);
  EXPECT_EQ(m.shards[0].ranges[0].hi, 0x8010);
  EXPECT_EQ(m.shards[0].ranges[0].keys.value, 3u);
  EXPECT_EQ(m.shards[0].ranges[1].lo, 0x8020);
  // The shard states 2 keys for M1X0 and this range states no count, yet the text parses: a range
  // without a count is not held to the shard's total.
  EXPECT_FALSE(m.shards[0].ranges[1].keys.given());
  ASSERT_EQ(m.shards[0].nones.size(), 1u);
  EXPECT_EQ(m.shards[0].nones[0].lo, 0x8011);
  // 8123 lies in neither range and M1X1 has no keys line, yet the address is covered: in a traced
  // shard, lying in the page 8000 to 83FF is enough here.
  EXPECT_TRUE(manifest_covers(m, 0, 0x8123, Context::M1X1));
}

// ?? stands for any byte; behind an unknown opcode the length is the image's to check.
TEST(Manifest, ReadsAnyBytesOfASite) {
  // The run from 8000 to 8004 holds all three sites, as a site in an ordinary shard must lie in a
  // part of its own context. The third site gives its opcode, so its length can be checked while
  // parsing: B9 takes three bytes, and three are listed, one of them open.
  const std::string text = std::string(kHead) +
                           "shard 00:8000\n"
                           "run M0X0 00:8000-8004\n"
                           "site 00:8000 M0X0 handler branch expect ?? 22  # only its shape is known\n"
                           "site 00:8002 M0X0 handler never expect ?? ?? ?? ??  # never performed\n"
                           "site 00:8004 M0X0 handler load expect B9 ?? 1F  # any operand\n";
  Manifest m;
  std::string error;
  ASSERT_TRUE(manifest_parse("any.manifest", text, &m, &error)) << error;
  ASSERT_EQ(m.sites.size(), 3u);
  EXPECT_EQ(m.sites[0].expect, (std::vector<uint8_t>{0x00, 0x22}));
  EXPECT_EQ(m.sites[0].expect_any, 0x01);
  EXPECT_EQ(m.sites[1].expect_any, 0x0F);
  EXPECT_EQ(m.sites[2].expect_any, 0x02);
  EXPECT_EQ(site_bytes_text(m.sites[0]), "?? 22");
  EXPECT_EQ(site_bytes_text(m.sites[2]), "B9 ?? 1F");
  // The matching helper is given only a pointer and no length, so a buffer has to hold at least as
  // many bytes as the site lists, three in this case.
  const uint8_t image[] = {0xBD, 0x4E, 0x1F};
  // The open middle byte would take 4E and the last byte agrees, but BD is LDA abs,X while the
  // site fixes B9, LDA abs,Y. One closed byte that differs is enough to refuse the match.
  EXPECT_FALSE(site_bytes_match(m.sites[2], image));
  const uint8_t indexed_by_y[] = {0xB9, 0x4E, 0x1F};
  EXPECT_TRUE(site_bytes_match(m.sites[2], indexed_by_y));
}

// HH|HH lists the values one byte may hold: the shapes of an instruction that the manifest knows
// only in part.
TEST(Manifest, ReadsTheValuesABytesMayHold) {
  // Both opcodes have to give the length written: under M0X0 the accumulator and the index
  // registers are 16 bits wide, so LDX and LDA with an immediate operand take three bytes each.
  // Pairing A9 with A5, a two-byte instruction, is refused in the error table.
  const std::string text = std::string(kHead) +
                           "shard 00:8000\n"
                           "run M0X0 00:8000-8002\n"
                           "site 00:8000 M0X0 handler load expect A2|A9 12 00  # LDX or LDA #$0012\n";
  Manifest m;
  std::string error;
  ASSERT_TRUE(manifest_parse("or.manifest", text, &m, &error)) << error;
  ASSERT_EQ(m.sites.size(), 1u);
  EXPECT_EQ(site_bytes_text(m.sites[0]), "A2|A9 12 00");
  // The first two rows try each listed opcode. The third has LDY, with the same length and operand
  // but not on the list, and the fourth has a listed opcode with a wrong last byte, so a choice in
  // one place does not loosen the others.
  const struct {
    std::vector<uint8_t> bytes;
    bool match;
  } rows[] = {{{0xA2, 0x12, 0x00}, true}, {{0xA9, 0x12, 0x00}, true}, {{0xA0, 0x12, 0x00}, false},
              {{0xA9, 0x12, 0x01}, false}};
  for (const auto& row : rows) EXPECT_EQ(site_bytes_match(m.sites[0], row.bytes.data()), row.match) << bytes_text(row.bytes);
}

// The words of the callee's promise, the ranges of a shared surface and the cycle table.
TEST(Manifest, ReadsKeepsSharedRangesAndTheCycleTable) {
  // The cycle counts agree on every level: the banks give 7 + 3 = 10, the contexts of bank 00 give
  // 5 + 2 = 7, and the values give 4 + 6 = 10. Changing one means changing its total. The first
  // call lies in work RAM, outside the one shard, and is accepted, whereas the error table refuses
  // a call at 00:9000. The two shared ranges do not meet, as overlapping ranges on one line are
  // refused.
  const std::string text = std::string(kHead) +
                           "shard 00:8000\n"
                           "call 7E:2000 M0X0 returns M0X0 keeps D DB  # the work-RAM program\n"
                           "call 00:8000 M0X0 returns M1X0 keeps DB  # a call\n"
                           "shares other 7E:290A-2920 7E:29EF-34AD\n"
                           "cycles 10\n"
                           "cycles 00 7\n"
                           "cycles 00 M0X0 5\n"
                           "cycles 00 M1X0 2\n"
                           "cycles 7E 3\n"
                           "cycles value 2 4\n"
                           "cycles value 3 6\n";
  Manifest m;
  std::string error;
  ASSERT_TRUE(manifest_parse("k.manifest", text, &m, &error)) << error;
  ASSERT_EQ(m.calls.size(), 2u);
  // The words after 'keeps' combine as bits, so D and DB together are the or of two flags, and the
  // second call, which names DB alone, must not carry the flag for D.
  EXPECT_EQ(m.calls[0].keeps, kKeepD | kKeepDb);
  EXPECT_EQ(m.calls[1].keeps, kKeepDb);
  EXPECT_EQ(m.calls[1].returns, 1u << 2);
  ASSERT_EQ(m.shares.size(), 1u);
  ASSERT_EQ(m.shares[0].ranges.size(), 2u);
  EXPECT_EQ(m.shares[0].ranges[1].bank, 0x7E);
  EXPECT_EQ(m.shares[0].ranges[1].lo, 0x29EF);
  EXPECT_EQ(m.shares[0].ranges[1].hi, 0x34AD);
  EXPECT_EQ(m.cycles.entries.value, 10u);
  // Bank 7E states a total and no contexts, which is accepted; only a bank with context lines has
  // a sum to meet.
  EXPECT_EQ(m.cycles.banks.at(0x7E).value, 3u);
  // A count for one context is kept apart from the bank's own total, under the bank number first
  // and the context second.
  EXPECT_EQ(m.cycles.bank_contexts.at(0x00)[int(Context::M1X0)].value, 2u);
  EXPECT_EQ(m.cycles.values.at(3).value, 6u);
}

TEST(Manifest, OccursLinesNarrowTheLineAbove) {
  const std::string text = std::string(kHead) +
                           "group g\n"
                           "window 00:8000-8003 group g\n"
                           "occurs in g CMP,CPX,CPY 8-bit 3\n"  // 6
                           "  CMP imm 1\n"
                           "  abs 2\n"
                           "occurs REP imm 2\n"  // 9
                           "  $20 2\n";
  Manifest m;
  std::string error;
  ASSERT_TRUE(manifest_parse("o.manifest", text, &m, &error)) << error;
  ASSERT_EQ(m.occurs.size(), 5u);
  EXPECT_EQ(m.occurs[0].text, "in g CMP,CPX,CPY 8-bit");
  EXPECT_EQ(m.occurs[1].text, "in g CMP 8-bit imm");
  EXPECT_EQ(m.occurs[2].text, "in g CMP,CPX,CPY 8-bit abs");
  EXPECT_EQ(m.occurs[2].group, "g");
  // The parent is an index into this same list, which holds outer and indented lines side by side
  // in text order; 0 is the first 'occurs' line.
  EXPECT_EQ(m.occurs[2].parent, 0);
  EXPECT_EQ(m.occurs[2].count, 2u);
  EXPECT_EQ(m.occurs[4].text, "REP imm $20");
  EXPECT_EQ(m.occurs[4].line, 10);
}

// What a filter counts, on the bytes of one instruction under one context.
struct Counted {
  // The words of an 'occurs' line without its count, which the loop adds.
  const char* filter;
  // One to four bytes as they lie in memory: the opcode, then the operand with its low byte first.
  std::vector<uint8_t> bytes;
  Context ctx;
  bool counted;
};

// Words of one sort widen a filter and words of different sorts narrow it. 'BRA,BRL,JMP rel addr'
// wants one of three kinds and one of two forms, so BRL with its relative operand counts and JMP
// through a pointer does not. A value is compared whole: REP $30 does not count an operand of $20,
// and EOR imm $FFFF does not count 49 FF 00, which is $00FF.
TEST(Manifest, FiltersCountByKindWidthFormAndValue) {
  // The context sets the widths: M0 is a 16-bit accumulator and M1 an 8-bit one, X0 and X1 mean
  // the same for the index registers, and E is 8-bit. LDA follows M and CPX follows X, so under
  // M1X0 an LDA immediate takes two bytes and a CPX immediate three. 'mem' asks for data in
  // memory, so the targets of JSL and JSR do not count, while 'long' asks only for the address
  // form and takes JSL and LDA long alike.
  const Counted table[] = {
      {"LDA imm 16-bit", {0xA9, 0x34, 0x12}, Context::M0X0, true},
      {"LDA imm 16-bit", {0xA9, 0x34}, Context::M1X0, false},
      {"LDA imm 8-bit", {0xA9, 0x34}, Context::E, true},
      {"CPX,CPY 16-bit", {0xE0, 0x00, 0x10}, Context::M1X0, true},  // the index width, not M
      {"CPX,CPY 16-bit", {0xE0, 0x00}, Context::M0X1, false},
      {"XBA m8", {0xEB}, Context::M1X0, true},
      {"XBA m8", {0xEB}, Context::M0X1, false},
      {"TAX x16", {0xAA}, Context::M1X0, true},
      {"ASL A", {0x0A}, Context::M0X0, true},
      {"ASL A", {0x0E, 0x00, 0x20}, Context::M0X0, false},
      {"mem", {0xB7, 0x22}, Context::M0X0, true},         // LDA [dp],Y
      {"mem", {0x22, 0x00, 0x80, 0x07}, Context::M0X0, false},  // JSL: a target, not data
      {"mem", {0x20, 0x00, 0x80}, Context::M0X0, false},        // JSR addr
      {"long", {0x22, 0x00, 0x80, 0x07}, Context::M0X0, true},
      {"long", {0xAF, 0x00, 0x80, 0x07}, Context::M0X0, true},  // LDA long
      {"abs,X abs,Y", {0xB9, 0x00, 0x20}, Context::M0X0, true},
      {"BRA,BRL,JMP rel addr", {0x82, 0x00, 0x01}, Context::M0X0, true},
      {"BRA,BRL,JMP rel addr", {0x6C, 0x00, 0x01}, Context::M0X0, false},  // JMP (addr)
      {"EOR imm $FFFF", {0x49, 0xFF, 0xFF}, Context::M0X0, true},
      {"EOR imm $FFFF", {0x49, 0xFF, 0x00}, Context::M0X0, false},
      {"REP $30", {0xC2, 0x30}, Context::M0X0, true},
      {"REP $30", {0xC2, 0x20}, Context::M0X0, false},
  };
  for (const Counted& c : table) {
    Manifest m;
    std::string error;
    // An 'occurs' line must end with a count, so a zero completes it; nothing is walked here, so
    // the number is never compared with real cases. Each row parses into a fresh Manifest, which
    // leaves its filter at index 0.
    ASSERT_TRUE(manifest_parse("f", std::string(kHead) + "occurs " + c.filter + " 0\n", &m, &error)) << error;
    // Four bytes hold the longest 65816 instruction. The filter gets a bare pointer, so the zeros
    // behind a shorter row keep any read past its end inside the buffer and the same on each run.
    uint8_t bytes[4] = {};
    std::copy(c.bytes.begin(), c.bytes.end(), bytes);
    // The cast prints the opcode as a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(filter_counts(m.occurs[0].filter, bytes, c.ctx), c.counted) << c.filter << " on " << int(bytes[0]);
  }
}

struct BadManifest {
  // Becomes part of the test's name through the function at the end of the table, so it may hold
  // only letters, digits and underscores and must differ from row to row.
  const char* name;
  // Holds the whole manifest, mostly a shared header joined to the row's own lines.
  std::string text;
  const char* error;  // expected "file:line: ..." prefix and reason
};

// Adds nothing to the gtest base. Each row runs as a test of its own, so one failing row does not
// hide the others and can be picked out by name.
class ManifestErrors : public ::testing::TestWithParam<BadManifest> {};

TEST_P(ManifestErrors, NamesFileLineAndReason) {
  Manifest m;
  std::string error;
  // The name 'm' passed here is what the expected messages begin with, as in 'm:4:'.
  EXPECT_FALSE(manifest_parse("m", GetParam().text, &m, &error));
  // rfind from position 0 can match only at the very start, which makes this a prefix test. A row
  // may stop before the end of a long message, as 'm:5: the stretch's range does not match' may,
  // but the file, the line and the opening words have to be exact.
  EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
}

// As a std::string it can be joined to a literal with +, which two character arrays do not allow.
const std::string H = kHead;  // lines 1-3
// A step surface of work RAM, lines 1-4.
const std::string W =
    "surface w\nfamily step\nstep wram_code_step\ndefault \"Unknown Version 22 executable-WRAM fixed context.\"\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ManifestErrors,
    ::testing::Values(
        BadManifest{"SurfaceFirst", "family reentry\n", "m:1: the first directive must be 'surface NAME'"},
        BadManifest{"UnknownDirective", H + "shrad 00:8000\n", "m:4: unknown directive 'shrad'"},
        BadManifest{"CopyIntoTheCartridge", W + "copy 00:2000-20FF from 09:899A\n",
                    "m:5: a copy fills work RAM: its destination lies in bank $7E or $7F, not $00"},
        BadManifest{"CopyFromBelow8000", W + "copy 7E:2000-20FF from 09:7F00\n",
                    "m:5: the copy's source 09:7F00-7FFF: a copy comes from one LoROM bank's $8000-$FFFF"},
        BadManifest{"CopyPastTheBank", W + "copy 7E:2000-3BFF from 09:F000\n",
                    "m:5: the copy's 7168 bytes from 09:F000 run past 09:FFFF: a copy comes from one LoROM bank's"},
        BadManifest{"CopyFromWorkRam", W + "copy 7E:2000-20FF from 7F:8000\n",
                    "m:5: the copy's source 7F:8000-80FF: a copy comes from one LoROM bank's $8000-$FFFF"},
        BadManifest{"CopyBackwards", W + "copy 7E:2100-20FF from 09:8000\n", "m:5: expected 'copy 7E:SSSS-EEEE from BB:AAAA'"},
        BadManifest{"CopiesOverlap", W + "copy 7E:2000-20FF from 09:8000\ncopy 7E:20FF-21FF from 09:9000\n",
                    "m:6: the copy overlaps the one at line 5"},
        BadManifest{"StretchOutsideTheCopies", W + "copy 7E:2000-20FF from 09:8000\nrun M0X0 7E:20F0-2100\n",
                    "m:6: no copy covers 7E:2100: work-RAM code comes from the image through a 'copy' line"},
        BadManifest{"WorkRamWithoutACopy", W + "run M0X0 7F:2000\n", "m:5: no copy covers 7F:2000"},
        BadManifest{"CheckBytesOutsideWorkRam",
                    W + "check bytes \"Changed.\"\ncopy 7E:2000-20FF from 09:8000\nrun M0X0 7E:2000\nrun M0X0 00:8000\n",
                    "m:8: 'check bytes' (line 5) compares work RAM, but this lies in bank $00"},
        BadManifest{"CheckBytesTwice", W + "check bytes \"a\"\ncheck bytes \"a\"\n", "m:6: 'check bytes' stated twice"},
        BadManifest{"CheckNeedsItsText", W + "check bytes\n", "m:5: expected 'check targets' or 'check bytes \"TEXT\"'"},
        BadManifest{"OperandWithItsOperandBytes",
                    W + "copy 7E:2000-20FF from 09:8000\nrun M0X0 7E:2000\noperand 7E:2000 M0X0 expect A9 34 12  # why\n",
                    "m:7: an operand site expects its opcode alone: 'expect HH'"},
        BadManifest{"OperandWithoutOne",
                    W + "copy 7E:2000-20FF from 09:8000\nrun M0X0 7E:2000\noperand 7E:2000 M0X0 expect AA  # why\n",
                    "m:7: the site's TAX (opcode $AA) has no operand under M0X0"},
        BadManifest{"OperandInTheCartridge", W + "run M0X0 00:8000\noperand 00:8000 M0X0 expect A9  # why\n",
                    "m:6: an operand site reads its operand from work RAM: banks $7E-$7F"},
        BadManifest{"OperandNeedsAReason",
                    W + "copy 7E:2000-20FF from 09:8000\nrun M0X0 7E:2000\noperand 7E:2000 M0X0 expect A9\n",
                    "m:7: a special site says why it is special"},
        BadManifest{"UnknownContext", H + "shard 00:8000\nrun M2X0 00:8000\n", "m:5: unknown context 'M2X0'"},
        BadManifest{"ShardOffPage", H + "shard 00:8100\n", "m:4: a shard starts on a 1 KB page"},
        BadManifest{"ShardTwice", H + "shard 00:8000\nshard 00:8000\n", "m:5: shard stated twice"},
        BadManifest{"UnterminatedText", "surface a\ndefault \"x\n", "m:2: unterminated quoted text"},
        BadManifest{"NoDefault", "surface a\nfamily reentry\n", "m:1: no 'default' failure text"},
        BadManifest{"StepNeedsName", "surface a\nfamily step\ndefault \"x\"\n", "m:2: family step needs 'step NAME'"},
        BadManifest{"ContextsAddUp", H + "keys 5\nkeys M0X0 3\nkeys M1X0 1\n", "m:4: surface keys 5 but its contexts add up to 4"},
        BadManifest{"ShardContextsAddUp", H + "shard 00:8000 keys 4\n  keys M0X0 3\n", "m:4: shard keys 4 but its contexts add up to 3"},
        BadManifest{"ShardsAddUp", H + "keys 9\nshard 00:8000 keys 4\nshard 00:8400 keys 4\n",
                    "m:4: surface keys 9 but its shards add up to 8"},
        BadManifest{"StretchPartsAddUp",
                    H + "shard 00:8000\nstretch 00:8000-8010 keys 5\n  M0X0 8000-8004 keys 2\n  M1X0 8006-8010 keys 2\n",
                    "m:5: stretch keys 5 but its parts add up to 4"},
        BadManifest{"StretchesAddUp", H + "keys 3\nshard 00:8000\nrun M0X0 00:8000-8004 keys 2\n",
                    "m:4: surface keys 3 but its stretches add up to 2"},
        BadManifest{"PartsInOrder", H + "shard 00:8000\nstretch 00:8000-8010\n  M0X0 8000-8008\n  M1X0 8006-8010\n",
                    "m:7: parts of a stretch are in address order"},
        BadManifest{"StretchRange", H + "shard 00:8000\nstretch 00:8000-8012\n  M0X0 8000-8010\n",
                    "m:5: the stretch's range does not match"},
        BadManifest{"PartOutsideShards", H + "shard 00:8000\nrun M0X0 00:8400-8402\n",
                    "m:5: the part lies outside the surface's shards"},
        BadManifest{"RangesOverlap", H + "shard 00:8000\nrun M0X0 00:8000-8010\nrun M0X0 00:8008-8020\n",
                    "m:6: M0X0 range overlaps the one at line 5"},
        BadManifest{"IndentedOutsideBlock", H + "  keys 3\n", "m:4: indented line outside a shard"},
        BadManifest{"SiteNeedsReason",
                    H + "shard 00:8000\nrun M0X0 00:8000\nsite 00:8000 M0X0 handler h expect EA\n",
                    "m:6: a special site says why it is special"},
        BadManifest{"SiteBytesShorterThanTheInstruction",
                    H + "shard 00:8000\nrun M0X0 00:8000\nsite 00:8000 M0X0 handler h expect A9 00  # why\n",
                    "m:6: the site's LDA (opcode $A9) takes 3 bytes under M0X0, the manifest gives 2"},
        BadManifest{"SiteBytesLongerThanTheInstruction",
                    H + "shard 00:8000\nrun M1X0 00:8000\nskip 00:8000 M1X0 if p to 8000 expect A9 00 00  # why\n",
                    "m:6: the site's LDA (opcode $A9) takes 2 bytes under M1X0, the manifest gives 3"},
        BadManifest{"AnyByteOnlyInSites", H + "shard 00:8000\nrun M0X0 00:8000\nexpect 00:8000 M0X0 20 ?? 80\n",
                    "m:6: only a special site's bytes may be written ?? (any value)"},
        BadManifest{"SiteNeedsBytes", H + "shard 00:8000\nrun M0X0 00:8000\nsite 00:8000 M0X0 handler h  # why\n",
                    "m:6: a special site needs 'expect'"},
        BadManifest{"IndirectNeedsTargets",
                    H + "shard 00:8000\nrun M0X0 00:8000\nindirect 00:8000 M0X0 expect 6C AC 00 fail \"f\"  # why\n",
                    "m:6: an indirect site needs 'targets"},
        BadManifest{"SiteOutsideParts",
                    H + "shard 00:8000\nrun M0X0 00:8000-8004\nsite 00:8000 M1X0 handler h expect EA  # why\n",
                    "m:6: the site lies in no stretch part of its context"},
        BadManifest{"DualsCount", H + "duals 2\nshard 00:8000\nrun M0X0 00:8000\nrun M1X0 00:8000\ndual 00:8000 M0X0 M1X0\n",
                    "m:4: duals 2 but 1 'dual' lines"},
        BadManifest{"KeysAfterRange", H + "shard 00:8000\nrun M0X0 00:8000 count 3\n", "m:5: expected 'keys N'"},
        BadManifest{"GroupWindowsAddUp",
                    H + "group g keys 4\nshard 00:8000\nwindow 00:8000-8003 keys 1 group g\nwindow 00:8004-8008 keys 2 group g\n",
                    "m:4: group 'g' keys 4 but its windows add up to 3"},
        BadManifest{"GroupContextsAddUp",
                    H + "group g\n  keys M1X0 2\nwindow 00:8000-8003 group g\n  keys M0X0 1\n  keys M1X0 1\n",
                    "m:5: group 'g' keys M1X0 2 but its windows add up to 1"},
        BadManifest{"GroupOwnContexts", H + "group g keys 3\n  keys M0X0 1\nwindow 00:8000-8003 group g\n",
                    "m:4: group keys 3 but its contexts add up to 1"},
        BadManifest{"UnknownGroup", H + "window 00:8000-8003 keys 1 group g\n",
                    "m:4: the window counts towards the unknown group 'g'"},
        BadManifest{"GroupWithoutWindows", H + "group g keys 1\n", "m:4: group 'g' has no windows"},
        BadManifest{"GroupWindowsOverlap", H + "group g\nwindow 00:8000-8003 group g\nwindow 00:8003-8008 group g\n",
                    "m:6: the window overlaps the one at line 5 in group 'g'"},
        BadManifest{"GroupTwice", H + "group g\ngroup g\n", "m:5: group 'g' stated twice"},
        BadManifest{"GroupHasNoSpan", H + "group g\n  span M0X0 8000 8001\n", "m:5: a group holds only"},
        BadManifest{"GroupOnAShard", H + "shard 00:8000 group g\n", "m:4: expected 'keys N', 'traced' after the range"},
        BadManifest{"ShardPartsAddUp",
                    H + "shard 00:8000\n  keys M0X0 2\n  keys M1X0 3\nstretch 00:8000-8008\n  M0X0 8000-8004\n  M1X0 8006-8008 keys 2\n",
                    "m:6: shard keys M1X0 3 but its M1X0 parts add up to 2"},
        BadManifest{"ShardSpanAgainstParts",
                    H + "shard 00:8000\n  keys M0X0 3\n  span M0X0 8000 8005\nrun M0X0 00:8000-8004 keys 3\n",
                    "m:6: span M0X0 8000-8005 but its M0X0 parts run 8000-8004"},
        BadManifest{"PartOfAnUnlistedContext",
                    H + "shard 00:8000\n  keys M0X0 3\nstretch 00:8000-8008\n  M0X0 8000-8004\n  M1X0 8006-8008\n",
                    "m:8: the M1X0 part lies in a shard that lists no M1X0 keys"},
        BadManifest{"RunsOnNowhere", H + "shard 00:8000\nrun M0X0 00:8000 runs on 00:8003\n",
                    "m:5: the stretch runs on to an address that lies in no stretch part"},
        BadManifest{"RunsOnNeedsAnAddress", H + "shard 00:8000\nrun M0X0 00:8000 runs on 8003\n",
                    "m:5: expected 'runs on BB:AAAA'"},
        BadManifest{"ExpectOutsideParts", H + "shard 00:8000\nrun M0X0 00:8000\nexpect 00:8000 M1X0 EA\n",
                    "m:6: the expected instruction lies in no stretch part of its context"},
        BadManifest{"ExpectTwice", H + "shard 00:8000\nrun M0X0 00:8000\nexpect 00:8000 M0X0 EA\nexpect 00:8000 M0X0 EA\n",
                    "m:7: expect stated twice for this key"},
        BadManifest{"OccursLinesAddUp", H + "occurs LDA 16-bit 3\n  imm 1\n  abs 1\n",
                    "m:4: occurs LDA 16-bit 3 but its lines add up to 2"},
        BadManifest{"OccursUnknownKind", H + "occurs LDQ imm 1\n", "m:4: unknown kind 'LDQ'"},
        BadManifest{"OccursUnknownForm", H + "occurs LDA abs,Z 1\n", "m:4: unknown form 'abs,Z'"},
        BadManifest{"OccursNoSuchForm", H + "occurs CPX abs,X 1\n", "m:4: 'CPX abs,X' names no instruction"},
        BadManifest{"OccursWidthOfAWidthlessKind", H + "occurs XBA 16-bit 1\n", "m:4: 'XBA 16-bit' names no instruction"},
        BadManifest{"OccursValueOfAnAddress", H + "occurs STA $20 1\n", "m:4: 'STA $20' names no instruction"},
        BadManifest{"OccursNeedsACount", H + "occurs LDA imm 16-bit\n", "m:4: an 'occurs' line ends with its count"},
        BadManifest{"OccursLinesOverlap", H + "occurs LDA 2\n  imm 1\n  16-bit 1\n",
                    "m:6: 'LDA 16-bit' counts cases that line 5 counts as well"},
        BadManifest{"OccursLineOutsideTheOneAbove", H + "occurs LDA,STA 2\n  LDX 2\n",
                    "m:5: LDX is not among the kinds of line 4"},
        BadManifest{"OccursWidthRestated", H + "occurs LDA 16-bit 2\n  8-bit 2\n",
                    "m:5: a width or value that line 4 states already"},
        BadManifest{"OccursUnknownGroup", H + "occurs in g LDA 1\n", "m:4: 'occurs' counts over the unknown group 'g'"},
        BadManifest{"OccursTwice", H + "occurs LDA imm 1\noccurs LDA imm 1\n",
                    "m:5: 'occurs LDA imm' stated twice (first at line 4)"},
        BadManifest{"SameSurfaceNeedsARange", H + "same surface rom_wide 00:8010-8000\n",
                    "m:4: expected 'same surface NAME BB:SSSS-EEEE' with SSSS <= EEEE"},
        BadManifest{"SameSurfaceAsItself", H + "same surface demo 00:8000-83FF\n",
                    "m:4: 'same surface' names this surface itself"},
        BadManifest{"SharesItself", H + "shares demo\n", "m:4: 'shares' names this surface itself"},
        BadManifest{"SharesTwice", H + "shares r\nshares r\n", "m:5: 'shares r' stated twice (first at line 4)"},
        BadManifest{"SharesWithoutAName", H + "shares\n", "m:4: expected 'shares NAME [BB:SSSS-EEEE...]' with SSSS <= EEEE"},
        BadManifest{"SitesFromNeedsAName", H + "sites from\n", "m:4: expected 'sites from NAME'"},
        BadManifest{"SitesFromItself", H + "sites from demo\n", "m:4: 'sites from' names this surface itself"},
        BadManifest{"SitesFromTwice", H + "sites from a\nsites from a\n",
                    "m:5: 'sites from a' stated twice (first at line 4)"},
        BadManifest{"SitesFromAStepSurface", "surface s\nfamily step\nstep s_step\ndefault \"x\"\nsites from a\n",
                    "m:5: 'sites from' takes the sites in the surface's shards; a step surface has none"},
        BadManifest{"SkipNeedsItsTarget", H + "shard 00:8000\nrun M0X0 00:8000\nskip 00:8000 M0X0 if p expect EA  # why\n",
                    "m:6: a skip site needs 'if NAME' and 'to TTTT'"},
        BadManifest{"SkipTargetIsAnAddress",
                    H + "shard 00:8000\nrun M0X0 00:8000\nskip 00:8000 M0X0 if p to 00:8000 expect EA  # why\n",
                    "m:6: expected 'to TTTT'"},
        BadManifest{"SkipPredicateIsAName",
                    H + "shard 00:8000\nrun M0X0 00:8000\nskip 00:8000 M0X0 if 2p to 8000 expect EA  # why\n",
                    "m:6: unexpected 'if' in 'skip'"},
        BadManifest{"EntryOutsideTheFamily", "surface a\nfamily rom_wide\ndefault \"x\"\nshard 00:8000\nentry 00:8000 M0X0  # e\n",
                    "m:5: 'entry' belongs to family reentry"},
        BadManifest{"TracedOutsideTheFamily", "surface a\nfamily rom_wide\ndefault \"x\"\nshard 00:8000 traced\n",
                    "m:4: 'traced' belongs to family reentry"},
        BadManifest{"EntryOutsideTheShards", H + "shard 00:8000\nentry 00:8400 M0X0  # e\n",
                    "m:5: the entry lies in no shard of the surface"},
        BadManifest{"EntryNeedsAReason", H + "shard 00:8000\nentry 00:8000 M0X0\n",
                    "m:5: an entry says why the trace starts there"},
        BadManifest{"EntryTwice", H + "shard 00:8000\nentry 00:8000 M0X0  # a\nentry 00:8000 M0X0  # b\n",
                    "m:6: entry stated twice (first at line 5)"},
        BadManifest{"EntryValueOfTheWrongWidth", H + "shard 00:8000\nentry 00:8000 M0X0 D 00 DB 00  # e\n",
                    "m:5: expected 'entry BB:AAAA CTX [D HHHH] [DB HH] # reason'"},
        BadManifest{"EntryValuesInTheOtherOrder", H + "shard 00:8000\nentry 00:8000 M0X0 DB 00 D 0000  # e\n",
                    "m:5: expected 'entry BB:AAAA CTX [D HHHH] [DB HH] # reason'"},
        BadManifest{"StateOfTheWrongWidth", H + "shard 00:8000\nstate 00:8000 M0X0 DB 0200  # s\n",
                    "m:5: expected 'state BB:AAAA CTX D HHHH # reason' or 'state BB:AAAA CTX DB HH # reason'"},
        BadManifest{"StateOfAnotherRegister", H + "shard 00:8000\nstate 00:8000 M0X0 X 0200  # s\n",
                    "m:5: expected 'state BB:AAAA CTX D HHHH # reason' or 'state BB:AAAA CTX DB HH # reason'"},
        BadManifest{"StateNeedsAReason", H + "shard 00:8000\nstate 00:8000 M0X0 D 0200\n",
                    "m:5: a 'state' line says what relies on the value in a trailing comment"},
        BadManifest{"StateTwice", H + "shard 00:8000\nstate 00:8000 M0X0 D 0200  # a\nstate 00:8000 M0X0 D 0000  # b\n",
                    "m:6: 'state D' stated twice for this key (first at line 5)"},
        BadManifest{"StateOutsideTheFamily", "surface a\nfamily rom_wide\ndefault \"x\"\nshard 00:8000\nstate 00:8000 M0X0 D 0200  # s\n",
                    "m:5: 'state' belongs to family reentry"},
        BadManifest{"CallNeedsItsReturns", H + "shard 00:8000\ncall 00:8000 M0X0  # c\n",
                    "m:5: expected 'call BB:AAAA CTX returns CTX... [keeps D|DB...] # reason'"},
        BadManifest{"CallReturnsTwice", H + "shard 00:8000\ncall 00:8000 M0X0 returns M0X0 M0X0  # c\n",
                    "m:5: context M0X0 listed twice"},
        BadManifest{"CallOutsideTheShards", H + "shard 00:8000\ncall 00:9000 M0X0 returns M0X0  # c\n",
                    "m:5: the call lies in no shard of the surface"},
        BadManifest{"SurfaceTotalCountsTracedShards",
                    H + "keys 5\nshard 00:8000 keys 3 traced\nshard 00:8400\nrun M0X0 00:8400 keys 1\n",
                    "m:4: surface keys 5 but its stretches and traced shards add up to 4"},
        BadManifest{"SurfaceContextCountsTracedShards",
                    H + "keys 4\nkeys M0X0 4\nshard 00:8000 keys 3 traced\n  keys M0X0 2\n  keys M1X0 1\n"
                        "shard 00:8400\nrun M0X0 00:8400 keys 1\n",
                    "m:5: surface keys M0X0 4 but its stretch parts and traced shards add up to 3"},
        BadManifest{"RangeOutsideItsShard", H + "shard 00:8000 traced\n  range M0X0 83F0-8400\n",
                    "m:5: the range lies outside its shard"},
        BadManifest{"KeyRangesOverlap", H + "shard 00:8000 traced\n  range M0X0 8000-8010\n  range M0X0 8010-8020\n",
                    "m:6: range M0X0 overlaps the one at line 5"},
        BadManifest{"RangeInAWindow", H + "window 00:8000-8010\n  range M0X0 8000-8010\n",
                    "m:5: 'range' belongs to a shard"},
        BadManifest{"NoneNeedsARange", H + "shard 00:8000 traced\n  none 8010-8000\n",
                    "m:5: expected 'none SSSS-EEEE' with SSSS <= EEEE"},
        BadManifest{"RangesAddUp", H + "shard 00:8000 traced\n  keys M0X0 4\n  range M0X0 8000-8010 keys 3\n",
                    "m:5: shard keys M0X0 4 but its M0X0 ranges add up to 3"},
        BadManifest{"RangeOfAnUnlistedContext", H + "shard 00:8000 traced\n  keys M0X0 4\n  range M1X0 8000-8010\n",
                    "m:6: the M1X0 range lies in a shard that lists no M1X0 keys"},
        BadManifest{"NoneHoldsARangeEnd", H + "shard 00:8000 traced\n  range M0X0 8000-8010\n  none 8010-8020\n",
                    "m:6: the 'none' range holds an end of the range at line 5"},
        BadManifest{"PartInATracedShard", H + "shard 00:8000 traced\nrun M0X0 00:8000\n",
                    "m:5: the part lies in a traced shard, whose keys come from the trace"},
        BadManifest{"ExpectNeedsBytes", H + "shard 00:8000\nrun M0X0 00:8000\nexpect 00:8000 M0X0 20 00 80 07 00\n",
                    "m:6: 'expect' takes the 1 to 4 instruction bytes"},
        BadManifest{"ValuesOnlyAtASite", H + "shard 00:8000\nrun M0X0 00:8000\nexpect 00:8000 M0X0 A2|A9 12 00\n",
                    "m:6: only a special site's bytes may be written HH|HH (one of the values)"},
        BadManifest{"ValueListedTwice",
                    H + "shard 00:8000\nrun M0X0 00:8000\nsite 00:8000 M0X0 handler h expect A9|A9 12 00  # why\n",
                    "m:6: 'A9|A9' lists $A9 twice"},
        BadManifest{"ValuesOfOpcodesOfOtherLengths",
                    H + "shard 00:8000\nrun M0X0 00:8000\nsite 00:8000 M0X0 handler h expect A9|A5 12 00  # why\n",
                    "m:6: the site's LDA (opcode $A5) takes 2 bytes under M0X0, the manifest gives 3"},
        BadManifest{"ValuesOfAnOperandSite",
                    "surface w\nfamily step\nstep s\ndefault \"x\"\ncopy 7E:2000-20FF from 09:8000\nrun M0X0 7E:2000\n"
                    "operand 7E:2000 M0X0 expect A9|A2  # why\n",
                    "m:7: an operand site expects its opcode alone: 'expect HH'"},
        BadManifest{"KeepsNothing", H + "shard 00:8000\ncall 00:8000 M0X0 returns M0X0 keeps  # c\n",
                    "m:5: 'keeps' names D, DB or both"},
        BadManifest{"KeepsAnotherRegister", H + "shard 00:8000\ncall 00:8000 M0X0 returns M0X0 keeps X  # c\n",
                    "m:5: 'keeps' names D, DB or both, not 'X'"},
        BadManifest{"KeepsTwice", H + "shard 00:8000\ncall 00:8000 M0X0 returns M0X0 keeps DB DB  # c\n",
                    "m:5: 'DB' kept twice"},
        BadManifest{"KeepsWithoutReturns", H + "shard 00:8000\ncall 00:8000 M0X0 returns keeps D  # c\n",
                    "m:5: expected 'call BB:AAAA CTX returns CTX... [keeps D|DB...] # reason'"},
        BadManifest{"SharedRangesOverlap", H + "shares r 7E:2000-2010 7E:2010-2020\n",
                    "m:4: the range 7E:2010-2020 overlaps another of the line"},
        BadManifest{"SharedRangeBackwards", H + "shares r 7E:2010-2000\n",
                    "m:4: expected 'shares NAME [BB:SSSS-EEEE...]' with SSSS <= EEEE"},
        BadManifest{"CyclesWithoutACount", H + "cycles 00 M0X0\n",
                    "m:4: expected 'cycles N', 'cycles BB [CTX] N' or 'cycles value V N'"},
        BadManifest{"CyclesTwice", H + "cycles 5\ncycles 6\n", "m:5: cycles stated twice (first at line 4)"},
        BadManifest{"CyclesOfAValueOutOfRange", H + "cycles value 16 2\n",
                    "m:4: expected 'cycles value V N' with V from 1 to 15"},
        BadManifest{"CycleBanksAddUp", H + "cycles 5\ncycles 00 2\ncycles 01 2\n",
                    "m:4: cycles 5 but its banks add up to 4"},
        BadManifest{"CycleValuesAddUp", H + "cycles 5\ncycles value 2 6\n", "m:4: cycles 5 but its values add up to 6"},
        BadManifest{"CycleContextsAddUp", H + "cycles 00 5\ncycles 00 M0X0 4\n",
                    "m:4: cycles 00 5 but its contexts add up to 4"}),
    [](const ::testing::TestParamInfo<BadManifest>& info) { return info.param.name; });

}  // namespace
}  // namespace recomp
