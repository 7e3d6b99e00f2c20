#include "recomp/opcodes.h"

#include <cstring>

namespace recomp {

namespace {

using K = Kind;
using M = Mode;

// Indexed by opcode. Base cycles follow the datasheet for 8-bit operands in native mode.
const OpcodeInfo kTable[256] = {
    /* 00 */ {K::BRK, M::Imm8, 8},       {K::ORA, M::DpIndX, 6},    {K::COP, M::Imm8, 8},      {K::ORA, M::Sr, 4},
    /* 04 */ {K::TSB, M::Dp, 5},         {K::ORA, M::Dp, 3},        {K::ASL, M::Dp, 5},        {K::ORA, M::DpIndLong, 6},
    /* 08 */ {K::PHP, M::Implied, 3},    {K::ORA, M::ImmM, 2},      {K::ASL, M::Implied, 2},   {K::PHD, M::Implied, 4},
    /* 0C */ {K::TSB, M::Abs, 6},        {K::ORA, M::Abs, 4},       {K::ASL, M::Abs, 6},       {K::ORA, M::Long, 5},
    /* 10 */ {K::BPL, M::Rel8, 2},       {K::ORA, M::DpIndY, 5},    {K::ORA, M::DpInd, 5},     {K::ORA, M::SrIndY, 7},
    /* 14 */ {K::TRB, M::Dp, 5},         {K::ORA, M::DpX, 4},       {K::ASL, M::DpX, 6},       {K::ORA, M::DpIndLongY, 6},
    /* 18 */ {K::CLC, M::Implied, 2},    {K::ORA, M::AbsY, 4},      {K::INC, M::Implied, 2},   {K::TCS, M::Implied, 2},
    /* 1C */ {K::TRB, M::Abs, 6},        {K::ORA, M::AbsX, 4},      {K::ASL, M::AbsX, 7},      {K::ORA, M::LongX, 5},
    /* 20 */ {K::JSR, M::Abs, 6},        {K::AND, M::DpIndX, 6},    {K::JSL, M::Long, 8},      {K::AND, M::Sr, 4},
    /* 24 */ {K::BIT, M::Dp, 3},         {K::AND, M::Dp, 3},        {K::ROL, M::Dp, 5},        {K::AND, M::DpIndLong, 6},
    /* 28 */ {K::PLP, M::Implied, 4},    {K::AND, M::ImmM, 2},      {K::ROL, M::Implied, 2},   {K::PLD, M::Implied, 5},
    /* 2C */ {K::BIT, M::Abs, 4},        {K::AND, M::Abs, 4},       {K::ROL, M::Abs, 6},       {K::AND, M::Long, 5},
    /* 30 */ {K::BMI, M::Rel8, 2},       {K::AND, M::DpIndY, 5},    {K::AND, M::DpInd, 5},     {K::AND, M::SrIndY, 7},
    /* 34 */ {K::BIT, M::DpX, 4},        {K::AND, M::DpX, 4},       {K::ROL, M::DpX, 6},       {K::AND, M::DpIndLongY, 6},
    /* 38 */ {K::SEC, M::Implied, 2},    {K::AND, M::AbsY, 4},      {K::DEC, M::Implied, 2},   {K::TSC, M::Implied, 2},
    /* 3C */ {K::BIT, M::AbsX, 4},       {K::AND, M::AbsX, 4},      {K::ROL, M::AbsX, 7},      {K::AND, M::LongX, 5},
    /* 40 */ {K::RTI, M::Implied, 7},    {K::EOR, M::DpIndX, 6},    {K::WDM, M::Imm8, 2},      {K::EOR, M::Sr, 4},
    /* 44 */ {K::MVP, M::Block, 7},      {K::EOR, M::Dp, 3},        {K::LSR, M::Dp, 5},        {K::EOR, M::DpIndLong, 6},
    /* 48 */ {K::PHA, M::Implied, 3},    {K::EOR, M::ImmM, 2},      {K::LSR, M::Implied, 2},   {K::PHK, M::Implied, 3},
    /* 4C */ {K::JMP, M::Abs, 3},        {K::EOR, M::Abs, 4},       {K::LSR, M::Abs, 6},       {K::EOR, M::Long, 5},
    /* 50 */ {K::BVC, M::Rel8, 2},       {K::EOR, M::DpIndY, 5},    {K::EOR, M::DpInd, 5},     {K::EOR, M::SrIndY, 7},
    /* 54 */ {K::MVN, M::Block, 7},      {K::EOR, M::DpX, 4},       {K::LSR, M::DpX, 6},       {K::EOR, M::DpIndLongY, 6},
    /* 58 */ {K::CLI, M::Implied, 2},    {K::EOR, M::AbsY, 4},      {K::PHY, M::Implied, 3},   {K::TCD, M::Implied, 2},
    /* 5C */ {K::JML, M::Long, 4},       {K::EOR, M::AbsX, 4},      {K::LSR, M::AbsX, 7},      {K::EOR, M::LongX, 5},
    /* 60 */ {K::RTS, M::Implied, 6},    {K::ADC, M::DpIndX, 6},    {K::PER, M::Rel16, 6},     {K::ADC, M::Sr, 4},
    /* 64 */ {K::STZ, M::Dp, 3},         {K::ADC, M::Dp, 3},        {K::ROR, M::Dp, 5},        {K::ADC, M::DpIndLong, 6},
    /* 68 */ {K::PLA, M::Implied, 4},    {K::ADC, M::ImmM, 2},      {K::ROR, M::Implied, 2},   {K::RTL, M::Implied, 6},
    /* 6C */ {K::JMP, M::AbsInd, 5},     {K::ADC, M::Abs, 4},       {K::ROR, M::Abs, 6},       {K::ADC, M::Long, 5},
    /* 70 */ {K::BVS, M::Rel8, 2},       {K::ADC, M::DpIndY, 5},    {K::ADC, M::DpInd, 5},     {K::ADC, M::SrIndY, 7},
    /* 74 */ {K::STZ, M::DpX, 4},        {K::ADC, M::DpX, 4},       {K::ROR, M::DpX, 6},       {K::ADC, M::DpIndLongY, 6},
    /* 78 */ {K::SEI, M::Implied, 2},    {K::ADC, M::AbsY, 4},      {K::PLY, M::Implied, 4},   {K::TDC, M::Implied, 2},
    /* 7C */ {K::JMP, M::AbsIndX, 6},    {K::ADC, M::AbsX, 4},      {K::ROR, M::AbsX, 7},      {K::ADC, M::LongX, 5},
    /* 80 */ {K::BRA, M::Rel8, 3},       {K::STA, M::DpIndX, 6},    {K::BRL, M::Rel16, 4},     {K::STA, M::Sr, 4},
    /* 84 */ {K::STY, M::Dp, 3},         {K::STA, M::Dp, 3},        {K::STX, M::Dp, 3},        {K::STA, M::DpIndLong, 6},
    /* 88 */ {K::DEY, M::Implied, 2},    {K::BIT, M::ImmM, 2},      {K::TXA, M::Implied, 2},   {K::PHB, M::Implied, 3},
    /* 8C */ {K::STY, M::Abs, 4},        {K::STA, M::Abs, 4},       {K::STX, M::Abs, 4},       {K::STA, M::Long, 5},
    /* 90 */ {K::BCC, M::Rel8, 2},       {K::STA, M::DpIndY, 6},    {K::STA, M::DpInd, 5},     {K::STA, M::SrIndY, 7},
    /* 94 */ {K::STY, M::DpX, 4},        {K::STA, M::DpX, 4},       {K::STX, M::DpY, 4},       {K::STA, M::DpIndLongY, 6},
    /* 98 */ {K::TYA, M::Implied, 2},    {K::STA, M::AbsY, 5},      {K::TXS, M::Implied, 2},   {K::TXY, M::Implied, 2},
    /* 9C */ {K::STZ, M::Abs, 4},        {K::STA, M::AbsX, 5},      {K::STZ, M::AbsX, 5},      {K::STA, M::LongX, 5},
    /* A0 */ {K::LDY, M::ImmX, 2},       {K::LDA, M::DpIndX, 6},    {K::LDX, M::ImmX, 2},      {K::LDA, M::Sr, 4},
    /* A4 */ {K::LDY, M::Dp, 3},         {K::LDA, M::Dp, 3},        {K::LDX, M::Dp, 3},        {K::LDA, M::DpIndLong, 6},
    /* A8 */ {K::TAY, M::Implied, 2},    {K::LDA, M::ImmM, 2},      {K::TAX, M::Implied, 2},   {K::PLB, M::Implied, 4},
    /* AC */ {K::LDY, M::Abs, 4},        {K::LDA, M::Abs, 4},       {K::LDX, M::Abs, 4},       {K::LDA, M::Long, 5},
    /* B0 */ {K::BCS, M::Rel8, 2},       {K::LDA, M::DpIndY, 5},    {K::LDA, M::DpInd, 5},     {K::LDA, M::SrIndY, 7},
    /* B4 */ {K::LDY, M::DpX, 4},        {K::LDA, M::DpX, 4},       {K::LDX, M::DpY, 4},       {K::LDA, M::DpIndLongY, 6},
    /* B8 */ {K::CLV, M::Implied, 2},    {K::LDA, M::AbsY, 4},      {K::TSX, M::Implied, 2},   {K::TYX, M::Implied, 2},
    /* BC */ {K::LDY, M::AbsX, 4},       {K::LDA, M::AbsX, 4},      {K::LDX, M::AbsY, 4},      {K::LDA, M::LongX, 5},
    /* C0 */ {K::CPY, M::ImmX, 2},       {K::CMP, M::DpIndX, 6},    {K::REP, M::Imm8, 3},      {K::CMP, M::Sr, 4},
    /* C4 */ {K::CPY, M::Dp, 3},         {K::CMP, M::Dp, 3},        {K::DEC, M::Dp, 5},        {K::CMP, M::DpIndLong, 6},
    /* C8 */ {K::INY, M::Implied, 2},    {K::CMP, M::ImmM, 2},      {K::DEX, M::Implied, 2},   {K::WAI, M::Implied, 3},
    /* CC */ {K::CPY, M::Abs, 4},        {K::CMP, M::Abs, 4},       {K::DEC, M::Abs, 6},       {K::CMP, M::Long, 5},
    /* D0 */ {K::BNE, M::Rel8, 2},       {K::CMP, M::DpIndY, 5},    {K::CMP, M::DpInd, 5},     {K::CMP, M::SrIndY, 7},
    /* D4 */ {K::PEI, M::Dp, 6},         {K::CMP, M::DpX, 4},       {K::DEC, M::DpX, 6},       {K::CMP, M::DpIndLongY, 6},
    /* D8 */ {K::CLD, M::Implied, 2},    {K::CMP, M::AbsY, 4},      {K::PHX, M::Implied, 3},   {K::STP, M::Implied, 3},
    /* DC */ {K::JML, M::AbsIndLong, 6}, {K::CMP, M::AbsX, 4},      {K::DEC, M::AbsX, 7},      {K::CMP, M::LongX, 5},
    /* E0 */ {K::CPX, M::ImmX, 2},       {K::SBC, M::DpIndX, 6},    {K::SEP, M::Imm8, 3},      {K::SBC, M::Sr, 4},
    /* E4 */ {K::CPX, M::Dp, 3},         {K::SBC, M::Dp, 3},        {K::INC, M::Dp, 5},        {K::SBC, M::DpIndLong, 6},
    /* E8 */ {K::INX, M::Implied, 2},    {K::SBC, M::ImmM, 2},      {K::NOP, M::Implied, 2},   {K::XBA, M::Implied, 3},
    /* EC */ {K::CPX, M::Abs, 4},        {K::SBC, M::Abs, 4},       {K::INC, M::Abs, 6},       {K::SBC, M::Long, 5},
    /* F0 */ {K::BEQ, M::Rel8, 2},       {K::SBC, M::DpIndY, 5},    {K::SBC, M::DpInd, 5},     {K::SBC, M::SrIndY, 7},
    /* F4 */ {K::PEA, M::Abs, 5},        {K::SBC, M::DpX, 4},       {K::INC, M::DpX, 6},       {K::SBC, M::DpIndLongY, 6},
    /* F8 */ {K::SED, M::Implied, 2},    {K::SBC, M::AbsY, 4},      {K::PLX, M::Implied, 4},   {K::XCE, M::Implied, 2},
    /* FC */ {K::JSR, M::AbsIndX, 8},    {K::SBC, M::AbsX, 4},      {K::INC, M::AbsX, 7},      {K::SBC, M::LongX, 5},
};

const char* const kKindNames[] = {
    "ADC", "AND", "ASL", "BCC", "BCS", "BEQ", "BIT", "BMI", "BNE", "BPL", "BRA", "BRK", "BRL", "BVC", "BVS", "CLC",
    "CLD", "CLI", "CLV", "CMP", "COP", "CPX", "CPY", "DEC", "DEX", "DEY", "EOR", "INC", "INX", "INY", "JML", "JMP",
    "JSL", "JSR", "LDA", "LDX", "LDY", "LSR", "MVN", "MVP", "NOP", "ORA", "PEA", "PEI", "PER", "PHA", "PHB", "PHD",
    "PHK", "PHP", "PHX", "PHY", "PLA", "PLB", "PLD", "PLP", "PLX", "PLY", "REP", "ROL", "ROR", "RTI", "RTL", "RTS",
    "SBC", "SEC", "SED", "SEI", "SEP", "STA", "STP", "STX", "STY", "STZ", "TAX", "TAY", "TCD", "TCS", "TDC", "TRB",
    "TSB", "TSC", "TSX", "TXA", "TXS", "TXY", "TYA", "TYX", "WAI", "WDM", "XBA", "XCE",
};
static_assert(sizeof kKindNames / sizeof kKindNames[0] == static_cast<size_t>(Kind::XCE) + 1);

bool is_read_kind(Kind k) {
  switch (k) {
    case K::ADC: case K::AND: case K::BIT: case K::CMP: case K::EOR: case K::LDA: case K::ORA: case K::SBC:
    case K::LDX: case K::LDY: return true;
    default: return false;
  }
}

bool has_memory_operand(Mode m) {
  return m != M::Implied && m != M::Imm8 && m != M::Rel8 && m != M::Rel16 && m != M::Block && m != M::ImmM &&
         m != M::ImmX;
}

}  // namespace

const char* context_name(Context c) {
  switch (c) {
    case Context::M0X0: return "M0X0";
    case Context::M0X1: return "M0X1";
    case Context::M1X0: return "M1X0";
    case Context::M1X1: return "M1X1";
    case Context::E: return "E";
  }
  return "?";
}

int context_parse(const char* text, Context* out) {
  static const Context all[] = {Context::M0X0, Context::M0X1, Context::M1X0, Context::M1X1, Context::E};
  for (Context c : all) {
    if (std::strcmp(text, context_name(c)) == 0) {
      *out = c;
      return 1;
    }
  }
  return 0;
}

const OpcodeInfo& opcode_info(uint8_t opcode) { return kTable[opcode]; }

const char* kind_name(Kind kind) { return kKindNames[static_cast<size_t>(kind)]; }

int kind_parse(const char* text, Kind* out) {
  for (int k = 0; k < kKinds; ++k)
    if (std::strcmp(text, kKindNames[k]) == 0) {
      *out = Kind(k);
      return 1;
    }
  return 0;
}

Form operand_form(uint8_t opcode) {
  const OpcodeInfo& info = kTable[opcode];
  const bool transfer = info.kind == K::JMP || info.kind == K::JSR || info.kind == K::JML || info.kind == K::JSL;
  switch (info.mode) {
    case M::Implied:
      switch (info.kind) {
        case K::ASL: case K::LSR: case K::ROL: case K::ROR: case K::INC: case K::DEC: return Form::Accumulator;
        default: return Form::Implied;
      }
    case M::ImmM: case M::ImmX: case M::Imm8: return Form::Imm;
    case M::Dp: return Form::Dp;
    case M::DpX: return Form::DpX;
    case M::DpY: return Form::DpY;
    case M::DpInd: return Form::DpInd;
    case M::DpIndX: return Form::DpIndX;
    case M::DpIndY: return Form::DpIndY;
    case M::DpIndLong: return Form::DpIndLong;
    case M::DpIndLongY: return Form::DpIndLongY;
    case M::Abs: return transfer ? Form::Addr : info.kind == K::PEA ? Form::Imm : Form::Abs;
    case M::AbsX: return Form::AbsX;
    case M::AbsY: return Form::AbsY;
    case M::Long: return transfer ? Form::LongAddr : Form::Long;
    case M::LongX: return Form::LongX;
    case M::Sr: return Form::Sr;
    case M::SrIndY: return Form::SrIndY;
    case M::Rel8: case M::Rel16: return Form::Rel;
    case M::AbsInd: return Form::AddrInd;
    case M::AbsIndX: return Form::AddrIndX;
    case M::AbsIndLong: return Form::AddrIndLong;
    case M::Block: return Form::Block;
  }
  return Form::Implied;
}

const char* form_name(Form form) {
  static const char* const names[] = {
      "implied", "A",     "imm",  "dp",   "dp,X",   "dp,Y",  "(dp)",   "(dp,X)",  "(dp),Y",
      "[dp]",    "[dp],Y", "abs", "abs,X", "abs,Y", "long",  "long,X", "sr,S",    "(sr,S),Y",
      "rel",     "addr",  "(addr)", "(addr,X)", "[addr]", "long", "block",
  };
  static_assert(sizeof names / sizeof names[0] == kForms);
  return names[static_cast<size_t>(form)];
}

bool form_is_memory(Form form) { return form >= Form::Dp && form <= Form::SrIndY; }

Width kind_width(Kind kind) {
  switch (kind) {
    case K::ADC: case K::AND: case K::ASL: case K::BIT: case K::CMP: case K::DEC: case K::EOR: case K::INC:
    case K::LDA: case K::LSR: case K::ORA: case K::ROL: case K::ROR: case K::SBC: case K::STA: case K::STZ:
    case K::TRB: case K::TSB: case K::PHA: case K::PLA: case K::TXA: case K::TYA: return Width::M;
    case K::CPX: case K::CPY: case K::LDX: case K::LDY: case K::STX: case K::STY: case K::INX: case K::INY:
    case K::DEX: case K::DEY: case K::PHX: case K::PHY: case K::PLX: case K::PLY: case K::TAX: case K::TAY:
    case K::TXY: case K::TYX: return Width::X;
    default: return Width::None;
  }
}

unsigned instruction_length(uint8_t opcode, Context c) {
  switch (kTable[opcode].mode) {
    case M::Implied: return 1;
    case M::ImmM: return ctx_m8(c) ? 2 : 3;
    case M::ImmX: return ctx_x8(c) ? 2 : 3;
    case M::Imm8: case M::Dp: case M::DpX: case M::DpY: case M::DpInd: case M::DpIndX: case M::DpIndY:
    case M::DpIndLong: case M::DpIndLongY: case M::Sr: case M::SrIndY: case M::Rel8: return 2;
    case M::Abs: case M::AbsX: case M::AbsY: case M::Rel16: case M::AbsInd: case M::AbsIndX: case M::AbsIndLong:
    case M::Block: return 3;
    case M::Long: case M::LongX: return 4;
  }
  return 1;
}

bool kind_is_rmw(Kind kind) {
  switch (kind) {
    case K::INC: case K::DEC: case K::ASL: case K::LSR: case K::ROL: case K::ROR: case K::TSB: case K::TRB:
      return true;
    default: return false;
  }
}

bool kind_is_branch(Kind kind, uint8_t* mask, bool* taken_when_set) {
  uint8_t m = 0;
  bool set = false;
  switch (kind) {
    case K::BPL: m = 0x80; set = false; break;
    case K::BMI: m = 0x80; set = true; break;
    case K::BVC: m = 0x40; set = false; break;
    case K::BVS: m = 0x40; set = true; break;
    case K::BCC: m = 0x01; set = false; break;
    case K::BCS: m = 0x01; set = true; break;
    case K::BNE: m = 0x02; set = false; break;
    case K::BEQ: m = 0x02; set = true; break;
    default: return false;
  }
  if (mask) *mask = m;
  if (taken_when_set) *taken_when_set = set;
  return true;
}

unsigned instruction_cycles(uint8_t opcode, Context c) {
  const OpcodeInfo& info = kTable[opcode];
  unsigned cycles = info.cycles;
  const Width width = kind_width(info.kind);
  const bool memory = has_memory_operand(info.mode);
  const bool immediate = info.mode == M::ImmM || info.mode == M::ImmX;
  if (width == Width::M && !ctx_m8(c)) {
    if (kind_is_rmw(info.kind) && memory) cycles += 2;
    else if (memory || immediate || info.kind == K::PHA || info.kind == K::PLA) cycles += 1;
  }
  if (width == Width::X && !ctx_x8(c)) {
    switch (info.kind) {
      case K::LDX: case K::LDY: case K::STX: case K::STY: case K::CPX: case K::CPY: case K::PHX: case K::PHY:
      case K::PLX: case K::PLY: cycles += 1; break;
      default: break;
    }
  }
  if (is_read_kind(info.kind) && (info.mode == M::AbsX || info.mode == M::AbsY || info.mode == M::DpIndY))
    cycles += 1;
  if (kind_is_branch(info.kind, nullptr, nullptr)) cycles += 1;
  return cycles;
}

int stack_move(Kind k, Context c) {
  const int m = ctx_m8(c) ? 1 : 2, x = ctx_x8(c) ? 1 : 2;
  switch (k) {
    case Kind::PHA: return m;
    case Kind::PHX: case Kind::PHY: return x;
    case Kind::PHB: case Kind::PHK: case Kind::PHP: return 1;
    case Kind::PHD: case Kind::PEA: case Kind::PEI: case Kind::PER: return 2;
    case Kind::PLA: return -m;
    case Kind::PLX: case Kind::PLY: return -x;
    case Kind::PLB: return -1;
    case Kind::PLD: return -2;
    default: return 0;
  }
}

}  // namespace recomp
