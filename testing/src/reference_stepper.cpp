/*
 * Executes single 65816 instructions on a StaticCore through a plain opcode switch. reference_step
 * copies the program counter, bank, register widths and context key into a Step, fetches the
 * opcode and operand bytes straight from the ROM or work-RAM array, and hands over to run(). The
 * handlers resolve an address, move data through the bus_* and cpu_* helpers, and end in finish(),
 * which sets the next pc and counts the instruction. A handler returns 0 as soon as a bus or stack
 * helper reports failure, and nothing done before that point is rolled back. Opcodes and indirect
 * sites without a rule end in core_fail instead of being skipped.
 */
#include "testing/reference_stepper.h"

#include <cstdio>

#include "core/bus.h"
#include "core/cpu.h"
#include "core/failure.h"

namespace {

// None marks the holes in group_one's table. address() has no case for Imm or None and returns 0
// for them, so an immediate must be taken through operand().
enum class Am { Imm, Dp, DpX, Abs, AbsX, AbsY, Long, LongX, Sr, DpIndY, DpIndLongY, None };

// The decoded instruction and the state it started from. pb, pc, e, m8 and x8 are copies taken
// before execution and keep their old values when an instruction changes c->p, c->e or c->pb;
// registers read through c are live.
struct Step {
  StaticCore* c;
  const ReferenceSites* sites;
  uint8_t pb;
  uint16_t pc;
  // The three operand bytes are filled in whatever the opcode's length, so a handler must use only
  // those that belong to its mode.
  uint8_t op, b1, b2, b3;
  bool e, m8, x8;
  // Matched against the keys in sites to find store-order and indirect-jump entries for this
  // instruction.
  uint32_t key;

  // Operands are little-endian: b1 = 0x34 and b2 = 0x12 give 0x1234.
  uint16_t w16() const { return uint16_t(b1 | b2 << 8); }
  uint32_t w24() const { return uint32_t(w16()) | uint32_t(b3) << 16; }

  // Ends an instruction that succeeded. Call it last, after the final access that can fail, so
  // that a failed instruction is neither counted nor stepped over.
  int finish(uint16_t next) {
    c->pc = next;
    c->instructions += 1;
    return 1;
  }
  // The cast drops the carry, so execution wraps inside the bank: length 2 at pc 0xFFFF continues
  // at 0x0001 with pb unchanged.
  int finish_after(unsigned length) { return finish(uint16_t(pc + length)); }

  int no_rule() {
    char text[64];
    std::snprintf(text, sizeof text, "reference: no rule for opcode $%02X", op);
    return core_fail(c, text, nullptr);
  }

  // Operand length of a mode; `wide` selects the 16-bit immediate.
  static unsigned length(Am am, bool wide) {
    switch (am) {
      case Am::Imm: return wide ? 3 : 2;
      case Am::Dp: case Am::DpX: case Am::Sr: case Am::DpIndY: case Am::DpIndLongY: return 2;
      case Am::Abs: case Am::AbsX: case Am::AbsY: return 3;
      case Am::Long: case Am::LongX: return 4;
      case Am::None: return 1;
    }
    return 1;
  }

  // Address of byte i of a direct-page pointer. In emulation mode with the low byte of D zero, the
  // pointer wraps inside its page: D = 0x1200, b1 = 0xFF, i = 1 gives 0x1200, where the other path
  // gives 0x1300.
  uint32_t pointer_byte(unsigned i) const {
    if (c->e && (c->d & 0xFF) == 0) return (c->d & 0xFF00u) | ((b1 + i) & 0xFFu);
    return (c->d + b1 + i) & 0xFFFFu;
  }

