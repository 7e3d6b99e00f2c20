/*
 * Keeps the expected proof figures and code ranges of three drivers and judges a proof table
 * against a set of figures. Both lookups return null for an unknown letter, so test the pointer
 * before dereferencing it. The refusal check reports the table's own error first, then foreign
 * opcodes, then differing figures; an empty string means the table is accepted.
 */
#include "proof_search.h"

#include <cstdio>

namespace {

// The values are positional, in the order smp_table_figures fills them: here 1148 starts, 32 of
// them in the boot program, and 2261 code bytes in 47 runs.
constexpr ProofFigures kFiguresA = {1148, 32, 2261, 47, 115, 28};
constexpr ProofFigures kFiguresB = {1216, 0, 2589, 9, 100, 24};
constexpr ProofFigures kFiguresC = {1259, 29, 2682, 9, 107, 25};

constexpr CodeRange kRangeA = {0x0800, 0x1340};
constexpr CodeRange kRangeB = {0x0810, 0x131F};
constexpr CodeRange kRangeC = {0x0840, 0x1440};

}  // namespace

const ProofFigures* smp_driver_figures(uint8_t letter) {
  switch (letter) {
    case kDriverA: return &kFiguresA;
    case kDriverB: return &kFiguresB;
    case kDriverC: return &kFiguresC;
    default: return nullptr;
  }
}

const CodeRange* smp_driver_code_range(uint8_t letter) {
  switch (letter) {
    case kDriverA: return &kRangeA;
    case kDriverB: return &kRangeB;
    case kDriverC: return &kRangeC;
    default: return nullptr;
  }
}

ProofFigures smp_table_figures(const SmpProofTable& t) {
  return {t.starts, t.ipl_starts, t.code_bytes, t.code_runs, t.opcode_count, t.staged_count};
}

std::string smp_figures_text(const ProofFigures& f) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%u starts (%u in the boot program), %u code bytes in %u runs, %u opcodes (%u staged)",
                f.starts, f.ipl_starts, f.code_bytes, f.code_runs, f.opcodes, f.staged);
  return buf;
}

std::string smp_table_refusal(const SmpProofTable& t, uint8_t letter, const ProofFigures& want) {
  char buf[160];
  if (t.error != kProofOk) {
    std::snprintf(buf, sizeof buf, "%s at $%04X (opcode $%02X)",
                  t.error == kProofUnknownOpcode ? "opcode outside the interpreter's set" : "overlapping instructions",
                  t.error_pc, t.error_byte);
    return buf;
  }
  std::string outside;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int op = 0; op < 256; ++op) {
    const SmpOpcodeInfo* info = smp_opcode_info(static_cast<uint8_t>(op));
    // The letter is tested as a bit mask, so one opcode can belong to several drivers.
    if (!t.opcodes[op] || (info->drivers & letter)) continue;
    std::snprintf(buf, sizeof buf, "%s$%02X (%s)", outside.empty() ? "" : ", ", op, info->name);
    outside += buf;
  }
  if (!outside.empty()) return "opcodes outside the driver's set: " + outside;
  const ProofFigures found = smp_table_figures(t);
  if (found == want) return "";
  return "the table has " + smp_figures_text(found) + "; expected " + smp_figures_text(want);
}
