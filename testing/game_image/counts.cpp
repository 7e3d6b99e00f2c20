/*
 * Prices instructions against the stated counts. The constructor lays out the counters in one
 * vector and works out the contributions that depend on the signature alone; contribution() adds
 * the part that depends on the category and caches the result. The other methods walk that list,
 * either to test or price a change without making it, or to move the counters. Counter indices
 * carry meaning by position, so the order occurs lines, ranges, cycle figures must hold.
 */
#include "counts.h"

#include <algorithm>
#include <cstdlib>

#include "recomp/walk.h"

namespace game_image {

Counts::Counts(const Layout& layout, Catalog& catalog) : l_(layout), cat_(catalog) {
  for (const OccursLine& o : l_.occurs)
    counters.push_back({int(o.line->count), 0, "occurs " + o.line->text + " (" + o.where + ")"});
  // Lines whose narrower lines are disjoint and add up to them: a key that counts in such a line
  // and in none of its narrower ones can never stand where it counts.
  parts_.resize(l_.occurs.size());
  // `base` is the index of the surface's first line, which turns a manifest's own line numbers
  // into indices of l_.occurs. This needs each surface's lines to stand together and in the
  // manifest's order.
  for (size_t o = 0, base = 0; o < l_.occurs.size(); ++o) {
    const Manifest& m = l_.run->at(l_.occurs[o].surface);
    if (o > 0 && l_.occurs[o].surface != l_.occurs[o - 1].surface) base = o;
    const int own = int(o - base);
    std::vector<int> parts;
    long sum = 0;
    bool disjoint = true;
    for (size_t j = 0; j < m.occurs.size(); ++j) {
      if (m.occurs[j].parent != own) continue;
      for (int p : parts) disjoint = disjoint && !recomp::filters_overlap(m.occurs[j].filter, l_.occurs[size_t(p)].line->filter);
      parts.push_back(int(base + j));
      sum += m.occurs[j].count;
    }
    // Only an exact split qualifies: disjoint lines of 3 and 5 divide up a line of 8, but not one
    // of 9, where a key may stand outside both.
    if (disjoint && !parts.empty() && sum == long(m.occurs[size_t(own)].count)) parts_[o] = parts;
  }
  scope_base = int(counters.size());
  for (const Scope& s : l_.scopes) counters.push_back({s.want, 0, "keys (" + s.where + ")"});
  // The cycle table's counts, as the manifest that states them gives them.
  cycle_base = int(counters.size());
  for (size_t s = 0; s < l_.run->manifests.size(); ++s) {
    const recomp::CycleCounts& t = l_.run->at(int(s)).cycles;
    if (!t.given()) continue;
    const std::string where = l_.run->at(int(s)).path;
    if (t.entries.given()) cycle_total_ = add(int(t.entries.value), "cycle entries (" + where + ")");
    for (const auto& [bank, st] : t.banks) cycle_bank_[bank] = add(int(st.value), "cycle entries of bank");
    for (const auto& [bank, arr] : t.bank_contexts)
      for (int c = 0; c < recomp::kContexts; ++c)
        if (arr[c].given()) cycle_bank_ctx_[bank * 8 + c] = add(int(arr[c].value), "cycle entries of bank, context");
    for (const auto& [v, st] : t.values) cycle_value_[int(v)] = add(int(st.value), "cycle value " + std::to_string(v));
    // Values that the table leaves out get a counter wanting 0, so a key with such a value costs
    // instead of passing unnoticed.
    for (int v = 0; v < 16; ++v)
      if (!cycle_value_.count(v)) cycle_value_[v] = add(0, "cycle value " + std::to_string(v));
  }
  // What each signature's keys count, whatever their category.
  sig_fixed.resize(l_.signatures.size());
  for (size_t i = 0; i < l_.signatures.size(); ++i) {
    const Signature& sig = l_.signatures[i];
    Contribution& c = sig_fixed[i];
    for (int sc : sig.scopes) {
      const Scope& s = l_.scopes[size_t(sc)];
      int n = 0;
      // A negative ctx takes every context, and a cycles_only range counts only members flagged
      // for cycles.
      for (const Member& m : sig.members)
        if (m.surface == s.surface && (s.ctx < 0 || s.ctx == int(m.ctx)) && (!s.cycles_only || !m.cycles)) ++n;
      if (n) c.push_back({scope_base + sc, n});
    }
    // A context counts once here, however many of the signature's members share it.
    for (Context x : kContextList) {
      if (!cycle_key(sig, x)) continue;
      if (cycle_total_ >= 0) c.push_back({cycle_total_, 1});
      if (auto b = cycle_bank_.find(sig.bank); b != cycle_bank_.end()) c.push_back({b->second, 1});
      if (auto b = cycle_bank_ctx_.find(sig.bank * 8 + int(x)); b != cycle_bank_ctx_.end()) c.push_back({b->second, 1});
    }
  }
  // -1 marks a contribution not yet worked out; the 512 spare places put off resizing as the
  // catalog grows.
  cache_.assign(l_.signatures.size(), std::vector<int>(size_t(cat_.size()) + 512, -1));
  // Which gaps can change each counter.
  by_counter.resize(counters.size());
  for (size_t i = 0; i < l_.gaps.size(); ++i) {
    const Signature& sig = l_.signatures[size_t(l_.gaps[i].signature)];
    for (int o : sig.occurs) by_counter[size_t(o)].push_back(int(i));
    for (int s : sig.scopes) by_counter[size_t(scope_base + s)].push_back(int(i));
    for (auto [v, c] : cycle_value_) by_counter[size_t(c)].push_back(int(i));
  }
}

// Returns the new counter's index. Counters are only appended, so indices handed out earlier stay
// right.
int Counts::add(int want, const std::string& what) {
  counters.push_back({want, 0, what});
  return int(counters.size()) - 1;
}

bool Counts::cycle_key(const Signature& sig, Context x) {
  for (const Member& m : sig.members)
    if (m.ctx == x && m.cycles) return true;
  return false;
}

bool Counts::stray(int s, int k, const std::set<int>* only) {
  // Keyed by counter so that the narrower lines' keys can be looked up.
  std::map<int, int> n;
  for (auto [c, keys] : contribution(s, k)) n[c] = keys;
  for (auto [c, keys] : n) {
    // parts_ covers only the occurs lines, so the scope_base test has to come first.
    if (c >= scope_base || parts_[size_t(c)].empty() || (only && !only->count(c))) continue;
    int inside = 0;
    for (int p : parts_[size_t(c)]) inside += n.count(p) ? n[p] : 0;
    // If the line gains 2 keys and its parts gain 1 and 0, one key lies in none of them. The parts
    // are disjoint, so their sum counts no key twice.
    if (keys > inside) return true;
  }
  return false;
}

// The reference points into contributions_, which may move when another contribution is added, so
// use it before asking for one that is not cached.
const Contribution& Counts::contribution(int s, int k) {
  if (size_t(k) >= cache_[size_t(s)].size()) cache_[size_t(s)].resize(size_t(k) + 512, -1);
  int& slot = cache_[size_t(s)][size_t(k)];
  if (slot >= 0) return contributions_[size_t(slot)];
  const Signature& sig = l_.signatures[size_t(s)];
  Contribution c = sig_fixed[size_t(s)];
  uint8_t b[4];
  cat_.bytes(k, b);
  for (int o : sig.occurs) {
    const OccursLine& line = l_.occurs[size_t(o)];
    int n = 0;
    // One instruction is a key for each member of the signature, so it can add more than 1 to a
    // line.
    for (const Member& m : sig.members)
      if (m.surface == line.surface && recomp::filter_counts(line.line->filter, b, m.ctx)) ++n;
    if (n) c.push_back({o, n});
  }
  for (Context x : kContextList)
    if (cycle_key(sig, x)) {
      // The last value counter gathers everything from 15 up: 17 cycles count under 15.
      const unsigned v = std::min(15u, cat_.cycles(k, x));
      if (auto it = cycle_value_.find(int(v)); it != cycle_value_.end()) c.push_back({it->second, 1});
    }
  slot = int(contributions_.size());
  contributions_.push_back(c);
  return contributions_.back();
}

bool Counts::forbidden(int s, int k) {
  for (auto [c, n] : contribution(s, k))
    if (n > 0 && counters[size_t(c)].want == 0 && !counts_keys(c)) return true;
  return false;
}

long Counts::gain(int s, int k) {
  long d = 0;
  for (auto [c, n] : contribution(s, k)) {
    const Counter& ctr = counters[size_t(c)];
    d += ctr.weight * (std::abs(ctr.have + n - ctr.want) - std::abs(ctr.have - ctr.want));
  }
  return d;
}

// `at` holds positions in `units`, while `in` holds categories.
long Counts::delta(int s, const std::vector<int>& units, const std::vector<int>& at, const std::vector<int>& in) {
  scratch_.clear();
  for (int i : at)
    for (auto [c, n] : contribution(s, units[size_t(i)])) scratch_.push_back({c, -n});
  for (int k : in)
    for (auto [c, n] : contribution(s, k)) scratch_.push_back({c, n});
  // Sorting brings a counter's entries together so that only their net change is priced. With 5
  // wanted and 5 held, swapping one key for another nets 0; priced apart, the two steps would cost
  // 1 each.
  std::sort(scratch_.begin(), scratch_.end());
  long d = 0;
  for (size_t i = 0; i < scratch_.size();) {
    const int c = scratch_[i].first;
    int sum = 0;
    for (; i < scratch_.size() && scratch_[i].first == c; ++i) sum += scratch_[i].second;
    if (!sum) continue;
    const Counter& ctr = counters[size_t(c)];
    d += ctr.weight * (std::abs(ctr.have + sum - ctr.want) - std::abs(ctr.have - ctr.want));
  }
  return d;
}

// Leaves `cost` out of date; total() only returns the sum, so the caller has to store it before
// relying on `cost` or apply().
void Counts::count(int s, int k, int sign) {
  for (auto [c, n] : contribution(s, k)) counters[size_t(c)].have += sign * n;
}

long Counts::apply(int s, int k, int sign) {
  long d = 0;
  for (auto [c, n] : contribution(s, k)) {
    Counter& ctr = counters[size_t(c)];
    // Read afresh for each entry, since a counter can be listed twice: the cycle total is, for a
    // signature with cycle keys in two contexts. Each step is then priced from where the last one
    // left it.
    const long before = std::abs(ctr.have - ctr.want);
    ctr.have += sign * n;
    d += ctr.weight * (std::abs(ctr.have - ctr.want) - before);
  }
  cost += d;
  return d;
}

long Counts::total() const {
  long sum = 0;
  for (const Counter& c : counters) sum += c.weight * std::abs(c.have - c.want);
  return sum;
}

bool Counts::counts_for(const Contribution& con, int c) {
  for (auto [x, n] : con)
    if (x == c) return true;
  return false;
}

}  // namespace game_image
