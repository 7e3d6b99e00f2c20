// Sound-driver proof tables: which program counters of a driver are proved instruction starts,
// with their opcodes, and which audio-RAM bytes hold proved code. A table is derived from a
// driver's bytes and entry points by following its direct control flow; the derivation is
// constexpr so the built-in tables are computed by the compiler.
#pragma once
#include <cstddef>
#include <cstdint>

// The console's 64-byte S-SMP boot program at $FFC0-$FFFF.
inline constexpr uint8_t kSmpIplRom[64] = {
    0xCD, 0xEF, 0xBD, 0xE8, 0x00, 0xC6, 0x1D, 0xD0, 0xFC, 0x8F, 0xAA, 0xF4, 0x8F, 0xBB, 0xF5, 0x78,
    0xCC, 0xF4, 0xD0, 0xFB, 0x2F, 0x19, 0xEB, 0xF4, 0xD0, 0xFC, 0x7E, 0xF4, 0xD0, 0x0B, 0xE4, 0xF5,
    0xCB, 0xF4, 0xD7, 0x00, 0xFC, 0xD0, 0xF3, 0xAB, 0x01, 0x10, 0xEF, 0x7E, 0xF4, 0x10, 0xEB, 0xBA,
    0xF6, 0xDA, 0x00, 0xBA, 0xF4, 0xC4, 0xF4, 0xDD, 0x5D, 0xD0, 0xDB, 0x1F, 0x00, 0x00, 0xC0, 0xFF,
};

// How an instruction continues.
enum : uint8_t {
  kFlowNext = 0,    // falls through
  kFlowBranch = 1,  // both the next instruction and the relative target (last operand byte)
  kFlowBra = 2,     // relative target only
  kFlowJump = 3,    // absolute target only
  kFlowCall = 4,    // absolute target and the next instruction
  kFlowEnd = 5,     // RET, JMP [!abs+X]: the path ends
};

// Driver letters of the opcode sets.
enum : uint8_t { kDriverA = 1, kDriverB = 2, kDriverC = 4 };

struct SmpOpcodeInfo {
  uint8_t opcode;
  uint8_t length;  // bytes with the opcode
  uint8_t flow;
  uint8_t drivers;  // kDriver* bits
  uint8_t staged;   // executed in resumable stages
  const char* name;
};

