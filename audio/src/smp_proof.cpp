// The built-in proof tables and the proof check.
//
// A driver's table is built from rows (program counter, opcode) that the proof-table tool
// writes (VANTORIX_DRIVER_*_ROWS), with kDerived 1 when it derived them from the driver's bytes;
// without its bytes the table holds the boot-program rows that the driver's entry into the boot
// program reaches.
#include "audio/smp_proof.h"

#include <iterator>

#include "audio/smp_state.h"

namespace {

#if defined(VANTORIX_DRIVER_A_ROWS) || defined(VANTORIX_DRIVER_B_ROWS) || defined(VANTORIX_DRIVER_C_ROWS)
struct ProofRow {
  uint16_t pc;
  uint8_t opcode;
};

// A table from derived rows: starts, their instruction bytes and the opcode set.
constexpr SmpProofTable table_from_rows(const ProofRow* rows, size_t count) {
  SmpProofTable t{};
  for (size_t i = 0; i < count; ++i) {
    const int index = smp_opcode_index(rows[i].opcode);
    if (index < 0) {
      t.error = kProofUnknownOpcode;
      t.error_pc = rows[i].pc;
      t.error_byte = rows[i].opcode;
      return t;
    }
    t.expected[rows[i].pc] = rows[i].opcode;
    for (uint32_t k = 0; k < kSmpOpcodes[index].length; ++k) {
      const uint16_t a = static_cast<uint16_t>(rows[i].pc + k);
      t.code[a >> 3] = static_cast<uint8_t>(t.code[a >> 3] | 1u << (a & 7));
    }
  }
  smp_proof_tally(t);
  return t;
}
#endif

#ifdef VANTORIX_DRIVER_A_ROWS
namespace rows_a {
#include VANTORIX_DRIVER_A_ROWS
}
constexpr SmpProofTable kTableA = table_from_rows(rows_a::kRows, std::size(rows_a::kRows));
constexpr int kCompleteA = rows_a::kDerived;
#else
constexpr uint16_t kBootEntryA[] = {0xFFC0};  // the boot program's reset entry
constexpr SmpProofTable kTableA = smp_proof_derived(nullptr, kBootEntryA, 1);
constexpr int kCompleteA = 0;
#endif

#ifdef VANTORIX_DRIVER_B_ROWS
namespace rows_b {
#include VANTORIX_DRIVER_B_ROWS
}
constexpr SmpProofTable kTableB = table_from_rows(rows_b::kRows, std::size(rows_b::kRows));
constexpr int kCompleteB = rows_b::kDerived;
#else
constexpr SmpProofTable kTableB = smp_proof_derived(nullptr, nullptr, 0);  // no boot-program rows
constexpr int kCompleteB = 0;
#endif

#ifdef VANTORIX_DRIVER_C_ROWS
namespace rows_c {
#include VANTORIX_DRIVER_C_ROWS
}
constexpr SmpProofTable kTableC = table_from_rows(rows_c::kRows, std::size(rows_c::kRows));
constexpr int kCompleteC = rows_c::kDerived;
#else
constexpr uint16_t kBootEntryC[] = {0xFFC5};  // the boot program's direct-page clear loop
constexpr SmpProofTable kTableC = smp_proof_derived(nullptr, kBootEntryC, 1);
constexpr int kCompleteC = 0;
#endif

static_assert(kTableA.error == kProofOk && kTableB.error == kProofOk && kTableC.error == kProofOk);

}  // namespace

const SmpProofTable& kSmpProofDriverA = kTableA;
const SmpProofTable& kSmpProofDriverB = kTableB;
const SmpProofTable& kSmpProofDriverC = kTableC;
const int kSmpProofDriverAComplete = kCompleteA;
const int kSmpProofDriverBComplete = kCompleteB;
const int kSmpProofDriverCComplete = kCompleteC;

int smp_proof_check(const SmpProofTable* table, SmpState* s, uint16_t pc, uint8_t byte) {
  const uint8_t want = table->expected[pc];
  if (want != 0 && want == byte) {
    s->proved_instructions++;
    s->opcode = byte;
    return 1;
  }
  if (!s->failed) {
    s->failed = 1;
    s->fail_kind = want != 0 ? 2 : 1;
    s->fail_pc = pc;
    s->fail_expected = want != 0 ? want : 0xFF;
    s->fail_actual = byte;
  }
  s->cycle_budget = 0;
  return 0;
}

int smp_expected_opcode_driver_a(SmpState* s, uint16_t pc, uint8_t byte) { return smp_proof_check(&kTableA, s, pc, byte); }
int smp_expected_opcode_driver_b(SmpState* s, uint16_t pc, uint8_t byte) { return smp_proof_check(&kTableB, s, pc, byte); }
int smp_expected_opcode_driver_c(SmpState* s, uint16_t pc, uint8_t byte) { return smp_proof_check(&kTableC, s, pc, byte); }
