#include "solve.h"

#include <algorithm>
#include <array>
#include <set>
#include <cmath>
#include <functional>
#include <map>
#include <cstdlib>
#include <random>

#include "compose.h"
#include "recomp/hex.h"
#include "recomp/walk.h"

namespace game_image {

using recomp::addr_text;

namespace {

bool falls_into(const uint8_t* b, Context c, int next) {
  const uint32_t s = recomp::successor_contexts(b, c);
  return s == (1u << unsigned(next));
}

}  // namespace

// The categories a fixed instruction may be: its opcode (or one of the listed ones, or any when
// open) with its immediate value, or with any catalogued value where that is open.
std::vector<int> pinned_candidates(const Fixed& f, Catalog& catalog, Context c) {
  std::vector<int> out;
  std::vector<uint8_t> ops;
  if (f.open & 1) {
    for (int op = 0; op < 256; ++op) ops.push_back(uint8_t(op));
  } else {
    ops.push_back(f.bytes[0]);
    if (!f.alternatives.empty())
      for (uint8_t v : f.alternatives[0]) ops.push_back(v);
  }
  for (uint8_t op : ops) {
    const recomp::Mode m = recomp::opcode_info(op).mode;
    const bool imm = m == recomp::Mode::ImmM || m == recomp::Mode::ImmX || m == recomp::Mode::Imm8;
    if (!imm) {
      out.push_back(catalog.intern(op, 0));
      continue;
    }
    const unsigned n = recomp::instruction_length(op, c);
    if (f.open & 2) {
      for (uint16_t v : {0x10, 0x20, 0x30, 0x21, 0xFFFF, 0x0003}) out.push_back(catalog.intern(op, n >= 3 ? v : uint16_t(v & 0xFF)));
      continue;
    }
    uint16_t v = f.bytes.size() > 1 ? f.bytes[1] : 0;
    if (n >= 3 && f.bytes.size() > 2) v = uint16_t(v | f.bytes[2] << 8);
    out.push_back(catalog.intern(op, v));
  }
  return out;
}

std::vector<int> single_choices(const Gap& g, Catalog& catalog) {
  std::vector<int> out;
  const int bytes = g.end >= 0 ? g.end - g.start : -1;
  const Context first_ctx = Context(__builtin_ctz(g.ctxs));
  const std::vector<int> candidates =
      g.first.role == Role::Pinned ? pinned_candidates(g.first, catalog, first_ctx) : catalog.all();
  for (int id : candidates) {
    const Category& cat = catalog.at(id);
    uint8_t b[4];
    catalog.bytes(id, b);
    const Fixed& f = g.first;
    if (f.role == Role::Branch) {
      if (!kind_branches(cat.kind)) continue;
    } else if (f.role == Role::Call) {
      if (cat.kind != Kind::JSR || cat.mode != recomp::Mode::Abs) continue;
    }
    bool ok = true;
    int len = -1;
    for (Context c : kContextList) {
      if (!(g.ctxs & ctx_bit(c))) continue;
      const int n = int(catalog.length(id, c));
      // A return may end a transfer's bytes early: those after it hold no key.
      const bool early_return = f.role == Role::Transfer && f.way == Way::Return && cat.kind == Kind::RTS;
      if ((len >= 0 && n != len) || (bytes >= 0 && n != bytes && !early_return)) ok = false;
      len = n;
      std::string why;
      const bool site = f.role == Role::Pinned;  // a site's bytes need no translation rule here
      if (!site && !recomp::translatable(b, c, nullptr, &why)) ok = false;
      if (!ok) break;
      if (f.role == Role::Pinned || f.role == Role::Branch || f.role == Role::Call) continue;
      const int next = g.next[int(c)];
      if (next == kTransfer) {
        // RTS, or a jump to its target (the next start where the role fixes one).
        const bool ret = cat.kind == Kind::RTS;
        const bool jump = (cat.kind == Kind::JMP && cat.mode == recomp::Mode::Abs) || cat.kind == Kind::BRA ||
                          cat.kind == Kind::BRL;
        if (!(ret || jump) || (f.way == Way::Return && !ret) || (f.way == Way::Jump && !jump)) ok = false;
        if (cat.kind == Kind::BRA && f.target >= 0 && std::abs(f.target - (g.start + 2)) > 127) ok = false;
      } else if (next == int(c)) {
        // Falls through and keeps the context: a category that may stand inside a gap.
        const std::vector<int>& mid = catalog.middle(ctx_bit(c));
        if (!std::binary_search(mid.begin(), mid.end(), id)) ok = false;
      } else if (next >= 0) {
        const bool change = (cat.kind == Kind::REP || cat.kind == Kind::SEP) && falls_into(b, c, next);
        // Where nothing that the trace reaches runs, the code may leave by a jump instead.
        const bool jump = f.way == Way::Either && f.target >= 0 &&
                          ((cat.kind == Kind::JMP && cat.mode == recomp::Mode::Abs) || cat.kind == Kind::BRL ||
                           (cat.kind == Kind::BRA && std::abs(f.target - (g.start + 2)) <= 127));
        if (!change && !jump) ok = false;
      }
    }
    if (ok) out.push_back(id);
  }
  return out;
}

namespace {

struct Counter {
  int want = 0;
  int have = 0;
  std::string what;
  int weight = 1;  // what one key off costs
};

using Contribution = std::vector<std::pair<int, int>>;  // counter, keys

class Annealer {
 public:
  Annealer(const Layout& l, Catalog& c, const Tuning& t, Solution* out)
      : l_(l), cat_(c), tune_(t), sol_(*out), rng_(t.seed) {}

  int run(std::string* report) {
    if (!setup(report)) return 0;
    initial();
    anneal();
    polish();
    cost_ += balance_stack(report);
    return finish(report);
  }