// The 135 opcodes that any driver's interpreter handles.
inline constexpr SmpOpcodeInfo kSmpOpcodes[] = {
    {0x04, 2, kFlowNext, 6, 0, "OR A,dp"},        {0x05, 3, kFlowNext, 6, 0, "OR A,!abs"},
    {0x08, 2, kFlowNext, 7, 0, "OR A,#imm"},      {0x09, 3, kFlowNext, 7, 0, "OR dp,dp"},
    {0x0B, 2, kFlowNext, 7, 0, "ASL dp"},         {0x0D, 1, kFlowNext, 6, 0, "PUSH PSW"},
    {0x0E, 3, kFlowNext, 1, 0, "TSET1 !abs"},     {0x10, 2, kFlowBranch, 7, 0, "BPL rel"},
    {0x13, 3, kFlowBranch, 5, 0, "BBC dp.0,rel"}, {0x1A, 2, kFlowNext, 6, 0, "DECW dp"},
    {0x1C, 1, kFlowNext, 7, 0, "ASL A"},          {0x1D, 1, kFlowNext, 7, 0, "DEC X"},
    {0x1F, 3, kFlowEnd, 5, 0, "JMP [!abs+X]"},    {0x20, 1, kFlowNext, 7, 0, "CLRP"},
    {0x23, 3, kFlowBranch, 4, 0, "BBS dp.1,rel"}, {0x24, 2, kFlowNext, 7, 0, "AND A,dp"},
    {0x25, 3, kFlowNext, 6, 0, "AND A,!abs"},     {0x28, 2, kFlowNext, 7, 0, "AND A,#imm"},
    {0x2B, 2, kFlowNext, 7, 0, "ROL dp"},         {0x2D, 1, kFlowNext, 7, 0, "PUSH A"},
    {0x2F, 2, kFlowBra, 7, 0, "BRA rel"},         {0x30, 2, kFlowBranch, 7, 0, "BMI rel"},
    {0x33, 3, kFlowBranch, 1, 0, "BBC dp.1,rel"}, {0x3A, 2, kFlowNext, 7, 0, "INCW dp"},
    {0x3C, 1, kFlowNext, 6, 0, "ROL A"},          {0x3D, 1, kFlowNext, 7, 0, "INC X"},
    {0x3E, 2, kFlowNext, 6, 0, "CMP X,dp"},       {0x3F, 3, kFlowCall, 7, 0, "CALL !abs"},
    {0x44, 2, kFlowNext, 3, 0, "EOR A,dp"},       {0x45, 3, kFlowNext, 6, 0, "EOR A,!abs"},
    {0x48, 2, kFlowNext, 7, 0, "EOR A,#imm"},     {0x4B, 2, kFlowNext, 7, 0, "LSR dp"},
    {0x4D, 1, kFlowNext, 7, 0, "PUSH X"},         {0x4E, 3, kFlowNext, 1, 0, "TCLR1 !abs"},
    {0x5A, 2, kFlowNext, 6, 0, "CMPW YA,dp"},     {0x5C, 1, kFlowNext, 7, 0, "LSR A"},
    {0x5D, 1, kFlowNext, 7, 0, "MOV X,A"},        {0x5F, 3, kFlowJump, 7, 0, "JMP !abs"},
    {0x60, 1, kFlowNext, 7, 0, "CLRC"},           {0x64, 2, kFlowNext, 7, 0, "CMP A,dp"},
    {0x68, 2, kFlowNext, 7, 0, "CMP A,#imm"},     {0x69, 3, kFlowNext, 1, 0, "CMP dp,dp"},
    {0x6B, 2, kFlowNext, 1, 0, "ROR dp"},         {0x6D, 1, kFlowNext, 7, 0, "PUSH Y"},
    {0x6E, 3, kFlowBranch, 1, 0, "DBNZ dp,rel"},  {0x6F, 1, kFlowEnd, 7, 0, "RET"},
    {0x75, 3, kFlowNext, 7, 0, "CMP A,!abs+X"},   {0x78, 3, kFlowNext, 7, 0, "CMP dp,#imm"},
    {0x7A, 2, kFlowNext, 7, 0, "ADDW YA,dp"},     {0x7C, 1, kFlowNext, 7, 0, "ROR A"},
    {0x7D, 1, kFlowNext, 7, 0, "MOV A,X"},        {0x7E, 2, kFlowNext, 7, 1, "CMP Y,dp"},
    {0x80, 1, kFlowNext, 7, 0, "SETC"},           {0x84, 2, kFlowNext, 7, 0, "ADC A,dp"},
    {0x85, 3, kFlowNext, 6, 0, "ADC A,!abs"},     {0x88, 2, kFlowNext, 7, 0, "ADC A,#imm"},
    {0x8B, 2, kFlowNext, 7, 0, "DEC dp"},         {0x8D, 2, kFlowNext, 7, 0, "MOV Y,#imm"},
    {0x8E, 1, kFlowNext, 6, 0, "POP PSW"},        {0x8F, 3, kFlowNext, 7, 1, "MOV dp,#imm"},
    {0x90, 2, kFlowBranch, 7, 0, "BCC rel"},      {0x95, 3, kFlowNext, 7, 0, "ADC A,!abs+X"},
    {0x96, 3, kFlowNext, 1, 0, "ADC A,!abs+Y"},   {0x97, 2, kFlowNext, 1, 0, "ADC A,[dp]+Y"},
    {0x98, 3, kFlowNext, 1, 0, "ADC dp,#imm"},    {0x9A, 2, kFlowNext, 1, 0, "SUBW YA,dp"},
    {0x9B, 2, kFlowNext, 7, 0, "DEC dp+X"},       {0x9C, 1, kFlowNext, 7, 0, "DEC A"},
    {0x9E, 1, kFlowNext, 7, 0, "DIV YA,X"},       {0x9F, 1, kFlowNext, 7, 0, "XCN A"},
    {0xA2, 2, kFlowNext, 1, 0, "SET1 dp.5"},      {0xA3, 3, kFlowBranch, 4, 0, "BBS dp.5,rel"},
    {0xA5, 3, kFlowNext, 6, 0, "SBC A,!abs"},     {0xA8, 2, kFlowNext, 7, 0, "SBC A,#imm"},
    {0xAA, 3, kFlowNext, 2, 1, "MOV1 C,mem.bit"}, {0xAB, 2, kFlowNext, 7, 0, "INC dp"},
    {0xAD, 2, kFlowNext, 1, 0, "CMP Y,#imm"},     {0xAE, 1, kFlowNext, 7, 0, "POP A"},
    {0xAF, 1, kFlowNext, 7, 1, "MOV (X)+,A"},     {0xB0, 2, kFlowBranch, 7, 0, "BCS rel"},
    {0xB2, 2, kFlowNext, 1, 0, "CLR1 dp.5"},      {0xB3, 3, kFlowBranch, 4, 0, "BBC dp.5,rel"},
    {0xB5, 3, kFlowNext, 1, 0, "SBC A,!abs+X"},   {0xB6, 3, kFlowNext, 1, 0, "SBC A,!abs+Y"},
    {0xBA, 2, kFlowNext, 7, 1, "MOVW YA,dp"},     {0xBB, 2, kFlowNext, 1, 0, "INC dp+X"},
    {0xBC, 1, kFlowNext, 7, 0, "INC A"},          {0xBD, 1, kFlowNext, 7, 0, "MOV SP,X"},
    {0xC3, 3, kFlowBranch, 4, 0, "BBS dp.6,rel"}, {0xC4, 2, kFlowNext, 7, 1, "MOV dp,A"},
    {0xC5, 3, kFlowNext, 7, 1, "MOV !abs,A"},     {0xC6, 1, kFlowNext, 5, 1, "MOV (X),A"},
    {0xC8, 2, kFlowNext, 7, 0, "CMP X,#imm"},     {0xC9, 3, kFlowNext, 1, 1, "MOV !abs,X"},
    {0xCB, 2, kFlowNext, 7, 1, "MOV dp,Y"},       {0xCC, 3, kFlowNext, 1, 1, "MOV !abs,Y"},
    {0xCD, 2, kFlowNext, 7, 0, "MOV X,#imm"},     {0xCE, 1, kFlowNext, 7, 0, "POP X"},
    {0xCF, 1, kFlowNext, 7, 0, "MUL YA"},         {0xD0, 2, kFlowBranch, 7, 0, "BNE rel"},
    {0xD3, 3, kFlowBranch, 4, 0, "BBC dp.6,rel"}, {0xD4, 2, kFlowNext, 7, 1, "MOV dp+X,A"},
    {0xD5, 3, kFlowNext, 7, 1, "MOV !abs+X,A"},   {0xD6, 3, kFlowNext, 7, 1, "MOV !abs+Y,A"},
    {0xD7, 2, kFlowNext, 7, 1, "MOV [dp]+Y,A"},   {0xD8, 2, kFlowNext, 7, 1, "MOV dp,X"},
    {0xDA, 2, kFlowNext, 7, 1, "MOVW dp,YA"},     {0xDB, 2, kFlowNext, 6, 1, "MOV dp+X,Y"},
    {0xDC, 1, kFlowNext, 7, 0, "DEC Y"},          {0xDD, 1, kFlowNext, 7, 0, "MOV A,Y"},
    {0xDE, 3, kFlowBranch, 1, 0, "CBNE dp+X,rel"}, {0xE2, 2, kFlowNext, 1, 0, "SET1 dp.7"},
    {0xE3, 3, kFlowBranch, 1, 0, "BBS dp.7,rel"}, {0xE4, 2, kFlowNext, 7, 1, "MOV A,dp"},
    {0xE5, 3, kFlowNext, 7, 1, "MOV A,!abs"},     {0xE6, 1, kFlowNext, 1, 1, "MOV A,(X)"},
    {0xE7, 2, kFlowNext, 1, 1, "MOV A,[dp+X]"},   {0xE8, 2, kFlowNext, 7, 0, "MOV A,#imm"},
    {0xEB, 2, kFlowNext, 7, 1, "MOV Y,dp"},       {0xEC, 3, kFlowNext, 1, 1, "MOV Y,!abs"},
    {0xED, 1, kFlowNext, 7, 0, "NOTC"},           {0xEE, 1, kFlowNext, 7, 0, "POP Y"},
    {0xF0, 2, kFlowBranch, 7, 0, "BEQ rel"},      {0xF2, 2, kFlowNext, 1, 0, "CLR1 dp.7"},
    {0xF3, 3, kFlowBranch, 1, 0, "BBC dp.7,rel"}, {0xF4, 2, kFlowNext, 7, 1, "MOV A,dp+X"},
    {0xF5, 3, kFlowNext, 7, 1, "MOV A,!abs+X"},   {0xF6, 3, kFlowNext, 7, 1, "MOV A,!abs+Y"},
    {0xF7, 2, kFlowNext, 7, 1, "MOV A,[dp]+Y"},   {0xF8, 2, kFlowNext, 5, 1, "MOV X,dp"},
    {0xFA, 3, kFlowNext, 6, 1, "MOV dp,dp"},      {0xFB, 2, kFlowNext, 7, 1, "MOV Y,dp+X"},
    {0xFC, 1, kFlowNext, 7, 0, "INC Y"},          {0xFD, 1, kFlowNext, 7, 0, "MOV Y,A"},
    {0xFE, 2, kFlowBranch, 7, 0, "DBNZ Y,rel"},
};
inline constexpr size_t kSmpOpcodeCount = sizeof kSmpOpcodes / sizeof kSmpOpcodes[0];

