// The generator's command line: game_image_generator [--seed N] [--debug KEY[=VALUE],...] OUT
// MANIFEST...; the debug keys are listed in the README's section on the synthetic image.
#pragma once
#include <string>
#include <vector>

#include "solve.h"

namespace game_image {

// An address range BB:LLLL-HHHH of one bank; `given` once one is named.
struct Range {
  bool given = false;
  unsigned bank = 0, lo = 0, hi = 0;
  bool holds(unsigned b, unsigned a) const { return given && b == bank && a >= lo && a <= hi; }
};

struct Options {
  std::string out;
  std::vector<std::string> manifests;
  Tuning tuning;
  Range dump;          // the layout's gaps and segments there, then stop before the search
  Range list;          // the solved instructions of the gaps there
  bool bytes = false;  // each surface's bytes in gaps
};

// 1, or 0 with the reason in `error` (an unknown key, a value that does not read).
int parse_options(int argc, char** argv, Options* out, std::string* error);

}  // namespace game_image
