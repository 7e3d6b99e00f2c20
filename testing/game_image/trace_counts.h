// The counts that the manifests state for traced pages, taken again from recomp's trace report:
// each traced shard's keys, keys by context and spans, and the totals of a surface whose shards
// are all traced.
#pragma once
#include <string>
#include <vector>

#include "recomp/manifest.h"

namespace game_image {

// One text per stated count that the report does not reproduce (or per traced page it lacks);
// `checked` receives the number of counts compared.
std::vector<std::string> trace_count_mismatches(const std::string& report,
                                                const std::vector<const recomp::Manifest*>& manifests, int* checked);

}  // namespace game_image
