#include "annealer.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "compose.h"
#include "recomp/walk.h"

namespace game_image {

// Exact regions: a surface (or a group of its windows) whose disjoint 'occurs' lines count every
// key, so that one integer program can place all of it.

std::vector<Annealer::Region> Annealer::exact_regions() {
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
int Annealer::line_count(int o, int gap, int k) {
  for (auto [c, n] : counts_.contribution(l_.gaps[size_t(gap)].signature, k))
    if (c == o) return n;
  return 0;
}

// Each region in turn. Regions that share gaps (the epoch-3 keys are executable-WRAM keys) are
// packed one after the other: the later one takes the earlier one's instructions as given. One
// program for both finds no better composition in the same time.
void Annealer::pack_regions() {
  frozen_.assign(l_.gaps.size(), 0);
  pools_.packing = true;
  for (const Region& r : exact_regions()) pack({&r});
  pools_.packing = false;
}

// Packs regions exactly (several at once where they share gaps): the integer program
// (compose.h) chooses every free gap's lengths, how many instructions of each combination of
// the items they hold (every 'occurs' line that these gaps and those already filled decide),
// and the item each one-instruction gap takes; the categories are then dealt out. Without a
// composition the gaps are left as they were: 0.
bool Annealer::pack(const std::vector<const Region*>& rs) {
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
    for (int gi : counts_.by_counter[o]) {
      touches = touches || all.count(gi);
      inside = inside && (all.count(gi) || !sol_.units[size_t(gi)].empty());
    }
    if (!touches || (!inside && !other)) continue;
    int n = int(l_.occurs[o].line->count);
    for (int gi : counts_.by_counter[o])
      for (int k : sol_.units[size_t(gi)]) n -= line_count(int(o), gi, k);
    lines.push_back(int(o));
    left.push_back(n);
    at_most.push_back(!inside);
  }
  // The items each gap's keys count in.
  std::map<int, std::vector<int>> gap_items;
  for (size_t t = 0; t < lines.size(); ++t)
    for (int gi : counts_.by_counter[size_t(lines[t])])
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
      if (!pools_.pool(g.signature, g.ctxs, l).empty()) cg[i].lengths |= uint8_t(1u << l);
    first_of_kind.insert({cg[i].kind, free[i]});
  }
  std::vector<ComposeCombo> combos;
  std::vector<std::vector<int>> combo_cats;
  for (auto [kind, gi] : first_of_kind)
    for (unsigned l = 1; l <= 4; ++l) {
      std::map<std::vector<std::pair<int, int>>, size_t> seen;
      for (int k : pools_.pool(l_.gaps[size_t(gi)].signature, l_.gaps[size_t(gi)].ctxs, l)) {
        if (counts_.stray(l_.gaps[size_t(gi)].signature, k, &bounds)) continue;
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
      if (!counts_.stray(l_.gaps[size_t(singles[g])].signature, k, &bounds)) kept.push_back(k);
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
    for (int gi : counts_.by_counter[size_t(counts_.scope_base + sc)]) {
      const Gap& g = l_.gaps[size_t(gi)];
      if (!g.single && sol_.units[size_t(gi)].empty() && !free_set.count(gi)) inside = false;
    }
    int mult = 0;
    for (auto [c, n] : counts_.sig_fixed[size_t(l_.gaps[size_t(free[size_t(list[0])])].signature)])
      if (c == counts_.scope_base + sc) mult = n;
    if (!inside || mult != 1) continue;
    // The singles in it hold one key each whatever they choose.
    int singles_in = 0;
    for (int gi : singles)
      for (int sc2 : l_.signatures[size_t(l_.gaps[size_t(gi)].signature)].scopes) singles_in += sc2 == sc;
    const Counter& ctr = counts_.counters[size_t(counts_.scope_base + sc)];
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
      const long d = counts_.gain(l_.gaps[size_t(gi)].signature, cand);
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
    if (!at_most[t]) counts_.counters[size_t(lines[t])].weight = tune_.pack_weight;
  for (int sc : scope_ids) counts_.counters[size_t(counts_.scope_base + sc)].weight = tune_.pack_weight;
  // What the program decided and met stays met.
  for (size_t t = 0; t < lines.size(); ++t)
    if (!at_most[t] && counts_.counters[size_t(lines[t])].have == counts_.counters[size_t(lines[t])].want) exact_set_[size_t(lines[t])] = 1;
  for (int sc : scope_ids)
    if (counts_.counters[size_t(counts_.scope_base + sc)].have == counts_.counters[size_t(counts_.scope_base + sc)].want) exact_set_[size_t(counts_.scope_base + sc)] = 1;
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

// The gaps that can change them keep their instructions' lengths and take only categories that
// count alike in them: the annealing trades the other counts (the cycle table's values, the
// lines no program decides) without undoing what the program placed.
void Annealer::restrict_packed() {
  restricted_.assign(l_.gaps.size(), 0);
  for (size_t c = 0; c < exact_set_.size(); ++c)
    if (exact_set_[c])
      for (int gi : counts_.by_counter[c]) restricted_[size_t(gi)] = 1;
}

// The categories interchangeable with k in a restricted gap: its length, and what it adds to
// the exact counts.
const std::vector<int>& Annealer::alike(int gap, int k) {
  const Gap& g = l_.gaps[size_t(gap)];
  const int owner = g.single ? -1 - gap : g.signature;
  auto it = alike_of_.find({owner, k});
  if (it != alike_of_.end()) return alike_[size_t(it->second)];
  std::vector<int> candidates = g.single ? choices_[size_t(gap)] : pools_.pool(g.signature, g.ctxs, len(g, k));
  // k itself, where a packing placed a category that the free gaps' pool leaves out
  if (std::find(candidates.begin(), candidates.end(), k) == candidates.end()) candidates.push_back(k);
  std::map<Contribution, int> groups;
  for (int c : candidates) {
    Contribution key;
    for (auto [x, n] : counts_.contribution(g.signature, c))
      if (exact_set_[size_t(x)]) key.push_back({x, n});
    auto [gi, fresh] = groups.insert({key, int(alike_.size())});
    if (fresh) alike_.emplace_back();
    alike_[size_t(gi->second)].push_back(c);
    alike_of_[{owner, c}] = gi->second;
  }
  return alike_[size_t(alike_of_.at({owner, k}))];
}

}  // namespace game_image
