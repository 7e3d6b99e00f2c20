// What the disassembler, the walk, the checks and the trace share: a context's bit, the
// instructions that fall through, and the order of keys that their lists keep.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "recomp/opcodes.h"

namespace recomp {

// The bit of a context in a set of contexts (as successor_contexts returns them).
inline uint32_t context_bit(Context c) { return 1u << static_cast<unsigned>(c); }

// False for the instructions after which the next one does not run.
inline bool falls_through(Kind k) {
  switch (k) {
    case Kind::RTS: case Kind::RTL: case Kind::RTI: case Kind::JMP: case Kind::JML: case Kind::BRA:
    case Kind::BRL: case Kind::STP: return false;
    default: return true;
  }
}

// True when every item's key is above the one before it (cases, trace states: sorted by key).
template <class T>
bool keys_ascend(const std::vector<T>& items) {
  return std::adjacent_find(items.begin(), items.end(), [](const T& a, const T& b) { return a.key >= b.key; }) ==
         items.end();
}

}  // namespace recomp
