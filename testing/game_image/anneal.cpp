#include "annealer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>


namespace game_image {

// Greedy start: single gaps take their best choice; the regions whose 'occurs' lines state every
// key are packed exactly (pack); the other gaps are filled instruction by instruction with the
// categories that bring the counts nearest, ending exactly on their bytes.
void Annealer::initial() {
  sol_.units.assign(l_.gaps.size(), {});
  std::vector<int> order(l_.gaps.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  std::shuffle(order.begin(), order.end(), rng_);
  for (int i : order) {
    const Gap& g = l_.gaps[size_t(i)];
    if (!g.single || choices_[size_t(i)].empty()) continue;
    int best = -1;
    long best_d = 0;
    for (int k : choices_[size_t(i)]) {
      const long d = counts_.gain(g.signature, k);
      if (best < 0 || d < best_d) best = k, best_d = d;
    }
    sol_.units[size_t(i)].push_back(best);
    apply(i, best, +1);
  }
  pack_regions();
  narrow_choices();
  restrict_packed();
  // The gaps of an exact composition stay as it placed them.
  for (std::vector<int>& list : counts_.by_counter)
    list.erase(std::remove_if(list.begin(), list.end(), [&](int gi) { return frozen_[size_t(gi)] != 0; }), list.end());
  for (int i : order) {
    const Gap& g = l_.gaps[size_t(i)];
    std::vector<int>& u = sol_.units[size_t(i)];
    if (g.single || !u.empty()) continue;
    int left = g.end - g.start;
    while (left > 0) {
      std::vector<unsigned> lengths;
      for (unsigned l = 1; l <= 4; ++l)
        if (int(l) <= left && !pools_.pool(g.signature, g.ctxs, l).empty()) lengths.push_back(l);
      if (lengths.empty()) break;
      const int k = best_of(g.signature, g.ctxs, lengths, 24);
      if (k < 0) break;
      u.push_back(k);
      apply(i, k, +1);
      left -= int(len(g, k));
    }
  }
  counts_.cost = 0;
  for (const Counter& c : counts_.counters) counts_.cost += c.weight * std::abs(c.have - c.want);
}

void Annealer::anneal() {
  const long limit = tune_.iterations;
  const double t0 = tune_.t0, tmin = tune_.tmin, cool = tune_.cool;
  const int respond_rate = tune_.respond;
  double t = t0;
  std::vector<int> off;
  Move m, trial;
  for (long it = 0; it < limit && counts_.cost > 0; ++it) {
    if (it % 20000 == 0) {
      off.clear();
      for (size_t c = 0; c < counts_.counters.size(); ++c)
        if (counts_.counters[c].have != counts_.counters[c].want && !counts_.by_counter[c].empty()) off.push_back(int(c));
      t = std::max(tmin, t * cool);
      if (it % 2'000'000 == 0) std::fprintf(stderr, "anneal %ld: cost %ld, %zu counts off, t %.3f\n", it, counts_.cost, off.size(), t);
      if (it == 0 && tune_.report_start) {
        std::vector<int> worst = off;
        auto miss = [&](int c) { return std::abs(counts_.counters[size_t(c)].have - counts_.counters[size_t(c)].want); };
        std::sort(worst.begin(), worst.end(), [&](int a, int b) { return miss(a) > miss(b); });
        for (size_t i = 0; i < worst.size() && i < 25; ++i)
          std::fprintf(stderr, "  off: %s: %d found, %d stated\n", counts_.counters[size_t(worst[i])].what.c_str(),
                       counts_.counters[size_t(worst[i])].have, counts_.counters[size_t(worst[i])].want);
      }
    }
    if (!off.empty() && rnd(0, respond_rate) == 0) {
      respond(pick(off), t);
      continue;
    }
    // The best of a few proposals, accepted by the Metropolis rule.
    long d = 0;
    bool ok = false;
    for (int k = 0; k < 4; ++k) {
      bool made;
      if (!off.empty() && rnd(0, 1) == 0) made = targeted(pick(off), &trial);
      else made = propose(rnd(0, int(l_.gaps.size()) - 1), &trial);
      if (!made) continue;
      const long dt = delta(trial);
      if (!ok || dt < d) {
        ok = true;
        d = dt;
        m = trial;
      }
    }
    if (!ok) continue;
    if (d <= 0 || std::uniform_real_distribution<double>(0, 1)(rng_) < std::exp(-double(d) / t)) commit(m, d);
  }
}

// The annealing ends where each single change costs: a count off by one that only a change
// that breaks another count can mend. Each count off in turn takes the changes of its gaps that
// bring it nearer, the best few whatever they cost; after each, the best change in the gaps of
// the counts it moved off; a pair that lowers the cost stays.
void Annealer::polish() {
  long budget = tune_.polish_budget;
  while (counts_.cost > 0 && budget > 0) {
    std::vector<int> off;
    for (size_t c = 0; c < counts_.counters.size(); ++c)
      if (counts_.counters[c].have != counts_.counters[c].want && !counts_.by_counter[c].empty()) off.push_back(int(c));
    std::shuffle(off.begin(), off.end(), rng_);
    bool better = false;
    for (size_t i = 0; i < off.size() && !better && budget > 0; ++i) better = mend(off[i], &budget);
    if (!better) break;
  }
  std::fprintf(stderr, "polished: cost %ld\n", counts_.cost);
}

bool Annealer::mend(int c, long* budget) {
  std::vector<Move> all;
  const bool many = counts_.counters[size_t(c)].have > counts_.counters[size_t(c)].want;
  for (int gap : counts_.by_counter[size_t(c)]) changes(gap, 12, &all, many ? c : -1);
  *budget -= long(all.size());
  std::vector<std::pair<long, size_t>> firsts;
  for (size_t i = 0; i < all.size(); ++i)
    if (nearer(all[i], c) < 0) firsts.push_back({delta(all[i]), i});
  std::sort(firsts.begin(), firsts.end());
  if (firsts.size() > 24) firsts.resize(24);
  for (auto [d1, i] : firsts) {
    const Move& m1 = all[i];
    if (d1 < 0) {
      commit(m1, d1);
      return true;
    }
    // The counts the change moved off, and the gaps that can bring them back.
    std::vector<int> moved;
    {
      const Gap& g = l_.gaps[size_t(m1.gap)];
      std::set<int> touched;
      for (int r : m1.remove_at)
        for (auto [x, n] : counts_.contribution(g.signature, sol_.units[size_t(m1.gap)][size_t(r)])) touched.insert(x);
      for (int k : m1.add)
        for (auto [x, n] : counts_.contribution(g.signature, k)) touched.insert(x);
      for (int x : touched)
        if (x != c && nearer(m1, x) > 0) moved.push_back(x);
    }
    const std::vector<int> before = make(m1, d1);
    long best = 0;
    Move second;
    for (int x : moved) {
      std::vector<int> gaps = counts_.by_counter[size_t(x)];
      std::shuffle(gaps.begin(), gaps.end(), rng_);
      if (gaps.size() > 48) gaps.resize(48);
      std::vector<Move> next;
      for (int gap : gaps) changes(gap, x >= counts_.scope_base && x < counts_.cycle_base ? 12 : 0, &next);
      *budget -= long(next.size());
      for (const Move& m2 : next)
        if (nearer(m2, x) < 0)
          if (const long d2 = delta(m2); d1 + d2 < best) best = d1 + d2, second = m2;
    }
    if (best < 0) {
      commit(second, best - d1);
      return true;
    }
    undo(m1.gap, before, d1);
    if (*budget <= 0) break;
  }
  return false;
}

}  // namespace game_image
