// The counts that the search holds to what the manifests state: one counter per 'occurs' line,
// per range of keys (Layout::scopes) and per figure of the cycle table, and what one instruction
// of a category adds to them in a gap of a signature. The cost is the sum of every counter's
// distance from its stated count, each key off weighed by the counter's weight.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog.h"
#include "layout.h"

namespace game_image {

struct Counter {
  int want = 0;
  int have = 0;
  std::string what;
  int weight = 1;  // what one key off costs
};

using Contribution = std::vector<std::pair<int, int>>;  // counter, keys

class Counts {
 public:
  Counts(const Layout& layout, Catalog& catalog);

  // What one instruction of category k adds in a gap of signature s.
  const Contribution& contribution(int s, int k);
  // Whether category k in a gap of signature s would be a key of a line that its narrower lines
  // all divide up (of these lines, where given), in none of them: such a key is never right.
  bool stray(int s, int k, const std::set<int>* only = nullptr);
  // Whether category k in a gap of signature s would count in a line that states none of them.
  bool forbidden(int s, int k);
  // What adding category k to a gap of signature s does to the cost.
  long gain(int s, int k);
  // What taking out the instructions `units[at]` of a gap of signature s and putting in the
  // categories `in` does to the cost.
  long delta(int s, const std::vector<int>& units, const std::vector<int>& at, const std::vector<int>& in);
  // Adds (sign +1) or takes out (-1) one instruction; the cost is counted again later.
  void count(int s, int k, int sign);
  // The same, keeping the cost; its change.
  long apply(int s, int k, int sign);
  // The cost, counted again from the counters.
  long total() const;
  // Whether counter c counts keys (a range's), which only the number of instructions changes.
  bool counts_keys(int c) const { return c >= scope_base && c < cycle_base; }
  static bool counts_for(const Contribution& con, int c);

  std::vector<Counter> counters;  // the 'occurs' lines, then the ranges, then the cycle table
  std::vector<std::vector<int>> by_counter;  // per counter: the gaps whose instructions can change it
  std::vector<Contribution> sig_fixed;       // per signature: what its keys count, whatever their category
  int scope_base = 0, cycle_base = 0;        // the first range's counter, the cycle table's first
  long cost = 0;

 private:
  int add(int want, const std::string& what);
  static bool cycle_key(const Signature& sig, Context x);

  const Layout& l_;
  Catalog& cat_;
  int cycle_total_ = -1;
  std::map<uint8_t, int> cycle_bank_;
  std::map<int, int> cycle_bank_ctx_;
  std::map<int, int> cycle_value_;
  std::vector<std::vector<int>> parts_;  // per 'occurs' line: its narrower lines, where they divide it up
  std::vector<std::vector<int>> cache_;  // per signature and category: its contribution's index
  std::vector<Contribution> contributions_;
  std::vector<std::pair<int, int>> scratch_;
};

}  // namespace game_image
