// The figures a derived proof table must show, and the search for a driver's dispatch entry
// points. A driver's table follows from its bytes and entry points; where some entry points are
// reached only through a JMP [!abs+X] table, the search tries the words of those tables and
// keeps the one smallest set of them whose table shows the driver's figures.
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

ProofFigures smp_table_figures(const SmpProofTable& table);

// "1148 starts (32 in the boot program), 2261 code bytes in 47 runs, 115 opcodes (28 staged)".
std::string smp_figures_text(const ProofFigures& figures);

// The reason a derived table cannot serve the driver: a derivation error, an opcode outside the
// driver's set, or figures other than `want` (found and expected). Empty when it serves.
std::string smp_table_refusal(const SmpProofTable& table, uint8_t letter, const ProofFigures& want);

// Entry points behind dispatch tables: for each JMP [!abs+X] of `base` outside the boot program,
// the words from its operand address upward while each lies in $0800-$1340, at most 64 per
// table, without those that are already starts of `base`; in the order found, each once.
std::vector<uint16_t> smp_dispatch_candidates(const uint8_t* image, const SmpProofTable& base);

// The most candidates the search tries every subset of.
constexpr size_t kMaxEntryCandidates = 16;

// Derives the tables of `base` plus each subset of the candidates, smallest subsets first, and
// takes the one subset of the smallest size whose table serves the driver with `want`. 1 with
// base and the subset in `entries`; 0 when there is no such subset, two of that size, more than
// kMaxEntryCandidates candidates or a base that does not derive, with the candidates and the
// closest figures in `report`.
int smp_find_entries(const uint8_t* image, const std::vector<uint16_t>& base, uint8_t letter,
                     const ProofFigures& want, std::vector<uint16_t>* entries, std::string* report);
