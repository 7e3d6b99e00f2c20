// A test-only W65C816 reference stepper: decodes the instruction at PB:PC from the core's image
// (from its work RAM in banks $7E-$7F) at run time and performs it by the translation rules of the generated cases, through the
// same CPU and bus routines. The differential test holds every generated case against it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/static_core.h"

// A proved indirect transfer: JSR (abs,X) or JMP (abs) accepting only these targets.
struct ReferenceIndirect {
  uint32_t key;
  const uint16_t* targets;
  size_t target_count;
  const char* fail_text;
  int has_domain;  // X checked before the pointer read
  int domain_even;
  uint16_t domain_lo, domain_hi;
  const char* domain_text;
};

// The special sites that the reference must know: 16-bit stores written high byte first and the
// proved indirect transfers, by ContextKey.
struct ReferenceSites {
  const uint32_t* high_first_keys;
  size_t high_first_count;
  const ReferenceIndirect* indirect;
  size_t indirect_count;
};

// Performs one instruction: 1, or 0 when a routine failed (already recorded) or the instruction
// has no rule (recorded as "reference: no rule for opcode $NN").
int reference_step(StaticCore* core, const ReferenceSites* sites);
