// The search for the missing seed: the span or range line from whose first key alone the trace
// reaches what the manifests state and the trace does not.
#include "recomp/trace.h"

#include <algorithm>
#include <cassert>
#include <set>
#include <string>
#include <vector>

#include "trace_internal.h"

namespace recomp {

int trace_missing_seed(const Trace& trace, const Image& image, const std::vector<uint32_t>& missing, TraceSeed* out) {
  assert(out);
  // The first keys of the traced shards' span and range lines that the trace does not reach.
  std::vector<TraceSeed> seeds;
  for (const Manifest* m : trace.family)
    for (const Block& b : m->shards) {
      if (!b.traced) continue;
      auto add = [&](Context c, uint16_t lo, uint16_t hi, int line, const char* what) {
        const uint32_t key = context_key(c, b.bank, lo);
        if (trace.find(key)) return;
        seeds.push_back({m, &b, key, key_text(key), line, std::string(what) + " " + context_name(c) + " " + hex(lo, 4) +
                                               (hi != lo ? prefixed_hex("-", hi, 4) : "")});
      };
      for (int c = 0; c < kContexts; ++c)
        if (b.spans[c].line) add(Context(c), b.spans[c].lo, b.spans[c].hi, b.spans[c].line, "span");
      for (const KeyRange& r : b.ranges) add(r.ctx, r.lo, r.hi, r.line, "range");
    }
  std::sort(seeds.begin(), seeds.end(), [](const TraceSeed& a, const TraceSeed& b) { return a.key < b.key; });
  // What each reaches alone; one that an earlier one reaches is no root and is not traced.
  std::vector<std::set<uint32_t>> reach(seeds.size());
  std::vector<bool> traced(seeds.size(), false);
  for (size_t i = 0; i < seeds.size(); ++i) {
    bool covered = false;
    for (size_t j = 0; j < i && !covered; ++j) covered = traced[j] && reach[j].count(seeds[i].key);
    if (covered) continue;
    reach[i] = trace_reach_from(trace.family, image, seeds[i].key);
    traced[i] = true;
  }
  // The root: a seed that reaches a missing key and that no other seed reaches.
  for (size_t i = 0; i < seeds.size(); ++i) {
    if (!traced[i] || !std::any_of(missing.begin(), missing.end(), [&](uint32_t k) { return reach[i].count(k) != 0; }))
      continue;
    bool reached = false;
    for (size_t j = 0; j < seeds.size() && !reached; ++j) reached = j != i && traced[j] && reach[j].count(seeds[i].key);
    if (reached) continue;
    *out = seeds[i];
    return 1;
  }
  return 0;
}

}  // namespace recomp
