// The figures a derived proof table must show, and the search for a driver's dispatch entry
// points (`smp_proof_table --find-entries`).
//
// A driver's table follows from its bytes and entry points. Entry points that its code reaches
// only through dispatch tables are found by the search:
// - A dispatch table is a run of words, low byte first, that an instruction of the derived
//   code outside the boot program reads with an index: JMP [!abs+X] (a jump table), or
//   MOV A,!abs+X or MOV A,!abs+Y (an entry pushed and returned to; a read of abs+1 beside a read
//   of abs takes the high bytes of the same table). A word can be listed when its two bytes
//   are no code of the reading table and it lies in the driver's code range, and be an entry
//   when its code also derives with the driver's opcodes.
// - A jump or a pushed entry (loads of both bytes of each word, the low byte's followed by
//   PUSH A) whose index the code before it bounds, as a driver dispatches commands numbered from
//   n ($80 or more) with CMP A,#n; BCC past the dispatch; ASL A; MOV X,A (MOV Y,A), reads the
//   listed words where the index points: 2 n - $100 past the operand, at most $100 - n of them
//   (at least two). Otherwise, when the word at the operand can be an entry, the table
//   starts there and runs up to its first word outside the driver's code range, or to the end
//   of audio RAM. Otherwise a jump or a pushed entry reads it through a base: of the runs of
//   listed words that start 1 to $200 bytes past the operand (an even distance when the index
//   is doubled by ASL A), the one with the most words whose code derives (at least two), then
//   the fewest others, the first of those. A table read through a base or where the index
//   points holds its listed words whether or not their code derives. Any other load whose
//   operand holds no entry (a table of data words or bytes) reads no table.
// - Each word of a table that is not already a start of the base entries' table is a candidate
//   entry. A candidate's own code is derived, and the tables that it reads give further
//   candidates, to any depth. A word whose code does not derive, holds an opcode outside the
//   driver's set, overlaps the base table or alone shows more than the figures is left out.
// - A set of candidates is valid when each of them is a word of a table read by the base code or
//   by the code of a candidate of the set that is itself valid this way (nested handlers come
//   with the handler that dispatches to them).
// - When the table of the base entries and every candidate shows exactly the figures, it is the
//   only table that a set can give, and the entries are the candidates that it needs (one whose
//   starts the others give as well is left out while the rest stays valid). Otherwise the search
//   tries the valid sets in rounds: round r the sets of r candidates (upward from none), then
//   those of all candidates but r (downward from every one: the fewest left out first), every
//   round until the two directions meet. A size whose sets cannot show the starts and code bytes
//   of the figures, by the starts of each length that only one candidate gives, is passed over
//   at once. Each size is searched taking or leaving out each candidate in turn, pruned by what
//   the taken ones show already and what the taken and undecided ones can still show together
//   (starts in the boot program, opcodes, staged opcodes, and the starts of one, two and three
//   bytes that make the starts and the code bytes); a start that several candidates give (a
//   shared tail, a subroutine) counts once. Every set that gives the figures, of any size, must
//   give one table (sets that give the same table give the same rows, so they are one answer,
//   and the entries are those of the first found that it needs); two or more different tables
//   are refused, naming each set (up to eight, then how many more). No set, or a search that
//   reaches its limit of sets before it has looked at every round, is a refusal too. A refusal
//   gives the candidates, the tables read (each by its words, address and reader), the words
//   left out and why, the rounds looked at, the base table's figures, those of every candidate
//   together and the closest figures found. The limit is a count, so that the outcome does not
//   depend on the machine.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio/smp_proof.h"

struct ProofFigures {
  uint32_t starts;      // proved instruction starts
  uint32_t ipl_starts;  // of them in the boot program
  uint32_t code_bytes;
  uint32_t code_runs;
  uint32_t opcodes;
  uint32_t staged;
  bool operator==(const ProofFigures&) const = default;
};

// The figures of driver A, B or C (kDriver* letter); null for any other letter.
const ProofFigures* smp_driver_figures(uint8_t letter);

// A driver's own code range (A $0800-$1340, B $0810-$131F, C $0840-$1440); null for any other
// letter.
struct CodeRange {
  uint16_t low, high;
};
const CodeRange* smp_driver_code_range(uint8_t letter);

ProofFigures smp_table_figures(const SmpProofTable& table);

// "1148 starts (32 in the boot program), 2261 code bytes in 47 runs, 115 opcodes (28 staged)".
std::string smp_figures_text(const ProofFigures& figures);

// The reason a derived table cannot serve the driver: a derivation error, an opcode outside the
// driver's set, or figures other than `want` (found and expected). Empty when it serves.
std::string smp_table_refusal(const SmpProofTable& table, uint8_t letter, const ProofFigures& want);

// One dispatch table: the instruction that reads it, its first word's address and its words.
struct DispatchTable {
  uint16_t reader;
  uint16_t address;
  std::vector<uint16_t> words;
  bool operator==(const DispatchTable&) const = default;
};

// The dispatch tables that the code of `table` reads (see above), by reader address; the words
// lie in the code range of driver `letter`.
std::vector<DispatchTable> smp_dispatch_tables(const uint8_t* image, const SmpProofTable& table, uint8_t letter);

// The sets the search may try unless the caller gives another limit.
constexpr uint64_t kEntrySearchSets = 10000000;

// The search above from the `base` entries of driver `letter` in `image`. 1 with base and the
// found candidates (in the order found) in `entries`, and a line saying how they were found in
// `report`; 0 with the reason in `report`.
int smp_find_entries(const uint8_t* image, const std::vector<uint16_t>& base, uint8_t letter,
                     const ProofFigures& want, std::vector<uint16_t>* entries, std::string* report,
                     uint64_t set_limit = kEntrySearchSets);