  // The effective address; 0 when a pointer read failed.
  int address(Am am, uint32_t* ea) {
    switch (am) {
      // The 0xFFFF mask keeps direct-page and stack-relative addresses in bank 0.
      case Am::Dp: *ea = (c->d + b1) & 0xFFFFu; return 1;
      case Am::DpX: *ea = (c->d + b1 + c->x) & 0xFFFFu; return 1;
      case Am::Abs: *ea = uint32_t(c->db) << 16 | w16(); return 1;
      case Am::AbsX: *ea = uint32_t(c->db) << 16 | uint16_t(w16() + c->x); return 1;
      case Am::AbsY: *ea = uint32_t(c->db) << 16 | uint16_t(w16() + c->y); return 1;
      case Am::Long: *ea = w24(); return 1;
      // Long indexing carries into the bank byte: 0x7EFFFF with X = 1 gives 0x7F0000. Only a carry
      // out of 24 bits is dropped.
      case Am::LongX: *ea = (w24() + c->x) & 0xFFFFFFu; return 1;
      case Am::Sr: *ea = (c->s + b1) & 0xFFFFu; return 1;
      case Am::DpIndY: {
        uint8_t lo, hi;
        if (!bus_read8(c, pointer_byte(0), &lo) || !bus_read8(c, pointer_byte(1), &hi)) return 0;
        *ea = uint32_t(c->db) << 16 | uint16_t((lo | hi << 8) + c->y);
        return 1;
      }
      case Am::DpIndLongY: {
        uint32_t p;
        if (!bus_read24(c, (c->d + b1) & 0xFFFFu, &p)) return 0;
        *ea = (p + c->y) & 0xFFFFFFu;
        return 1;
      }
      default: return 0;
    }
  }

  // Reads the operand (immediate or memory) at 8 or 16 bits.
  int operand(Am am, bool wide, uint16_t* v) {
    // An immediate is already in the Step, so no bus access happens for it. For the other modes,
    // *v is meaningful only when 1 is returned.
    if (am == Am::Imm) {
      *v = wide ? w16() : b1;
      return 1;
    }
    uint32_t ea;
    if (!address(am, &ea)) return 0;
    if (wide) return bus_read16(c, ea, v);
    uint8_t b;
    if (!bus_read8(c, ea, &b)) return 0;
    *v = b;
    return 1;
  }

  // Callers may pass a full 16-bit value: with m8 set, only its low byte reaches the accumulator
  // and the N and Z flags.
  void load_a(uint16_t v) {
    if (m8) {
      cpu_set_a8(c, uint8_t(v));
      cpu_set_nz8(c, uint8_t(v));
    } else {
      cpu_set_a16(c, v);
      cpu_set_nz16(c, v);
    }
  }
  // reg must point at c->x or c->y. Width follows x8, not m8, and N and Z are taken at that same
  // width.
  void load_index(uint16_t* reg, uint16_t v) {
    if (x8) {
      cpu_store8(c, reg, uint8_t(v));
      cpu_set_nz8(c, uint8_t(v));
    } else {
      cpu_store16(c, reg, v);
      cpu_set_nz16(c, v);
    }
  }
  // Hides the accumulator's high byte in 8-bit mode, so that tests and logic operations cannot
  // pick up its bits.
  uint16_t acc() const { return m8 ? uint16_t(c->a & 0xFF) : c->a; }

  // A null sites or an unlisted key gives false, which makes store() write the low byte first.
  bool high_first() const {
    for (size_t i = 0; sites && i < sites->high_first_count; ++i)
      if (sites->high_first_keys[i] == key) return true;
    return false;
  }

  // The address is resolved before any write, so a failed pointer read leaves the target
  // untouched. Byte order is a question only for 16-bit stores.
  int store(Am am, bool wide, uint16_t value) {
    uint32_t ea;
    if (!address(am, &ea)) return 0;
    if (!wide) return bus_write8(c, ea, uint8_t(value));
    return high_first() ? bus_write16_high_first(c, ea, value) : bus_write16(c, ea, value);
  }

