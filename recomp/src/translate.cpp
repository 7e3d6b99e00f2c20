// The translation rules: one instruction under one context as straight-line calls of the
// core's routines, every operand, width and target fixed here.
#include <cstdio>
#include <string>
#include <vector>

#include "recomp/emit.h"
#include "recomp/hex.h"
#include "recomp/walk.h"

namespace recomp {

namespace {

// The flag constant that a branch with flag `mask` tests.
const char* branch_flag(uint8_t mask) {
  // A mask other than 0x80, 0x40 or 0x02 falls through to the carry flag, so callers must pass one
  // of the four masks that kind_is_branch gives.
  return mask == 0x80 ? "kFlagN" : mask == 0x40 ? "kFlagV" : mask == 0x02 ? "kFlagZ" : "kFlagC";
}

// Turns text into a C string literal by escaping quotes and backslashes, so a"b becomes "a\"b" in
// the output. Other characters are copied as they are, so the text must hold no line break.
std::string quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The generated statements of one case, kept in the order they will run; the order of add and
// check calls is therefore the order of effects on the core.
struct Body {
  std::vector<std::string> lines;
  void add(const std::string& s) { lines.push_back(s); }
  // Wraps a call that can fail: a zero result leaves the generated case at once with 0, so nothing
  // emitted after it takes effect.
  void check(const std::string& call) { lines.push_back("if (!" + call + ") return 0;"); }
  std::string text(const std::string& indent) const {
    std::string out;
    for (const std::string& l : lines) out += indent + l + "\n";
    return out;
  }
};

// Operand of a data instruction: an immediate or an effective address.
struct Operand {
  bool immediate = false;
  std::string value;  // immediate: the literal, or "op" when read at run time
  std::string ea;     // expression, or "ea" after a pointer fetch
};

// Builds the body for one case. Each helper either appends statements to body_ or returns a C
// expression for a later statement to use, so a helper that appends must be called before the
// statement that needs its result. The names v, ea, r, op and t are locals of the generated block,
// and each may be declared just once per case.
class Translator {
 public:
  Translator(const Case& c, const Manifest& m) : c_(c), m_(m) {
    // All four bytes are read whatever the length, so c.bytes must hold at least four. Operands
    // are low byte first: bytes 34 12 after the opcode give op16_ 0x1234.
    const uint8_t* b = c.bytes;
    info_ = &opcode_info(b[0]);
    op8_ = b[1];
    op16_ = uint32_t(b[1] | (b[2] << 8));
    op24_ = op16_ | (uint32_t(b[3]) << 16);
    m8_ = ctx_m8(c.ctx);
    x8_ = ctx_x8(c.ctx);
    // The cast keeps the next address inside the bank: a two-byte instruction at 0xFFFE continues
    // at 0x0000.
    next_ = uint16_t(c.address + c.length);
    run_time_ = c.site && c.site->kind == SiteKind::Operand;
  }

  // Call it once per object, because emit appends to body_ and a second call would repeat the
  // statements.
  std::string run() {
    emit();
    return body_.text("      ");
  }

  // The check of a work-RAM case: the opcode, then each operand byte in rising address order (the
  // opcode alone for a run-time operand), read from the work-RAM array; the first difference
  // fails at the opcode's address with nothing changed.
  // The work-RAM element of byte i of the instruction (bank $7F lies above bank $7E).
  std::string wram_byte(unsigned i) const {
    // The offset wraps at 16 bits before the bank is applied. In bank 0x7F, address 0x0100 gives
    // element 0x10100; any other bank maps to the lower 64 KiB, so this is meant for work-RAM
    // cases.
    const uint16_t offset = uint16_t(c_.address + i);
    return "core->wram[" + (c_.bank == 0x7F ? lit(0x10000u + offset, 5) : lit(offset, 4)) + "]";
  }

  void byte_check() {
    // A run-time operand may differ from the bytes in the case, so just the opcode is compared
    // then; otherwise each byte of the instruction is.
    const unsigned n = run_time_ ? 1 : c_.length;
    std::string cond;
    for (unsigned i = 0; i < n; ++i)
      cond += std::string(i ? " || " : "") + wram_byte(i) + " != " + lit(c_.bytes[i], 2);
    body_.add("if (" + cond + ")");
    body_.add("  return core_fail(core, " + quote(m_.check_text) + ", " + quote(addr_text(c_.bank, c_.address)) + ");");
  }

