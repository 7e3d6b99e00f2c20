// The figure check of derived proof tables and the search for dispatch entry points, on small
// hand-assembled drivers whose figures the tests take from the table of the set they intend.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "proof_search.h"

namespace {

// A driver that dispatches through JMP [$0810+X] at $0800 to the words listed at $0810.
struct Driver {
  std::vector<uint8_t> image = std::vector<uint8_t>(65536, 0);

  explicit Driver(std::initializer_list<uint16_t> table) {
    put(0x0800, {0x1F, 0x10, 0x08});
    uint16_t at = 0x0810;
    for (uint16_t w : table) {
      put(at, {uint8_t(w), uint8_t(w >> 8)});
      at = uint16_t(at + 2);
    }
    put(0x0820, {0xE8, 0x01, 0x6F});        // MOV A,#1; RET
    put(0x0830, {0xE8, 0x02, 0x6F});        // MOV A,#2; RET: the same figures as $0820
    put(0x0840, {0x3F, 0x30, 0x08, 0x6F});  // CALL $0830; RET
    put(0x0850, {0x8F, 0x00, 0xF4, 0x6F});  // MOV $F4,#0; RET
  }
  void put(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) image[at++] = b;
  }
  ProofFigures figures(std::vector<uint16_t> entries) const {
    auto t = std::make_unique<SmpProofTable>();
    smp_proof_derive(*t, image.data(), entries.data(), entries.size());
    EXPECT_EQ(t->error, kProofOk);
    return smp_table_figures(*t);
  }
};

struct Search {
  int found = 0;
  std::vector<uint16_t> entries;
  std::string report;
};

Search search(const Driver& d, const ProofFigures& want, std::vector<uint16_t> base = {0x0800}) {
  Search s;
  s.found = smp_find_entries(d.image.data(), base, kDriverA, want, &s.entries, &s.report);
  return s;
}

using Entries = std::vector<uint16_t>;

TEST(SmpEntrySearch, FindsTheOneSmallestSetThatGivesTheFigures) {
  const Driver d({0x0820, 0x0850});
  const Search s = search(d, d.figures({0x0800, 0x0850}));
  ASSERT_EQ(s.found, 1) << s.report;
  EXPECT_EQ(s.entries, (Entries{0x0800, 0x0850}));
}

TEST(SmpEntrySearch, TakesNoCandidateThatAddsNothing) {
  // $0830 is reached from $0840 already; $0800 is a start of the base table and is dropped.
  const Driver d({0x0840, 0x0830, 0x0800});
  auto base = std::make_unique<SmpProofTable>();
  const uint16_t entry = 0x0800;
  smp_proof_derive(*base, d.image.data(), &entry, 1);
  EXPECT_EQ(smp_dispatch_candidates(d.image.data(), *base), (Entries{0x0840, 0x0830}));
  const Search s = search(d, d.figures({0x0800, 0x0840}));
  ASSERT_EQ(s.found, 1) << s.report;
  EXPECT_EQ(s.entries, (Entries{0x0800, 0x0840}));
}

TEST(SmpEntrySearch, RefusesTwoSetsOfTheSmallestSize) {
  const Driver d({0x0820, 0x0830});
  const Search s = search(d, d.figures({0x0800, 0x0820}));
  EXPECT_EQ(s.found, 0);
  EXPECT_NE(s.report.find("candidates 0820 0830: both 0820 and 0830 give"), std::string::npos) << s.report;
}

TEST(SmpEntrySearch, RefusesWhenNoSetGivesTheFiguresAndNamesTheClosest) {
  const Driver d({0x0820, 0x0850});
  ProofFigures want = d.figures({0x0800, 0x0820, 0x0850});
  ++want.code_runs;
  const Search s = search(d, want);
  EXPECT_EQ(s.found, 0);
  EXPECT_NE(s.report.find("candidates 0820 0850: no set gives " + smp_figures_text(want)), std::string::npos)
      << s.report;
  EXPECT_NE(s.report.find("closest: the entries 0800 0820 0850 give"), std::string::npos) << s.report;
}

TEST(SmpEntrySearch, RefusesMoreThanSixteenCandidates) {
  Driver d({});
  for (uint16_t i = 0; i < 17; ++i) {
    const uint16_t handler = uint16_t(0x0900 + i);
    d.put(uint16_t(0x0810 + 2 * i), {uint8_t(handler), uint8_t(handler >> 8)});
    d.put(handler, {0x6F});
  }
  const Search s = search(d, d.figures({0x0800}));
  EXPECT_EQ(s.found, 0);
  EXPECT_EQ(s.report.rfind("17 candidates, more than 16: candidates 0900 0901", 0), 0u) << s.report;
}

TEST(SmpEntrySearch, ReadsEachTableUpToItsFirstWordOutsideTheDriver) {
  Driver d({0x0820, 0x1341, 0x0850});
  // The boot program's own JMP [$0000+X] would find $0830 here; it is not a driver's table.
  d.put(0x0000, {0x30, 0x08});
  auto base = std::make_unique<SmpProofTable>();
  const uint16_t entries[] = {0xFFC0, 0x0800};
  smp_proof_derive(*base, d.image.data(), entries, 2);
  ASSERT_EQ(base->error, kProofOk);
  EXPECT_EQ(smp_dispatch_candidates(d.image.data(), *base), (Entries{0x0820}));
}

// Each figure of a derived table, one at a time, differs from what the driver must show.
TEST(SmpTableFigures, RefusesATableThatDiffersInAnyOneFigure) {
  const Driver d({0x0850});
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
  Driver d({});
  d.put(0x0800, {0x0E, 0x00, 0x20, 0x6F});  // TSET1 $2000 (driver A only); RET
  auto t = std::make_unique<SmpProofTable>();
  const uint16_t entry = 0x0800;
  smp_proof_derive(*t, d.image.data(), &entry, 1);
  EXPECT_EQ(smp_table_refusal(*t, kDriverB, smp_table_figures(*t)),
            "opcodes outside the driver's set: $0E (TSET1 !abs)");
  EXPECT_EQ(smp_table_refusal(*t, kDriverA, smp_table_figures(*t)), "");
}

}  // namespace
