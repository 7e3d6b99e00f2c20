// The choice of every gap's instructions: how many, and of which categories, so that every
// count of every manifest holds (keys per range and context, 'occurs' lines, the cycle table)
// and the work-RAM program keeps its stack as its 'call' line says. Exact packings by an integer
// program, then a simulated annealing over the gaps (each move changes one or two instructions of
// one gap and keeps its bytes), then the stack (annealer.h). The cost is the sum of every count's
// distance from what the manifests state and of every stack byte off; every phase is bounded by
// a count, so the same layout and tuning give the same solution on any machine.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "catalog.h"
#include "layout.h"

namespace game_image {

// The search's bounds and weights: every one a count, so that the same inputs give the same
// image on any machine.
struct Tuning {
  uint32_t seed = 4;                 // the start of the search
  long iterations = 24'000'000;      // annealing steps at most
  long polish_budget = 60'000'000;   // changes weighed by the chains of two changes at most
  int mip_nodes = 16000;             // branch-and-bound nodes of each packing's integer program
  double t0 = 1.0, tmin = 0.08;      // the annealing's first and lowest temperature
  double cool = 0.996;               // its cooling per 20,000 steps
  int respond = 7;                   // one step in respond + 1 is a best response to a count off
  int pack_weight = 2;               // what a key off a count that a packing met costs
  bool report_start = false;         // prints the counts furthest off when the annealing starts
};

struct Solution {
  std::vector<std::vector<int>> units;  // per gap: its instructions' categories in address order
};

// The categories that a gap of one instruction may hold (its role, its successors, its length).
std::vector<int> single_choices(const Gap& g, Catalog& catalog);

// Solves the layout. 1 when every count holds; 0 with the counts still off in `report`.
int solve(const Layout& layout, Catalog& catalog, const Tuning& tuning, Solution* out, std::string* report);

}  // namespace game_image
