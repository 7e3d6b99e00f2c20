// What the trace, its seed search, its checks and its report share: the parts of a key, its
// text, and the trace from one key alone.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "recomp/hex.h"
#include "recomp/trace.h"

namespace recomp {

inline Context key_context(uint32_t key) { return Context((key >> 25) & 7); }
inline uint8_t key_bank(uint32_t key) { return uint8_t(key >> 16); }
inline uint16_t key_address(uint32_t key) { return uint16_t(key); }

inline std::string key_text(uint32_t key) {
  return addr_text(key_bank(key), key_address(key)) + " " + context_name(key_context(key));
}

// "M0X0 M1X1", ...: the contexts of a set, bit per Context value.
inline std::string contexts_text(uint32_t bits) {
  std::string out;
  for (int c = 0; c < kContexts; ++c)
    if (bits & (1u << c)) out += std::string(out.empty() ? "" : " ") + context_name(Context(c));
  return out;
}

inline uint32_t entry_key(const Entry& e) { return context_key(e.ctx, e.bank, e.address); }

// The keys that a trace of `family` reaches from `key` alone, as an entry, up to its first stop.
std::set<uint32_t> trace_reach_from(const std::vector<const Manifest*>& family, const Image& image, uint32_t key);

}  // namespace recomp
