// The control flow of the layout as the translator's trace follows it, before any instruction is
// chosen: a gap of free instructions falls through, a fixed one does what its bytes or role say,
// a call goes on after it in the contexts in which its routine returns. The repair decides the
// open transfers (a return where a called routine would otherwise never come back, else a jump
// on to the next code) and adds a branch to each piece of a traced page that nothing reaches.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "layout.h"
#include "plan.h"

namespace game_image {

struct FlowReport {
  std::set<std::pair<int, int>> reached;  // (gap, context)
  std::vector<std::string> problems;      // flows into no key, onto a page without a window, ...
  std::vector<uint32_t> silent;           // routines (bank << 16 | address | ctx << 25) called but never back
  std::map<uint32_t, std::vector<int>> routine_gaps;  // the gaps each routine reaches
};

void flow_analyse(const Run& run, const Layout& layout, FlowReport* out);

// Decides the open transfers of `layout` and adds the branches that the traced pages need to
// `fixed` (after which the layout is built again). The number of branches added; problems that
// no decision mends in `problems`.
int flow_repair(const Run& run, Layout* layout, FixedMap* fixed, std::vector<std::string>* problems);

}  // namespace game_image
