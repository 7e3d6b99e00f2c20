// The choice of every gap's instructions: how many, and of which categories, so that every
// count of every manifest holds (keys per range and context, 'occurs' lines, the cycle table).
// A simulated annealing over the gaps: each move changes one or two instructions of one gap and
// keeps its bytes; the cost is the sum of every count's distance from what the manifests state.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "catalog.h"
#include "layout.h"

namespace game_image {

struct Solution {
  std::vector<std::vector<int>> units;  // per gap: its instructions' categories in address order
};

// The categories that a gap of one instruction may hold (its role, its successors, its length).
std::vector<int> single_choices(const Gap& g, Catalog& catalog);

// Solves the layout. 1 when every count holds; 0 with the counts still off in `report`.
int solve(const Layout& layout, Catalog& catalog, Solution* out, std::string* report, uint32_t seed = 1);

}  // namespace game_image
