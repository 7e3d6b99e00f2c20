// What the disassembler and the walk share: a context's bit and the instructions that fall through.
#pragma once
#include <cstdint>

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

}  // namespace recomp