 private:
  // Emits the return that ends the case, so it must be the last statement added on its path.
  void retire(const std::string& pc) { body_.add("return sc_retire(core, " + pc + ");"); }
  void retire_next() { retire(lit(next_, 4)); }

  // Width of the kind under the case's context: 8 or 16.
  int width() const {
    // Kinds that depend on neither M nor X report 16 here; those that move a single byte
    // regardless, such as PLB, pass their own width to the helpers instead.
    const Width w = kind_width(info_->kind);
    if (w == Width::M) return m8_ ? 8 : 16;
    if (w == Width::X) return x8_ ? 8 : 16;
    return 16;
  }

  // Gives the operand as text. The two pointer modes also append a declaration of ea and a checked
  // fetch, so calling this twice for one case would declare ea twice. Modes outside the list
  // return an empty operand, so only kinds that take one of these modes may ask.
  Operand operand() {
    Operand o;
    switch (info_->mode) {
      case Mode::ImmM: case Mode::ImmX:
        o.immediate = true;
        // The case length already reflects the register width, so two bytes mean an 8-bit literal
        // and three a 16-bit one.
        o.value = run_time_ ? "op" : c_.length == 2 ? lit(op8_, 2) : lit(op16_, 4);
        return o;
      case Mode::Dp: o.ea = "sc_dp(core, " + lit(op8_, 2) + ")"; return o;
      case Mode::DpX: o.ea = "sc_dp_x(core, " + lit(op8_, 2) + ")"; return o;
      case Mode::Abs: o.ea = "sc_abs(core, " + abs_operand() + ")"; return o;
      case Mode::AbsX: o.ea = "sc_abs_x(core, " + abs_operand() + ")"; return o;
      case Mode::AbsY: o.ea = "sc_abs_y(core, " + abs_operand() + ")"; return o;
      case Mode::Long: o.ea = lit(op24_, 6) + "u"; return o;
      case Mode::LongX: o.ea = "sc_long_x(core, " + lit(op24_, 6) + "u)"; return o;
      case Mode::Sr: o.ea = "sc_sr(core, " + lit(op8_, 2) + ")"; return o;
      // The pointer has to be read from memory, which can fail, so the address comes back through
      // ea behind a check and not as an inline expression.
      case Mode::DpIndY:
        body_.add("uint32_t ea;");
        body_.check("sc_dp_ind_y(core, " + lit(op8_, 2) + ", &ea)");
        o.ea = "ea";
        return o;
      case Mode::DpIndLongY:
        body_.add("uint32_t ea;");
        body_.check("sc_dp_ind_long_y(core, " + lit(op8_, 2) + ", &ea)");
        o.ea = "ea";
        return o;
      default: return o;
    }
  }

  // The text op names the constant that read_operand declares, so that must have been emitted
  // earlier in the body.
  std::string abs_operand() const { return run_time_ ? "op" : lit(op16_, 4); }

  // A run-time operand, read from the work-RAM array after the byte check: PC+1 (and PC+2, low
  // byte first).
  void read_operand() {
    const std::string lo = wram_byte(1);
    // The length chooses the type of op: two bytes give an 8-bit operand, three a 16-bit one. In
    // the emitted text the shift binds before the OR, so bytes 0x34 and 0x12 make 0x1234.
    if (c_.length == 2) {
      body_.add("const uint8_t op = " + lo + ";  // the operand, from work RAM");
    } else {
      const std::string hi = wram_byte(2);
      body_.add("const uint16_t op = uint16_t(" + lo + " | " + hi + " << 8);  // the operand, from work RAM");
    }
  }

  // The operand value: the literal, or a read into `v` at the operand's width.
  std::string value(int w) {
    // An immediate needs no statement and is returned as text; a memory operand appends a checked
    // read, so call this before emitting anything that uses the result, and once per case.
    Operand o = operand();
    if (o.immediate) return o.value;
    if (w == 16) {
      body_.add("uint16_t v;");
      body_.check("bus_read16(core, " + o.ea + ", &v)");
    } else {
      body_.add("uint8_t v;");
      body_.check("bus_read8(core, " + o.ea + ", &v)");
    }
    return "v";
  }

  // The effective address once, for a write or a read-modify-write.
  std::string address() {
    Operand o = operand();
    // The pointer modes have already declared ea. For the others the expression is stored in a
    // local, so the read and the write of one instruction use the same address without computing
    // it twice.
    if (o.ea == "ea") return "ea";
    body_.add("const uint32_t ea = " + o.ea + ";");
    return "ea";
  }

