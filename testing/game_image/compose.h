// The exact composition of a region's gaps: how many instructions of each length each free gap
// holds and which item each one-instruction gap takes, so that every gap's bytes are filled,
// each item list (an 'occurs' line's keys, which may stand in several contexts and lengths) is
// placed in full, and the counted ranges hold their keys. An integer program: where no
// composition holds every count, the one nearest to them (by the sum of the misses).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace game_image {

struct ComposeGap {
  int kind = 0;  // gaps of one kind count the same instructions in the same leaves
  int bytes = 0;
  uint8_t lengths = 0;  // bit l: instructions of length l exist for its kind
};

// What one instruction of a kind and length may be: the items it takes (item list, how many).
struct ComposeCombo {
  int kind = 0;
  int length = 0;
  std::vector<std::pair<int, int>> takes;
};

// A one-instruction gap: its choices, each the items it takes.
struct ComposeSingle {
  std::vector<std::vector<std::pair<int, int>>> choices;
};

struct ComposeScope {
  std::vector<int> gaps;  // indices into the free gaps
  int want = 0;
};

struct Composition {
  std::vector<std::array<int, 5>> counts;  // per free gap, by length
  std::vector<int> combos;                 // per combo: its instructions
  std::vector<int> chosen;                 // per single gap: its choice
  int nodes = 0;    // the branch-and-bound nodes that the search took
  long misses = 0;  // the sum of every count's distance from its target, a range's keys twice
  // The counts missed: item lists (placed less stated), ranges (keys less stated) and kinds
  // and lengths (kind * 8 + length: slots less instructions).
  std::vector<std::pair<int, int>> list_off, scope_off, class_off;
};

// `items`: each item list's count; where `at_most[t]` is set, item t is a bound that the
// composition may stay under (a line whose other keys lie in gaps filled later). The search
// stops after `node_limit` branch-and-bound nodes, never on time. 1 with the composition (the
// best one found, when the limit stops it), 0 when the search found none within its nodes.
int compose(const std::vector<ComposeGap>& gaps, const std::vector<int>& items,
            const std::vector<ComposeCombo>& combos, const std::vector<ComposeSingle>& singles,
            const std::vector<ComposeScope>& scopes, int node_limit, Composition* out,
            const std::vector<bool>& at_most = {});

}  // namespace game_image
