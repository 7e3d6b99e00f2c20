// The disassembler: an instruction's text, the contexts it can leave, whether it translates.
#include "recomp/walk.h"

#include <cassert>
#include <string>

#include "recomp/hex.h"
#include "walk_internal.h"

namespace recomp {

namespace {

// These are the operand forms in which the accumulator's loads, stores and arithmetic are
// translated. The forms (dp), (dp,X), [dp] and (sr,S),Y are not among them, so LDA ($10) is
// refused by translatable.
bool is_data_mode(Mode m) {
  switch (m) {
    case Mode::Dp: case Mode::DpX: case Mode::Abs: case Mode::AbsX: case Mode::AbsY: case Mode::Long:
    case Mode::LongX: case Mode::Sr: case Mode::DpIndY: case Mode::DpIndLongY: return true;
    default: return false;
  }
}

}  // namespace

// Four bytes must be readable at b whatever the instruction's length, because the operand values
// are formed up front from b[1] to b[3], low byte first; the mode then picks the one that counts.
// The address matters for relative branches alone.
std::string disassemble(const uint8_t* b, Context c, uint16_t address) {
  assert(b);
  const OpcodeInfo& info = opcode_info(b[0]);
  const unsigned len = instruction_length(b[0], c);
  const uint32_t op8 = b[1], op16 = b[1] | (b[2] << 8), op24 = op16 | (uint32_t(b[3]) << 16);
  std::string name = kind_name(info.kind);
  // Here n is the instruction's length, not the operand's, and it depends on the context. A9 34 12
  // has length 2 with an 8-bit accumulator and reads LDA #$34, but length 3 with a 16-bit one and
  // reads LDA #$1234.
  auto imm = [&](unsigned n) { return "#$" + hex(n == 2 ? op8 : op16, n == 2 ? 2 : 4); };
  switch (info.mode) {
    case Mode::Implied:
      switch (info.kind) {
        case Kind::ASL: case Kind::LSR: case Kind::ROL: case Kind::ROR: case Kind::INC: case Kind::DEC:
          return name + " A";
        default: return name;
      }
    case Mode::ImmM: case Mode::ImmX: return name + " " + imm(len);
    case Mode::Imm8: return name + " #$" + hex(op8, 2);
    case Mode::Dp: return name + " $" + hex(op8, 2);
    case Mode::DpX: return name + " $" + hex(op8, 2) + ",X";
    case Mode::DpY: return name + " $" + hex(op8, 2) + ",Y";
    case Mode::DpInd: return name + " ($" + hex(op8, 2) + ")";
    case Mode::DpIndX: return name + " ($" + hex(op8, 2) + ",X)";
    case Mode::DpIndY: return name + " ($" + hex(op8, 2) + "),Y";
    case Mode::DpIndLong: return name + " [$" + hex(op8, 2) + "]";
    case Mode::DpIndLongY: return name + " [$" + hex(op8, 2) + "],Y";
    case Mode::Abs: return name + " $" + hex(op16, 4);
    case Mode::AbsX: return name + " $" + hex(op16, 4) + ",X";
    case Mode::AbsY: return name + " $" + hex(op16, 4) + ",Y";
    case Mode::Long: return name + " $" + hex(op24, 6);
    case Mode::LongX: return name + " $" + hex(op24, 6) + ",X";
    case Mode::Sr: return name + " $" + hex(op8, 2) + ",S";
    case Mode::SrIndY: return name + " ($" + hex(op8, 2) + ",S),Y";
    // The displacement is signed and counts from the next instruction, and the cast to 16 bits
    // keeps the target in the bank. At 8000 the operand FE gives 8000 + 2 - 2 = 8000, a branch to
    // itself.
    case Mode::Rel8: return name + " $" + hex(uint16_t(address + 2 + int8_t(op8)), 4);
    case Mode::Rel16: return name + " $" + hex(uint16_t(address + 3 + int16_t(op16)), 4);
    case Mode::AbsInd: return name + " ($" + hex(op16, 4) + ")";
    case Mode::AbsIndX: return name + " ($" + hex(op16, 4) + ",X)";
    case Mode::AbsIndLong: return name + " [$" + hex(op16, 4) + "]";
    case Mode::Block: return name + " $" + hex(b[1], 2) + ",$" + hex(b[2], 2);
  }
  return name;
}

// The result is a mask with one bit for each context in which the code behind the instruction can
// run. Callee::step, which checks what a callee keeps, turns the set bits into keys to visit.
uint32_t successor_contexts(const uint8_t* b, Context c) {
  assert(b);
  const OpcodeInfo& info = opcode_info(b[0]);
  switch (info.kind) {
    case Kind::REP:
    case Kind::SEP: {
      // In emulation mode the processor holds both widths at 8 bits, so REP and SEP cannot change
      // them.
      if (ctx_emulation(c)) return context_bit(Context::E);
      bool m8 = ctx_m8(c), x8 = ctx_x8(c);
      if (info.kind == Kind::REP) {
        m8 = m8 && !(b[1] & 0x20);
        x8 = x8 && !(b[1] & 0x10);
      } else {
        m8 = m8 || (b[1] & 0x20);
        x8 = x8 || (b[1] & 0x10);
      }
      // The context number is 2 for an 8-bit accumulator plus 1 for 8-bit index registers. REP
      // #$20 in M1X1 clears the 2 and leaves the 1, so M0X1 is the single context in the mask.
      return context_bit(Context((m8 ? 2 : 0) | (x8 ? 1 : 0)));
    }
    case Kind::XCE:
      // XCE swaps the emulation flag with carry, whose value is not known here, so both outcomes
      // are in the mask. Emulation mode is left with both widths still at 8 bits, hence M1X1.
      return ctx_emulation(c) ? (context_bit(Context::E) | context_bit(Context::M1X1))
                              : (context_bit(c) | context_bit(Context::E));
    case Kind::JSR: case Kind::JSL: return 0xFF;  // a subroutine may return in another context
    default: return falls_through(info.kind) ? context_bit(c) : 0xFF;
  }
}

// Answers 1, or 0 with the reason in why, which is left alone on success. Decimal mode is refused
// first, then the table of kinds and modes decides, then comes what a site demands of its
// instruction; site may be null.
int translatable(const uint8_t* b, Context c, const Site* site, std::string* why) {
  assert(b && why);
  const OpcodeInfo& info = opcode_info(b[0]);
  const Kind k = info.kind;
  const Mode m = info.mode;
  auto no = [&](const std::string& reason) {
    *why = reason;
    return 0;
  };
  const std::string what = std::string(kind_name(k)) + " (opcode $" + hex(b[0], 2) + ")";
  // ADC and SBC are always binary: nothing that sets D is translated.
  if (k == Kind::SED) return no(what + ": decimal mode is not translated");
  // Bit 3 of the operand is the D flag: SEP #$30 passes, SEP #$38 is refused.
  if (k == Kind::SEP && (b[1] & 0x08)) return no("SEP #$" + hex(b[1], 2) + ": decimal mode is not translated");
  // A kind that stands in no case below, such as JML, PLP or TXS, reaches the default with ok
  // still false and is refused.
  bool ok = false;
  switch (k) {
    case Kind::LDA: case Kind::ADC: case Kind::SBC: case Kind::AND: case Kind::ORA: case Kind::EOR: case Kind::CMP:
      ok = m == Mode::ImmM || is_data_mode(m);
      break;
    case Kind::STA: ok = is_data_mode(m); break;
    case Kind::LDX: ok = m == Mode::ImmX || m == Mode::Dp || m == Mode::Abs || m == Mode::AbsY; break;
    case Kind::LDY: ok = m == Mode::ImmX || m == Mode::Dp || m == Mode::DpX || m == Mode::Abs || m == Mode::AbsX; break;
    case Kind::STX: ok = m == Mode::Dp || m == Mode::Abs; break;
    case Kind::STY: ok = m == Mode::Dp || m == Mode::DpX || m == Mode::Abs; break;
    case Kind::STZ: ok = m == Mode::Dp || m == Mode::DpX || m == Mode::Abs || m == Mode::AbsX; break;
    case Kind::CPX: case Kind::CPY: ok = m == Mode::ImmX || m == Mode::Dp || m == Mode::Abs; break;
    case Kind::BIT: ok = m == Mode::ImmM || m == Mode::Dp || m == Mode::DpX || m == Mode::Abs || m == Mode::AbsX; break;
    case Kind::INC: case Kind::DEC: case Kind::ASL: case Kind::LSR: case Kind::ROL: case Kind::ROR:
      ok = m == Mode::Implied || m == Mode::Dp || m == Mode::DpX || m == Mode::Abs || m == Mode::AbsX;
      break;
    case Kind::TSB: case Kind::TRB: ok = m == Mode::Dp || m == Mode::Abs; break;
    case Kind::INX: case Kind::INY: case Kind::DEX: case Kind::DEY: case Kind::TAX: case Kind::TAY: case Kind::TXA:
    case Kind::TYA: case Kind::TXY: case Kind::TYX: case Kind::TCD: case Kind::TCS: case Kind::XBA: case Kind::PHA:
    case Kind::PHX: case Kind::PHY: case Kind::PHB: case Kind::PHK: case Kind::PHD: case Kind::PLA: case Kind::PLX:
    case Kind::PLY: case Kind::PLB: case Kind::PLD: case Kind::CLC: case Kind::SEC: case Kind::CLI: case Kind::SEI:
    case Kind::CLD: case Kind::REP: case Kind::SEP: case Kind::XCE: case Kind::NOP: case Kind::WDM: case Kind::BPL:
    case Kind::BMI: case Kind::BVC: case Kind::BVS: case Kind::BCC: case Kind::BCS: case Kind::BNE: case Kind::BEQ:
    case Kind::BRA: case Kind::BRL: case Kind::JSL: case Kind::RTS: case Kind::RTL:
      ok = true;
      break;
    case Kind::JMP: case Kind::JSR:
      if (m == Mode::Abs) {
        ok = true;
      } else if ((k == Kind::JSR && m == Mode::AbsIndX) || (k == Kind::JMP && m == Mode::AbsInd)) {
        // The instruction's bytes do not tell where an indirect transfer goes, so the targets must
        // come from an 'indirect' site. JMP (abs,X) is refused even with one, because it does not
        // enter this branch and ok stays false.
        if (!site || site->kind != SiteKind::Indirect)
          return no("indirect transfer " + what + " has no proved target set in the manifest");
        ok = true;
      }
      break;
    case Kind::RTI:
      if (ctx_emulation(c)) return no("no translation for RTI in emulation mode");
      ok = true;
      break;
    case Kind::MVN:
      if (ctx_x8(c)) return no("no translation for MVN with 8-bit index registers");
      ok = true;
      break;
    default: break;
  }
  if (!ok) return no("no translation for " + what + " in this addressing form");
  // The same rule from the other side: an 'indirect' site on another instruction is refused, even
  // if that instruction translates.
  if (site && site->kind == SiteKind::Indirect && !((k == Kind::JSR && m == Mode::AbsIndX) ||
                                                    (k == Kind::JMP && m == Mode::AbsInd)))
    return no("the indirect site holds " + what + ", not JSR (abs,X) or JMP (abs)");
  if (site && site->kind == SiteKind::Operand) {
    // JMP abs and JSR abs share their mode with the data accesses, but their operand says where
    // control goes, so it may not vary at run time.
    const bool data_abs = (m == Mode::Abs || m == Mode::AbsX || m == Mode::AbsY) && k != Kind::JMP && k != Kind::JSR;
    if (!(m == Mode::ImmM || m == Mode::ImmX || data_abs))
      return no("a run-time operand is an immediate or an abs, abs,X or abs,Y data operand, not " + what + " " +
                disassemble(b, c, 0));
  }
  if (site && site->kind == SiteKind::HighFirst) {
    const bool store = k == Kind::STA || k == Kind::STX || k == Kind::STY || k == Kind::STZ;
    // The order of two bytes has a meaning for 16-bit stores alone. STA goes by the accumulator's
    // width, so it passes in M0X1 and is refused in M1X0; STX goes by the index width and does the
    // reverse.
    const bool wide = kind_width(k) == Width::M ? !ctx_m8(c) : !ctx_x8(c);
    if (!store || !wide || !is_data_mode(m)) return no("a high-first site must be a 16-bit store, not " + what);
  }
  return 1;
}

}  // namespace recomp
