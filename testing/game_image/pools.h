// The categories that the free instructions of a gap may take: by the gap's contexts and length,
// without the ones that would be stray keys of its signature or count in a line that states
// none (counts.h), and of those the ones that count towards one counter.
#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "catalog.h"
#include "counts.h"

namespace game_image {

class Pools {
 public:
  Pools(Catalog& catalog, Counts& counts) : cat_(catalog), counts_(counts) {}

  // The categories of one length that a free gap of signature s and these contexts may hold.
  std::vector<int>& pool(int s, uint8_t ctxs, unsigned len);
  // Those of them that count towards counter c.
  const std::vector<int>& counting(int s, uint8_t ctxs, int c, unsigned length);

  // While the packings' integer programs run they weigh every category (their at-most bounds
  // narrow them), stray keys too.
  bool packing = false;

 private:
  Catalog& cat_;
  Counts& counts_;
  std::map<uint8_t, std::vector<std::vector<int>>> by_ctxs_;
  std::map<std::pair<int, unsigned>, std::vector<int>> by_signature_;
  std::map<uint64_t, std::vector<int>> counting_;
};

}  // namespace game_image
