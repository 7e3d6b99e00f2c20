#include "solve.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "annealer.h"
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

Annealer::Annealer(const Layout& l, Catalog& c, const Tuning& t, Solution* out, bool narrow_first)
    : l_(l), cat_(c), tune_(t), sol_(*out), rng_(t.seed), counts_(l, c), pools_(c, counts_), narrow_first_(narrow_first) {}

// The phases in turn: the choices of the one-instruction gaps, the greedy start with the exact
// packings, the annealing, the chains of two changes, the stack; the cost is then every count
// off and every stack byte off.
int Annealer::run(std::string* report) {
  if (!setup(report)) return 0;
  initial();
  anneal();
  polish();
  counts_.cost += balance_stack(report);
  return finish(report);
}

// The choices of each one-instruction gap; a gap that none fits is reported.
int Annealer::setup(std::string* report) {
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
  exact_set_.assign(counts_.counters.size(), 0);
  if (narrow_first_) narrow_choices();
  return report->empty();
}

// The category of one of the lengths in `lengths` that adds least to the cost, among a sample.
int Annealer::best_of(int s, uint8_t ctxs, const std::vector<unsigned>& lengths, int samples) {
  int best = -1;
  long best_d = 0;
  for (int i = 0; i < samples; ++i) {
    const unsigned l = lengths[size_t(rnd(0, int(lengths.size()) - 1))];
    const std::vector<int>& p = pools_.pool(s, ctxs, l);
    if (p.empty()) continue;
    const int k = pick(p);
    const long d = counts_.gain(s, k);
    if (best < 0 || d < best_d) {
      best = k;
      best_d = d;
    }
  }
  return best;
}

// The cheapest category of one length for a gap, as the counts stand.
int Annealer::cheapest(int gap, unsigned length, long* d) {
  const Gap& g = l_.gaps[size_t(gap)];
  const std::vector<int>& p = pools_.pool(g.signature, g.ctxs, length);
  int best = -1;
  long best_d = 0;
  for (int k : p) {
    const long x = counts_.gain(g.signature, k);
    if (best < 0 || x < best_d || (x == best_d && rnd(0, 3) == 0)) {
      best = k;
      best_d = x;
    }
  }
  *d = best_d;
  return best;
}

// After the packings, whose programs weigh every choice: a choice that counts in a line that
// states none never holds, where another one may.
void Annealer::narrow_choices() {
  for (size_t i = 0; i < l_.gaps.size(); ++i) {
    std::vector<int> allowed;
    for (int k : choices_[i])
      if (!counts_.forbidden(l_.gaps[i].signature, k)) allowed.push_back(k);
    if (!allowed.empty()) choices_[i] = allowed;
  }
}

int Annealer::finish(std::string* report) {
  if (counts_.cost == 0) return 1;
  int shown = 0;
  for (const Counter& c : counts_.counters)
    if (c.have != c.want && shown++ < 400)
      *report += c.what + ": " + std::to_string(c.have) + " found, " + std::to_string(c.want) + " stated\n";
  *report += "cost " + std::to_string(counts_.cost) + "\n";
  return 0;
}

// Most starts pack fastest with every choice of the one-instruction gaps; where that leaves rules
// off, the search starts again with the narrower choices from the start, whose packings take
// about three times the nodes and miss less.
int solve(const Layout& layout, Catalog& catalog, const Tuning& tuning, Solution* out, std::string* report) {
  for (const bool narrow : {false, true}) {
    Solution attempt;
    std::string off;
    Annealer a(layout, catalog, tuning, &attempt, narrow);
    if (a.run(&off)) {
      *out = std::move(attempt);
      return 1;
    }
    if (narrow) {
      *report = off;
      return 0;
    }
    std::fprintf(stderr, "%ssearch: rules off with every choice, again with the narrower ones\n", off.c_str());
  }
  return 0;
}

}  // namespace game_image
