// The figure check of derived proof tables and the search for dispatch entry points, on small
// hand-assembled drivers whose figures the tests take from the table of the set they intend.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "proof_search.h"
#include "proof_search_drivers.h"

namespace {

using namespace proof_drivers;

struct Search {
  int found = 0;
  Entries entries;
  std::string report;
};

Search search(const Driver& d, const ProofFigures& want, Entries base = {0x0800}, uint64_t sets = kEntrySearchSets) {
  Search s;
  s.found = smp_find_entries(d.image.data(), base, kDriverA, want, &s.entries, &s.report, sets);
  return s;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The driver of the first tests: JMP [$0810+X] at $0800 to the words listed at $0810.
Driver one_table(const Entries& table) {
  Driver d;
  d.jump_dispatch(0x0800, 0x0810);
  d.words(0x0810, table);
  d.put(0x0820, {kMovAImm, 0x01, kRet});        // MOV A,#1; RET
  d.put(0x0830, {kMovAImm, 0x02, kRet});        // MOV A,#2; RET: the same figures as $0820
  d.put(0x0840, {0x3F, 0x30, 0x08, kRet});      // CALL $0830; RET
  d.put(0x0850, {0x8F, 0x00, 0xF4, kRet});      // MOV $F4,#0; RET
  d.put(0x0860, {kMovAImm, 0x01, 0x2F, 0xFC});  // MOV A,#1; BRA $0860 (from $0862: one table)
  return d;
}

TEST(SmpEntrySearch, FindsTheOneSmallestSetThatGivesTheFigures) {
  const Driver d = one_table({0x0820, 0x0850});
  const Search s = search(d, d.figures({0x0800, 0x0850}));
  ASSERT_EQ(s.found, 1) << s.report;
  EXPECT_EQ(s.entries, (Entries{0x0800, 0x0850}));
  EXPECT_TRUE(has(s.report, "entry search: ")) << s.report;
  EXPECT_TRUE(has(s.report, " sets of 2 candidates from 1 table tried")) << s.report;
}

TEST(SmpEntrySearch, TakesNoCandidateThatAddsNothing) {
  // $0830 is reached from $0840 already; $0800 is a start of the base table and is no candidate.
  const Driver d = one_table({0x0840, 0x0830, 0x0800});
  const Search s = search(d, d.figures({0x0800, 0x0840}));
  ASSERT_EQ(s.found, 1) << s.report;
  EXPECT_EQ(s.entries, (Entries{0x0800, 0x0840}));
}

TEST(SmpEntrySearch, TwoWordsWhoseCodeIsOneTableAreNoChoice) {
  const Driver d = one_table({0x0862, 0x0860});
  const Search s = search(d, d.figures({0x0800, 0x0860}));
  ASSERT_EQ(s.found, 1) << s.report;
  EXPECT_EQ(s.entries, (Entries{0x0800, 0x0862}));
}

TEST(SmpEntrySearch, RefusesTwoSetsOfTheSmallestSizeWithDifferentTables) {
  const Driver d = one_table({0x0820, 0x0830});
  const Search s = search(d, d.figures({0x0800, 0x0820}));
  EXPECT_EQ(s.found, 0);
  EXPECT_TRUE(has(s.report, "candidates 0820 0830 (from 1 table, 2 words at $0810 read by $0800): both 0820 and 0830 give"))
      << s.report;
}

TEST(SmpEntrySearch, RefusesWhenNoSetGivesTheFiguresAndNamesWhatItFound) {
  const Driver d = one_table({0x0820, 0x0850});
  ProofFigures want = d.figures({0x0800, 0x0820, 0x0850});
  ++want.code_runs;
  const Search s = search(d, want);
  EXPECT_EQ(s.found, 0);
  EXPECT_TRUE(has(s.report, "candidates 0820 0850 (from 1 table, 2 words at $0810 read by $0800): no set gives " +
                                  smp_figures_text(want))) << s.report;
  EXPECT_TRUE(has(s.report, "the entries 0800 alone give " + smp_figures_text(d.figures({0x0800})))) << s.report;
  EXPECT_TRUE(has(s.report, "; with every candidate " + smp_figures_text(d.figures({0x0800, 0x0820, 0x0850}))))
      << s.report;
  EXPECT_TRUE(has(s.report, "closest: the entries 0800 0820 0850 give")) << s.report;
}

TEST(SmpEntrySearch, RefusesABaseThatCannotServe) {
  Driver d;
  d.put(0x0800, {0x00});  // NOP: no driver's opcode
  const Search s = search(d, d.figures({0xFFC0}));
  EXPECT_EQ(s.found, 0);
  EXPECT_EQ(s.report, "the entries 0800 cannot serve: opcode outside the interpreter's set at $0800 (opcode $00)");
}

// Nested dispatch: $0800 JMP [$0900+X] to $0A00 (JMP [$0910+X] to $0B00 and $0B40) and $0A40.
Driver two_levels() {
  Driver d;
  d.jump_dispatch(0x0800, 0x0900);
  d.words(0x0900, {0x0A00, 0x0A40});
  d.jump_dispatch(0x0A00, 0x0910);
  d.handler(0x0A40, 2, kMovAImm);
  d.words(0x0910, {0x0B00, 0x0B40});
  d.handler(0x0B00, 3);
  d.handler(0x0B40, 4, kDecA);
  return d;
}

TEST(SmpEntrySearch, FollowsTwoLevelsOfJumpTables) {
  const Driver d = two_levels();
  const Search s = search(d, d.figures({0x0800, 0x0A00, 0x0B40}));
  ASSERT_EQ(s.found, 1) << s.report;
  EXPECT_EQ(s.entries, (Entries{0x0800, 0x0A00, 0x0B40}));
}

TEST(SmpEntrySearch, TakesANestedEntryOnlyWithTheCodeThatReadsItsTable) {
  // $0B00 alone gives these figures, but only $0A00 reads its table.
  Driver d = two_levels();
  const ProofFigures want = d.figures({0x0800, 0x0B00});
  Search s = search(d, want);
  EXPECT_EQ(s.found, 0);
  EXPECT_TRUE(has(s.report, "candidates 0A00 0B00 (from 2 tables, 2 words at $0900 read by $0800 and 2 words at $0910 "
                            "read by $0A00; left out: 0A40 and 0B40 (with the base entries alone it shows more than "
                            "the figures)): no set gives"))
      << s.report;
  // Read by the base code too ($0800 MOV A,!$0910+X before the jump), it may come alone.
  d.put(0x0800, {0xF5, 0x10, 0x09});
  d.jump_dispatch(0x0803, 0x0900);
  s = search(d, d.figures({0x0800, 0x0B00}));
  ASSERT_EQ(s.found, 1) << s.report;
  EXPECT_EQ(s.entries, (Entries{0x0800, 0x0B00}));
}

TEST(SmpEntrySearch, FollowsAPushedEntryAndTwoJumpTablesDownToAJumpTableOfCode) {
  // $0800 pushes an entry of $0900 ($0A00, $0A40) and returns to it; $0A00 jumps through $0910
  // ($0B00, $0B40); $0B00 jumps through $0920 into the jump instructions at $0C00, $0C03, $0C06.
  Driver d;
  d.pushed_dispatch(0x0800, 0x0900);
  d.words(0x0900, {0x0A00, 0x0A40});
  d.put(0x0A00, {kMovAImm, 0x01});
  d.jump_dispatch(0x0A02, 0x0910);
  d.handler(0x0A40, 2, kMovAImm);
  d.words(0x0910, {0x0B00, 0x0B40});
  d.put(0x0B00, {kIncA});
  d.jump_dispatch(0x0B01, 0x0920);
  d.handler(0x0B40, 2, kDecA);
  d.words(0x0920, {0x0C00, 0x0C03, 0x0C06});
  d.put(0x0C00, {0x5F, 0x00, 0x0D, 0x5F, 0x20, 0x0D, 0x5F, 0x40, 0x0D});  // JMP $0D00; JMP $0D20; JMP $0D40
  d.handler(0x0D00, 1, kMovAImm);
  d.handler(0x0D20, 2, kMovAImm);
  d.handler(0x0D40, 3, kMovAImm);
  const Search s = search(d, d.figures({0x0800, 0x0A00, 0x0B00, 0x0C03}));
  ASSERT_EQ(s.found, 1) << s.report;
  EXPECT_EQ(s.entries, (Entries{0x0800, 0x0A00, 0x0B00, 0x0C03}));
}

// $0800 JMP [$0900+X] to 20 handlers at $0A00 + $40 i; handler i does i + 1 MOV A,#imm and
// jumps through its own table at $0940 + 6 i to two ends, INC A; RET and INC A (three); RET.
// A handler and one end give figures that no other handler and end give.
Driver twenty_tables() {
  Driver d;
  d.jump_dispatch(0x0800, 0x0900);
  for (int i = 0; i < 20; ++i) {
    const uint16_t h = uint16_t(0x0A00 + 0x40 * i), table = uint16_t(0x0940 + 6 * i);
    const uint16_t short_end = uint16_t(0x1000 + 16 * i), long_end = uint16_t(short_end + 8);
    d.words(uint16_t(0x0900 + 2 * i), {h});
    d.handler(h, i + 1, kMovAImm);
    d.jump_dispatch(uint16_t(h + 2 * (i + 1)), table);
    d.words(table, {short_end, long_end});
    d.handler(short_end, 1);
    d.handler(long_end, 3);
  }
  return d;
}

TEST(SmpEntrySearch, FindsEntriesAmongMoreThanSixteenTables) {
  const Driver d = twenty_tables();
  const Entries want = {0x0800, 0x0EC0, 0x1138};  // handler 19 and its long end
  const Search s = search(d, d.figures(want));
  ASSERT_EQ(s.found, 1) << s.report;
  EXPECT_EQ(s.entries, want);
  EXPECT_TRUE(has(s.report, " sets of 60 candidates from 21 tables tried")) << s.report;
}

// $0800 JMP [$0900+X] to `n` handlers MOV A,#i; RET at $0A00 + 4 i (in `handlers`).
Driver many_handlers(int n, Entries* handlers) {
  Driver d;
  d.jump_dispatch(0x0800, 0x0900);
  for (int i = 0; i < n; ++i) {
    handlers->push_back(uint16_t(0x0A00 + 4 * i));
    d.put(handlers->back(), {kMovAImm, uint8_t(i), kRet});
  }
  d.words(0x0900, *handlers);
  return d;
}

TEST(SmpEntrySearch, FindsMoreThanSixtyFourEntries) {
  Entries handlers;
  const Driver d = many_handlers(70, &handlers);
  Entries want = {0x0800};
  want.insert(want.end(), handlers.begin(), handlers.end());
  const Search s = search(d, d.figures(want));
  ASSERT_EQ(s.found, 1) << s.report;
  EXPECT_EQ(s.entries, want);
  EXPECT_EQ(d.figures(s.entries).starts, 141u);
  EXPECT_EQ(s.report, "entry search: all 70 candidates from 1 table together give the figures, 70 of them needed");
}

// The usual shapes of a sound driver: handlers that share code. Every row is found both when the
// table of every candidate is the driver's and when unproved routines listed after the handlers
// are no entries, so that the sets are searched: one, and for 40 handlers up to eight, when the
// handlers are every candidate but a few (bench/entry_search_benchmark.cpp times the search).
TEST(SmpEntrySearch, FindsHandlersThatShareCode) {
  const struct {
    const char* name;
    Shaped (*make)(int, int);
    int handlers;
    std::vector<int> unproved;
  } rows[] = {
      {"40 handlers sharing a tail", shared_tail, 40, {0, 1, 4, 6, 8}},
      {"40 handlers sharing nested subroutines", nested_subroutines, 40, {0, 1, 8}},
      {"63 handlers sharing a tail, 64 candidates", shared_tail, 63, {0, 1}},
      {"63 handlers sharing nested subroutines, 64 candidates", nested_subroutines, 63, {0, 1}},
  };
  for (const auto& row : rows)
    for (const int unproved : row.unproved) {
      const Shaped shaped = row.make(row.handlers, unproved);
      const std::string name = std::string(row.name) + ", " + std::to_string(unproved) + " unproved";
      const Search s = search(shaped.driver, shaped.driver.figures(shaped.entries));
      ASSERT_EQ(s.found, 1) << name << ": " << s.report;
      EXPECT_EQ(s.entries, shaped.entries) << name;
      const std::string candidates = std::to_string(row.handlers + unproved) + " candidates from 1 table";
      EXPECT_TRUE(has(s.report, unproved ? " sets of " + candidates + " tried" : "all " + candidates + " together"))
          << name << ": " << s.report;
    }
}

// Commands numbered from $E0 dispatched through a table $1C0 past the reader's operand, which
// lies in the handlers' code.
TEST(SmpEntrySearch, FindsTheHandlersOfATableReadThroughACommandBase) {
  for (const bool pushed : {false, true})
    for (const int unproved : {0, 4}) {
      const Shaped shaped = through_base(40, unproved, pushed);
      const Search s = search(shaped.driver, shaped.driver.figures(shaped.entries));
      const std::string name = std::string(pushed ? "pushed" : "jump") + ", " + std::to_string(unproved) + " unproved";
      ASSERT_EQ(s.found, 1) << name << ": " << s.report;
      EXPECT_EQ(s.entries, shaped.entries) << name;
      EXPECT_TRUE(has(s.report, std::to_string(40 + unproved) + " candidates from 1 table")) << name << ": " << s.report;
    }
}

// The table of through_base with a routine at $1280 put in as its word 11, its code an opcode
// that driver A's set lacks (OR A,dp of drivers B and C, or NOP of none), then RET.
TEST(SmpEntrySearch, ReadsATableThroughABaseWholePastAWordOfAnyCode) {
  const struct {
    uint8_t op;
    const char* why;
  } codes[] = {{0x04, "its code holds $04 (OR A,dp) at $1280, outside the driver's set"},
               {0x00, "its code does not derive: opcode outside the interpreter's set at $1280 (opcode $00)"}};
  for (const bool pushed : {false, true})
    for (const auto& code : codes) {
      Shaped shaped = through_base(40, 4, pushed);
      Entries table(shaped.entries.begin() + 1, shaped.entries.end());
      for (int j = 0; j < 4; ++j) table.push_back(uint16_t(0x1300 + 8 * j));
      table.insert(table.begin() + 10, 0x1280);
      shaped.driver.words(0x0C00, table);
      shaped.driver.put(0x1280, {code.op, 0x10, kRet});
      const std::string name = std::string(pushed ? "pushed" : "jump") + ", $" + std::to_string(code.op);
      const Search s = search(shaped.driver, shaped.driver.figures(shaped.entries));
      ASSERT_EQ(s.found, 1) << name << ": " << s.report;
      EXPECT_EQ(s.entries, shaped.entries) << name;
      EXPECT_TRUE(has(s.report, "44 candidates from 1 table")) << name << ": " << s.report;
      // A refusal names the table read and the word left out.
      ProofFigures want = shaped.driver.figures(shaped.entries);
      ++want.ipl_starts;
      const Search refused = search(shaped.driver, want);
      EXPECT_EQ(refused.found, 0) << name;
      EXPECT_TRUE(has(refused.report, std::string("(from 1 table, 45 words at $0C00 read by ") +
                                          (pushed ? "$0806" : "$0802") + " through a base; left out: 1280 (" +
                                          code.why + ")): no set gives"))
          << name << ": " << refused.report;
    }
}

// Commands $E0-$FF: $0800 CMP A,#$E0; BCC $0810 (RET); ASL A; MOV X,A, then the jump
// JMP [!$0C00-$C0+X] or the pushed entry, whose index, $C0 to $FE, points at the table of 24
// shared-tail handlers and 4 unproved routines at $0C00. A longer run of words in the driver,
// 40 words of $1300 at $0C80, lies within the reach too.
TEST(SmpEntrySearch, ReadsTheTableThatTheIndexOfACommandBasePointsAt) {
  for (const bool pushed : {false, true}) {
    Shaped s;
    const Entries handlers = tail_handlers(&s.driver, 24);
    s.driver.put(0x0800, {0x68, 0xE0, 0x90, 0x0C, 0x1C, 0x5D});  // CMP A,#$E0; BCC $0810; ASL A; MOV X,A
    if (pushed)
      s.driver.pushed_dispatch(0x0806, 0x0C00 - 0xC0);
    else
      s.driver.jump_dispatch(0x0806, 0x0C00 - 0xC0);
    s.driver.put(0x0810, {kRet});
    s.driver.words(0x0C00, listed(&s, handlers, 4));
    s.driver.words(0x0C80, Entries(40, 0x1300));
    const std::string name = pushed ? "pushed" : "jump";
    auto base = std::make_unique<SmpProofTable>();
    const uint16_t entry = 0x0800;
    smp_proof_derive(*base, s.driver.image.data(), &entry, 1);
    const std::vector<DispatchTable> tables = smp_dispatch_tables(s.driver.image.data(), *base, kDriverA);
    ASSERT_EQ(tables.size(), 1u) << name;
    EXPECT_EQ(tables[0].address, 0x0C00) << name;
    EXPECT_EQ(tables[0].words.size(), 28u) << name;
    const Search found = search(s.driver, s.driver.figures(s.entries));
    ASSERT_EQ(found.found, 1) << name << ": " << found.report;
    EXPECT_EQ(found.entries, s.entries) << name;
  }
}

TEST(SmpEntrySearch, RefusesTwoSetsThatLeaveOutDifferentRoutinesNamingBoth) {
  // Two routines of the same figures after the 40 handlers; the figures hold one of them.
  Shaped s = shared_tail(40, 0);
  Entries table = s.entries;
  table.erase(table.begin());
  for (const uint16_t at : {0x1300, 0x1308}) {
    s.driver.put(at, {kMovAImm, 0x55, kIncA, kRet});
    table.push_back(at);
  }
  s.driver.words(0x0900, table);
  Entries with_one = s.entries;
  with_one.push_back(0x1300);
  const ProofFigures want = s.driver.figures(with_one);
  const Search found = search(s.driver, want);
  EXPECT_EQ(found.found, 0);
  EXPECT_TRUE(has(found.report, "candidates 0A00 0A08 ")) << found.report;
  EXPECT_TRUE(has(found.report, "(from 1 table, 42 words at $0900 read by $0800): both (all candidates but 1308) and "
                                "(all candidates but 1300) give " +
                                    smp_figures_text(want) + " (different tables)"))
      << found.report;
}

// The handlers of shared_tail and a proved handler X at $0C00 (MOV A,#$40; INC A four times;
// RET), their table listing after the unproved routines two more side by side, U0 at $1200
// (MOV A,#$41; INC A twice; RET) and U1 at $1205 (INC A; RET): together U0 and U1 show the
// starts of each length, the opcodes and the one run of X, so that leaving out X gives the
// figures as leaving out U0 and U1 does, a set of another size.
Shaped with_look_alikes(int handlers, int unproved) {
  Shaped s = shared_tail(handlers, unproved);
  Entries table(s.entries.begin() + 1, s.entries.end());
  for (int j = 0; j < unproved; ++j) table.push_back(uint16_t(0x1300 + 8 * j));
  s.driver.put(0x0C00, {kMovAImm, 0x40, kIncA, kIncA, kIncA, kIncA, kRet});
  s.driver.put(0x1200, {kMovAImm, 0x41, kIncA, kIncA, kRet, kIncA, kRet});
  for (const uint16_t w : {0x0C00, 0x1200, 0x1205}) table.push_back(w);
  s.driver.words(0x0900, table);
  s.entries.push_back(0x0C00);
  return s;
}

TEST(SmpEntrySearch, RefusesSetsOfDifferentSizesWithDifferentTablesNamingBoth) {
  const struct {
    int handlers, unproved;
    const char* with_x;  // the set that leaves out U0 and U1 (the driver's), then the other
    const char* with_u;
  } rows[] = {
      {2, 3, "(0A00 0A08 0C00)", "(0A00 0A08 1200 1205)"},
      {40, 0, "(all candidates but 1200 1205)", "(all candidates but 0C00)"},
      {40, 4, "(all candidates but 1300 1308 1310 1318 1200 1205)", "(all candidates but 1300 1308 1310 1318 0C00)"},
      {40, 8, "(all candidates but 1300 1308 1310 1318 1320 1328 1330 1338 1200 1205)",
       "(all candidates but 1300 1308 1310 1318 1320 1328 1330 1338 0C00)"},
  };
  for (const auto& row : rows) {
    const Shaped shaped = with_look_alikes(row.handlers, row.unproved);
    const ProofFigures want = shaped.driver.figures(shaped.entries);
    const std::string name = std::to_string(row.handlers) + " handlers, " + std::to_string(row.unproved) + " unproved";
    const Search s = search(shaped.driver, want);
    EXPECT_EQ(s.found, 0) << name << ": " << s.report;
    // The set of the earlier round first.
    const bool x_first = row.handlers < 40;
    const std::string first = x_first ? row.with_x : row.with_u, second = x_first ? row.with_u : row.with_x;
    EXPECT_TRUE(has(s.report, "both " + first + " and " + second + " give " + smp_figures_text(want) +
                                  " (different tables)"))
        << name << ": " << s.report;
  }
}

TEST(SmpEntrySearch, TakesOnlyTheCandidatesThatTheTableOfEveryOneNeeds) {
  // $0830 is reached from $0840 and adds no start of its own; $0820 and $0850 do.
  const Driver d = one_table({0x0830, 0x0820, 0x0840, 0x0850});
  const Search s = search(d, d.figures({0x0800, 0x0820, 0x0840, 0x0850}));
  ASSERT_EQ(s.found, 1) << s.report;
  EXPECT_EQ(s.entries, (Entries{0x0800, 0x0820, 0x0840, 0x0850}));
  EXPECT_EQ(s.report, "entry search: all 4 candidates from 1 table together give the figures, 3 of them needed");
}

TEST(SmpEntrySearch, SaysSoWhenTheSearchReachesItsLimitOfSets) {
  // 40 handlers of one run each: the sets of 20 show the starts of 20 handlers, but no set
  // shows one run more, and the sets of 20 are far too many to try.
  Entries handlers;
  const Driver d = many_handlers(40, &handlers);
  Entries half = {0x0800};
  half.insert(half.end(), handlers.begin(), handlers.begin() + 20);
  ProofFigures want = d.figures(half);
  ++want.code_runs;
  const Search s = search(d, want, {0x0800}, 100000);
  EXPECT_EQ(s.found, 0);
  EXPECT_TRUE(has(s.report, "candidates 0A00 0A04 ")) << s.report;
  EXPECT_TRUE(has(s.report, "(from 1 table, 40 words at $0900 read by $0800): the search reached its limit of 100000 sets "
                            "before it had looked at every round (rounds 0 to 19 looked at: the sets of up to 19 "
                            "candidates and of all but up to 19): none gives " +
                                smp_figures_text(want)))
      << s.report;
  EXPECT_TRUE(has(s.report, "the entries 0800 alone give")) << s.report;
  // The same limit, the same sets: the outcome does not depend on the machine.
  EXPECT_EQ(search(d, want, {0x0800}, 100000).report, s.report);

  const Search at_once = search(d, want, {0x0800}, 0);
  EXPECT_EQ(at_once.found, 0);
  EXPECT_TRUE(has(at_once.report, "read by $0800): the search reached its limit of 0 sets before it had looked at every "
                                  "round (rounds 0 to 19 looked at"))
      << at_once.report;

  // A set that gives the figures does not end the search: a limit reached after it, before the
  // round of the set of another table, is a refusal too.
  const Shaped alike = with_look_alikes(2, 3);
  const ProofFigures alike_want = alike.driver.figures(alike.entries);
  std::string cut_short;
  for (uint64_t sets = 1; sets < 10000 && cut_short.empty(); ++sets) {
    const Search limited = search(alike.driver, alike_want, {0x0800}, sets);
    if (limited.found == 0 && has(limited.report, "0800 0A00 0A08 0C00 gave the figures")) cut_short = limited.report;
  }
  EXPECT_TRUE(has(cut_short, "sets before it had looked at every round (rounds 0 to 2 looked at: the sets of up to 2 "
                             "candidates and of all but up to 2): 0800 0A00 0A08 0C00 gave the figures, and a set of a "
                             "round not looked at may give another table"))
      << cut_short;
}

TEST(SmpDispatchTables, ReadsEachTableFromItsReaderUpToItsFirstWordOutsideTheDriver) {
  Driver d;
  d.jump_dispatch(0x0800, 0x0810);  // JMP [$0810+X]
  d.words(0x0810, {0x0820, 0x0850, 0x1341, 0x0830});
  d.put(0x0820, {0xF6, 0x40, 0x08, kRet});  // MOV A,!$0840+Y: read alone, the table starts there
  d.words(0x0840, {0x1340, 0x07FF});
  d.pushed_dispatch(0x0850, 0x0860);  // reads $0861 and $0860: one table at $0860
  d.words(0x0860, {0x0A00, 0x0A10});
  for (const uint16_t at : {0x1340, 0x0A00, 0x0A10}) d.put(at, {kRet});  // a table's first word starts code
  d.put(0x0000, {0x30, 0x08});  // the boot program's JMP [$0000+X] is no driver's table
  auto t = std::make_unique<SmpProofTable>();
  const Entries entries = {0xFFC0, 0x0800, 0x0820, 0x0850};
  smp_proof_derive(*t, d.image.data(), entries.data(), entries.size());
  ASSERT_EQ(t->error, kProofOk);
  EXPECT_EQ(smp_dispatch_tables(d.image.data(), *t, kDriverA),
            (std::vector<DispatchTable>{{0x0800, 0x0810, {0x0820, 0x0850}},
                                        {0x0820, 0x0840, {0x1340}},
                                        {0x0854, 0x0860, {0x0A00, 0x0A10}}}));
  EXPECT_TRUE(smp_dispatch_tables(d.image.data(), *t, 0).empty());
}

TEST(SmpDispatchTables, ReadsATableThroughABaseWhenItsOperandHoldsNone) {
  Driver d;
  const Entries ends = {0x0A00, 0x0A10, 0x0A20};
  for (const uint16_t e : ends) d.handler(e, 1);
  // ASL A; MOV X,A; JMP [!$0FC0-$1C0+X]. At $0E00 a word whose code does not derive, at $0E10
  // one word alone: no table.
  d.put(0x0800, {0x1C, 0x5D});
  d.jump_dispatch(0x0802, 0x0E00);
  d.words(0x0E00, {0x0A30});
  d.words(0x0E10, {0x0A00});
  d.words(0x0FC0, ends);
  // The pushed entry of $1100: the words $201 past it are too far.
  d.pushed_dispatch(0x0810, 0x1100);
  d.words(0x1301, ends);
  // MOV A,!$0B00+X; RET reads bytes, and MOV A,!$0B60+Y; MOV $10,A; MOV A,!$0B61+Y; MOV $11,A;
  // RET data words: their operands' words are no table, and none is sought past them.
  d.put(0x0820, {0xF5, 0x00, 0x0B, kRet});
  d.words(0x0B20, ends);
  d.put(0x0840, {0xF6, 0x60, 0x0B, 0xC4, 0x10, 0xF6, 0x61, 0x0B, 0xC4, 0x11, kRet});
  d.words(0x0B80, ends);
  // A table at the operand runs up to its first word outside the driver.
  d.jump_dispatch(0x0830, 0x0C00);
  d.words(0x0C00, {0x0A20, 0x0A30, 0x1341});
  auto t = std::make_unique<SmpProofTable>();
  const Entries entries = {0x0800, 0x0810, 0x0820, 0x0830, 0x0840};
  smp_proof_derive(*t, d.image.data(), entries.data(), entries.size());
  ASSERT_EQ(t->error, kProofOk);
  EXPECT_EQ(smp_dispatch_tables(d.image.data(), *t, kDriverA),
            (std::vector<DispatchTable>{{0x0802, 0x0FC0, ends}, {0x0830, 0x0C00, {0x0A20, 0x0A30}}}));
}

// Each figure of a derived table, one at a time, differs from what the driver must show.
TEST(SmpTableFigures, RefusesATableThatDiffersInAnyOneFigure) {
  const Driver d = one_table({0x0850});
  auto t = std::make_unique<SmpProofTable>();
  const uint16_t entries[] = {0x0800, 0x0850};
  smp_proof_derive(*t, d.image.data(), entries, 2);
  const ProofFigures found = smp_table_figures(*t);
  EXPECT_EQ(smp_table_refusal(*t, kDriverA, found), "");
  uint32_t ProofFigures::*const fields[] = {&ProofFigures::starts,    &ProofFigures::ipl_starts,
                                            &ProofFigures::code_bytes, &ProofFigures::code_runs,
                                            &ProofFigures::opcodes,   &ProofFigures::staged};
  for (auto field : fields) {
    ProofFigures want = found;
    want.*field += 1;
    EXPECT_EQ(smp_table_refusal(*t, kDriverA, want),
              "the table has " + smp_figures_text(found) + "; expected " + smp_figures_text(want));
  }
}

TEST(SmpTableFigures, RefusesAnOpcodeOutsideTheDriversSet) {
  Driver d;
  d.put(0x0800, {0x0E, 0x00, 0x20, kRet});  // TSET1 $2000 (driver A only); RET
  auto t = std::make_unique<SmpProofTable>();
  const uint16_t entry = 0x0800;
  smp_proof_derive(*t, d.image.data(), &entry, 1);
  EXPECT_EQ(smp_table_refusal(*t, kDriverB, smp_table_figures(*t)),
            "opcodes outside the driver's set: $0E (TSET1 !abs)");
  EXPECT_EQ(smp_table_refusal(*t, kDriverA, smp_table_figures(*t)), "");
}

}  // namespace