  // Group one: ORA AND EOR ADC STA LDA CMP SBC by the opcode's low five bits.
  int group_one() {
    // Indexed by op & 0x1F, while the top three bits choose the operation. Opcode 0xB1 has index
    // 0x11, hence DpIndY, and operation 5, the load.
    static const Am modes[32] = {
        Am::None, Am::None, Am::None, Am::Sr,   Am::None, Am::Dp,   Am::None, Am::None,
        Am::None, Am::Imm,  Am::None, Am::None, Am::None, Am::Abs,  Am::None, Am::Long,
        Am::None, Am::DpIndY, Am::None, Am::None, Am::None, Am::DpX, Am::None, Am::DpIndLongY,
        Am::None, Am::AbsY, Am::None, Am::None, Am::None, Am::AbsX, Am::None, Am::LongX,
    };
    const Am am = modes[op & 0x1F];
    const unsigned operation = op >> 5;
    // Operation 4 with an immediate would be opcode 0x89, which run() handles as BIT before it
    // gets here.
    if (am == Am::None || (operation == 4 && am == Am::Imm)) return no_rule();
    const unsigned len = length(am, !m8);
    // The store leaves before operand() is called, so its target is never read; a read could have
    // effects of its own on the bus.
    if (operation == 4) {
      if (!store(am, !m8, c->a)) return 0;
      return finish_after(len);
    }
    uint16_t v;
    if (!operand(am, !m8, &v)) return 0;
    switch (operation) {
      case 0: load_a(uint16_t(acc() | v)); break;
      case 1: load_a(uint16_t(acc() & v)); break;
      case 2: load_a(uint16_t(acc() ^ v)); break;
      case 3: m8 ? cpu_adc8(c, uint8_t(v)) : cpu_adc16(c, v); break;
      case 5: load_a(v); break;
      case 6: m8 ? cpu_cmp8(c, uint8_t(c->a), uint8_t(v)) : cpu_cmp16(c, c->a, v); break;
      case 7: m8 ? cpu_sbc8(c, uint8_t(v)) : cpu_sbc16(c, v); break;
    }
    return finish_after(len);
  }

  // INC DEC ASL LSR ROL ROR TSB TRB on memory: read, flags from the value read, write, N and Z.
  int read_modify_write(char what, Am am) {
    // The address is resolved once and serves both the read and the write. In `what`, '<' and '>'
    // are shifts, 'l' and 'r' rotates through carry, 's' and 't' set and clear the accumulator's
    // bits.
    uint32_t ea;
    if (!address(am, &ea)) return 0;
    uint16_t v;
    if (m8) {
      uint8_t b;
      if (!bus_read8(c, ea, &b)) return 0;
      v = b;
    } else if (!bus_read16(c, ea, &v)) {
      return 0;
    }
    // The highest bit at the current width: the bit that a left shift moves into carry, and the
    // one that a right rotate fills from carry.
    const uint16_t top = m8 ? 0x80 : 0x8000;
    const uint16_t mask = m8 ? 0xFF : 0xFFFF;
    uint16_t r = 0;
    bool nz = true;
    switch (what) {
      case '+': r = uint16_t((v + 1) & mask); break;
      case '-': r = uint16_t((v - 1) & mask); break;
      case '<':
        cpu_set_flags(c, kFlagC, (v & top) != 0);
        r = uint16_t((v << 1) & mask);
        break;
      case '>':
        cpu_set_flags(c, kFlagC, (v & 1) != 0);
        r = uint16_t(v >> 1);
        break;
      case 'l': {
        // The old carry must be read before the flag is overwritten. At 8 bits, v = 0x80 with
        // carry set gives r = 0x01 and leaves carry set.
        const int k = cpu_flag_test(c, kFlagC);
        cpu_set_flags(c, kFlagC, (v & top) != 0);
        r = uint16_t(((v << 1) | k) & mask);
        break;
      }
      case 'r': {
        const int k = cpu_flag_test(c, kFlagC);
        cpu_set_flags(c, kFlagC, (v & 1) != 0);
        r = uint16_t((v >> 1) | (k ? top : 0));
        break;
      }
      case 's': case 't':
        // These two change only Z, which comes from the AND and not from the result. With A = 0x0F
        // and v = 0xF1 at 8 bits, Z is cleared, 's' writes 0xFF and 't' writes 0xF0.
        nz = false;
        cpu_set_flags(c, kFlagZ, (v & acc()) == 0);
        r = what == 's' ? uint16_t(v | acc()) : uint16_t(v & ~acc() & mask);
        break;
    }
    // The 16-bit write-back goes high byte first without asking high_first(). If it fails, C or Z
    // may already have changed, while N and Z from the result are not yet set.
    if (m8 ? !bus_write8(c, ea, uint8_t(r)) : !bus_write16_high_first(c, ea, r)) return 0;
    if (nz) m8 ? cpu_set_nz8(c, uint8_t(r)) : cpu_set_nz16(c, r);
    return finish_after(length(am, false));
  }

