// Hex text of guest values for generated code and messages.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace recomp {

// `v` as `digits` upper-case hex digits, zero-padded ("8186").
inline std::string hex(uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

// The same as a C++ literal ("0x8186").
inline std::string lit(uint32_t v, int digits) { return "0x" + hex(v, digits); }

}  // namespace recomp
