// What the generator's debug keys print (options.h): the layout's gaps and segments of a range,
// each surface's bytes in gaps, and the solved instructions of a range.
#pragma once
#include <cstdint>
#include <vector>

#include "catalog.h"
#include "layout.h"
#include "options.h"
#include "solve.h"

namespace game_image {

void print_layout(const Layout& layout, const Range& range);
void print_gap_bytes(const Layout& layout);
void print_listing(const Layout& layout, const Catalog& catalog, const Solution& solution,
                   const std::vector<uint8_t>& image, const Range& range);

}  // namespace game_image