  // Takes the same codes as read_modify_write except 's' and 't'. load_a() sets N and Z, and '+'
  // and '-' leave carry alone: at 8 bits, 0xFF plus 1 gives 0 without touching C.
  int accumulator(char what) {
    const uint16_t top = m8 ? 0x80 : 0x8000;
    const uint16_t mask = m8 ? 0xFF : 0xFFFF;
    const uint16_t a = acc();
    uint16_t r = 0;
    switch (what) {
      case '+': r = uint16_t((a + 1) & mask); break;
      case '-': r = uint16_t((a - 1) & mask); break;
      case '<':
        cpu_set_flags(c, kFlagC, (a & top) != 0);
        r = uint16_t((a << 1) & mask);
        break;
      case '>':
        cpu_set_flags(c, kFlagC, (a & 1) != 0);
        r = uint16_t(a >> 1);
        break;
      case 'l': {
        const int k = cpu_flag_test(c, kFlagC);
        cpu_set_flags(c, kFlagC, (a & top) != 0);
        r = uint16_t(((a << 1) | k) & mask);
        break;
      }
      case 'r': {
        const int k = cpu_flag_test(c, kFlagC);
        cpu_set_flags(c, kFlagC, (a & 1) != 0);
        r = uint16_t((a >> 1) | (k ? top : 0));
        break;
      }
    }
    load_a(r);
    return finish_after(1);
  }

  // The memory forms copy the operand's top two bits into N and V regardless of the accumulator;
  // the immediate form changes Z alone. At 8 bits, A = 0x01 and v = 0xC0 set Z, N and V.
  int bit(Am am) {
    uint16_t v;
    if (!operand(am, !m8, &v)) return 0;
    cpu_set_flags(c, kFlagZ, (acc() & v) == 0);
    if (am != Am::Imm) {
      cpu_set_flags(c, kFlagN, (v & (m8 ? 0x80 : 0x8000)) != 0);
      cpu_set_flags(c, kFlagV, (v & (m8 ? 0x40 : 0x4000)) != 0);
    }
    return finish_after(length(am, !m8));
  }

  // Serves both index registers; reg picks the one to load. The immediate is two bytes long when
  // x8 is clear, so the instruction's length depends on the flag too.
  int load_x(uint16_t* reg, Am am) {
    uint16_t v;
    if (!operand(am, !x8, &v)) return 0;
    load_index(reg, v);
    return finish_after(length(am, !x8));
  }

  int compare_x(uint16_t reg, Am am) {
    uint16_t v;
    if (!operand(am, !x8, &v)) return 0;
    x8 ? cpu_cmp8(c, uint8_t(reg), uint8_t(v)) : cpu_cmp16(c, reg, v);
    return finish_after(length(am, !x8));
  }

  // Also stores zero for 0x64, 0x74, 0x9C and 0x9E. The caller passes the width because those
  // follow m8, while index stores follow x8.
  int store_x(uint16_t value, Am am, bool wide) {
    if (!store(am, wide, value)) return 0;
    return finish_after(length(am, false));
  }

  // Masking makes the step wrap at the register's width: 0x00 minus 1 becomes 0xFF with x8 set and
  // 0xFFFF without.
  int step_index(uint16_t* reg, int delta) {
    load_index(reg, uint16_t((*reg + delta) & (x8 ? 0xFF : 0xFFFF)));
    return finish_after(1);
  }

  int push(bool wide, uint16_t v) {
    if (!(wide ? cpu_push16(c, v) : cpu_push8(c, uint8_t(v)))) return 0;
    return finish_after(1);
  }

  // Unlike push(), this neither finishes the instruction nor sets flags; the caller does both
  // after placing the value. An 8-bit pull is zero-extended.
  int pull(bool wide, uint16_t* v) {
    if (wide) return cpu_pull16(c, v);
    uint8_t b;
    if (!cpu_pull8(c, &b)) return 0;
    *v = b;
    return 1;
  }

