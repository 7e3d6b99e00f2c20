// The values that the trace carries through code: D, DB, the accumulator where an immediate load
// set it, and the bytes pushed since a routine's entry, each a constant, the value at the
// routine's entry, or unknown. Shared by the trace and the check of what a callee keeps.
#pragma once
#include <cstdint>
#include <vector>

#include "recomp/opcodes.h"

namespace recomp {

// A register: not reached yet, a constant, the value at the routine's entry, or unknown.
struct Val {
  enum Src : uint8_t { None, Const, Entry, Unknown } src = None;
  uint16_t v = 0;
  bool operator==(const Val& o) const { return src == o.src && (src != Const || v == o.v); }
  bool operator!=(const Val& o) const { return !(*this == o); }
};

// A pushed byte: unknown, a constant, or a byte of the entry's DB or D.
struct Pushed {
  enum What : uint8_t { Unknown, Const, EntryDb, EntryDLo, EntryDHi } what = Unknown;
  uint8_t v = 0;
  bool operator==(const Pushed& o) const { return what == o.what && (what != Const || v == o.v); }
};

struct AccByte {
  bool known = false;
  uint8_t v = 0;
  bool operator==(const AccByte& o) const { return known == o.known && (!known || v == o.v); }
};

struct Vals {
  bool reached = false;
  Val d, db;
  AccByte a_lo, a_hi;
  std::vector<Pushed> stack;  // back() is the top
};

inline Val konst(uint16_t v) { return Val{Val::Const, v}; }
inline Val unknown() { return Val{Val::Unknown, 0}; }
inline Val entry_value() { return Val{Val::Entry, 0}; }
// Equal values stay; a value not reached yet takes the other; else unknown.
Val join(const Val& a, const Val& b);

// The values at a routine's entry: D and DB as they came, nothing pushed.
Vals entry_vals();

// Joins `in` into `into`; true when `into` changed.
bool join_into(Vals* into, const Vals& in);

// Writes of A under context c: the low byte only under M = 1, unless `full`.
void clobber_a(Vals* v, Context c, bool full);

// The instruction's effect on the values (its four bytes under the context, in program bank
// `bank`). `run_time_operand`: the operand is read from work RAM when it runs, so an immediate
// load makes A unknown.
void apply(Vals* v, const uint8_t* bytes, Context c, uint8_t bank, bool run_time_operand = false);

}  // namespace recomp