 private:
  // ---- Counters ----
  int setup(std::string* report) {
    for (const OccursLine& o : l_.occurs)
      counters_.push_back({int(o.line->count), 0, "occurs " + o.line->text + " (" + o.where + ")"});
    // Lines whose narrower lines are disjoint and add up to them: a key that counts in such a line
    // and in none of its narrower ones can never stand where it counts.
    parts_.resize(l_.occurs.size());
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
      if (disjoint && !parts.empty() && sum == long(m.occurs[size_t(own)].count)) parts_[o] = parts;
    }
    scope_base_ = int(counters_.size());
    for (const Scope& s : l_.scopes) counters_.push_back({s.want, 0, "keys (" + s.where + ")"});
    // The cycle table's counts, as the manifest that states them gives them.
    cycle_base_ = int(counters_.size());
    for (size_t s = 0; s < l_.run->manifests.size(); ++s) {
      const recomp::CycleCounts& t = l_.run->at(int(s)).cycles;
      if (!t.given()) continue;
      const std::string where = l_.run->at(int(s)).path;
      if (t.entries.given()) cycle_total_ = add_counter(int(t.entries.value), "cycle entries (" + where + ")");
      for (const auto& [bank, st] : t.banks) cycle_bank_[bank] = add_counter(int(st.value), "cycle entries of bank");
      for (const auto& [bank, arr] : t.bank_contexts)
        for (int c = 0; c < recomp::kContexts; ++c)
          if (arr[c].given()) cycle_bank_ctx_[bank * 8 + c] = add_counter(int(arr[c].value), "cycle entries of bank, context");
      for (const auto& [v, st] : t.values) cycle_value_[int(v)] = add_counter(int(st.value), "cycle value " + std::to_string(v));
      for (int v = 0; v < 16; ++v)
        if (!cycle_value_.count(v)) cycle_value_[v] = add_counter(0, "cycle value " + std::to_string(v));
    }
    // What each signature's keys count, whatever their category.
    sig_fixed_.resize(l_.signatures.size());
    for (size_t i = 0; i < l_.signatures.size(); ++i) {
      const Signature& sig = l_.signatures[i];
      Contribution& c = sig_fixed_[i];
      for (int sc : sig.scopes) {
        const Scope& s = l_.scopes[size_t(sc)];
        int n = 0;
        for (const Member& m : sig.members)
          if (m.surface == s.surface && (s.ctx < 0 || s.ctx == int(m.ctx)) && (!s.cycles_only || !m.cycles)) ++n;
        if (n) c.push_back({scope_base_ + sc, n});
      }
      for (Context x : kContextList) {
        if (!cycle_key(sig, x)) continue;
        if (cycle_total_ >= 0) c.push_back({cycle_total_, 1});
        if (auto b = cycle_bank_.find(sig.bank); b != cycle_bank_.end()) c.push_back({b->second, 1});
        if (auto b = cycle_bank_ctx_.find(sig.bank * 8 + int(x)); b != cycle_bank_ctx_.end()) c.push_back({b->second, 1});
      }
    }
    cache_.assign(l_.signatures.size(), std::vector<int>(size_t(cat_.size()) + 512, -1));
    // The choices of each gap.
    choices_.resize(l_.gaps.size());
    for (size_t i = 0; i < l_.gaps.size(); ++i) {
      const Gap& g = l_.gaps[i];
      if (!g.single) continue;
      choices_[i] = single_choices(g, cat_);
      if (choices_[i].empty()) {
        *report += addr_text(g.bank, g.start) + " " + ctx_text(g.ctxs) + ": no instruction fits its place (" +
                   g.first.why + ")\n";
      }
    }
    // Which gaps can change each counter.
    by_counter_.resize(counters_.size());
    for (size_t i = 0; i < l_.gaps.size(); ++i) {
      const Signature& sig = l_.signatures[size_t(l_.gaps[i].signature)];
      for (int o : sig.occurs) by_counter_[size_t(o)].push_back(int(i));
      for (int s : sig.scopes) by_counter_[size_t(scope_base_ + s)].push_back(int(i));
      for (auto [v, c] : cycle_value_) by_counter_[size_t(c)].push_back(int(i));
    }
    return report->empty();
  }

  int add_counter(int want, const std::string& what) {
    counters_.push_back({want, 0, what});
    return int(counters_.size()) - 1;
  }

  static bool cycle_key(const Signature& sig, Context x) {
    for (const Member& m : sig.members)
      if (m.ctx == x && m.cycles) return true;
    return false;
  }

  // Whether category k in a gap of signature s would be a key of a line that its narrower lines
  // all divide up (of these lines, where given), in none of them.
  bool stray(int s, int k, const std::set<int>* only = nullptr) {
    std::map<int, int> n;
    for (auto [c, keys] : contribution(s, k)) n[c] = keys;
    for (auto [c, keys] : n) {
      if (c >= scope_base_ || parts_[size_t(c)].empty() || (only && !only->count(c))) continue;
      int inside = 0;
      for (int p : parts_[size_t(c)]) inside += n.count(p) ? n[p] : 0;
      if (keys > inside) return true;
    }
    return false;
  }

  // What one instruction of category k adds in a gap of signature s.
  const Contribution& contribution(int s, int k) {
    if (size_t(k) >= cache_[size_t(s)].size()) cache_[size_t(s)].resize(size_t(k) + 512, -1);
    int& slot = cache_[size_t(s)][size_t(k)];
    if (slot >= 0) return contributions_[size_t(slot)];
    const Signature& sig = l_.signatures[size_t(s)];
    Contribution c = sig_fixed_[size_t(s)];
    uint8_t b[4];
    cat_.bytes(k, b);
    for (int o : sig.occurs) {
      const OccursLine& line = l_.occurs[size_t(o)];
      int n = 0;
      for (const Member& m : sig.members)
        if (m.surface == line.surface && recomp::filter_counts(line.line->filter, b, m.ctx)) ++n;
      if (n) c.push_back({o, n});
    }
    for (Context x : kContextList)
      if (cycle_key(sig, x)) {
        const unsigned v = std::min(15u, cat_.cycles(k, x));
        if (auto it = cycle_value_.find(int(v)); it != cycle_value_.end()) c.push_back({it->second, 1});
      }
    slot = int(contributions_.size());
    contributions_.push_back(c);
    return contributions_.back();
  }

  // ---- The state ----
  // The categories of one length that a free gap of signature s and these contexts may hold.
  std::vector<int>& pool(int s, uint8_t ctxs, unsigned len) {
    auto& by = pools_[ctxs];
    if (by.empty()) {
      by.resize(5);
      for (int id : cat_.middle(ctxs)) {
        const unsigned n = cat_.length(id, Context(__builtin_ctz(ctxs)));
        if (n <= 4) by[n].push_back(id);
      }
    }
    if (packing_) return by[len];
    auto [it, fresh] = sig_pools_.insert({{s, len}, {}});
    if (fresh)
      for (int k : by[len])
        if (!stray(s, k)) it->second.push_back(k);
    return it->second;
  }

  unsigned len(const Gap& g, int k) const { return cat_.length(k, Context(__builtin_ctz(g.ctxs))); }

  void apply(int gap, int k, int sign) {
    for (auto [c, n] : contribution(l_.gaps[size_t(gap)].signature, k)) counters_[size_t(c)].have += sign * n;
  }