  // Must follow each direct change of P by 0xC2 or 0xE2. Emulation mode forces both width bits
  // (0x30) back on, and 8-bit index registers lose their high bytes for good: X = 0x1234 becomes
  // 0x0034 and stays so after widening again.
  void width_rule() {
    if (c->e) c->p |= 0x30;
    if (c->e || (c->p & kFlagX)) {
      c->x &= 0xFF;
      c->y &= 0xFF;
    }
  }

  // The signed displacement counts from the next instruction: at pc 0x8000, b1 = 0xFE leads back
  // to 0x8000.
  int branch(uint8_t mask, bool when_set) {
    const bool taken = (cpu_flag_test(c, mask) != 0) == when_set;
    return finish(taken ? uint16_t(pc + 2 + int8_t(b1)) : uint16_t(pc + 2));
  }

  const ReferenceIndirect* indirect_site() const {
    for (size_t i = 0; sites && i < sites->indirect_count; ++i)
      if (sites->indirect[i].key == key) return &sites->indirect[i];
    return nullptr;
  }

  // Runs an indirect call or jump only at a listed site. X is checked before the table is read,
  // and the target before the return address is pushed, so a rejected transfer leaves the stack
  // and pc as they were.
  int indirect(bool call) {
    const ReferenceIndirect* site = indirect_site();
    if (!site) return no_rule();
    if (site->has_domain) {
      if (site->domain_even && (c->x & 1)) return core_fail(c, site->domain_text, nullptr);
      // Both bounds are inclusive.
      if (c->x < site->domain_lo || c->x > site->domain_hi) return core_fail(c, site->domain_text, nullptr);
    }
    // The call reads its pointer from the program bank, indexed by X: pb = 0x81, operand 0x9000
    // and X = 4 read 0x819004. The jump reads from bank 0 without an index.
    const uint32_t at = call ? (uint32_t(pb) << 16 | uint16_t(w16() + c->x)) : w16();
    uint16_t target;
    if (!bus_read16(c, at, &target)) return 0;
    // The target must equal a listed one, so a site with target_count 0 rejects every transfer.
    bool proved = false;
    for (size_t i = 0; i < site->target_count; ++i) proved = proved || site->targets[i] == target;
    if (!proved) return core_fail(c, site->fail_text, nullptr);
    if (call && !cpu_push16(c, uint16_t(pc + 2))) return 0;
    return finish(target);
  }

