// Hex text of guest values for generated code and messages.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace recomp {

// `v` as `digits` upper-case hex digits, zero-padded ("8186").
inline std::string hex(uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

// `v` as hex digits after `prefix` ("$8186"). The digits are appended to the prefix: where
// operator+ inserts a literal before a temporary string, GCC 12 at -O3 warns falsely that the
// copies overlap (-Wrestrict).
inline std::string prefixed_hex(const char* prefix, uint32_t v, int digits) {
  std::string out(prefix);
  out += hex(v, digits);
  return out;
}

// The same as a C++ literal ("0x8186").
inline std::string lit(uint32_t v, int digits) { return "0x" + hex(v, digits); }

// A guest address: "00:8186".
inline std::string addr_text(uint8_t bank, uint16_t address) { return hex(bank, 2) + ":" + hex(address, 4); }

// Instruction bytes: "22 00 80 07".
inline std::string bytes_text(const std::vector<uint8_t>& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ' ';
    out += hex(bytes[i], 2);
  }
  return out;
}

}  // namespace recomp
