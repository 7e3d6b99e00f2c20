/*
 * Builds the lists of candidate categories on first request and keeps them: by contexts and
 * length, then narrowed by signature, then by counter.
 */
#include "pools.h"

namespace game_image {

std::vector<int>& Pools::pool(int s, uint8_t ctxs, unsigned len) {
  auto& by = by_ctxs_[ctxs];
  if (by.empty()) {
    by.resize(5);
    for (int id : cat_.middle(ctxs)) {
      // The lowest context set gives the length: ctxs 0b0110 yields context 1, so ctxs must not be
      // zero.
      const unsigned n = cat_.length(id, Context(__builtin_ctz(ctxs)));
      if (n <= 4) by[n].push_back(id);
    }
  }
  if (packing) return by[len];
  auto [it, fresh] = by_signature_.insert({{s, len}, {}});
  if (fresh)
    for (int k : by[len])
      if (!counts_.stray(s, k) && !counts_.forbidden(s, k)) it->second.push_back(k);
  return it->second;
}

const std::vector<int>& Pools::counting(int s, uint8_t ctxs, int c, unsigned length) {
  const uint64_t key = uint64_t(s) << 40 | uint64_t(c) << 8 | length;
  auto it = counting_.find(key);
  if (it != counting_.end()) return it->second;
  std::vector<int>& out = counting_[key];
  for (int k : pool(s, ctxs, length))
    for (auto [x, n] : counts_.contribution(s, k))
      if (x == c && n > 0) {
        // One positive entry is enough; stopping here keeps k from being listed twice.
        out.push_back(k);
        break;
      }
  return out;
}

}  // namespace game_image