  // Opcodes with their own case are taken first; the regular accumulator group is reached only
  // through default.
  int run() {
    switch (op) {
      // Flags and processor state.
      case 0x18: cpu_set_flags(c, kFlagC, 0); return finish_after(1);
      case 0x38: cpu_set_flags(c, kFlagC, 1); return finish_after(1);
      case 0x58: cpu_set_flags(c, kFlagI, 0); return finish_after(1);
      case 0x78: cpu_set_flags(c, kFlagI, 1); return finish_after(1);
      case 0xD8: cpu_set_flags(c, kFlagD, 0); return finish_after(1);
      case 0xC2: c->p = uint8_t(c->p & ~b1); width_rule(); return finish_after(2);
      case 0xE2: c->p = uint8_t(c->p | b1); width_rule(); return finish_after(2);
      // Exchanges carry with the emulation flag, so the old value of e must be saved first.
      // Entering emulation forces 8-bit widths and stack page 1, turning S = 0x1FF3 into 0x01F3;
      // leaving it keeps the width bits as they are.
      case 0xFB: {
        const uint8_t old = c->e;
        c->e = cpu_flag_test(c, kFlagC) ? 1 : 0;
        cpu_set_flags(c, kFlagC, old != 0);
        if (c->e) {
          c->p |= 0x30;
          c->x &= 0xFF;
          c->y &= 0xFF;
          c->s = uint16_t(0x0100 | (c->s & 0xFF));
        }
        return finish_after(1);
      }
      case 0xEA: return finish_after(1);
      case 0x42: return finish_after(2);
      // Transfers.
      case 0xAA: case 0xA8: {
        uint16_t* reg = op == 0xAA ? &c->x : &c->y;
        // The width is the index register's: with x8 clear, all 16 bits of A are copied even when
        // m8 is set.
        load_index(reg, x8 ? uint16_t(c->a & 0xFF) : c->a);
        return finish_after(1);
      }
      case 0x8A: case 0x98: load_a(op == 0x8A ? c->x : c->y); return finish_after(1);
      case 0x9B: load_index(&c->y, c->x); return finish_after(1);
      case 0xBB: load_index(&c->x, c->y); return finish_after(1);
      case 0x5B: c->d = c->a; cpu_set_nz16(c, c->d); return finish_after(1);
      // Sets no flags, unlike the other transfers here, and keeps the stack in page 1 during
      // emulation.
      case 0x1B: c->s = c->e ? uint16_t(0x0100 | (c->a & 0xFF)) : c->a; return finish_after(1);
      // N and Z come from the new low byte at 8 bits, whatever m8 says: A = 0x8001 becomes 0x0180
      // and N is set.
      case 0xEB: c->a = uint16_t(c->a << 8 | c->a >> 8); cpu_set_nz8(c, uint8_t(c->a)); return finish_after(1);
      // Index registers.
      case 0xE8: return step_index(&c->x, 1);
      case 0xC8: return step_index(&c->y, 1);
      case 0xCA: return step_index(&c->x, -1);
      case 0x88: return step_index(&c->y, -1);
      case 0xA2: return load_x(&c->x, Am::Imm);
      case 0xA6: return load_x(&c->x, Am::Dp);
      case 0xAE: return load_x(&c->x, Am::Abs);
      case 0xBE: return load_x(&c->x, Am::AbsY);
      case 0xA0: return load_x(&c->y, Am::Imm);
      case 0xA4: return load_x(&c->y, Am::Dp);
      case 0xB4: return load_x(&c->y, Am::DpX);
      case 0xAC: return load_x(&c->y, Am::Abs);
      case 0xBC: return load_x(&c->y, Am::AbsX);
      case 0x86: return store_x(c->x, Am::Dp, !x8);
      case 0x8E: return store_x(c->x, Am::Abs, !x8);
      case 0x84: return store_x(c->y, Am::Dp, !x8);
      case 0x94: return store_x(c->y, Am::DpX, !x8);
      case 0x8C: return store_x(c->y, Am::Abs, !x8);
      case 0x64: return store_x(0, Am::Dp, !m8);
      case 0x74: return store_x(0, Am::DpX, !m8);
      case 0x9C: return store_x(0, Am::Abs, !m8);
      case 0x9E: return store_x(0, Am::AbsX, !m8);
      case 0xE0: return compare_x(c->x, Am::Imm);
      case 0xE4: return compare_x(c->x, Am::Dp);
      case 0xEC: return compare_x(c->x, Am::Abs);
      case 0xC0: return compare_x(c->y, Am::Imm);
      case 0xC4: return compare_x(c->y, Am::Dp);
      case 0xCC: return compare_x(c->y, Am::Abs);
      // BIT.
      case 0x89: return bit(Am::Imm);
      case 0x24: return bit(Am::Dp);
      case 0x34: return bit(Am::DpX);
      case 0x2C: return bit(Am::Abs);
      case 0x3C: return bit(Am::AbsX);
      // Accumulator and memory read-modify-write.
      case 0x1A: return accumulator('+');
      case 0x3A: return accumulator('-');
      case 0x0A: return accumulator('<');
      case 0x4A: return accumulator('>');
      case 0x2A: return accumulator('l');
      case 0x6A: return accumulator('r');
      case 0xE6: return read_modify_write('+', Am::Dp);
      case 0xF6: return read_modify_write('+', Am::DpX);
      case 0xEE: return read_modify_write('+', Am::Abs);
      case 0xFE: return read_modify_write('+', Am::AbsX);
      case 0xC6: return read_modify_write('-', Am::Dp);
      case 0xD6: return read_modify_write('-', Am::DpX);
      case 0xCE: return read_modify_write('-', Am::Abs);
      case 0xDE: return read_modify_write('-', Am::AbsX);
      case 0x06: return read_modify_write('<', Am::Dp);
      case 0x16: return read_modify_write('<', Am::DpX);
      case 0x0E: return read_modify_write('<', Am::Abs);
      case 0x1E: return read_modify_write('<', Am::AbsX);
      case 0x46: return read_modify_write('>', Am::Dp);
      case 0x56: return read_modify_write('>', Am::DpX);
      case 0x4E: return read_modify_write('>', Am::Abs);
      case 0x5E: return read_modify_write('>', Am::AbsX);
      case 0x26: return read_modify_write('l', Am::Dp);
      case 0x36: return read_modify_write('l', Am::DpX);
      case 0x2E: return read_modify_write('l', Am::Abs);
      case 0x3E: return read_modify_write('l', Am::AbsX);
      case 0x66: return read_modify_write('r', Am::Dp);
      case 0x76: return read_modify_write('r', Am::DpX);
      case 0x6E: return read_modify_write('r', Am::Abs);
      case 0x7E: return read_modify_write('r', Am::AbsX);
      case 0x04: return read_modify_write('s', Am::Dp);
      case 0x0C: return read_modify_write('s', Am::Abs);
      case 0x14: return read_modify_write('t', Am::Dp);
      case 0x1C: return read_modify_write('t', Am::Abs);
      // Stack.
      case 0x48: return push(!m8, c->a);
      case 0xDA: return push(!x8, c->x);
      case 0x5A: return push(!x8, c->y);
      case 0x8B: return push(false, c->db);
      case 0x4B: return push(false, c->pb);
      case 0x0B: return push(true, c->d);
      // The accumulator pulls at the M width, X and Y at the X width.
      case 0x68: case 0xFA: case 0x7A: {
        const bool wide = op == 0x68 ? !m8 : !x8;
        uint16_t v;
        if (!pull(wide, &v)) return 0;
        if (op == 0x68) load_a(v);
        else load_index(op == 0xFA ? &c->x : &c->y, v);
        return finish_after(1);
      }
      case 0xAB: {
        uint16_t v;
        if (!pull(false, &v)) return 0;
        c->db = uint8_t(v);
        cpu_set_nz8(c, uint8_t(v));
        return finish_after(1);
      }
      case 0x2B: {
        uint16_t v;
        if (!pull(true, &v)) return 0;
        c->d = v;
        cpu_set_nz16(c, v);
        return finish_after(1);
      }
      // Control transfer.
      case 0x10: return branch(kFlagN, false);
      case 0x30: return branch(kFlagN, true);
      case 0x50: return branch(kFlagV, false);
      case 0x70: return branch(kFlagV, true);
      case 0x90: return branch(kFlagC, false);
      case 0xB0: return branch(kFlagC, true);
      case 0xD0: return branch(kFlagZ, false);
      case 0xF0: return branch(kFlagZ, true);
      case 0x80: return finish(uint16_t(pc + 2 + int8_t(b1)));
      case 0x82: return finish(uint16_t(pc + 3 + int16_t(w16())));
      case 0x4C: return finish(w16());
      case 0x20:
        // Pushes the address of the instruction's last byte, and 0x60 adds the missing 1: a call
        // at 0x8000 pushes 0x8002 and returns to 0x8003.
        if (!cpu_push16(c, uint16_t(pc + 2))) return 0;
        return finish(w16());
      case 0x22:
        // The bank goes first so that 0x6B can pull the word and then the bank. c->pb changes only
        // once both pushes have succeeded.
        if (!cpu_push8(c, c->pb) || !cpu_push16(c, uint16_t(pc + 3))) return 0;
        c->pb = b3;
        return finish(w16());
      case 0x60: {
        uint16_t v;
        if (!cpu_pull16(c, &v)) return 0;
        return finish(uint16_t(v + 1));
      }
      case 0x6B: {
        uint16_t v;
        uint8_t b;
        if (!cpu_pull16(c, &v) || !cpu_pull8(c, &b)) return 0;
        c->pb = b;
        return finish(uint16_t(v + 1));
      }
      // Pulls P, pc and then the bank. In emulation mode the stack frame has no bank byte, so that
      // case has no rule.
      case 0x40: {
        if (e) return no_rule();
        uint8_t p, b;
        uint16_t v;
        if (!cpu_pull8(c, &p)) return 0;
        c->p = p;
        if (p & kFlagX) {
          c->x &= 0xFF;
          c->y &= 0xFF;
        }
        if (!cpu_pull16(c, &v)) return 0;
        // The pulled address is used as it stands, with no 1 added as in the subroutine returns.
        // It is stored before the bank is pulled, so a failure there leaves pc already changed.
        c->pc = v;
        if (!cpu_pull8(c, &b)) return 0;
        c->pb = b;
        c->instructions += 1;
        return 1;
      }
      case 0xFC: return indirect(true);
      case 0x6C: return indirect(false);
      // Block move, one byte per step.
      case 0x54: {
        if (x8) return no_rule();
        // b1 is the destination bank, which also stays behind in the data bank register; b2 is the
        // source bank.
        c->db = b1;
        uint8_t v;
        if (!bus_read8(c, uint32_t(b2) << 16 | c->x, &v)) return 0;
        if (!bus_write8(c, uint32_t(b1) << 16 | c->y, v)) return 0;
        c->x = uint16_t(c->x + 1);
        c->y = uint16_t(c->y + 1);
        const uint16_t a = c->a;
        c->a = uint16_t(a - 1);
        // A holds the byte count minus one, all 16 bits of it whatever m8 says. A = 2 copies three
        // bytes over three steps, each counted as an instruction; the last one finds A = 0, leaves
        // 0xFFFF and moves on to pc + 3.
        return finish(a ? pc : uint16_t(pc + 3));
      }
      default:
        // This test lets through more than the mode table supports. Opcode 0x12, for instance,
        // passes it, meets None in group_one() and still ends in no_rule().
        if ((op & 0x03) == 0x01 || (op & 0x1F) == 0x03 || (op & 0x1F) == 0x07 || (op & 0x1F) == 0x0F ||
            (op & 0x1F) == 0x17 || (op & 0x1F) == 0x1F || (op & 0x1F) == 0x09 || (op & 0x1F) == 0x0D ||
            (op & 0x1F) == 0x05 || (op & 0x1F) == 0x15 || (op & 0x1F) == 0x19 || (op & 0x1F) == 0x1D ||
            (op & 0x1F) == 0x11 || (op & 0x1F) == 0x12 || (op & 0x1F) == 0x13)
          return group_one();
        return no_rule();
    }
  }
};

}  // namespace

