// The counts that the manifests state for traced pages, taken again from recomp's trace report:
// each traced shard's keys, keys by context, spans, ranges and key-free stretches, and the totals
// of a surface whose shards are all traced.
#pragma once
#include <string>
#include <vector>

#include "recomp/manifest.h"

namespace game_image {

struct TraceCountCheck {
  std::vector<std::string> mismatches;  // one text per count that the report does not reproduce
  int checked = 0;                      // the counts compared
  int crossed = 0;  // ranges that a run of the report crosses: their count cannot be read from it
};

TraceCountCheck trace_count_check(const std::string& report, const std::vector<const recomp::Manifest*>& manifests);

}  // namespace game_image
