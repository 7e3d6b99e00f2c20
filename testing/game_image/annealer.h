// The search that solve() runs (solve.h), in phases, each in its own file:
//   solve.cpp   the choices of every one-instruction gap, the shared helpers, the report;
//   pack.cpp    the regions whose 'occurs' lines count every key, packed exactly by an integer
//               program (compose.h), and the counts that a packing met and the annealing keeps;
//   anneal.cpp  the greedy start, the annealing, and the chains of two changes after it;
//   moves.cpp   the changes of one gap that the annealing and the chains propose;
//   stack.cpp   the stack of a callee that a 'call' line says keeps it.
// The counts and the cost are counts.h's, the categories a gap may take pools.h's.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "catalog.h"
#include "counts.h"
#include "layout.h"
#include "pools.h"
#include "solve.h"

namespace game_image {

class Annealer {
 public:
  // `narrow_first`: the one-instruction gaps' choices narrowed before the packings, not after.
  Annealer(const Layout& l, Catalog& c, const Tuning& t, Solution* out, bool narrow_first);
  int run(std::string* report);

 private:
  // A proposed change of one gap: categories removed and added.
  struct Move {
    int gap = -1;
    std::vector<int> remove_at;  // unit indices, descending
    std::vector<int> add;
  };
  // A surface's 'occurs' lines that count every key of it (or of a group of its windows).
  struct Region {
    int surface = 0;
    std::string group;
    std::vector<int> leaves;  // layout occurs indices
    std::vector<int> gaps;
  };

  // solve.cpp
  int setup(std::string* report);
  unsigned len(const Gap& g, int k) const { return cat_.length(k, Context(__builtin_ctz(g.ctxs))); }
  int pick(const std::vector<int>& v) { return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng_)]; }
  int rnd(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  void apply(int gap, int k, int sign) { counts_.count(l_.gaps[size_t(gap)].signature, k, sign); }
  long applyd(int gap, int k, int sign) { return counts_.apply(l_.gaps[size_t(gap)].signature, k, sign); }
  int best_of(int s, uint8_t ctxs, const std::vector<unsigned>& lengths, int samples);
  int cheapest(int gap, unsigned length, long* d);
  void narrow_choices();
  int finish(std::string* report);

  // pack.cpp
  std::vector<Region> exact_regions();
  int line_count(int o, int gap, int k);
  void pack_regions();
  bool pack(const std::vector<const Region*>& rs);
  void restrict_packed();
  const std::vector<int>& alike(int gap, int k);

  // anneal.cpp
  void initial();
  void anneal();
  void polish();
  bool mend(int c, long* budget);

  // moves.cpp
  bool swap(int gap, Move* m);
  long delta(const Move& m);
  void commit(const Move& m, long d);
  bool propose(int gap, Move* m);
  bool targeted(int c, Move* m);
  bool refill(int gap, std::vector<int> at, int count, double t);
  void respond(int c, double t);
  void changes(int gap, int pairs, std::vector<Move>* out, int fewer = -1);
  int nearer(const Move& m, int c);
  std::vector<int> make(const Move& m, long d);
  void undo(int gap, const std::vector<int>& before, long d);

  // stack.cpp
  static int stack_bytes(const Category& k, Context c) { return recomp::stack_move(k.kind, c); }
  size_t first_free(int gi) const { return l_.gaps[size_t(gi)].first.role != Role::Free ? 1 : 0; }
  long stack_off(int gi) const;
  void find_stated_after(const std::vector<int>& ruled);
  std::map<uint8_t, std::string> kept_banks() const;
  long balance_stack(std::string* report);

  const Layout& l_;
  Catalog& cat_;
  const Tuning& tune_;
  Solution& sol_;
  std::mt19937 rng_;
  Counts counts_;
  Pools pools_;
  std::vector<std::vector<int>> choices_;  // per one-instruction gap: the categories it may hold
  std::vector<char> frozen_;               // per gap: placed by an exact composition
  std::vector<char> exact_set_;            // per counter: a packing met it exactly
  std::vector<char> restricted_;           // per gap: it changes a counter of exact_set_
  std::map<std::pair<int, int>, int> alike_of_;  // (signature, or -1 - gap for a single; category)
  std::vector<std::vector<int>> alike_;
  std::vector<std::array<int, 8>> stated_after_;  // per gap: the stack bytes of stated code after it
  bool narrow_first_;
};

}  // namespace game_image
