#include "annealer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>


namespace game_image {

// A restricted gap's move: one instruction takes an interchangeable category.
bool Annealer::swap(int gap, Move* m) {
  const std::vector<int>& u = sol_.units[size_t(gap)];
  m->gap = gap;
  m->remove_at.clear();
  m->add.clear();
  if (u.empty()) return false;
  const int i = rnd(0, int(u.size()) - 1);
  const std::vector<int>& same = alike(gap, u[size_t(i)]);
  if (same.size() < 2) return false;
  const int k = pick(same);
  if (k == u[size_t(i)]) return false;
  m->remove_at = {i};
  m->add = {k};
  return true;
}

long Annealer::delta(const Move& m) {
  return counts_.delta(l_.gaps[size_t(m.gap)].signature, sol_.units[size_t(m.gap)], m.remove_at, m.add);
}

void Annealer::commit(const Move& m, long d) {
  std::vector<int>& u = sol_.units[size_t(m.gap)];
  for (int i : m.remove_at) {
    apply(m.gap, u[size_t(i)], -1);
    u.erase(u.begin() + i);
  }
  for (int k : m.add) {
    apply(m.gap, k, +1);
    u.insert(u.begin() + rnd(0, int(u.size())), k);
  }
  counts_.cost += d;
}

bool Annealer::propose(int gap, Move* m) {
  const Gap& g = l_.gaps[size_t(gap)];
  std::vector<int>& u = sol_.units[size_t(gap)];
  if (frozen_[size_t(gap)]) return false;
  if (restricted_[size_t(gap)]) return swap(gap, m);
  m->gap = gap;
  m->remove_at.clear();
  m->add.clear();
  if (u.empty()) return false;
  if (g.single) {
    if (choices_[size_t(gap)].size() < 2) return false;
    m->remove_at = {0};
    m->add = {pick(choices_[size_t(gap)])};
    return m->add[0] != u[0];
  }
  const int n = int(u.size());
  switch (rnd(0, 5)) {
    case 0: case 1: case 2: {  // recolor
      const int i = rnd(0, n - 1);
      const std::vector<int>& p = pools_.pool(g.signature, g.ctxs, len(g, u[size_t(i)]));
      m->remove_at = {i};
      m->add = {pick(p)};
      return true;
    }
    case 3: {  // two instructions of other lengths
      if (n < 2) return false;
      int i = rnd(0, n - 1), j = rnd(0, n - 2);
      if (j >= i) ++j;
      const int sum = int(len(g, u[size_t(i)]) + len(g, u[size_t(j)]));
      const int a = rnd(std::max(1, sum - 4), std::min(4, sum - 1));
      if (pools_.pool(g.signature, g.ctxs, unsigned(a)).empty() || pools_.pool(g.signature, g.ctxs, unsigned(sum - a)).empty()) return false;
      m->remove_at = {std::max(i, j), std::min(i, j)};
      m->add = {best_of(g.signature, g.ctxs, {unsigned(a)}, 3), best_of(g.signature, g.ctxs, {unsigned(sum - a)}, 3)};
      return true;
    }
    case 4: {  // split
      const int i = rnd(0, n - 1);
      const int l = int(len(g, u[size_t(i)]));
      if (l < 2) return false;
      const int a = rnd(1, l - 1);
      if (pools_.pool(g.signature, g.ctxs, unsigned(a)).empty() || pools_.pool(g.signature, g.ctxs, unsigned(l - a)).empty()) return false;
      m->remove_at = {i};
      m->add = {best_of(g.signature, g.ctxs, {unsigned(a)}, 3), best_of(g.signature, g.ctxs, {unsigned(l - a)}, 3)};
      return true;
    }
    default: {  // merge
      if (n < 2) return false;
      int i = rnd(0, n - 1), j = rnd(0, n - 2);
      if (j >= i) ++j;
      const int sum = int(len(g, u[size_t(i)]) + len(g, u[size_t(j)]));
      if (sum > 4 || pools_.pool(g.signature, g.ctxs, unsigned(sum)).empty()) return false;
      m->remove_at = {std::max(i, j), std::min(i, j)};
      m->add = {best_of(g.signature, g.ctxs, {unsigned(sum)}, 3)};
      return true;
    }
  }
}

// A move that brings counter c nearer to its count: an instruction of a gap that can change it
// takes or leaves a category that counts towards it.
bool Annealer::targeted(int c, Move* m) {
  const bool more = counts_.counters[size_t(c)].have < counts_.counters[size_t(c)].want;
  const int gap = pick(counts_.by_counter[size_t(c)]);
  if (restricted_[size_t(gap)]) return swap(gap, m);
  const Gap& g = l_.gaps[size_t(gap)];
  const std::vector<int>& u = sol_.units[size_t(gap)];
  m->gap = gap;
  m->remove_at.clear();
  m->add.clear();
  if (u.empty()) return false;
  const int s = g.signature;
  if (g.single) {
    const std::vector<int>& ch = choices_[size_t(gap)];
    if (ch.size() < 2) return false;
    for (int tries = 0; tries < 8; ++tries) {
      const int k = pick(ch);
      if (Counts::counts_for(counts_.contribution(s, k), c) == more && k != u[0]) {
        m->remove_at = {0};
        m->add = {k};
        return true;
      }
    }
    return false;
  }
  const int n = int(u.size());
  // A count of keys changes only with the number of instructions: a split or a merge.
  if (c >= counts_.scope_base && c < counts_.cycle_base && rnd(0, 3) != 0) {
    if (more) {
      const int i = rnd(0, n - 1);
      const int l = int(len(g, u[size_t(i)]));
      if (l < 2) return false;
      const int a = rnd(1, l - 1);
      const int x = best_of(s, g.ctxs, {unsigned(a)}, 4), y = best_of(s, g.ctxs, {unsigned(l - a)}, 4);
      if (x < 0 || y < 0) return false;
      m->remove_at = {i};
      m->add = {x, y};
      return true;
    }
    if (n < 2) return false;
    int i = rnd(0, n - 1), j = rnd(0, n - 2);
    if (j >= i) ++j;
    const int sum = int(len(g, u[size_t(i)]) + len(g, u[size_t(j)]));
    if (sum > 4) return false;
    const int x = best_of(s, g.ctxs, {unsigned(sum)}, 4);
    if (x < 0) return false;
    m->remove_at = {std::max(i, j), std::min(i, j)};
    m->add = {x};
    return true;
  }
  if (more) {
    const int i = rnd(0, n - 1);
    const unsigned l = len(g, u[size_t(i)]);
    const std::vector<int>& same = pools_.counting(s, g.ctxs, c, l);
    if (!same.empty() && rnd(0, 2) != 0) {
      m->remove_at = {i};
      m->add = {pick(same)};
      return true;
    }
    // Another length, with a neighbour taking up the difference.
    if (n < 2) return false;
    int j = rnd(0, n - 2);
    if (j >= i) ++j;
    const int sum = int(l + len(g, u[size_t(j)]));
    const int a = rnd(1, 4);
    if (sum - a < 1 || sum - a > 4) return false;
    const std::vector<int>& want = pools_.counting(s, g.ctxs, c, unsigned(a));
    const int rest = best_of(s, g.ctxs, {unsigned(sum - a)}, 6);
    if (want.empty() || rest < 0) return false;
    m->remove_at = {std::max(i, j), std::min(i, j)};
    m->add = {pick(want), rest};
    return true;
  }
  // Fewer: an instruction that counts towards c takes another category of its length.
  for (int tries = 0; tries < 6; ++tries) {
    const int i = rnd(0, n - 1);
    if (!Counts::counts_for(counts_.contribution(s, u[size_t(i)]), c)) continue;
    const unsigned l = len(g, u[size_t(i)]);
    if (rnd(0, 1) == 0 || n < 2) {
      m->remove_at = {i};
      m->add = {pick(pools_.pool(g.signature, g.ctxs, l))};
      return true;
    }
    int j = rnd(0, n - 2);
    if (j >= i) ++j;
    const int sum = int(l + len(g, u[size_t(j)]));
    const int a = rnd(std::max(1, sum - 4), std::min(4, sum - 1));
    const int x = best_of(s, g.ctxs, {unsigned(a)}, 6), y = best_of(s, g.ctxs, {unsigned(sum - a)}, 6);
    if (x < 0 || y < 0) return false;
    m->remove_at = {std::max(i, j), std::min(i, j)};
    m->add = {x, y};
    return true;
  }
  return false;
}

// Takes out the instructions `at` of a free gap and puts in `count` others over their bytes,
// the best that each length split allows; keeps the change when it does not raise the cost
// (or by the Metropolis rule at temperature t).
bool Annealer::refill(int gap, std::vector<int> at, int count, double t) {
  std::vector<int>& u = sol_.units[size_t(gap)];
  const Gap& g = l_.gaps[size_t(gap)];
  std::sort(at.rbegin(), at.rend());
  int bytes = 0;
  std::vector<int> old;
  long d0 = 0;
  for (int i : at) {
    bytes += int(len(g, u[size_t(i)]));
    old.push_back(u[size_t(i)]);
    d0 += applyd(gap, u[size_t(i)], -1);
    u.erase(u.begin() + i);
  }
  std::vector<int> best_seq;
  long best = 0;
  bool have = false;
  // Every split of the bytes into `count` lengths, longest first.
  std::vector<int> split(size_t(count), 1);
  std::function<void(int, int, int)> each = [&](int i, int left, int max) {
    if (i == count) {
      if (left != 0) return;
      std::vector<int> seq;
      long tot = 0;
      bool ok = true;
      for (int l : split) {
        long d;
        const int k = cheapest(gap, unsigned(l), &d);
        if (k < 0) {
          ok = false;
          break;
        }
        tot += applyd(gap, k, +1);
        seq.push_back(k);
      }
      for (int k : seq) applyd(gap, k, -1);
      if (ok && (!have || tot < best)) {
        have = true;
        best = tot;
        best_seq = seq;
      }
      return;
    }
    for (int l = std::min(max, left - (count - i - 1)); l >= 1; --l) {
      if (left - l > 4 * (count - i - 1)) break;
      split[size_t(i)] = l;
      each(i + 1, left - l, l);
    }
  };
  if (count >= 1 && bytes <= 4 * count) each(0, bytes, 4);
  const bool take = have && (d0 + best <= 0 || std::uniform_real_distribution<double>(0, 1)(rng_) < std::exp(-double(d0 + best) / t));
  const std::vector<int>& put = take ? best_seq : old;
  for (int k : put) {
    applyd(gap, k, +1);
    u.insert(u.begin() + rnd(0, int(u.size())), k);
  }
  return take;
}

// A best-response move near an off counter: one or two instructions of a gap that can change
// it refilled, with one more or one less where it counts keys.
void Annealer::respond(int c, double t) {
  const int gap = pick(counts_.by_counter[size_t(c)]);
  const Gap& g = l_.gaps[size_t(gap)];
  std::vector<int>& u = sol_.units[size_t(gap)];
  if (u.empty()) return;
  if (restricted_[size_t(gap)]) {
    // The best of a sample of the categories interchangeable with one instruction.
    const int i = rnd(0, int(u.size()) - 1);
    const std::vector<int>& same = alike(gap, u[size_t(i)]);
    if (same.size() < 2) return;
    const int old = u[size_t(i)];
    const long d0 = applyd(gap, old, -1);
    int best = old;
    long best_d = counts_.gain(g.signature, old);
    for (int s = 0; s < 16; ++s) {
      const int k = pick(same);
      const long x = counts_.gain(g.signature, k);
      if (x < best_d) best = k, best_d = x;
    }
    u[size_t(i)] = d0 + best_d <= 0 ? best : old;
    applyd(gap, u[size_t(i)], +1);
    return;
  }
  if (g.single) {
    const std::vector<int>& ch = choices_[size_t(gap)];
    if (ch.size() < 2) return;
    const int old = u[0];
    long d0 = applyd(gap, old, -1);
    int best = old;
    long best_d = 0;
    bool first = true;
    for (int k : ch) {
      const long x = counts_.gain(g.signature, k);
      if (first || x < best_d) best = k, best_d = x, first = false;
    }
    const bool take = d0 + best_d <= 0;
    u[0] = take ? best : old;
    applyd(gap, u[0], +1);
    return;
  }
  const int n = int(u.size());
  const bool keys = c >= counts_.scope_base && c < counts_.cycle_base;
  const int r = std::min(n, rnd(1, 2));
  std::vector<int> at;
  while (int(at.size()) < r) {
    const int i = rnd(0, n - 1);
    if (std::find(at.begin(), at.end(), i) == at.end()) at.push_back(i);
  }
  int count = r;
  if (keys) count += counts_.counters[size_t(c)].have < counts_.counters[size_t(c)].want ? 1 : -1;
  else if (rnd(0, 3) == 0) count += rnd(0, 1) ? 1 : -1;
  if (count < 1) return;
  refill(gap, at, count, t);
}

// The changes of one gap: each instruction another category of its length; in a gap that is not
// one instruction, `pairs` pairs of instructions also refilled with one, two or three others
// over their bytes (the first of each category, the rest the cheapest as the counts stand).
void Annealer::changes(int gap, int pairs, std::vector<Move>* out, int fewer) {
  const Gap& g = l_.gaps[size_t(gap)];
  const std::vector<int>& u = sol_.units[size_t(gap)];
  if (frozen_[size_t(gap)] || u.empty()) return;
  if (g.single) {
    for (int k : choices_[size_t(gap)])
      if (k != u[0]) out->push_back({gap, {0}, {k}});
    return;
  }
  std::set<int> seen;
  for (size_t i = 0; i < u.size(); ++i) {
    if (!seen.insert(u[i]).second) continue;
    for (int k : pools_.pool(g.signature, g.ctxs, len(g, u[i])))
      if (k != u[i]) out->push_back({gap, {int(i)}, {k}});
  }
  const int n = int(u.size());
  if (n < 2) return;
  // Where a count has too many, one of each pair is an instruction that counts in it.
  std::vector<int> counting_in;
  if (fewer >= 0)
    for (int i = 0; i < n; ++i)
      if (Counts::counts_for(counts_.contribution(g.signature, u[size_t(i)]), fewer)) counting_in.push_back(i);
  if (fewer >= 0 && counting_in.empty()) return;
  for (int p = 0; p < pairs; ++p) {
    int i = fewer >= 0 ? pick(counting_in) : rnd(0, n - 1), j = rnd(0, n - 2);
    if (j >= i) ++j;
    const int sum = int(len(g, u[size_t(i)]) + len(g, u[size_t(j)]));
    for (int parts = 1; parts <= 3; ++parts)
      for (int first = 1; first <= 4; ++first) {
        const int rest = sum - first;
        if (parts == 1 ? rest != 0 : (rest < parts - 1 || rest > 4 * (parts - 1))) continue;
        std::vector<unsigned> lengths;
        if (parts == 2) lengths = {unsigned(rest)};
        if (parts == 3) lengths = {unsigned(rest / 2), unsigned(rest - rest / 2)};
        std::vector<int> others;
        bool ok = true;
        for (unsigned l : lengths) {
          long d = 0;
          const int k = l >= 1 && l <= 4 ? cheapest(gap, l, &d) : -1;
          ok = ok && k >= 0;
          others.push_back(k);
        }
        if (!ok) continue;
        for (int k : pools_.pool(g.signature, g.ctxs, unsigned(first))) {
          Move x{gap, {std::max(i, j), std::min(i, j)}, {k}};
          x.add.insert(x.add.end(), others.begin(), others.end());
          out->push_back(x);
        }
      }
  }
}

// How far counter c is off after a change: its distance less its distance now.
int Annealer::nearer(const Move& m, int c) {
  const Gap& g = l_.gaps[size_t(m.gap)];
  const std::vector<int>& u = sol_.units[size_t(m.gap)];
  int sum = 0;
  for (int i : m.remove_at)
    for (auto [x, n] : counts_.contribution(g.signature, u[size_t(i)])) sum -= x == c ? n : 0;
  for (int k : m.add)
    for (auto [x, n] : counts_.contribution(g.signature, k)) sum += x == c ? n : 0;
  const Counter& ctr = counts_.counters[size_t(c)];
  return std::abs(ctr.have + sum - ctr.want) - std::abs(ctr.have - ctr.want);
}

// Applies a change; the gap's instructions before it, for undo().
std::vector<int> Annealer::make(const Move& m, long d) {
  std::vector<int> before = sol_.units[size_t(m.gap)];
  commit(m, d);
  return before;
}

void Annealer::undo(int gap, const std::vector<int>& before, long d) {
  std::vector<int>& u = sol_.units[size_t(gap)];
  for (int k : u) apply(gap, k, -1);
  u = before;
  for (int k : u) apply(gap, k, +1);
  counts_.cost -= d;
}

}  // namespace game_image