// The index of an opcode in kSmpOpcodes, or -1 when no driver holds it.
constexpr int smp_opcode_index(uint8_t op) {
  for (size_t i = 0; i < kSmpOpcodeCount; ++i)
    if (kSmpOpcodes[i].opcode == op) return static_cast<int>(i);
  return -1;
}

// The entry of an opcode, or null when no driver holds it.
inline const SmpOpcodeInfo* smp_opcode_info(uint8_t op) {
  const int i = smp_opcode_index(op);
  return i < 0 ? nullptr : &kSmpOpcodes[i];
}

// Derivation errors.
enum : int32_t { kProofOk = 0, kProofUnknownOpcode = 1, kProofOverlap = 2 };

// One driver's proof: the dense table doubles as the driver descriptor an instance runs on.
struct SmpProofTable {
  uint8_t expected[65536];  // proved opcode at each instruction start; 0 = none (NOP is in no set)
  uint8_t code[8192];       // bit (a & 7) of byte a >> 3: byte a belongs to a proved instruction
  uint8_t opcodes[256];     // 1 for each opcode of the table: the handlers the copy runs
  uint32_t starts;          // proved instruction starts
  uint32_t ipl_starts;      // of them in $FFC0-$FFFF
  uint32_t code_bytes;      // bytes marked in `code`
  uint32_t code_runs;       // contiguous runs of them
  uint32_t opcode_count;
  uint32_t staged_count;    // opcodes of the set executed in stages
  int32_t error;            // kProof*
  uint16_t error_pc;        // the instruction that failed the derivation
  uint8_t error_byte;
};

