// The reading of dispatch tables (smp_dispatch_tables of proof_search.h) with the derivations
// it needs kept across calls: the entry search reads the tables of every candidate's code.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "proof_search.h"

// Whether the code at an address derives with a driver's opcodes, found once per address.
class CodeStarts {
 public:
  CodeStarts(const uint8_t* image, uint8_t letter);
  bool derives(uint16_t address);

 private:
  const uint8_t* image_;
  uint8_t letter_;
  std::vector<int8_t> known_;  // -1 not yet derived, else 0 or 1
  std::unique_ptr<SmpProofTable> scratch_;
};

std::vector<DispatchTable> smp_dispatch_tables(const uint8_t* image, const SmpProofTable& table, uint8_t letter,
                                               CodeStarts* starts);
