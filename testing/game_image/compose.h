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
  int ctx = 0;
  int bytes = 0;
  uint8_t lengths = 0;  // bit l: instructions of length l exist in its context
};

struct ComposeItems {
  int items = 0;
  std::vector<std::pair<int, int>> options;  // (context, length) in the free gaps
};

// A one-instruction gap: its choices, each the items it takes (item list, how many).
struct ComposeSingle {
  std::vector<std::vector<std::pair<int, int>>> choices;
};

struct ComposeScope {
  std::vector<int> gaps;  // indices into the free gaps
  int want = 0;
};

struct Composition {
  std::vector<std::array<int, 5>> counts;  // per free gap, by length
  std::vector<std::vector<int>> placed;    // per item list: per option, its items
  std::vector<int> chosen;                 // per single gap: its choice
  long misses = 0;  // the sum of every count's distance from its target, a range's keys twice
  // The counts missed: item lists (placed less stated), ranges (keys less stated) and context
  // and length classes (ctx * 8 + length: slots less items).
  std::vector<std::pair<int, int>> list_off, scope_off, class_off;
};

// 1 with the composition, 0 when the solver found none in its time.
int compose(const std::vector<ComposeGap>& gaps, const std::vector<ComposeItems>& items,
            const std::vector<ComposeSingle>& singles, const std::vector<ComposeScope>& scopes, Composition* out);

}  // namespace game_image
