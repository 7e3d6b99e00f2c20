/*
 * Follows register and stack contents through code without running it. A walk starts from
 * entry_vals, lets apply change the state in place for each instruction, and uses join_into where
 * paths meet. Joining moves a value only from not reached to known to unknown, never back, so
 * repeated joins settle. Pushed bytes are tracked singly, which lets PHK followed by PLB give DB a
 * constant.
 */
#include "values.h"

#include <cstddef>

namespace recomp {

namespace {

Pushed pushed_const(uint8_t v) { return Pushed{Pushed::Const, v}; }
Pushed pushed_acc(const AccByte& a) { return a.known ? pushed_const(a.v) : Pushed(); }

void push(Vals* v, Pushed p) { v->stack.push_back(p); }
// Pulling more than was pushed is allowed and yields an unknown byte.
Pushed pull(Vals* v) {
  if (v->stack.empty()) return Pushed();  // below the entry
  const Pushed p = v->stack.back();
  v->stack.pop_back();
  return p;
}

// Shifts and steps change A only in their implied form; otherwise they write memory.
bool writes_a(Kind k, Mode mode) {
  switch (k) {
    case Kind::ADC: case Kind::AND: case Kind::EOR: case Kind::LDA: case Kind::ORA: case Kind::SBC:
    case Kind::PLA: case Kind::TXA: case Kind::TYA:
      return true;
    case Kind::ASL: case Kind::LSR: case Kind::ROL: case Kind::ROR: case Kind::INC: case Kind::DEC:
      return mode == Mode::Implied;
    default: return false;
  }
}

}  // namespace

Val join(const Val& a, const Val& b) {
  if (a.src == Val::None) return b;
  if (b.src == Val::None || a == b) return a;
  return unknown();
}

Vals entry_vals() {
  Vals v;
  v.reached = true;
  v.d = v.db = entry_value();
  return v;
}

// The first arrival is copied whole; later ones can only lose knowledge. The result tells the
// caller whether to process this point again.
bool join_into(Vals* into, const Vals& in) {
  if (!into->reached) {
    *into = in;
    into->reached = true;
    return true;
  }
  bool changed = false;
  auto val = [&](Val* a, const Val& b) {
    const Val j = join(*a, b);
    if (j != *a) *a = j, changed = true;
  };
  auto acc = [&](AccByte* a, const AccByte& b) {
    if (a->known && !(*a == b)) *a = AccByte(), changed = true;
  };
  val(&into->d, in.d);
  val(&into->db, in.db);
  acc(&into->a_lo, in.a_lo);
  acc(&into->a_hi, in.a_hi);
  // With different depths the bytes cannot be paired, so all become unknown while the depth of
  // into stays.
  if (into->stack.size() != in.stack.size()) {
    for (Pushed& p : into->stack)
      if (p.what != Pushed::Unknown) p = Pushed(), changed = true;
  } else {
    for (std::size_t i = 0; i < in.stack.size(); ++i)
      if (into->stack[i].what != Pushed::Unknown && !(into->stack[i] == in.stack[i]))
        into->stack[i] = Pushed(), changed = true;
  }
  return changed;
}

void clobber_a(Vals* v, Context c, bool full) {
  v->a_lo = AccByte();
  // Under M = 1 the high byte survives a write, so its known value is kept.
  if (full || !ctx_m8(c)) v->a_hi = AccByte();
}

void apply(Vals* v, const uint8_t* b, Context c, uint8_t bank, bool run_time_operand) {
  const OpcodeInfo& info = opcode_info(b[0]);
  const Kind k = info.kind;
  const bool m8 = ctx_m8(c);
  switch (k) {
    case Kind::LDA:
      if (info.mode == Mode::ImmM && !run_time_operand) {
        v->a_lo = AccByte{true, b[1]};
        if (!m8) v->a_hi = AccByte{true, b[2]};
        return;
      }
      clobber_a(v, c, false);
      return;
    case Kind::TDC: case Kind::TSC: case Kind::XBA: clobber_a(v, c, true); return;
    case Kind::MVN: case Kind::MVP:
      v->db = konst(b[1]);
      clobber_a(v, c, true);
      return;
    case Kind::TCD:
      v->d = v->a_lo.known && v->a_hi.known ? konst(uint16_t(v->a_hi.v << 8 | v->a_lo.v)) : unknown();
      return;
    case Kind::PHK: push(v, pushed_const(bank)); return;
    case Kind::PHB:
      push(v, v->db.src == Val::Const ? pushed_const(uint8_t(v->db.v))
              : v->db.src == Val::Entry ? Pushed{Pushed::EntryDb, 0} : Pushed());
      return;
    case Kind::PHD:
      if (v->d.src == Val::Const) {
        // High byte first, so the low byte is on top; PLD relies on this order.
        push(v, pushed_const(uint8_t(v->d.v >> 8)));
        push(v, pushed_const(uint8_t(v->d.v)));
      } else if (v->d.src == Val::Entry) {
        push(v, Pushed{Pushed::EntryDHi, 0});
        push(v, Pushed{Pushed::EntryDLo, 0});
      } else {
        push(v, Pushed());
        push(v, Pushed());
      }
      return;
    case Kind::PHA:
      if (!m8) push(v, pushed_acc(v->a_hi));
      push(v, pushed_acc(v->a_lo));
      return;
    case Kind::PEA:
      push(v, pushed_const(b[2]));
      push(v, pushed_const(b[1]));
      return;
    case Kind::PLB: {
      const Pushed p = pull(v);
      v->db = p.what == Pushed::Const ? konst(p.v) : p.what == Pushed::EntryDb ? entry_value() : unknown();
      return;
    }
    case Kind::PLD: {
      // The entry D is recovered only when both halves return in their own places.
      const Pushed lo = pull(v), hi = pull(v);
      if (lo.what == Pushed::Const && hi.what == Pushed::Const) v->d = konst(uint16_t(hi.v << 8 | lo.v));
      else if (lo.what == Pushed::EntryDLo && hi.what == Pushed::EntryDHi) v->d = entry_value();
      else v->d = unknown();
      return;
    }
    default: break;
  }
  if (writes_a(k, info.mode)) clobber_a(v, c, false);
  // A positive count pushes unknown bytes, a negative one drops bytes, keeping the depth right.
  const int moved = stack_move(k, c);
  for (int i = 0; i < moved; ++i) push(v, Pushed());
  for (int i = 0; i > moved; --i) pull(v);
}

}  // namespace recomp