  // The index register as a field name. Anything not listed gives y, so the answer means something
  // just for kinds that work on X or Y.
  const char* reg() const {
    switch (info_->kind) {
      case Kind::LDX: case Kind::STX: case Kind::CPX: case Kind::INX: case Kind::DEX: case Kind::PHX:
      case Kind::PLX: case Kind::TAX: case Kind::TYX: case Kind::TXA: case Kind::TXY: return "x";
      default: return "y";
    }
  }

  // The text v is pasted into two statements, so it must be an expression without side effects,
  // such as a literal or a local. It must not read A either, since A has changed by the time N and
  // Z are set.
  void set_a(int w, const std::string& v) {
    if (w == 16) {
      body_.add("cpu_set_a16(core, " + v + ");");
      body_.add("cpu_set_nz16(core, " + v + ");");
    } else {
      body_.add("cpu_set_a8(core, " + v + ");");
      body_.add("cpu_set_nz8(core, " + v + ");");
    }
  }

  // Here r is the field name, x or y, and v is again pasted twice, so it needs to keep its value
  // after the register is stored.
  void set_index(int w, const std::string& r, const std::string& v) {
    if (w == 16) {
      body_.add("cpu_store16(core, &core->" + r + ", " + v + ");");
      body_.add("cpu_set_nz16(core, " + v + ");");
    } else {
      body_.add("cpu_store8(core, &core->" + r + ", " + v + ");");
      body_.add("cpu_set_nz8(core, " + v + ");");
    }
  }

  // The accumulator at width w: A, or its low byte.
  static std::string acc(int w) { return w == 16 ? "core->a" : "uint8_t(cpu_a_low(core))"; }
  // The sign bit at width w, used for N in BIT and for the carry out of left shifts.
  static std::string top(int w) { return w == 16 ? "0x8000" : "0x80"; }
  static std::string type(int w) { return w == 16 ? "uint16_t" : "uint8_t"; }

