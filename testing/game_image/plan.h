// The traced pages' layout. A traced shard's keys are whatever the trace reaches, so the
// manifests give only its counts, spans, ranges and facts; the plan lays its code out: the keys
// that another surface states for the same range ('same surface'), the stretches of M0X0 code
// with the ranges of the other contexts cut out of them (each entered by SEP and left by REP),
// and, where a manifest gives a context's span but not its ranges, ranges placed inside it.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "layout.h"

namespace game_image {

using FixedMap = std::map<uint32_t, std::pair<uint8_t, Fixed>>;

// Adds the traced pages' segments to `segments`; the roles they need to `fixed`.
void plan_traced(const Run& run, std::vector<Segment>* segments, FixedMap* fixed, std::vector<std::string>* problems);

// Adds a fixed instruction for the contexts `ctxs` (merging with one already there).
void fix(FixedMap* fixed, uint8_t bank, uint16_t address, uint8_t ctxs, const Fixed& f);

}  // namespace game_image
