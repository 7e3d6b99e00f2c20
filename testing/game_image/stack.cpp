#include "annealer.h"

#include <algorithm>
#include <cstdlib>

#include "recomp/hex.h"
#include "recomp/walk.h"

namespace game_image {

using recomp::addr_text;

// A 'call' line that keeps D or DB has recomp follow the callee's code (the work-RAM program)
// from its entry to its returns: the stack as deep at every return as at the entry, never below
// it, and as deep at a key on every path that reaches it. The fixed code keeps it; a gap keeps it
// when it pushes as many bytes as it pulls under each of its contexts and pushes first (a gap is
// entered only at its start). Instructions of one length are traded between gaps where the trade
// leaves every count as it was, each trade bringing the gaps nearer to that; the bytes still off
// are the stack's part of the cost.

// The bytes that the free instructions of gap gi push more than they pull, with those of the
// instruction that a manifest line states right after it (a stated PLX pulls what the gap
// before it pushed), summed as distances over its contexts.
long Annealer::stack_off(int gi) const {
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
void Annealer::find_stated_after(const std::vector<int>& ruled) {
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
std::map<uint8_t, std::string> Annealer::kept_banks() const {
  std::map<uint8_t, std::string> out;
  for (const auto& m : l_.run->manifests)
    for (const recomp::CallOut& c : m->calls)
      if (c.target && c.keeps) out.insert({c.bank, recomp::where(m->at(c.line))});
  return out;
}

long Annealer::balance_stack(std::string* report) {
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
    for (auto [c, n] : counts_.contribution(sa, x)) d[c] -= n;
    for (auto [c, n] : counts_.contribution(sa, y)) d[c] += n;
    for (auto [c, n] : counts_.contribution(sb, y)) d[c] -= n;
    for (auto [c, n] : counts_.contribution(sb, x)) d[c] += n;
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

}  // namespace game_image