  // Emits the whole case: the skip test, the byte check, the run-time operand, then the
  // instruction. Sites of kind Indirect and conditional branches leave before the switch. Every
  // path must end in a return statement, because the generated body has no common tail.
  void emit() {
    // A skip asks its predicate before anything else, and on a non-zero answer does nothing more.
    if (c_.site && c_.site->kind == SiteKind::Skip)
      body_.add("if (" + c_.site->predicate + "(core)) return sc_retire(core, " + lit(c_.site->skip_to, 4) + ");");
    // A manifest without a check text gets no comparison. Where there is one, it precedes every
    // effect of the instruction, so a mismatch fails with registers and memory as they were.
    if (!m_.check_text.empty()) byte_check();
    if (run_time_) read_operand();
    if (c_.site && c_.site->kind == SiteKind::Indirect) return indirect(*c_.site);
    const Kind k = info_->kind;
    const int w = width();
    uint8_t mask;
    bool when_set;
    // The two outputs are read only when the call answers true, which is why they carry no initial
    // values.
    if (kind_is_branch(k, &mask, &when_set)) {
      // The displacement is signed and counts from the end of the two-byte branch: at 0x8010 an
      // operand of 0xFE means -2, so the target is 0x8012 - 2 = 0x8010.
      const std::string target = lit(uint16_t(c_.address + 2 + int8_t(op8_)), 4);
      const std::string fall = lit(next_, 4);
      // The generated test picks the target when the flag is set; for branches taken on a clear
      // flag the two addresses swap places, so the emitted condition keeps one form.
      retire(std::string("cpu_flag_test(core, ") + branch_flag(mask) + ") ? " +
             (when_set ? target + " : " + fall : fall + " : " + target));
      return;
    }
    switch (k) {
      case Kind::LDA: {
        const std::string v = value(w);
        set_a(w, v);
        return retire_next();
      }
      case Kind::LDX: case Kind::LDY: {
        const std::string v = value(w);
        set_index(w, reg(), v);
        return retire_next();
      }
      case Kind::STA: case Kind::STX: case Kind::STY: case Kind::STZ: {
        // The address expression goes straight into the single write, so no local is needed as in
        // address().
        const std::string ea = operand().ea;
        std::string v;
        if (k == Kind::STA) v = w == 16 ? "core->a" : "uint8_t(cpu_a_low(core))";
        else if (k == Kind::STZ) v = "0";
        else v = w == 16 ? std::string("core->") + reg() : std::string("uint8_t(core->") + reg() + ")";
        // The byte order matters for two-byte writes alone; at width 8 a HighFirst site still gets
        // the plain write.
        const bool high_first = c_.site && c_.site->kind == SiteKind::HighFirst;
        const std::string call = w == 16 ? (high_first ? "bus_write16_high_first" : "bus_write16") : "bus_write8";
        body_.check(call + "(core, " + ea + ", " + v + ")");
        return retire_next();
      }
      case Kind::ADC: case Kind::SBC: {
        const std::string v = value(w);
        body_.add(std::string(k == Kind::ADC ? "cpu_adc" : "cpu_sbc") + (w == 16 ? "16" : "8") + "(core, " + v + ");");
        return retire_next();
      }
      case Kind::AND: case Kind::ORA: case Kind::EOR: {
        const std::string v = value(w);
        const char* op = k == Kind::AND ? " & " : k == Kind::ORA ? " | " : " ^ ";
        // The result goes into r before A is stored, because set_a uses its text twice and the
        // expression reads A.
        body_.add("const " + type(w) + " r = " + type(w) + "(" + acc(w) + op + v + ");");
        set_a(w, "r");
        return retire_next();
      }
      case Kind::CMP: {
        const std::string v = value(w);
        body_.add(std::string("cpu_cmp") + (w == 16 ? "16" : "8") + "(core, " + acc(w) + ", " + v + ");");
        return retire_next();
      }
      case Kind::CPX: case Kind::CPY: {
        const std::string v = value(w);
        const std::string r = w == 16 ? std::string("core->") + reg() : std::string("uint8_t(core->") + reg() + ")";
        body_.add(std::string("cpu_cmp") + (w == 16 ? "16" : "8") + "(core, " + r + ", " + v + ");");
        return retire_next();
      }
      case Kind::BIT: {
        // An immediate BIT changes Z alone. From memory, N and V also copy the top two bits of the
        // operand, not of the AND: v = 0xC0 with A = 0x01 sets Z, N and V.
        const bool imm = info_->mode == Mode::ImmM;
        const std::string v = value(w);
        body_.add("cpu_set_flags(core, kFlagZ, (" + acc(w) + " & " + v + ") == 0);");
        if (!imm) {
          body_.add("cpu_set_flags(core, kFlagN, (" + v + " & " + top(w) + ") != 0);");
          body_.add("cpu_set_flags(core, kFlagV, (" + v + " & " + (w == 16 ? "0x4000" : "0x40") + ") != 0);");
        }
        return retire_next();
      }
      case Kind::INC: case Kind::DEC: case Kind::ASL: case Kind::LSR: case Kind::ROL: case Kind::ROR: case Kind::TSB:
      case Kind::TRB:
        // Implied mode means the operand is the accumulator; the memory forms need a read and a
        // write of the same address.
        if (info_->mode == Mode::Implied) return accumulator_shift(k, w);
        return read_modify_write(k, w);
      case Kind::INX: case Kind::INY: case Kind::DEX: case Kind::DEY: {
        const bool up = k == Kind::INX || k == Kind::INY;
        // The cast wraps the result at the width: an 8-bit X of 0xFF steps up to 0x00 and sets Z.
        // Carry is left alone.
        body_.add("const " + type(w) + " r = " + type(w) + "(core->" + reg() + (up ? " + 1" : " - 1") + ");");
        set_index(w, reg(), "r");
        return retire_next();
      }
      case Kind::TAX: case Kind::TAY:
        // The flags are taken from the index register after the store, so they describe the value
        // it now holds.
        if (w == 16) {
          body_.add(std::string("cpu_store16(core, &core->") + reg() + ", core->a);");
          body_.add(std::string("cpu_set_nz16(core, core->") + reg() + ");");
        } else {
          body_.add(std::string("cpu_store8(core, &core->") + reg() + ", uint8_t(cpu_a_low(core)));");
          body_.add(std::string("cpu_set_nz8(core, uint8_t(core->") + reg() + "));");
        }
        return retire_next();
      case Kind::TXA: case Kind::TYA: {
        const std::string r = k == Kind::TXA ? "x" : "y";
        if (w == 16) {
          body_.add("cpu_set_a16(core, core->" + r + ");");
          body_.add("cpu_set_nz16(core, core->a);");
        } else {
          body_.add("cpu_set_a8(core, uint8_t(core->" + r + "));");
          body_.add("cpu_set_nz8(core, uint8_t(core->" + r + "));");
        }
        return retire_next();
      }
      case Kind::TXY: case Kind::TYX: {
        const std::string to = k == Kind::TXY ? "y" : "x", from = k == Kind::TXY ? "x" : "y";
        if (w == 16) {
          body_.add("cpu_store16(core, &core->" + to + ", core->" + from + ");");
          body_.add("cpu_set_nz16(core, core->" + to + ");");
        } else {
          body_.add("cpu_store8(core, &core->" + to + ", uint8_t(core->" + from + "));");
          body_.add("cpu_set_nz8(core, uint8_t(core->" + to + "));");
        }
        return retire_next();
      }
      case Kind::TCD:
        // This transfer ignores the M width: all 16 bits of A go to D and decide N and Z.
        body_.add("core->d = core->a;");
        body_.add("cpu_set_nz16(core, core->a);");
        return retire_next();
      case Kind::TCS:
        // In emulation mode the stack pointer stays in page one, so A = 0x12F0 gives S = 0x01F0.
        // No flags change.
        body_.add("core->s = core->e ? uint16_t(0x0100 | (core->a & 0xFF)) : core->a;");
        return retire_next();
      case Kind::XBA:
        // The flags come from the new low byte, whatever M says: A = 0x1280 becomes 0x8012, and N
        // and Z follow 0x12.
        body_.add("core->a = uint16_t(core->a >> 8 | core->a << 8);");
        body_.add("cpu_set_nz8(core, uint8_t(core->a));");
        return retire_next();
      case Kind::PHA:
        body_.check(w == 16 ? "cpu_push16(core, core->a)" : "cpu_push8(core, uint8_t(cpu_a_low(core)))");
        return retire_next();
      case Kind::PHX: case Kind::PHY:
        body_.check(w == 16 ? std::string("cpu_push16(core, core->") + reg() + ")"
                            : std::string("cpu_push8(core, uint8_t(core->") + reg() + "))");
        return retire_next();
      case Kind::PHB: body_.check("cpu_push8(core, core->db)"); return retire_next();
      case Kind::PHK: body_.check("cpu_push8(core, core->pb)"); return retire_next();
      case Kind::PHD: body_.check("cpu_push16(core, core->d)"); return retire_next();
      case Kind::PLA:
        pull(w);
        set_a(w, "v");
        return retire_next();
      case Kind::PLX: case Kind::PLY:
        pull(w);
        set_index(w, reg(), "v");
        return retire_next();
      case Kind::PLB:
        // DB is one byte, so the width is fixed at 8 and does not follow M or X.
        pull(8);
        body_.add("core->db = v;");
        body_.add("cpu_set_nz8(core, v);");
        return retire_next();
      case Kind::PLD:
        pull(16);
        body_.add("core->d = v;");
        body_.add("cpu_set_nz16(core, v);");
        return retire_next();
      case Kind::CLC: body_.add("cpu_set_flags(core, kFlagC, 0);"); return retire_next();
      case Kind::SEC: body_.add("cpu_set_flags(core, kFlagC, 1);"); return retire_next();
      case Kind::CLI: body_.add("cpu_set_flags(core, kFlagI, 0);"); return retire_next();
      case Kind::SEI: body_.add("cpu_set_flags(core, kFlagI, 1);"); return retire_next();
      case Kind::CLD: body_.add("cpu_set_flags(core, kFlagD, 0);"); return retire_next();
      case Kind::REP:
        // Set bits of the operand clear bits of P. The index-width routine must come after, since
        // it has to work from the new P.
        body_.add("core->p = uint8_t(core->p & ~" + lit(op8_, 2) + ");");
        body_.add("sc_index_width(core);");
        return retire_next();
      case Kind::SEP:
        body_.add("core->p = uint8_t(core->p | " + lit(op8_, 2) + ");");
        body_.add("sc_index_width(core);");
        return retire_next();
      case Kind::XCE: body_.add("sc_xce(core);"); return retire_next();
      case Kind::NOP: case Kind::WDM: return retire_next();
      // The offset is relative to the following instruction: two bytes on for BRA, three for BRL,
      // whose 16-bit offset wraps within the bank.
      case Kind::BRA: return retire(lit(uint16_t(c_.address + 2 + int8_t(op8_)), 4));
      case Kind::BRL: return retire(lit(uint16_t(c_.address + 3 + int16_t(op16_)), 4));
      case Kind::JMP: return retire(lit(op16_, 4));
      case Kind::JSR:
        // The pushed value is the address of the last instruction byte, not of the next
        // instruction. A JSR at 0x8000 pushes 0x8002, and RTS adds 1 to resume at 0x8003.
        body_.check("cpu_push16(core, " + lit(uint16_t(c_.address + 2), 4) + ")");
        return retire(lit(op16_, 4));
      case Kind::JSL:
        // The old bank is pushed before PB is replaced, and PB changes only once both pushes have
        // succeeded. RTL pulls in the reverse order: the 16-bit address, then the bank.
        body_.check("cpu_push8(core, core->pb)");
        body_.check("cpu_push16(core, " + lit(uint16_t(c_.address + 3), 4) + ")");
        body_.add("core->pb = " + lit(op24_ >> 16, 2) + ";");
        return retire(lit(op16_, 4));
      case Kind::RTS:
        pull(16);
        // Adds the 1 that the pushed return address lacks; the cast lets 0xFFFF wrap to 0x0000.
        return retire("uint16_t(v + 1)");
      case Kind::RTL:
        pull(16);
        body_.add("uint8_t b;");
        body_.check("cpu_pull8(core, &b)");
        body_.add("core->pb = b;");
        return retire("uint16_t(v + 1)");
      case Kind::RTI:
        // Pulls P, then PC, then the bank. Unlike RTS the pulled address is used without adding 1.
        // This case sets the PC and counts the instruction itself instead of ending in sc_retire.
        body_.add("uint8_t p;");
        body_.check("cpu_pull8(core, &p)");
        body_.add("core->p = p;");
        // Once the restored P selects 8-bit index registers, their high bytes must be zero.
        body_.add("if (p & kFlagX) {");
        body_.add("  core->x &= 0xFF;");
        body_.add("  core->y &= 0xFF;");
        body_.add("}");
        body_.add("uint16_t v;");
        body_.check("cpu_pull16(core, &v)");
        body_.add("core->pc = v;");
        body_.add("uint8_t b;");
        body_.check("cpu_pull8(core, &b)");
        body_.add("core->pb = b;");
        body_.add("core->instructions += 1;");
        body_.add("return 1;");
        return;
      case Kind::MVN: {
        // The destination bank comes first in the instruction bytes and the source bank second; DB
        // is left at the destination.
        const uint8_t dst = c_.bytes[1], src = c_.bytes[2];
        body_.add("core->db = " + lit(dst, 2) + ";");
        body_.add("uint8_t v;");
        body_.check("bus_read8(core, " + lit(uint32_t(src) << 16, 6) + "u | core->x, &v)");
        body_.check("bus_write8(core, " + lit(uint32_t(dst) << 16, 6) + "u | core->y, v)");
        body_.add("core->x = uint16_t(core->x + 1);");
        body_.add("core->y = uint16_t(core->y + 1);");
        // One run of the case moves one byte. The old A decides whether to stay at this address,
        // so A holds the count less one: A = 2 copies three bytes, with old values 2, 1 and 0, and
        // leaves A at 0xFFFF.
        body_.add("const uint16_t a = core->a;");
        body_.add("core->a = uint16_t(a - 1);");
        return retire("a != 0 ? " + lit(c_.address, 4) + " : " + lit(next_, 4));
      }
      default:
        // Kinds without a rule still produce a body: it fails at run time with the manifest's
        // default text.
        body_.add("return core_fail(core, " + quote(m_.default_text) + ", nullptr);  // no translation");
        return;
    }
  }