// Runs one instruction at the core's current pb:pc. A null core returns 0 with no failure
// recorded. sites may be null, but then the indirect transfers have no rule.
int reference_step(StaticCore* core, const ReferenceSites* sites) {
  if (!core) return 0;
  Step s{};
  s.c = core;
  s.sites = sites;
  s.pb = core->pb;
  s.pc = core->pc;
  s.e = core->e != 0;
  // Emulation mode means 8-bit registers even if the bits in P say otherwise.
  s.m8 = s.e || (core->p & kFlagM);
  s.x8 = s.e || (core->p & kFlagX);
  s.key = cpu_context_key(core);
  // Work-RAM code is decoded from work RAM as it stands; ROM code from the image.
  const uint8_t* code;
  if (core->pb == 0x7E || core->pb == 0x7F) {
    // The two work-RAM banks lie back to back: pb = 0x7F with pc = 0x0010 reads offset 0x10010.
    code = core->wram + (core->pb == 0x7F ? 0x10000u : 0u) + core->pc;
  } else {
    // Code is taken from the upper half of 16 banks, 0x80000 bytes in total, and bit 7 of the bank
    // is ignored. pb = 0x81 with pc = 0x9000 maps to offset 0x8000 + 0x1000 = 0x9000.
    if (!core->rom || core->pc < 0x8000 || (core->pb & 0x7F) >= 0x10)
      return core_fail(core, "reference: no code at this address", nullptr);
    code = core->rom + (core->pb & 0x7F) * 0x8000u + (core->pc - 0x8000u);
  }
  // Bytes left in the bank. Operand bytes beyond its end read as 0: at pc 0xFFFE room is 2, so b1
  // is fetched while b2 and b3 are 0.
  const uint32_t room = 0x10000u - core->pc;
  s.op = code[0];
  s.b1 = room > 1 ? code[1] : 0;
  s.b2 = room > 2 ? code[2] : 0;
  s.b3 = room > 3 ? code[3] : 0;
  return s.run();
}