  int pick(const std::vector<int>& v) { return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng_)]; }
  int rnd(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // What adding category k to a gap of signature s does to the cost.
  long gain(int s, int k) {
    long d = 0;
    for (auto [c, n] : contribution(s, k)) {
      const Counter& ctr = counters_[size_t(c)];
      d += ctr.weight * (std::abs(ctr.have + n - ctr.want) - std::abs(ctr.have - ctr.want));
    }
    return d;
  }

  // The category of one of the lengths in `lengths` that adds least to the cost, among a sample.
  int best_of(int s, uint8_t ctxs, const std::vector<unsigned>& lengths, int samples) {
    int best = -1;
    long best_d = 0;
    for (int i = 0; i < samples; ++i) {
      const unsigned l = lengths[size_t(rnd(0, int(lengths.size()) - 1))];
      const std::vector<int>& p = pool(s, ctxs, l);
      if (p.empty()) continue;
      const int k = pick(p);
      const long d = gain(s, k);
      if (best < 0 || d < best_d) {
        best = k;
        best_d = d;
      }
    }
    return best;
  }

  // Greedy start: single gaps take their best choice; the regions whose 'occurs' lines state every
  // key are packed exactly (pack); the other gaps are filled instruction by instruction with the
  // categories that bring the counts nearest, ending exactly on their bytes.
  void initial() {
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
        const long d = gain(g.signature, k);
        if (best < 0 || d < best_d) best = k, best_d = d;
      }
      sol_.units[size_t(i)].push_back(best);
      apply(i, best, +1);
    }
    pack_regions();
    restrict_packed();
    // The gaps of an exact composition stay as it placed them.
    for (std::vector<int>& list : by_counter_)
      list.erase(std::remove_if(list.begin(), list.end(), [&](int gi) { return frozen_[size_t(gi)] != 0; }), list.end());
    for (int i : order) {
      const Gap& g = l_.gaps[size_t(i)];
      std::vector<int>& u = sol_.units[size_t(i)];
      if (g.single || !u.empty()) continue;
      int left = g.end - g.start;
      while (left > 0) {
        std::vector<unsigned> lengths;
        for (unsigned l = 1; l <= 4; ++l)
          if (int(l) <= left && !pool(g.signature, g.ctxs, l).empty()) lengths.push_back(l);
        if (lengths.empty()) break;
        const int k = best_of(g.signature, g.ctxs, lengths, 24);
        if (k < 0) break;
        u.push_back(k);
        apply(i, k, +1);
        left -= int(len(g, k));
      }
    }
    cost_ = 0;
    for (const Counter& c : counters_) cost_ += c.weight * std::abs(c.have - c.want);
  }

  // ---- Exact regions: where disjoint 'occurs' lines count every key ----

  struct Region {
    int surface = 0;
    std::string group;
    std::vector<int> leaves;  // layout occurs indices
    std::vector<int> gaps;
  };

  std::vector<Region> exact_regions() {
    std::vector<Region> out;
    size_t base = 0;
    for (size_t s = 0; s < l_.run->manifests.size(); ++s) {
      const Manifest& m = l_.run->at(int(s));
      const size_t n = m.occurs.size();
      std::map<std::string, std::vector<size_t>> tops;
      for (size_t i = 0; i < n; ++i)
        if (m.occurs[i].parent < 0) tops[m.occurs[i].group].push_back(i);
      for (const auto& [group, lines] : tops) {
        std::vector<size_t> chosen;
        bool all = false;
        long sum = 0;
        for (size_t i : lines) {
          const recomp::Occurs& o = m.occurs[i];
          bool clash = false;
          for (size_t j : chosen) clash = clash || recomp::filters_overlap(o.filter, m.occurs[j].filter);
          if (clash) continue;
          chosen.push_back(i);
          sum += o.count;
          if (o.filter == recomp::CaseFilter()) all = true;
        }
        long keys = -1;
        if (group.empty() && m.keys.given()) keys = long(m.keys.value);
        if (!(all || sum == keys)) continue;
        Region r;
        r.surface = int(s);
        r.group = group;
        for (size_t i : chosen) {
          bool children = false;
          for (size_t j = 0; j < n; ++j)
            if (m.occurs[j].parent == int(i)) {
              r.leaves.push_back(int(base + j));
              children = true;
            }
          if (!children) r.leaves.push_back(int(base + i));
        }
        for (size_t gi = 0; gi < l_.gaps.size(); ++gi) {
          const Gap& g = l_.gaps[gi];
          bool member = false;
          for (const Member& mb : l_.signatures[size_t(g.signature)].members) member = member || mb.surface == int(s);
          if (!member) continue;
          if (!group.empty()) {
            bool inside = false;
            for (const recomp::Block& w : m.windows)
              inside = inside || (w.group == group && w.bank == g.bank && g.start >= w.lo && g.start <= w.hi);
            if (!inside) continue;
          }
          r.gaps.push_back(int(gi));
        }
        out.push_back(r);
      }
      base += n;
    }
    // The strictest regions first: those whose lines name forms, not only classes of kinds.
    auto loose = [&](const Region& r) {
      long all = 0, open = 0;
      for (int leaf : r.leaves) {
        const recomp::Occurs& o = *l_.occurs[size_t(leaf)].line;
        all += o.count;
        if (!o.filter.forms && !o.filter.has_value && o.filter.kinds.count() > 1) open += o.count;
      }
      return all ? double(open) / double(all) : 1.0;
    };
    std::stable_sort(out.begin(), out.end(), [&](const Region& a, const Region& b) {
      const double x = loose(a), y = loose(b);
      return x != y ? x < y : a.gaps.size() < b.gaps.size();
    });
    return out;
  }

  // How many keys of an instruction of category k in a gap the 'occurs' line o counts.
  int line_count(int o, int gap, int k) {
    for (auto [c, n] : contribution(l_.gaps[size_t(gap)].signature, k))
      if (c == o) return n;
    return 0;
  }

  // Each region in turn. Regions that share gaps (the epoch-3 keys are executable-WRAM keys) are
  // packed one after the other: the later one takes the earlier one's instructions as given. One
  // program for both finds no better composition in the same time.
  void pack_regions() {
    frozen_.assign(l_.gaps.size(), 0);
    packing_ = true;
    for (const Region& r : exact_regions()) pack({&r});
    packing_ = false;
  }

  // Packs regions exactly (several at once where they share gaps): the integer program
  // (compose.h) chooses every free gap's lengths, how many instructions of each combination of
  // the items they hold (every 'occurs' line that these gaps and those already filled decide),
  // and the item each one-instruction gap takes; the categories are then dealt out. Without a
  // composition the gaps are left as they were: 0.
  bool pack(const std::vector<const Region*>& rs) {
    std::set<int> all;
    for (const Region* r : rs) all.insert(r->gaps.begin(), r->gaps.end());
    std::vector<int> free, singles;
    for (int gi : all) {
      const Gap& g = l_.gaps[size_t(gi)];
      if (g.single && sol_.units[size_t(gi)].size() == 1 && choices_[size_t(gi)].size() > 1) singles.push_back(gi);
      else if (!g.single && sol_.units[size_t(gi)].empty() && g.end > g.start) free.push_back(gi);
    }
    if (free.empty()) return true;
    std::vector<int> taken;
    for (int gi : singles) {
      taken.push_back(sol_.units[size_t(gi)][0]);
      apply(gi, taken.back(), -1);
      sol_.units[size_t(gi)].clear();
    }
    // Where the regions' leaves count every key by its kind, form and widths, they decide every
    // other line as well: the items are the leaves alone.
    bool census = true;
    std::set<int> leaves;
    for (const Region* r : rs)
      for (int leaf : r->leaves) {
        const recomp::Occurs& o = *l_.occurs[size_t(leaf)].line;
        const recomp::CaseFilter& f = o.filter;
        census = census && (o.count == 0 || (f.kinds.count() == 1 && (f.forms != 0 || f.has_value) && (f.m_width || f.x_width || f.width)));
        leaves.insert(leaf);
      }
    // The items: every 'occurs' line whose keys all lie in these gaps or in gaps already filled,
    // with the keys it still needs. Outside a census, another surface's line that also counts in
    // gaps still open is a bound on what these gaps add.
    std::set<int> own;
    for (const Region* r : rs) own.insert(r->surface);
    std::vector<int> lines, left;
    std::vector<bool> at_most;
    for (size_t o = 0; o < l_.occurs.size(); ++o) {
      const bool other = !census && !own.count(l_.occurs[o].surface);
      if (census && !leaves.count(int(o))) continue;
      bool inside = true, touches = false;
      for (int gi : by_counter_[o]) {
        touches = touches || all.count(gi);
        inside = inside && (all.count(gi) || !sol_.units[size_t(gi)].empty());
      }
      if (!touches || (!inside && !other)) continue;
      int n = int(l_.occurs[o].line->count);
      for (int gi : by_counter_[o])
        for (int k : sol_.units[size_t(gi)]) n -= line_count(int(o), gi, k);
      lines.push_back(int(o));
      left.push_back(n);
      at_most.push_back(!inside);
    }
    // The items each gap's keys count in.
    std::map<int, std::vector<int>> gap_items;
    for (size_t t = 0; t < lines.size(); ++t)
      for (int gi : by_counter_[size_t(lines[t])])
        if (all.count(gi)) gap_items[gi].push_back(int(t));
    // What an instruction of category k takes in gap gi: (item, keys).
    auto takes = [&](int gi, int k) {
      std::vector<std::pair<int, int>> out;
      for (int t : gap_items[gi])
        if (const int n = line_count(lines[size_t(t)], gi, k)) out.push_back({t, n});
      return out;
    };
    // Another surface's line that bounds these gaps: its keys here must fall in its narrower lines
    // where those divide it up (its own lines hold exactly, which says as much).
    std::set<int> bounds;
    for (size_t t = 0; t < lines.size(); ++t)
      if (at_most[t]) bounds.insert(lines[t]);
    // The free gaps by kind: their contexts and, for each item they count in, the contexts of
    // its surface's keys there (what a category's items depend on). Each kind's combinations of
    // items per length.
    const size_t nf = free.size();
    std::vector<ComposeGap> cg(nf);
    std::map<int, int> first_of_kind;
    std::map<std::vector<int>, int> kinds;
    for (size_t i = 0; i < nf; ++i) {
      const Gap& g = l_.gaps[size_t(free[i])];
      std::vector<int> key{g.ctxs};
      for (int t : gap_items[free[i]]) {
        int mask = 0;
        for (const Member& m : l_.signatures[size_t(g.signature)].members)
          if (m.surface == l_.occurs[size_t(lines[size_t(t)])].surface) mask += 1 << (2 * int(m.ctx));  // a context held twice counts twice
        key.push_back(t << 16 | mask);
      }
      cg[i].kind = kinds.insert({key, int(kinds.size())}).first->second;
      cg[i].bytes = g.end - g.start;
      for (unsigned l = 1; l <= 4; ++l)
        if (!pool(g.signature, g.ctxs, l).empty()) cg[i].lengths |= uint8_t(1u << l);
      first_of_kind.insert({cg[i].kind, free[i]});
    }
    std::vector<ComposeCombo> combos;
    std::vector<std::vector<int>> combo_cats;
    for (auto [kind, gi] : first_of_kind)
      for (unsigned l = 1; l <= 4; ++l) {
        std::map<std::vector<std::pair<int, int>>, size_t> seen;
        for (int k : pool(l_.gaps[size_t(gi)].signature, l_.gaps[size_t(gi)].ctxs, l)) {
          if (stray(l_.gaps[size_t(gi)].signature, k, &bounds)) continue;
          auto [it, fresh] = seen.insert({takes(gi, k), combos.size()});
          if (fresh) {
            combos.push_back({kind, int(l), it->first});
            combo_cats.emplace_back();
          }
          combo_cats[it->second].push_back(k);
        }
      }
    // Lengths whose every category would be a stray key are not a gap's to take.
    std::map<int, uint8_t> kind_lengths;
    for (const ComposeCombo& c : combos) kind_lengths[c.kind] |= uint8_t(1u << c.length);
    for (ComposeGap& g : cg) g.lengths &= kind_lengths[g.kind];
    // A single's choices: the distinct sets of items its categories take.
    std::vector<ComposeSingle> cs(singles.size());
    std::vector<std::vector<std::vector<int>>> single_cats(singles.size());
    for (size_t g = 0; g < singles.size(); ++g) {
      std::map<std::vector<std::pair<int, int>>, size_t> seen;
      std::vector<int> kept;
      for (int k : choices_[size_t(singles[g])])
        if (!stray(l_.gaps[size_t(singles[g])].signature, k, &bounds)) kept.push_back(k);
      for (int k : kept.empty() ? choices_[size_t(singles[g])] : kept) {
        auto [it, fresh] = seen.insert({takes(singles[g], k), cs[g].choices.size()});
        if (fresh) {
          cs[g].choices.push_back(it->first);
          single_cats[g].emplace_back();
        }
        single_cats[g][it->second].push_back(k);
      }
    }
    // Ranges whose open gaps all lie in this packing and whose keys count once each: the keys
    // they still need.
    std::set<int> free_set(free.begin(), free.end());
    std::map<int, std::vector<int>> scope_gaps;
    for (size_t i = 0; i < nf; ++i)
      for (int sc : l_.signatures[size_t(l_.gaps[size_t(free[i])].signature)].scopes) scope_gaps[sc].push_back(int(i));
    std::vector<ComposeScope> cscopes;
    std::vector<int> scope_ids;
    for (auto& [sc, list] : scope_gaps) {
      bool inside = true;
      for (int gi : by_counter_[size_t(scope_base_ + sc)]) {
        const Gap& g = l_.gaps[size_t(gi)];
        if (!g.single && sol_.units[size_t(gi)].empty() && !free_set.count(gi)) inside = false;
      }
      int mult = 0;
      for (auto [c, n] : sig_fixed_[size_t(l_.gaps[size_t(free[size_t(list[0])])].signature)])
        if (c == scope_base_ + sc) mult = n;
      if (!inside || mult != 1) continue;
      // The singles in it hold one key each whatever they choose.
      int singles_in = 0;
      for (int gi : singles)
        for (int sc2 : l_.signatures[size_t(l_.gaps[size_t(gi)].signature)].scopes) singles_in += sc2 == sc;
      const Counter& ctr = counters_[size_t(scope_base_ + sc)];
      cscopes.push_back({list, ctr.want - ctr.have - singles_in});
      scope_ids.push_back(sc);
    }
    std::string name;
    for (const Region* r : rs) name += " " + l_.run->at(r->surface).name + (r->group.empty() ? "" : "/" + r->group);
    Composition comp;
    const bool composed = compose(cg, left, combos, cs, cscopes, tune_.mip_nodes, &comp, at_most);
    if (!composed) {
      for (size_t g = 0; g < singles.size(); ++g) {
        sol_.units[size_t(singles[g])].push_back(taken[g]);
        apply(singles[g], taken[g], +1);
      }
      std::fprintf(stderr, "packed%s: no composition found\n", name.c_str());
      return false;
    }
    // Deal out: the singles take the best category of their choice, the free gaps' slots the
    // combinations' instructions, each the category among its combination's that suits the
    // other counts best.
    auto best_among = [&](int gi, const std::vector<int>& cats, int samples) {
      int k = -1;
      long best_d = 0;
      for (int i = 0; i < samples; ++i) {
        const int cand = samples >= int(cats.size()) ? cats[size_t(i % int(cats.size()))] : cats[size_t(rnd(0, int(cats.size()) - 1))];
        const long d = gain(l_.gaps[size_t(gi)].signature, cand);
        if (k < 0 || d < best_d) k = cand, best_d = d;
        if (samples >= int(cats.size()) && i + 1 >= int(cats.size())) break;
      }
      return k;
    };
    for (size_t g = 0; g < singles.size(); ++g) {
      const int k = best_among(singles[g], single_cats[g][size_t(comp.chosen[g])], 64);
      sol_.units[size_t(singles[g])].push_back(k);
      apply(singles[g], k, +1);
    }
    std::map<std::pair<int, int>, std::vector<size_t>> slots;  // (kind, length) -> combo per instruction
    for (size_t k = 0; k < combos.size(); ++k)
      for (int n = 0; n < comp.combos[k]; ++n) slots[{combos[k].kind, combos[k].length}].push_back(k);
    for (auto& [key, list] : slots) std::shuffle(list.begin(), list.end(), rng_);
    std::map<std::pair<int, int>, size_t> next;
    for (size_t i = 0; i < nf; ++i) {
      const int gi = free[i];
      const Gap& g = l_.gaps[size_t(gi)];
      std::vector<int>& u = sol_.units[size_t(gi)];
      for (unsigned l = 1; l <= 4; ++l)
        for (int n = 0; n < comp.counts[i][l]; ++n) {
          const auto key = std::make_pair(cg[i].kind, int(l));
          size_t& at = next[key];
          const int k = at < slots[key].size() ? best_among(gi, combo_cats[slots[key][at++]], 6)
                                               : best_of(g.signature, g.ctxs, {l}, 12);
          if (k < 0) continue;
          u.push_back(k);
          apply(gi, k, +1);
        }
      std::shuffle(u.begin(), u.end(), rng_);
    }
    // The annealing that follows keeps what the program placed before it trades other counts.
    for (size_t t = 0; t < lines.size(); ++t)
      if (!at_most[t]) counters_[size_t(lines[t])].weight = tune_.pack_weight;
    for (int sc : scope_ids) counters_[size_t(scope_base_ + sc)].weight = tune_.pack_weight;
    // What the program decided and met stays met.
    for (size_t t = 0; t < lines.size(); ++t)
      if (!at_most[t] && counters_[size_t(lines[t])].have == counters_[size_t(lines[t])].want) exact_.push_back(lines[t]);
    for (int sc : scope_ids)
      if (counters_[size_t(scope_base_ + sc)].have == counters_[size_t(scope_base_ + sc)].want) exact_.push_back(scope_base_ + sc);
    std::string detail;
    for (auto [t, d] : comp.list_off) detail += " [" + l_.occurs[size_t(lines[size_t(t)])].where + " " + std::to_string(d) + "]";
    for (auto [k, d] : comp.scope_off) detail += " [" + l_.scopes[size_t(scope_ids[size_t(k)])].where + " " + std::to_string(d) + "]";
    for (auto [c, d] : comp.class_off) detail += " kind " + std::to_string(c / 8) + "/" + std::to_string(c % 8) + ":" + std::to_string(d);
    // Where such a census holds in full, no other count can gain by a change of theirs that keeps
    // it: the annealing leaves them alone.
    census = census && comp.misses == 0;
    if (census)
      for (int gi : all) frozen_[size_t(gi)] = 1;
    std::fprintf(stderr, "packed%s: %zu gaps, %zu single, %zu combinations, %ld misses in %d nodes%s%s\n", name.c_str(),
                 nf, singles.size(), combos.size(), comp.misses, comp.nodes, detail.c_str(), census ? ", kept" : "");
    return true;
  }

  // A proposed change of one gap: categories removed and added.
  struct Move {
    int gap = -1;
    std::vector<int> remove_at;  // unit indices, descending
    std::vector<int> add;
  };

  // ---- Counts the program met exactly ----
  // The gaps that can change them keep their instructions' lengths and take only categories that
  // count alike in them: the annealing trades the other counts (the cycle table's values, the
  // lines no program decides) without undoing what the program placed.
  void restrict_packed() {
    exact_set_.assign(counters_.size(), 0);
    for (int c : exact_) exact_set_[size_t(c)] = 1;
    restricted_.assign(l_.gaps.size(), 0);
    for (int c : exact_)
      for (int gi : by_counter_[size_t(c)]) restricted_[size_t(gi)] = 1;
  }

  // The categories interchangeable with k in a restricted gap: its length, and what it adds to
  // the exact counts.
  const std::vector<int>& alike(int gap, int k) {
    const Gap& g = l_.gaps[size_t(gap)];
    const int owner = g.single ? -1 - gap : g.signature;
    auto it = alike_of_.find({owner, k});
    if (it != alike_of_.end()) return alike_[size_t(it->second)];
    std::vector<int> candidates = g.single ? choices_[size_t(gap)] : pool(g.signature, g.ctxs, len(g, k));
    // k itself, where a packing placed a category that the free gaps' pool leaves out
    if (std::find(candidates.begin(), candidates.end(), k) == candidates.end()) candidates.push_back(k);
    std::map<Contribution, int> groups;
    for (int c : candidates) {
      Contribution key;
      for (auto [x, n] : contribution(g.signature, c))
        if (exact_set_[size_t(x)]) key.push_back({x, n});
      auto [gi, fresh] = groups.insert({key, int(alike_.size())});
      if (fresh) alike_.emplace_back();
      alike_[size_t(gi->second)].push_back(c);
      alike_of_[{owner, c}] = gi->second;
    }
    return alike_[size_t(alike_of_.at({owner, k}))];
  }

  // A restricted gap's move: one instruction takes an interchangeable category.
  bool swap(int gap, Move* m) {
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

  long delta(const Move& m) {
    scratch_.clear();
    const Gap& g = l_.gaps[size_t(m.gap)];
    const std::vector<int>& u = sol_.units[size_t(m.gap)];
    for (int i : m.remove_at)
      for (auto [c, n] : contribution(g.signature, u[size_t(i)])) scratch_.push_back({c, -n});
    for (int k : m.add)
      for (auto [c, n] : contribution(g.signature, k)) scratch_.push_back({c, n});
    std::sort(scratch_.begin(), scratch_.end());
    long d = 0;
    for (size_t i = 0; i < scratch_.size();) {
      const int c = scratch_[i].first;
      int sum = 0;
      for (; i < scratch_.size() && scratch_[i].first == c; ++i) sum += scratch_[i].second;
      if (!sum) continue;
      const Counter& ctr = counters_[size_t(c)];
      d += ctr.weight * (std::abs(ctr.have + sum - ctr.want) - std::abs(ctr.have - ctr.want));
    }
    return d;
  }

  void commit(const Move& m, long d) {
    std::vector<int>& u = sol_.units[size_t(m.gap)];
    for (int i : m.remove_at) {
      apply(m.gap, u[size_t(i)], -1);
      u.erase(u.begin() + i);
    }
    for (int k : m.add) {
      apply(m.gap, k, +1);
      u.insert(u.begin() + rnd(0, int(u.size())), k);
    }
    cost_ += d;
  }

  bool propose(int gap, Move* m) {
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
        const std::vector<int>& p = pool(g.signature, g.ctxs, len(g, u[size_t(i)]));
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
        if (pool(g.signature, g.ctxs, unsigned(a)).empty() || pool(g.signature, g.ctxs, unsigned(sum - a)).empty()) return false;
        m->remove_at = {std::max(i, j), std::min(i, j)};
        m->add = {best_of(g.signature, g.ctxs, {unsigned(a)}, 3), best_of(g.signature, g.ctxs, {unsigned(sum - a)}, 3)};
        return true;
      }
      case 4: {  // split
        const int i = rnd(0, n - 1);
        const int l = int(len(g, u[size_t(i)]));
        if (l < 2) return false;
        const int a = rnd(1, l - 1);
        if (pool(g.signature, g.ctxs, unsigned(a)).empty() || pool(g.signature, g.ctxs, unsigned(l - a)).empty()) return false;
        m->remove_at = {i};
        m->add = {best_of(g.signature, g.ctxs, {unsigned(a)}, 3), best_of(g.signature, g.ctxs, {unsigned(l - a)}, 3)};
        return true;
      }
      default: {  // merge
        if (n < 2) return false;
        int i = rnd(0, n - 1), j = rnd(0, n - 2);
        if (j >= i) ++j;
        const int sum = int(len(g, u[size_t(i)]) + len(g, u[size_t(j)]));
        if (sum > 4 || pool(g.signature, g.ctxs, unsigned(sum)).empty()) return false;
        m->remove_at = {std::max(i, j), std::min(i, j)};
        m->add = {best_of(g.signature, g.ctxs, {unsigned(sum)}, 3)};
        return true;
      }
    }
  }

  // The categories of one length that count towards counter c in a gap of signature s.
  const std::vector<int>& counting(int s, uint8_t ctxs, int c, unsigned length) {
    const uint64_t key = uint64_t(s) << 40 | uint64_t(c) << 8 | length;
    auto it = counting_.find(key);
    if (it != counting_.end()) return it->second;
    std::vector<int>& out = counting_[key];
    for (int k : pool(s, ctxs, length))
      for (auto [x, n] : contribution(s, k))
        if (x == c && n > 0) {
          out.push_back(k);
          break;
        }
    return out;
  }

  static bool counts_for(const Contribution& con, int c) {
    for (auto [x, n] : con)
      if (x == c) return true;
    return false;
  }

  // A move that brings counter c nearer to its count: an instruction of a gap that can change it
  // takes or leaves a category that counts towards it.
  bool targeted(int c, Move* m) {
    const bool more = counters_[size_t(c)].have < counters_[size_t(c)].want;
    const int gap = pick(by_counter_[size_t(c)]);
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
        if (counts_for(contribution(s, k), c) == more && k != u[0]) {
          m->remove_at = {0};
          m->add = {k};
          return true;
        }
      }
      return false;
    }
    const int n = int(u.size());
    // A count of keys changes only with the number of instructions: a split or a merge.
    if (c >= scope_base_ && c < cycle_base_ && rnd(0, 3) != 0) {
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
      const std::vector<int>& same = counting(s, g.ctxs, c, l);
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
      const std::vector<int>& want = counting(s, g.ctxs, c, unsigned(a));
      const int rest = best_of(s, g.ctxs, {unsigned(sum - a)}, 6);
      if (want.empty() || rest < 0) return false;
      m->remove_at = {std::max(i, j), std::min(i, j)};
      m->add = {pick(want), rest};
      return true;
    }
    // Fewer: an instruction that counts towards c takes another category of its length.
    for (int tries = 0; tries < 6; ++tries) {
      const int i = rnd(0, n - 1);
      if (!counts_for(contribution(s, u[size_t(i)]), c)) continue;
      const unsigned l = len(g, u[size_t(i)]);
      if (rnd(0, 1) == 0 || n < 2) {
        m->remove_at = {i};
        m->add = {pick(pool(g.signature, g.ctxs, l))};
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

  // Applies one instruction (sign +1) or removes it (-1), keeping the cost; the cost's change.
  long applyd(int gap, int k, int sign) {
    long d = 0;
    for (auto [c, n] : contribution(l_.gaps[size_t(gap)].signature, k)) {
      Counter& ctr = counters_[size_t(c)];
      const long before = std::abs(ctr.have - ctr.want);
      ctr.have += sign * n;
      d += ctr.weight * (std::abs(ctr.have - ctr.want) - before);
    }
    cost_ += d;
    return d;
  }

  // The cheapest category of one length for a gap, as the counts stand.
  int cheapest(int gap, unsigned length, long* d) {
    const Gap& g = l_.gaps[size_t(gap)];
    const std::vector<int>& p = pool(g.signature, g.ctxs, length);
    int best = -1;
    long best_d = 0;
    for (int k : p) {
      const long x = gain(g.signature, k);
      if (best < 0 || x < best_d || (x == best_d && rnd(0, 3) == 0)) {
        best = k;
        best_d = x;
      }
    }
    *d = best_d;
    return best;
  }

  // Takes out the instructions `at` of a free gap and puts in `count` others over their bytes,
  // the best that each length split allows; keeps the change when it does not raise the cost
  // (or by the Metropolis rule at temperature t).
  bool refill(int gap, std::vector<int> at, int count, double t) {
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
  void respond(int c, double t) {
    const int gap = pick(by_counter_[size_t(c)]);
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
      long best_d = gain(g.signature, old);
      for (int s = 0; s < 16; ++s) {
        const int k = pick(same);
        const long x = gain(g.signature, k);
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
        const long x = gain(g.signature, k);
        if (first || x < best_d) best = k, best_d = x, first = false;
      }
      const bool take = d0 + best_d <= 0;
      u[0] = take ? best : old;
      applyd(gap, u[0], +1);
      return;
    }
    const int n = int(u.size());
    const bool keys = c >= scope_base_ && c < cycle_base_;
    const int r = std::min(n, rnd(1, 2));
    std::vector<int> at;
    while (int(at.size()) < r) {
      const int i = rnd(0, n - 1);
      if (std::find(at.begin(), at.end(), i) == at.end()) at.push_back(i);
    }
    int count = r;
    if (keys) count += counters_[size_t(c)].have < counters_[size_t(c)].want ? 1 : -1;
    else if (rnd(0, 3) == 0) count += rnd(0, 1) ? 1 : -1;
    if (count < 1) return;
    refill(gap, at, count, t);
  }

  void anneal() {
    const long limit = tune_.iterations;
    const double t0 = tune_.t0, tmin = tune_.tmin, cool = tune_.cool;
    const int respond_rate = tune_.respond;
    double t = t0;
    std::vector<int> off;
    Move m, trial;
    for (long it = 0; it < limit && cost_ > 0; ++it) {
      if (it % 20000 == 0) {
        off.clear();
        for (size_t c = 0; c < counters_.size(); ++c)
          if (counters_[c].have != counters_[c].want && !by_counter_[c].empty()) off.push_back(int(c));
        t = std::max(tmin, t * cool);
        if (it % 2'000'000 == 0) std::fprintf(stderr, "anneal %ld: cost %ld, %zu counts off, t %.3f\n", it, cost_, off.size(), t);
        if (it == 0 && tune_.report_start) {
          std::vector<int> worst = off;
          auto miss = [&](int c) { return std::abs(counters_[size_t(c)].have - counters_[size_t(c)].want); };
          std::sort(worst.begin(), worst.end(), [&](int a, int b) { return miss(a) > miss(b); });
          for (size_t i = 0; i < worst.size() && i < 25; ++i)
            std::fprintf(stderr, "  off: %s: %d found, %d stated\n", counters_[size_t(worst[i])].what.c_str(),
                         counters_[size_t(worst[i])].have, counters_[size_t(worst[i])].want);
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

  // ---- Chains of two changes, after the annealing ----
  // The annealing ends where each single change costs: a count off by one that only a change
  // that breaks another count can mend. Each count off in turn takes the changes of its gaps that
  // bring it nearer, the best few whatever they cost; after each, the best change in the gaps of
  // the counts it moved off; a pair that lowers the cost stays.
  void polish() {
    long budget = tune_.polish_budget;
    while (cost_ > 0 && budget > 0) {
      std::vector<int> off;
      for (size_t c = 0; c < counters_.size(); ++c)
        if (counters_[c].have != counters_[c].want && !by_counter_[c].empty()) off.push_back(int(c));
      std::shuffle(off.begin(), off.end(), rng_);
      bool better = false;
      for (size_t i = 0; i < off.size() && !better && budget > 0; ++i) better = mend(off[i], &budget);
      if (!better) break;
    }
    std::fprintf(stderr, "polished: cost %ld\n", cost_);
  }

  // The changes of one gap: each instruction another category of its length; in a gap that is not
  // one instruction, `pairs` pairs of instructions also refilled with one, two or three others
  // over their bytes (the first of each category, the rest the cheapest as the counts stand).
  void changes(int gap, int pairs, std::vector<Move>* out, int fewer = -1) {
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
      for (int k : pool(g.signature, g.ctxs, len(g, u[i])))
        if (k != u[i]) out->push_back({gap, {int(i)}, {k}});
    }
    const int n = int(u.size());
    if (n < 2) return;
    // Where a count has too many, one of each pair is an instruction that counts in it.
    std::vector<int> counting_in;
    if (fewer >= 0)
      for (int i = 0; i < n; ++i)
        if (counts_for(contribution(g.signature, u[size_t(i)]), fewer)) counting_in.push_back(i);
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
          for (int k : pool(g.signature, g.ctxs, unsigned(first))) {
            Move x{gap, {std::max(i, j), std::min(i, j)}, {k}};
            x.add.insert(x.add.end(), others.begin(), others.end());
            out->push_back(x);
          }
        }
    }
  }

  // How far counter c is off after a change: its distance less its distance now.
  int nearer(const Move& m, int c) {
    const Gap& g = l_.gaps[size_t(m.gap)];
    const std::vector<int>& u = sol_.units[size_t(m.gap)];
    int sum = 0;
    for (int i : m.remove_at)
      for (auto [x, n] : contribution(g.signature, u[size_t(i)])) sum -= x == c ? n : 0;
    for (int k : m.add)
      for (auto [x, n] : contribution(g.signature, k)) sum += x == c ? n : 0;
    const Counter& ctr = counters_[size_t(c)];
    return std::abs(ctr.have + sum - ctr.want) - std::abs(ctr.have - ctr.want);
  }

  // Applies a change; the gap's instructions before it, for undo().
  std::vector<int> make(const Move& m, long d) {
    std::vector<int> before = sol_.units[size_t(m.gap)];
    commit(m, d);
    return before;
  }

  void undo(int gap, const std::vector<int>& before, long d) {
    std::vector<int>& u = sol_.units[size_t(gap)];
    for (int k : u) apply(gap, k, -1);
    u = before;
    for (int k : u) apply(gap, k, +1);
    cost_ -= d;
  }

  bool mend(int c, long* budget) {
    std::vector<Move> all;
    const bool many = counters_[size_t(c)].have > counters_[size_t(c)].want;
    for (int gap : by_counter_[size_t(c)]) changes(gap, 12, &all, many ? c : -1);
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
          for (auto [x, n] : contribution(g.signature, sol_.units[size_t(m1.gap)][size_t(r)])) touched.insert(x);
        for (int k : m1.add)
          for (auto [x, n] : contribution(g.signature, k)) touched.insert(x);
        for (int x : touched)
          if (x != c && nearer(m1, x) > 0) moved.push_back(x);
      }
      const std::vector<int> before = make(m1, d1);
      long best = 0;
      Move second;
      for (int x : moved) {
        std::vector<int> gaps = by_counter_[size_t(x)];
        std::shuffle(gaps.begin(), gaps.end(), rng_);
        if (gaps.size() > 48) gaps.resize(48);
        std::vector<Move> next;
        for (int gap : gaps) changes(gap, x >= scope_base_ && x < cycle_base_ ? 12 : 0, &next);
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

  // ---- The stack of a callee that keeps it ----
  // A 'call' line that keeps D or DB has recomp follow the callee's code (the work-RAM program)
  // from its entry to its returns: the stack as deep at every return as at the entry, never
  // below it, and as deep at a key on every path that reaches it. The fixed code keeps it; a gap
  // keeps it when it pushes as many bytes as it pulls under each of its contexts and pushes
  // first (a gap is entered only at its start). Instructions of one length are traded between
  // gaps where the trade leaves every count as it was, each trade bringing the gaps nearer to
  // that; the bytes still off are the stack's part of the cost.
  static int stack_bytes(const Category& k, Context c) { return recomp::stack_move(k.kind, c); }

  // The first of gap gi's instructions that may go anywhere in it: one with a role stays first (a
  // pinned one is the fixed code's, whose stack the hand-written routines keep).
  size_t first_free(int gi) const { return l_.gaps[size_t(gi)].first.role != Role::Free ? 1 : 0; }

  // The bytes that the free instructions of gap gi push more than they pull, with those of the
  // instruction that a manifest line states right after it (a stated PLX pulls what the gap
  // before it pushed), summed as distances over its contexts.
  long stack_off(int gi) const {
    const Gap& g = l_.gaps[size_t(gi)];
    const std::vector<int>& u = sol_.units[size_t(gi)];
    long off = 0;
    for (Context c : kContextList) {
      if (!(g.ctxs & ctx_bit(c))) continue;
      long net = stated_after_[size_t(gi)][size_t(c)];
      for (size_t i = first_free(gi); i < u.size(); ++i) net += stack_bytes(cat_.at(u[i]), c);
      off += std::labs(net);
    }
    return off;
  }

  // Per gap and context: the stack bytes of a stated instruction that the gap falls into.
  void find_stated_after(const std::vector<int>& ruled) {
    stated_after_.assign(l_.gaps.size(), {});
    std::map<uint32_t, int> single_at;
    for (size_t gi = 0; gi < l_.gaps.size(); ++gi)
      if (l_.gaps[gi].single) single_at[addr_key(l_.gaps[gi].bank, l_.gaps[gi].start)] = int(gi);
    for (int gi : ruled) {
      const Gap& g = l_.gaps[size_t(gi)];
      if (g.single || g.end < 0) continue;
      for (Context c : kContextList) {
        if (!(g.ctxs & ctx_bit(c)) || g.next[int(c)] != int8_t(c)) continue;
        // The stated instructions that follow it one after another.
        for (auto next = single_at.find(addr_key(g.bank, uint16_t(g.end))); next != single_at.end();) {
          const Gap& s = l_.gaps[size_t(next->second)];
          const Fixed& f = s.first;
          if (f.role != Role::Pinned || !f.stated || (f.open & 1) || !(s.ctxs & ctx_bit(c))) break;
          stated_after_[size_t(gi)][size_t(c)] += recomp::stack_move(recomp::opcode_info(f.bytes[0]).kind, c);
          if (s.end < 0 || s.next[int(c)] != int8_t(c)) break;
          next = single_at.find(addr_key(s.bank, uint16_t(s.end)));
        }
      }
    }
  }

  // The banks whose code a 'call' line's callee that keeps D or DB runs, with the line.
  std::map<uint8_t, std::string> kept_banks() const {
    std::map<uint8_t, std::string> out;
    for (const auto& m : l_.run->manifests)
      for (const recomp::CallOut& c : m->calls)
        if (c.target && c.keeps) out.insert({c.bank, recomp::where(m->at(c.line))});
    return out;
  }

  long balance_stack(std::string* report) {
    const std::map<uint8_t, std::string> banks = kept_banks();
    std::vector<int> ruled, all;
    for (size_t gi = 0; gi < l_.gaps.size(); ++gi) {
      if (sol_.units[gi].empty()) continue;
      all.push_back(int(gi));
      if (banks.count(l_.gaps[gi].bank)) ruled.push_back(int(gi));
    }
    find_stated_after(ruled);
    std::vector<char> is_ruled(l_.gaps.size(), 0);
    for (int gi : ruled) is_ruled[size_t(gi)] = 1;
    // The counts a trade of x (in gap a) for y (in gap b) changes: none, where it may be made.
    auto neutral = [&](int a, int x, int b, int y) {
      const int sa = l_.gaps[size_t(a)].signature, sb = l_.gaps[size_t(b)].signature;
      if (sa == sb) return true;
      std::map<int, int> d;
      for (auto [c, n] : contribution(sa, x)) d[c] -= n;
      for (auto [c, n] : contribution(sa, y)) d[c] += n;
      for (auto [c, n] : contribution(sb, y)) d[c] -= n;
      for (auto [c, n] : contribution(sb, x)) d[c] += n;
      for (auto [c, n] : d)
        if (n) return false;
      return true;
    };
    // Whether gap gi may hold category k at one of its places.
    auto fits = [&](int gi, int k) {
      const Gap& g = l_.gaps[size_t(gi)];
      if (g.single) {
        const std::vector<int>& ch = choices_[size_t(gi)];
        return std::find(ch.begin(), ch.end(), k) != ch.end();
      }
      const std::vector<int>& mid = cat_.middle(g.ctxs);
      return std::binary_search(mid.begin(), mid.end(), k);
    };
    auto off = [&](int gi) { return is_ruled[size_t(gi)] ? stack_off(gi) : 0; };
    // Each gap off trades one instruction with another gap of its contexts, the trade that brings
    // the two nearest, while one brings them nearer.
    for (bool traded = true; traded;) {
      traded = false;
      for (int a : ruled) {
        while (stack_off(a) > 0) {
          long best = 0;
          int bb = -1;
          size_t bp = 0, bq = 0;
          std::vector<int>& ua = sol_.units[size_t(a)];
          const Gap& ga = l_.gaps[size_t(a)];
          for (int b : all) {
            if (b == a || l_.gaps[size_t(b)].ctxs != ga.ctxs) continue;
            std::vector<int>& ub = sol_.units[size_t(b)];
            const long before = stack_off(a) + off(b);
            for (size_t p = first_free(a); p < ua.size(); ++p)
              for (size_t q = first_free(b); q < ub.size(); ++q) {
                if (ua[p] == ub[q] || len(ga, ua[p]) != len(l_.gaps[size_t(b)], ub[q])) continue;
                if (stack_bytes(cat_.at(ua[p]), Context(__builtin_ctz(ga.ctxs))) ==
                    stack_bytes(cat_.at(ub[q]), Context(__builtin_ctz(ga.ctxs))))
                  continue;
                std::swap(ua[p], ub[q]);
                const long gain = stack_off(a) + off(b) - before;
                std::swap(ua[p], ub[q]);
                if (gain < best && fits(a, ub[q]) && fits(b, ua[p]) && neutral(a, ua[p], b, ub[q])) {
                  best = gain;
                  bb = b, bp = p, bq = q;
                }
              }
          }
          if (bb < 0) break;
          std::swap(ua[bp], sol_.units[size_t(bb)][bq]);
          traded = true;
        }
      }
    }
    // Pushes first, pulls last.
    auto stack = [&](int k) { return recomp::stack_move(cat_.at(k).kind, Context::M0X0); };
    for (int gi : all) {
      if (l_.gaps[size_t(gi)].single) continue;
      std::vector<int>& u = sol_.units[size_t(gi)];
      const auto from = u.begin() + long(first_free(gi));
      std::stable_partition(from, u.end(), [&](int k) { return stack(k) > 0; });
      std::stable_partition(from, u.end(), [&](int k) { return stack(k) >= 0; });
    }
    long cost = 0;
    for (int gi : ruled)
      if (const long o = stack_off(gi)) {
        const Gap& g = l_.gaps[size_t(gi)];
        cost += o;
        *report += "stack (the callee of the 'call' line at " + banks.at(g.bank) + " keeps it): the gap at " +
                   addr_text(g.bank, g.start) + " " + ctx_text(g.ctxs) + " pushes and pulls " + std::to_string(o) +
                   " bytes apart\n";
      }
    return cost;
  }

  int finish(std::string* report) {
    if (cost_ == 0) return 1;
    int shown = 0;
    for (const Counter& c : counters_)
      if (c.have != c.want && shown++ < 400)
        *report += c.what + ": " + std::to_string(c.have) + " found, " + std::to_string(c.want) + " stated\n";
    *report += "cost " + std::to_string(cost_) + "\n";
    return 0;
  }

  const Layout& l_;
  Catalog& cat_;
  const Tuning& tune_;
  Solution& sol_;
  std::mt19937 rng_;
  std::vector<Counter> counters_;
  int scope_base_ = 0, cycle_base_ = 0, cycle_total_ = -1;
  std::map<uint8_t, int> cycle_bank_;
  std::map<int, int> cycle_bank_ctx_;
  std::map<int, int> cycle_value_;
  std::vector<Contribution> sig_fixed_;
  std::vector<std::vector<int>> cache_;
  std::vector<Contribution> contributions_;
  std::vector<std::vector<int>> choices_;
  std::vector<std::vector<int>> by_counter_;
  std::vector<char> frozen_;  // per gap: placed by an exact composition
  std::map<uint8_t, std::vector<std::vector<int>>> pools_;
  std::map<std::pair<int, unsigned>, std::vector<int>> sig_pools_;
  bool packing_ = false;  // the packings' programs weigh every category; their at-most bounds narrow them
  std::vector<std::pair<int, int>> scratch_;
  std::map<uint64_t, std::vector<int>> counting_;
  std::vector<int> exact_;  // counters a packing met exactly
  std::vector<std::vector<int>> parts_;  // per 'occurs' line: its narrower lines, where they divide it up
  std::vector<char> exact_set_, restricted_;
  std::map<std::pair<int, int>, int> alike_of_;  // (signature, or -1 - gap for a single; category)
  std::vector<std::vector<int>> alike_;
  std::vector<std::array<int, 8>> stated_after_;  // per gap (balance_stack)
  long cost_ = 0;
};

}  // namespace

int solve(const Layout& layout, Catalog& catalog, const Tuning& tuning, Solution* out, std::string* report) {
  Annealer a(layout, catalog, tuning, out);
  return a.run(report);
}

}  // namespace game_image