  // Declares v at the chosen width and fills it by a checked pull, so one case may use this once
  // and cannot combine it with value().
  void pull(int w) {
    body_.add(w == 16 ? "uint16_t v;" : "uint8_t v;");
    body_.check(w == 16 ? "cpu_pull16(core, &v)" : "cpu_pull8(core, &v)");
  }

  // ASL, LSR, ROL, ROR, INC and DEC of A: the carry first, then A, then N and Z.
  void accumulator_shift(Kind k, int w) {
    const std::string t = type(w);
    const std::string a = w == 16 ? "core->a" : "a";
    // At width 8 the low byte is copied to a local first, so the high byte of A cannot shift into
    // the result.
    if (w == 8) body_.add("const uint8_t a = uint8_t(cpu_a_low(core));");
    switch (k) {
      case Kind::INC: body_.add("const " + t + " r = " + t + "(" + a + " + 1);"); break;
      case Kind::DEC: body_.add("const " + t + " r = " + t + "(" + a + " - 1);"); break;
      case Kind::ASL:
        body_.add("cpu_set_flags(core, kFlagC, (" + a + " & " + top(w) + ") != 0);");
        body_.add("const " + t + " r = " + t + "(" + a + " << 1);");
        break;
      case Kind::LSR:
        body_.add("cpu_set_flags(core, kFlagC, (" + a + " & 1) != 0);");
        body_.add("const " + t + " r = " + t + "(" + a + " >> 1);");
        break;
      case Kind::ROL:
        // The old carry must be saved before the next statement replaces it. With A = 0x81 and
        // carry clear, 8-bit ROL sets carry and gives 0x02.
        body_.add("const int k = cpu_flag_test(core, kFlagC);");
        body_.add("cpu_set_flags(core, kFlagC, (" + a + " & " + top(w) + ") != 0);");
        body_.add("const " + t + " r = " + t + "(" + a + " << 1 | k);");
        break;
      case Kind::ROR:
        body_.add("const int k = cpu_flag_test(core, kFlagC);");
        body_.add("cpu_set_flags(core, kFlagC, (" + a + " & 1) != 0);");
        // The saved carry enters at the top bit: an 8-bit 0x02 with carry set becomes 0x80 | 0x01
        // = 0x81, and carry is cleared.
        body_.add("const " + t + " r = " + t + "(k << " + (w == 16 ? "15" : "7") + " | " + a + " >> 1);");
        break;
      default: break;
    }
    set_a(w, "r");
    retire_next();
  }

