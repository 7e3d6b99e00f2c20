// The W65C816 instruction table: opcode -> kind, addressing form, length by context, cycles.
//
// Every width, length and cycle variant under E, M and X is derived from this one table.
#pragma once
#include <cstdint>

namespace recomp {

enum class Kind : uint8_t {
  ADC, AND, ASL, BCC, BCS, BEQ, BIT, BMI, BNE, BPL, BRA, BRK, BRL, BVC, BVS, CLC,
  CLD, CLI, CLV, CMP, COP, CPX, CPY, DEC, DEX, DEY, EOR, INC, INX, INY, JML, JMP,
  JSL, JSR, LDA, LDX, LDY, LSR, MVN, MVP, NOP, ORA, PEA, PEI, PER, PHA, PHB, PHD,
  PHK, PHP, PHX, PHY, PLA, PLB, PLD, PLP, PLX, PLY, REP, ROL, ROR, RTI, RTL, RTS,
  SBC, SEC, SED, SEI, SEP, STA, STP, STX, STY, STZ, TAX, TAY, TCD, TCS, TDC, TRB,
  TSB, TSC, TSX, TXA, TXS, TXY, TYA, TYX, WAI, WDM, XBA, XCE,
};
constexpr int kKinds = static_cast<int>(Kind::XCE) + 1;

enum class Mode : uint8_t {
  Implied,     // also the accumulator forms (ASL A)
  ImmM,        // immediate, 1 byte with M = 1, 2 bytes with M = 0
  ImmX,        // immediate, width by X
  Imm8,        // REP, SEP, WDM, BRK and COP signature byte
  Dp,          // dp
  DpX,         // dp,X
  DpY,         // dp,Y
  DpInd,       // (dp)
  DpIndX,      // (dp,X)
  DpIndY,      // (dp),Y
  DpIndLong,   // [dp]
  DpIndLongY,  // [dp],Y
  Abs,         // abs (also PEA's word)
  AbsX,        // abs,X
  AbsY,        // abs,Y
  Long,        // long (also JSL and JML)
  LongX,       // long,X
  Sr,          // sr,S
  SrIndY,      // (sr,S),Y
  Rel8,        // 8-bit branch displacement
  Rel16,       // 16-bit displacement (BRL, PER)
  AbsInd,      // (abs)
  AbsIndX,     // (abs,X)
  AbsIndLong,  // [abs]
  Block,       // MVN and MVP: destination bank, then source bank
};

// Operand form as counted and named in manifests: the addressing mode, with the accumulator forms
// (ASL A) apart from the implied ones, and the operands of jumps and calls apart from data
// addresses.
enum class Form : uint8_t {
  Implied, Accumulator, Imm, Dp, DpX, DpY, DpInd, DpIndX, DpIndY, DpIndLong, DpIndLongY, Abs, AbsX, AbsY,
  Long, LongX, Sr, SrIndY, Rel, Addr, AddrInd, AddrIndX, AddrIndLong, LongAddr, Block,
};
constexpr int kForms = static_cast<int>(Form::Block) + 1;

// Which status bit sets the operand width of a kind.
enum class Width : uint8_t { None, M, X };

// Processor context of a key: bits 27-25 of the ContextKey.
enum class Context : uint8_t { M0X0 = 0, M0X1 = 1, M1X0 = 2, M1X1 = 3, E = 7 };

inline bool ctx_m8(Context c) { return (static_cast<uint8_t>(c) & 2) != 0; }
inline bool ctx_x8(Context c) { return (static_cast<uint8_t>(c) & 1) != 0; }
inline bool ctx_emulation(Context c) { return c == Context::E; }
inline uint32_t ctx_bits(Context c) { return uint32_t(static_cast<uint8_t>(c)) << 25; }

// "M0X0", ... or "E"; parse returns 0 for an unknown name.
const char* context_name(Context c);
int context_parse(const char* text, Context* out);

struct OpcodeInfo {
  Kind kind;
  Mode mode;
  uint8_t cycles;  // base count: 8-bit operands, native mode, no page crossing, branch not taken
};

const OpcodeInfo& opcode_info(uint8_t opcode);
const char* kind_name(Kind kind);
// The kind of a mnemonic ("LDA"); 0 when none.
int kind_parse(const char* text, Kind* out);

Form operand_form(uint8_t opcode);
// "imm", "abs,X", "(dp),Y", "A", "addr", "long", ...; JSL and JML targets are "long" as well.
const char* form_name(Form form);
// True for the forms whose operand is a data address (dp, abs, long and their indexed and
// indirect variants), not a jump or call target.
bool form_is_memory(Form form);
Width kind_width(Kind kind);

// Instruction length in bytes under a context.
unsigned instruction_length(uint8_t opcode, Context c);

// Cycle-table value: the base count with one more cycle for each 16-bit memory operand (two for
// a 16-bit read-modify-write), one more for index loads, stores, compares, pushes and pulls with
// 16-bit index registers, the indexed page-crossing cycle always counted for reads, the
// direct-page low-byte cycle never, and conditional branches counted as taken.
unsigned instruction_cycles(uint8_t opcode, Context c);

// Read-modify-write kinds on memory (INC, DEC, ASL, LSR, ROL, ROR, TSB, TRB).
bool kind_is_rmw(Kind kind);
// The stack bytes an instruction of the kind pushes (positive) or pulls (negative) under c.
int stack_move(Kind k, Context c);
// Conditional branches, with the P mask tested and whether a set bit takes the branch.
bool kind_is_branch(Kind kind, uint8_t* mask, bool* taken_when_set);

}  // namespace recomp