// The byte a driver image holds at `a`, with the boot program over $FFC0-$FFFF.
constexpr uint8_t smp_proof_byte(const uint8_t* image, uint16_t a) {
  if (a >= 0xFFC0) return kSmpIplRom[a - 0xFFC0];
  return image != nullptr ? image[a] : 0;
}

// Fills the counts and the opcode set of a table from its starts and code bytes.
constexpr void smp_proof_tally(SmpProofTable& t) {
  bool in_run = false;
  for (uint32_t a = 0; a < 65536; ++a) {
    const bool c = (t.code[a >> 3] >> (a & 7) & 1) != 0;
    if (c) t.code_bytes++;
    if (c && !in_run) t.code_runs++;
    in_run = c;
    const uint8_t op = t.expected[a];
    if (op == 0) continue;
    t.starts++;
    if (a >= 0xFFC0) t.ipl_starts++;
    if (!t.opcodes[op]) {
      t.opcodes[op] = 1;
      t.opcode_count++;
      if (kSmpOpcodes[smp_opcode_index(op)].staged) t.staged_count++;
    }
  }
}

// Derives the table of the instruction starts reachable from the `count` entries (any number)
// in `image` (65,536 bytes, or null for an empty audio RAM). On an opcode outside the 135 or
// overlapping instructions, `error` is set and the table holds what was found up to then.
constexpr void smp_proof_derive(SmpProofTable& t, const uint8_t* image, const uint16_t* entries, size_t count) {
  for (uint8_t& b : t.expected) b = 0;
  for (uint8_t& b : t.code) b = 0;
  for (uint8_t& b : t.opcodes) b = 0;
  t.starts = t.ipl_starts = t.code_bytes = t.code_runs = t.opcode_count = t.staged_count = 0;
  t.error = kProofOk;
  t.error_pc = 0;
  t.error_byte = 0;
  // The entries are followed one at a time; each proved start takes one slot and pushes at
  // most two successors, so the stack never holds more than one slot per address and one more.
  uint16_t stack[65536 + 2] = {};
  size_t top = 0;
  size_t next_entry = 0;
  auto covered = [&t](uint16_t a) { return (t.code[a >> 3] >> (a & 7) & 1) != 0; };
  while (t.error == kProofOk) {
    if (top == 0) {
      if (next_entry == count) break;
      stack[top++] = entries[next_entry++];
    }
    const uint16_t pc = stack[--top];
    if (t.expected[pc] != 0) continue;  // already a proved start
    const uint8_t op = smp_proof_byte(image, pc);
    const int index = smp_opcode_index(op);
    if (index < 0 || covered(pc)) {
      t.error = index < 0 ? kProofUnknownOpcode : kProofOverlap;
      t.error_pc = pc;
      t.error_byte = op;
      break;
    }
    const SmpOpcodeInfo& info = kSmpOpcodes[index];
    for (uint32_t k = 1; k < info.length; ++k) {
      const uint16_t a = static_cast<uint16_t>(pc + k);
      if (covered(a) || t.expected[a] != 0) {
        t.error = kProofOverlap;
        t.error_pc = pc;
        t.error_byte = op;
      }
    }
    if (t.error != kProofOk) break;
    t.expected[pc] = op;
    for (uint32_t k = 0; k < info.length; ++k) {
      const uint16_t a = static_cast<uint16_t>(pc + k);
      t.code[a >> 3] = static_cast<uint8_t>(t.code[a >> 3] | 1u << (a & 7));
    }
    const uint16_t next = static_cast<uint16_t>(pc + info.length);
    const uint16_t rel = static_cast<uint16_t>(next + static_cast<int8_t>(smp_proof_byte(image, static_cast<uint16_t>(next - 1))));
    const uint16_t abs = static_cast<uint16_t>(smp_proof_byte(image, static_cast<uint16_t>(pc + 1)) |
                                               smp_proof_byte(image, static_cast<uint16_t>(pc + 2)) << 8);
    switch (info.flow) {
      case kFlowNext: stack[top++] = next; break;
      case kFlowBranch: stack[top++] = next; stack[top++] = rel; break;
      case kFlowBra: stack[top++] = rel; break;
      case kFlowJump: stack[top++] = abs; break;
      case kFlowCall: stack[top++] = next; stack[top++] = abs; break;
      default: break;
    }
  }
  smp_proof_tally(t);
}

constexpr SmpProofTable smp_proof_derived(const uint8_t* image, const uint16_t* entries, size_t count) {
  SmpProofTable t{};
  smp_proof_derive(t, image, entries, count);
  return t;
}

// The built-in tables, one per driver; `smp_proof_table_has_driver_*` tells whether the
// driver's own code is in it (1) or only boot-program rows (0).
extern const SmpProofTable& kSmpProofDriverA;
extern const SmpProofTable& kSmpProofDriverB;
extern const SmpProofTable& kSmpProofDriverC;
extern const int kSmpProofDriverAComplete;
extern const int kSmpProofDriverBComplete;
extern const int kSmpProofDriverCComplete;

struct SmpState;

// Proof check of one fetch against a table: 1 when proved; else latches kind 1 or 2 (when no
// failure is latched yet), zeroes the cycle budget and returns 0.
int smp_proof_check(const SmpProofTable* table, SmpState* state, uint16_t pc, uint8_t byte);
int smp_expected_opcode_driver_a(SmpState* state, uint16_t pc, uint8_t byte);
int smp_expected_opcode_driver_b(SmpState* state, uint16_t pc, uint8_t byte);
int smp_expected_opcode_driver_c(SmpState* state, uint16_t pc, uint8_t byte);