  // Read, the flags that depend on the value read, the write (16-bit: high byte first), then N
  // and Z from the result.
  void read_modify_write(Kind k, int w) {
    const std::string t = type(w);
    // This must run before v is declared, since it may append the pointer fetch; from here on ea
    // names the one address for both accesses.
    const std::string ea = address();
    body_.add(t + " v;");
    body_.check(std::string(w == 16 ? "bus_read16" : "bus_read8") + "(core, " + ea + ", &v)");
    bool nz = true;
    switch (k) {
      case Kind::INC: body_.add("const " + t + " r = " + t + "(v + 1);"); break;
      case Kind::DEC: body_.add("const " + t + " r = " + t + "(v - 1);"); break;
      case Kind::ASL:
        body_.add("cpu_set_flags(core, kFlagC, (v & " + top(w) + ") != 0);");
        body_.add("const " + t + " r = " + t + "(v << 1);");
        break;
      case Kind::LSR:
        body_.add("cpu_set_flags(core, kFlagC, (v & 1) != 0);");
        body_.add("const " + t + " r = " + t + "(v >> 1);");
        break;
      case Kind::ROL:
        body_.add("const int k = cpu_flag_test(core, kFlagC);");
        body_.add("cpu_set_flags(core, kFlagC, (v & " + top(w) + ") != 0);");
        body_.add("const " + t + " r = " + t + "(v << 1 | k);");
        break;
      case Kind::ROR:
        body_.add("const int k = cpu_flag_test(core, kFlagC);");
        body_.add("cpu_set_flags(core, kFlagC, (v & 1) != 0);");
        body_.add("const " + t + " r = " + t + "(k << " + (w == 16 ? "15" : "7") + " | v >> 1);");
        break;
      case Kind::TSB: case Kind::TRB:
        // Z reports whether A and the old memory value share a bit, so setting N and Z from the
        // result would overwrite it; N stays untouched. With v = 0x0F and A = 0x03, TSB writes
        // 0x0F, TRB writes 0x0C, and both clear Z.
        nz = false;
        body_.add("cpu_set_flags(core, kFlagZ, (v & " + acc(w) + ") == 0);");
        body_.add("const " + t + " r = " + t + (k == Kind::TSB ? "(v | " : "(v & ~") + acc(w) + ");");
        break;
      default: break;
    }
    body_.check(std::string(w == 16 ? "bus_write16_high_first" : "bus_write8") + "(core, " + ea + ", r)");
    if (nz) body_.add(std::string(w == 16 ? "cpu_set_nz16" : "cpu_set_nz8") + "(core, r);");
    retire_next();
  }

  // JSR (abs,X) and JMP (abs) against the proved target set: the index domain, the pointer read,
  // the target check, and only then the push.
  void indirect(const Site& s) {
    const bool call = info_->kind == Kind::JSR;
    if (s.has_domain) {
      if (s.domain_even) body_.add("if (core->x & 1) return core_fail(core, " + quote(s.domain_text) + ", nullptr);");
      // One unsigned comparison covers both ends of the range. For a domain of 0x0010 to 0x0020, X
      // = 0x000F gives 0xFFFF, which exceeds 0x0010 and fails, while X = 0x0020 gives 0x0010 and
      // passes.
      body_.add("if (uint16_t(core->x - " + lit(s.domain_lo, 4) + ") > " + lit(uint16_t(s.domain_hi - s.domain_lo), 4) +
                ") return core_fail(core, " + quote(s.domain_text) + ", nullptr);");
    }
    body_.add("uint16_t t;");
    // The indexed call reads its pointer from the program bank, with the sum wrapped to 16 bits
    // inside it; the plain jump reads its pointer from bank 0.
    if (call)
      body_.check("bus_read16(core, " + lit(uint32_t(c_.bank) << 16, 6) + "u | uint16_t(" + lit(op16_, 4) +
                  " + core->x), &t)");
    else
      body_.check("bus_read16(core, " + lit(op16_, 6) + "u, &t)");
    std::string cond;
    // The chain is true only if t equals none of the targets, so a pointer outside the set fails.
    // The list needs at least one entry for the condition to have any text.
    for (size_t i = 0; i < s.targets.size(); ++i) cond += (i ? " && t != " : "t != ") + lit(s.targets[i], 4);
    body_.add("if (" + cond + ") return core_fail(core, " + quote(s.fail_text) + ", nullptr);");
    // Pushing after the target check means that a rejected target leaves the stack as it was.
    if (call) body_.check("cpu_push16(core, " + lit(uint16_t(c_.address + 2), 4) + ")");
    retire("t");
  }

  // References, not copies: the case and manifest must outlive the translator, as they do in
  // translate_case, where it is a temporary.
  const Case& c_;
  const Manifest& m_;
  const OpcodeInfo* info_;
  uint32_t op8_, op16_, op24_;
  bool m8_, x8_;
  bool run_time_;  // the operand is read from work RAM
  uint16_t next_;
  Body body_;
};

}  // namespace

std::string translate_case(const Case& c, const Manifest& m) { return Translator(c, m).run(); }

// Predicts where a case can go next and under which context, without generating code. Its address
// arithmetic must agree with emit. Where no exit can be stated, it returns with only ctx filled
// in.
CaseExits case_exits(const Case& c) {
  CaseExits e;
  e.ctx = c.ctx;
  // Cases with a site are left out, since a skip, for example, can continue at an address that the
  // instruction bytes do not show.
  if (c.site) return e;
  const OpcodeInfo& info = opcode_info(c.bytes[0]);
  const uint16_t next = uint16_t(c.address + c.length);
  const uint16_t op16 = uint16_t(c.bytes[1] | c.bytes[2] << 8);
  uint8_t mask;
  bool when_set;
  if (kind_is_branch(info.kind, &mask, &when_set)) {
    const uint16_t target = uint16_t(c.address + 2 + int8_t(c.bytes[1]));
    e.count = 2;
    // Entry 0 is the exit when the condition is non-zero, entry 1 when it is zero. For BNE, which
    // branches on Z clear, entry 0 is therefore the next instruction.
    e.pc[0] = when_set ? target : next;
    e.pc[1] = when_set ? next : target;
    e.condition = std::string("cpu_flag_test(core, ") + branch_flag(mask) + ")";
    return e;
  }
  switch (info.kind) {
    case Kind::BRA: e.pc[0] = uint16_t(c.address + 2 + int8_t(c.bytes[1])); break;
    case Kind::BRL: e.pc[0] = uint16_t(c.address + 3 + int16_t(op16)); break;
    case Kind::JMP: case Kind::JSR:
      // Only the absolute form carries its target in the instruction; the indirect forms read it
      // from memory.
      if (info.mode != Mode::Abs) return e;
      e.pc[0] = op16;
      break;
    case Kind::JSL: case Kind::JML: case Kind::RTL: case Kind::RTI: case Kind::PLB: case Kind::MVN: case Kind::MVP:
      return e;
    default: {
      // Each bit stands for one possible context afterwards. Clearing the lowest bit shows whether
      // exactly one is set: 0x04 & 0x03 is 0, so the context is 2, while 0x06 & 0x05 is 4, so the
      // context is ambiguous and no exit is given.
      const uint32_t after = successor_contexts(c.bytes, c.ctx);
      if (after == 0 || (after & (after - 1)) != 0) return e;
      for (uint8_t v = 0; v < 8; ++v)
        if (after == 1u << v) e.ctx = Context(v);
      e.pc[0] = next;
    }
  }
  e.count = 1;
  return e;
}

}  // namespace recomp
