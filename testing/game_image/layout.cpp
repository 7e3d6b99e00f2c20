#include "layout.h"

#include <algorithm>

#include "recomp/hex.h"

namespace game_image {

using recomp::addr_text;
using recomp::hex;

std::string ctx_text(uint8_t mask) {
  std::string out;
  for (Context c : kContextList)
    if (mask & ctx_bit(c)) out += std::string(out.empty() ? "" : "+") + recomp::context_name(c);
  return out.empty() ? "none" : out;
}

int image_offset(uint8_t bank, uint16_t address) {
  if (bank == 0x7E) {
    if (address < 0x2000 || address > 0x3BFF) return -1;
    return 0x4899A + (address - 0x2000);
  }
  if (bank > 0x0F || address < 0x8000) return -1;
  return bank * 0x8000 + (address - 0x8000);
}

int Run::index(const std::string& name) const {
  for (size_t i = 0; i < manifests.size(); ++i)
    if (manifests[i]->name == name) return int(i);
  return -1;
}

int run_load(const std::vector<std::string>& paths, Run* out, std::string* error) {
  std::vector<Manifest*> all;
  for (const std::string& path : paths) {
    out->manifests.push_back(std::make_unique<Manifest>());
    if (!recomp::manifest_load(path, out->manifests.back().get(), error)) return 0;
    all.push_back(out->manifests.back().get());
  }
  return recomp::import_sites(all, error);
}

unsigned fixed_bytes(const Fixed& f, Context c) {
  if (f.bytes.empty()) return 0;
  if (f.open & 1) return unsigned(f.bytes.size());
  return recomp::instruction_length(f.bytes[0], c);
}

void walked_segments(const Run& run, std::vector<Segment>* out) {
  for (size_t s = 0; s < run.manifests.size(); ++s) {
    const Manifest& m = *run.manifests[s];
    for (const recomp::Stretch& st : m.stretches)
      for (size_t p = 0; p < st.parts.size(); ++p) {
        const recomp::Part& part = st.parts[p];
        Segment seg;
        seg.surface = int(s);
        seg.bank = st.bank;
        seg.ctx = part.ctx;
        seg.first = part.first;
        seg.last = part.last;
        if (st.parts.size() == 1 && st.keys.given()) seg.keys = int(st.keys.value);
        if (st.parts.size() > 1 && part.keys.given()) seg.keys = int(part.keys.value);
        if (p + 1 < st.parts.size()) seg.next = st.parts[p + 1].first;
        else if (st.runs_on && st.on_bank == st.bank) seg.next = st.on_address;
        // Parts follow one another by falling through; so a stretch of several ends where its last
        // instruction transfers, unless it runs on.
        seg.leaves = st.parts.size() > 1 && p + 1 == st.parts.size() && !st.runs_on;
        seg.where = recomp::where(m.at(part.line));
        out->push_back(seg);
      }
  }
}

namespace {

// A chain: the segments of one context whose start ranges overlap.
struct Chain {
  uint8_t bank = 0;
  Context ctx = Context::M0X0;
  uint16_t first = 0, last = 0;
  std::vector<int> segments;
  std::set<uint16_t> starts;          // fixed instruction starts
  std::map<uint16_t, Fixed> roles;    // what some of them must be
  std::set<uint16_t> ones;            // starts whose gap holds exactly one instruction
  int end = -1;                       // where its last instruction ends, when fixed
};

unsigned pinned_length(const Fixed& f, Context c) {
  if (f.role == Role::Pinned) return fixed_bytes(f, c);
  if (f.role == Role::Change) return 2;
  return 0;
}

class Builder {
 public:
  Builder(Layout* l, const std::map<uint32_t, std::pair<uint8_t, Fixed>>& fixed, std::vector<std::string>* problems)
      : l_(*l), fixed_(fixed), problems_(*problems) {}

  int run() {
    chains();
    fixed_starts();
    ends();
    boundaries();
    gaps();
    scopes();
    occurs();
    signatures();
    return problems_.empty();
  }

 private:
  void problem(const std::string& text) { problems_.push_back(text); }

  void chains() {
    std::map<std::pair<uint8_t, Context>, std::vector<int>> by;
    for (size_t i = 0; i < l_.segments.size(); ++i) {
      const Segment& s = l_.segments[i];
      by[{s.bank, s.ctx}].push_back(int(i));
    }
    for (auto& [key, list] : by) {
      std::sort(list.begin(), list.end(), [&](int a, int b) { return l_.segments[a].first < l_.segments[b].first; });
      for (int i : list) {
        const Segment& s = l_.segments[i];
        if (chains_.empty() || chains_.back().bank != s.bank || chains_.back().ctx != s.ctx ||
            s.first > chains_.back().last) {
          Chain c;
          c.bank = s.bank;
          c.ctx = s.ctx;
          c.first = s.first;
          c.last = s.last;
          chains_.push_back(c);
        }
        Chain& c = chains_.back();
        c.last = std::max(c.last, s.last);
        c.segments.push_back(i);
        c.starts.insert(s.first);
        c.starts.insert(s.last);
      }
    }
    // Segment ends inside a chain, and the next starts that the lines fix.
    for (Chain& c : chains_)
      for (int i : c.segments) {
        const Segment& s = l_.segments[size_t(i)];
        if (s.next >= 0 && s.next <= c.last && s.next > s.last) c.starts.insert(uint16_t(s.next));
      }
  }

  void fixed_starts() {
    for (Chain& c : chains_)
      for (auto it = fixed_.lower_bound(addr_key(c.bank, c.first)); it != fixed_.end() && it->first <= addr_key(c.bank, c.last);
           ++it) {
        if (!(it->second.first & ctx_bit(c.ctx))) continue;
        const uint16_t a = uint16_t(it->first);
        c.starts.insert(a);
        c.roles[a] = it->second.second;
        const unsigned n = pinned_length(it->second.second, c.ctx);
        if (n && a + n <= c.last) c.starts.insert(uint16_t(a + n));
      }
  }

  // The first start of any chain after `address`, within four bytes; -1 when none.
  int start_after(uint8_t bank, uint16_t address, const Chain** holder) const {
    int best = -1;
    for (const Chain& o : chains_) {
      if (o.bank != bank) continue;
      auto it = o.starts.upper_bound(address);
      if (it == o.starts.end() || *it > address + 4) continue;
      if (best < 0 || *it < best) {
        best = *it;
        *holder = &o;
      }
    }
    return best;
  }

  // How each segment's last instruction goes on: into the next part, to the next run of its
  // surface (a transfer), or out of its chain (a context change, a transfer, or a tail).
  void ends() {
    for (Chain& c : chains_) {
      for (int i : c.segments) {
        const Segment& s = l_.segments[size_t(i)];
        const bool tail = s.last == c.last;
        Fixed f;
        f.why = s.where;
        const auto pinned = c.roles.find(s.last);
        const unsigned fixed_length = pinned != c.roles.end() ? pinned_length(pinned->second, c.ctx) : 0;
        if (!tail) {
          // Another run of the same surface and context right after it: the run ended on a transfer.
          if (pinned != c.roles.end() || s.next >= 0) continue;
          for (int j : c.segments) {
            const Segment& o = l_.segments[size_t(j)];
            if (o.surface == s.surface && o.first > s.last && o.first <= s.last + 4 &&
                *c.starts.upper_bound(s.last) == o.first) {
              f.role = Role::Transfer;
              f.target = o.first;
              c.roles[s.last] = f;
              break;
            }
          }
          continue;
        }
        int next = s.next;
        if (fixed_length) next = s.last + int(fixed_length);
        const Chain* holder = nullptr;
        if (next < 0) next = start_after(c.bank, s.last, &holder);
        c.end = next;
        // Traced code must not run on into another surface's code: a start that the lines only
        // name there is the transfer that leaves it.
        const bool named = pinned != c.roles.end() && pinned->second.role == Role::Free && pinned->second.bytes.empty();
        if (named && next >= 0 && traced(s) && !starts_code_of(s.surface, c.bank, next)) {
          f.role = Role::Transfer;
          f.target = code_after(c, s.surface);
          c.roles[s.last] = f;
          continue;
        }
        if (pinned != c.roles.end()) continue;
        if (next < 0) {
          // A tail before data: a jump to the next code of its surface and context a little
          // further on, else a return.
          f.role = Role::Transfer;
          f.target = code_after(c, s.surface);
          c.roles[s.last] = f;
          continue;
        }
        const Context to = next_context(c, next);
        if (s.leaves && to != c.ctx && next - s.last >= 2) {
          // A stretch's end before code of another context: not a change into it, but a jump on
          // to the next code of its own.
          const int target = code_after(c, s.surface);
          if (target >= 0) {
            f.role = Role::Transfer;
            f.way = Way::Jump;
            f.target = target;
            c.roles[s.last] = f;
            continue;
          }
        }
        if ((s.next >= 0 || s.falls) && to == c.ctx) continue;  // runs on, or a part of the same context
        if (to != c.ctx && next - s.last == 2) {
          f.role = Role::Change;
          f.to = to;
        } else {
          f.role = Role::Transfer;
          if (to == c.ctx) {
            f.target = next;
          } else if (next - s.last != 1) {
            // Code of another context follows, not reached from here: a jump within the chain.
            f.target = c.first;
            f.way = Way::Jump;
          }
        }
        c.roles[s.last] = f;
      }
    }
  }

  bool traced(const Segment& s) const {
    const recomp::Block* b = recomp::manifest_shard(l_.run->at(s.surface), s.bank, s.last);
    return b && b->traced;
  }

  bool starts_code_of(int surface, uint8_t bank, int address) const {
    for (const Segment& o : l_.segments)
      if (o.surface == surface && o.bank == bank && o.first == address) return true;
    return false;
  }

  // The first start of the next chain of c's bank and context after it, within a page, that holds
  // code of `surface`; -1 when none.
  int code_after(const Chain& c, int surface) const {
    int target = -1;
    for (const Chain& o : chains_)
      if (o.bank == c.bank && o.ctx == c.ctx && o.first > c.last && o.first <= c.last + 0x100 &&
          (target < 0 || o.first < target))
        for (int j : o.segments)
          if (l_.segments[size_t(j)].surface == surface) target = o.first;
    return target;
  }

  // The context of the chain that continues at `address` after chain c: c's own when it holds
  // the start, else of the chains that start there the one that one REP or SEP reaches from c.
  Context next_context(const Chain& c, int address) const {
    if (address <= c.last) return c.ctx;
    Context best = c.ctx;
    int distance = 99;
    for (const Chain& o : chains_) {
      if (o.bank != c.bank || !(o.first == address || o.starts.count(uint16_t(address)))) continue;
      const int d = __builtin_popcount(unsigned(o.ctx) ^ unsigned(c.ctx));
      if (d < distance) {
        distance = d;
        best = o.ctx;
      }
    }
    return best;
  }

  // Where a window's keys are all in the windows inside it, the bytes between those start no
  // key: each inner window's last instruction runs over them to the next one's first. By the
  // bank and last key address of a window, the start of the next (at most four bytes on).
  std::map<std::pair<uint8_t, uint16_t>, uint16_t> quiet_ends() const {
    std::map<std::pair<uint8_t, uint16_t>, uint16_t> out;
    for (const auto& m : l_.run->manifests) {
      const std::vector<recomp::Block>& ws = m->windows;
      auto inside = [](const recomp::Block& a, const recomp::Block& b) {
        return a.bank == b.bank && a.lo >= b.lo && a.hi <= b.hi && (a.lo != b.lo || a.hi != b.hi);
      };
      for (const recomp::Block& outer : ws) {
        if (!outer.keys.given()) continue;
        std::vector<const recomp::Block*> inner;
        for (const recomp::Block& w : ws) {
          if (!inside(w, outer)) continue;
          bool widest = true;
          for (const recomp::Block& v : ws) widest = widest && !(inside(w, v) && inside(v, outer));
          if (widest) inner.push_back(&w);
        }
        std::sort(inner.begin(), inner.end(), [](const recomp::Block* a, const recomp::Block* b) { return a->lo < b->lo; });
        long sum = 0;
        bool apart = inner.size() >= 2;
        for (size_t i = 0; i < inner.size() && apart; ++i) {
          apart = inner[i]->keys.given() && (i == 0 || inner[i - 1]->hi < inner[i]->lo);
          sum += apart ? long(inner[i]->keys.value) : 0;
        }
        if (!apart || sum != long(outer.keys.value)) continue;
        for (size_t i = 0; i + 1 < inner.size(); ++i)
          if (inner[i + 1]->lo - inner[i]->hi >= 2 && inner[i + 1]->lo - inner[i]->hi <= 4)
            out[{outer.bank, inner[i]->hi}] = inner[i + 1]->lo;
      }
    }
    return out;
  }

  // The edges of every counted range become starts where they fall inside a chain.
  void boundaries() {
    const auto quiet = quiet_ends();
    std::map<uint8_t, std::set<uint16_t>> edges;
    std::map<uint8_t, std::set<uint16_t>> lasts;  // a window's last key that runs to the next window
    auto add = [&](uint8_t bank, uint32_t lo, uint32_t hi) {
      edges[bank].insert(uint16_t(lo));
      if (quiet.count({bank, uint16_t(hi)})) lasts[bank].insert(uint16_t(hi));
      else if (hi < 0xFFFF) edges[bank].insert(uint16_t(hi + 1));
    };
    for (const auto& m : l_.run->manifests) {
      for (const recomp::Block& b : m->shards) {
        add(b.bank, b.lo, b.hi);
        for (const recomp::KeyRange& r : b.ranges) add(b.bank, r.lo, r.hi);
      }
      for (const recomp::Block& b : m->windows) add(b.bank, b.lo, b.hi);
      for (const recomp::SameSurface& s : m->same) add(s.bank, s.lo, s.hi);
      for (const recomp::Shares& s : m->shares)
        for (const recomp::BankRange& r : s.ranges) add(r.bank, r.lo, r.hi);
      for (const recomp::NoCycle& n : m->nocycles) add(n.bank, n.lo, n.hi);
    }
    for (Chain& c : chains_) {
      const auto e = edges.find(c.bank);
      if (e == edges.end()) continue;
      for (auto it = e->second.upper_bound(c.first); it != e->second.end() && *it <= c.last; ++it) {
        const uint16_t b = *it;
        if (c.starts.count(b)) continue;
        // Inside a fixed instruction the edge is decided already.
        auto before = c.starts.lower_bound(b);
        --before;
        const auto role = c.roles.find(*before);
        if (role != c.roles.end()) {
          const unsigned n = pinned_length(role->second, c.ctx);
          if (n && *before + n > b) continue;
        }
        c.starts.insert(b);
      }
      // A last key before bytes that start none: one instruction from it to the next window.
      if (const auto l = lasts.find(c.bank); l != lasts.end())
        for (uint16_t a : l->second) {
          const uint16_t next = quiet.at({c.bank, a});
          if (a < c.first || next > c.last) continue;
          auto after = c.starts.upper_bound(a);
          if (after != c.starts.end() && *after < next) continue;  // a fixed start between
          auto before = c.starts.upper_bound(a);
          --before;
          const auto role = c.roles.find(*before);
          const unsigned n = role != c.roles.end() ? pinned_length(role->second, c.ctx) : 0;
          if (*before != a && n && *before + n > a) continue;  // inside a fixed instruction
          if (*before == a && n) continue;                      // fixed already
          c.starts.insert(a);
          c.ones.insert(a);
        }
    }
  }

  void gaps() {
    for (const Chain& c : chains_) {
      for (auto it = c.starts.begin(); it != c.starts.end(); ++it) {
        Gap g;
        g.bank = c.bank;
        g.ctxs = ctx_bit(c.ctx);
        g.start = *it;
        auto next = std::next(it);
        const bool tail = next == c.starts.end();
        g.end = !tail ? int(*next) : c.end;
        if (const auto r = c.roles.find(*it); r != c.roles.end()) g.first = r->second;
        g.single = tail || g.first.role != Role::Free || c.ones.count(*it);
        // How its last instruction goes on: in the chain, or where the chain ends.
        int8_t& n = g.next[int(c.ctx)];
        n = int8_t(c.ctx);
        if (tail) {
          if (g.first.role == Role::Transfer || g.end < 0) n = kTransfer;
          else if (g.first.role == Role::Change) n = int8_t(g.first.to);
          else n = int8_t(next_context(c, g.end));
        } else if (g.first.role == Role::Transfer) {
          n = kTransfer;
        }
        if (n == kTransfer && g.first.role == Role::Free) g.first.role = Role::Transfer;
        if (g.end >= 0 && g.end <= g.start) {
          problem(addr_text(c.bank, g.start) + " " + recomp::context_name(c.ctx) + ": the chain's next start " +
                  hex(uint32_t(g.end), 4) + " does not lie after it");
          continue;
        }
        const unsigned len = pinned_length(g.first, c.ctx);
        if (len && g.end >= 0 && g.start + len > unsigned(g.end))
          problem(addr_text(c.bank, g.start) + " " + recomp::context_name(c.ctx) + ": its fixed instruction (" +
                  std::to_string(len) + " bytes) runs past the next start " + hex(uint32_t(g.end), 4) + " (" +
                  g.first.why + ")");
        raw_.push_back(g);
      }
    }
    // Gaps of several contexts over the same bytes are one gap.
    std::sort(raw_.begin(), raw_.end(), [](const Gap& x, const Gap& y) {
      return x.bank != y.bank ? x.bank < y.bank : x.start != y.start ? x.start < y.start : x.ctxs < y.ctxs;
    });
    for (const Gap& g : raw_) {
      if (!l_.gaps.empty()) {
        Gap& prev = l_.gaps.back();
        if (prev.bank == g.bank && prev.start == g.start && prev.end == g.end) {
          prev.ctxs |= g.ctxs;
          prev.single = prev.single || g.single;
          for (int c = 0; c < 8; ++c)
            if (g.next[c] != kNoContext) prev.next[c] = g.next[c];
          if (prev.first.role == Role::Free || (g.first.role == Role::Pinned && prev.first.role != Role::Pinned))
            prev.first = g.first;
          continue;
        }
      }
      l_.gaps.push_back(g);
    }
    // Gaps that share bytes but not their starts: allowed where both are one fixed instruction
    // with the same bytes where they meet.
    std::map<uint8_t, std::vector<const Gap*>> by_bank;
    for (const Gap& g : l_.gaps) by_bank[g.bank].push_back(&g);
    for (auto& [bank, list] : by_bank)
      for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j) {
          const Gap& a = *list[i];
          const Gap& b = *list[j];
          const int a_end = a.end >= 0 ? a.end : a.start + 1;
          if (b.start >= a_end) break;
          if (overlap_agrees(a, b)) continue;
          problem(addr_text(bank, a.start) + "-" + hex(uint32_t(a_end - 1), 4) + " " + ctx_text(a.ctxs) + " and " +
                  addr_text(bank, b.start) + "-" + hex(uint32_t((b.end >= 0 ? b.end : b.start + 1) - 1), 4) + " " +
                  ctx_text(b.ctxs) + " share bytes but not their starts");
        }
  }

  static bool overlap_agrees(const Gap& a, const Gap& b) {
    if (a.first.role != Role::Pinned || b.first.role != Role::Pinned || a.end < 0 || b.end < 0) return false;
    if (a.start + int(a.first.bytes.size()) != a.end || b.start + int(b.first.bytes.size()) != b.end) return false;
    for (int x = b.start; x < std::min(a.end, b.end); ++x) {
      const size_t i = size_t(x - a.start), j = size_t(x - b.start);
      if ((a.first.open >> i) & 1 || (b.first.open >> j) & 1) return false;
      if (a.first.bytes[i] != b.first.bytes[j]) return false;
    }
    return true;
  }

  void scopes() {
    const Run& run = *l_.run;
    for (size_t s = 0; s < run.manifests.size(); ++s) {
      const Manifest& m = *run.manifests[s];
      auto add = [&](int bank, uint16_t lo, uint16_t hi, int ctx, const recomp::Stated& st, bool cycles_only = false) {
        if (!st.given()) return;
        Scope sc;
        sc.surface = int(s);
        sc.bank = bank;
        sc.lo = lo;
        sc.hi = hi;
        sc.ctx = ctx;
        sc.cycles_only = cycles_only;
        sc.want = int(st.value);
        sc.where = recomp::where(m.at(st.line));
        l_.scopes.push_back(sc);
      };
      add(-1, 0, 0xFFFF, -1, m.keys);
      for (int c = 0; c < recomp::kContexts; ++c) add(-1, 0, 0xFFFF, c, m.ctx_keys[c]);
      for (const std::vector<recomp::Block>* list : {&m.shards, &m.windows})
        for (const recomp::Block& b : *list) {
          add(b.bank, b.lo, b.hi, -1, b.keys);
          for (int c = 0; c < recomp::kContexts; ++c) add(b.bank, b.lo, b.hi, c, b.ctx_keys[c]);
          for (const recomp::KeyRange& r : b.ranges) add(b.bank, r.lo, r.hi, int(r.ctx), r.keys);
        }
      for (const recomp::NoCycle& n : m.nocycles) add(n.bank, n.lo, n.hi, int(n.ctx), n.keys, true);
    }
    // The stated counts of the segments (parts, runs and the plan's).
    for (const Segment& s : l_.segments) {
      if (s.keys < 0) continue;
      Scope sc;
      sc.surface = s.surface;
      sc.bank = s.bank;
      sc.lo = s.first;
      sc.hi = s.last;
      sc.ctx = int(s.ctx);
      sc.want = s.keys;
      sc.where = s.where;
      l_.scopes.push_back(sc);
    }
    // A stretch of several parts with a total: what its parts without a count of their own hold
    // together (a part of one address holds its one key).
    for (size_t s = 0; s < run.manifests.size(); ++s) {
      const Manifest& m = *run.manifests[s];
      for (const recomp::Stretch& st : m.stretches) {
        if (st.parts.size() < 2 || !st.keys.given() || st.bank >= 0x7E) continue;
        Scope sc;
        sc.surface = int(s);
        sc.want = int(st.keys.value);
        sc.where = recomp::where(m.at(st.line));
        for (const recomp::Part& part : st.parts) {
          if (part.keys.given() || part.first == part.last) {
            sc.want -= part.keys.given() ? int(part.keys.value) : 1;
            continue;
          }
          sc.ctx = sc.ranges.empty() || sc.ctx == int(part.ctx) ? int(part.ctx) : -1;  // -1: parts of several
          sc.ranges.push_back({st.bank, part.first, part.last});
        }
        if (sc.ranges.empty()) continue;
        if (sc.want < 0) problem(sc.where + ": the parts' counts add up to more than the stretch's");
        else l_.scopes.push_back(sc);
      }
    }
    // The groups' totals, over their windows.
    for (size_t s = 0; s < run.manifests.size(); ++s) {
      const Manifest& m = *run.manifests[s];
      for (const recomp::Block& g : m.groups) {
        std::vector<recomp::BankRange> ranges;
        for (const recomp::Block& w : m.windows)
          if (w.group == g.group) ranges.push_back({w.bank, w.lo, w.hi});
        auto add = [&](int ctx, const recomp::Stated& st) {
          if (!st.given()) return;
          Scope sc;
          sc.surface = int(s);
          sc.ranges = ranges;
          sc.ctx = ctx;
          sc.want = int(st.value);
          sc.where = recomp::where(m.at(st.line));
          l_.scopes.push_back(sc);
        };
        add(-1, g.keys);
        for (int c = 0; c < recomp::kContexts; ++c) add(c, g.ctx_keys[c]);
      }
    }
  }

  void occurs() {
    const Run& run = *l_.run;
    for (size_t s = 0; s < run.manifests.size(); ++s) {
      const Manifest& m = *run.manifests[s];
      for (const recomp::Occurs& o : m.occurs) {
        OccursLine line;
        line.surface = int(s);
        line.line = &o;
        line.where = recomp::where(m.at(o.line));
        if (!o.group.empty())
          for (const recomp::Block& w : m.windows)
            if (w.group == o.group) line.windows.push_back({w.bank, w.lo, w.hi});
        l_.occurs.push_back(line);
      }
    }
  }

  static bool scope_holds(const Scope& sc, const Gap& g) {
    if (!sc.ranges.empty()) {
      for (const recomp::BankRange& r : sc.ranges)
        if (r.bank == g.bank && g.start >= r.lo && g.start <= r.hi) return true;
      return false;
    }
    return sc.bank < 0 || (sc.bank == g.bank && g.start >= sc.lo && g.start <= sc.hi);
  }

  // The surfaces that hold a gap's keys, one member per (surface, context).
  std::vector<Member> gap_members(const Gap& g) const {
    std::vector<Member> members;
    for (Context c : kContextList) {
      if (!(g.ctxs & ctx_bit(c))) continue;
      std::set<int> surfaces;
      for (const Segment& s : l_.segments)
        if (s.bank == g.bank && s.ctx == c && s.first <= g.start && g.start <= s.last) surfaces.insert(s.surface);
      for (int s : surfaces) {
        Member mb;
        mb.surface = s;
        mb.ctx = c;
        for (const recomp::NoCycle& n : l_.run->at(s).nocycles)
          if (n.ctx == c && n.bank == g.bank && g.start >= n.lo && g.start <= n.hi) mb.cycles = false;
        members.push_back(mb);
      }
    }
    std::sort(members.begin(), members.end());
    return members;
  }

  // How many of a gap's instructions' keys a scope counts.
  static int scope_count(const Scope& sc, const Gap& g, const std::vector<Member>& members) {
    if (!scope_holds(sc, g)) return 0;
    int n = 0;
    for (const Member& mb : members)
      n += mb.surface == sc.surface && (sc.ctx < 0 || sc.ctx == int(mb.ctx)) && (!sc.cycles_only || !mb.cycles);
    return n;
  }

  // Scopes that count the same keys of the same gaps to the same number are one count: two
  // surfaces that share their keys state each total twice.
  void merge_scopes(const std::vector<std::vector<Member>>& members) {
    std::map<std::pair<int, std::vector<std::pair<int, int>>>, size_t> seen;
    std::vector<Scope> kept;
    for (const Scope& sc : l_.scopes) {
      std::vector<std::pair<int, int>> counts;
      for (size_t gi = 0; gi < l_.gaps.size(); ++gi)
        if (const int n = scope_count(sc, l_.gaps[gi], members[gi])) counts.push_back({int(gi), n});
      if (!counts.empty() && !seen.insert({{sc.want, counts}, kept.size()}).second) continue;
      kept.push_back(sc);
    }
    l_.scopes = std::move(kept);
  }

  // Which surfaces hold a gap's keys in each of its contexts, and what they count in.
  void signatures() {
    std::vector<std::vector<Member>> all_members;
    for (const Gap& g : l_.gaps) all_members.push_back(gap_members(g));
    merge_scopes(all_members);
    std::map<std::vector<Member>, int> seen;
    for (size_t gi = 0; gi < l_.gaps.size(); ++gi) {
      Gap& g = l_.gaps[gi];
      const std::vector<Member>& members = all_members[gi];
      if (members.empty())
        problem(addr_text(g.bank, g.start) + " " + ctx_text(g.ctxs) + ": a gap that no surface holds");
      // The scopes and occurs lines depend on the address too: key the signature by both.
      std::vector<int> in_scopes, in_occurs;
      for (size_t i = 0; i < l_.scopes.size(); ++i)
        if (scope_count(l_.scopes[i], g, members)) in_scopes.push_back(int(i));
      for (size_t i = 0; i < l_.occurs.size(); ++i) {
        const OccursLine& o = l_.occurs[i];
        bool inside = o.windows.empty();
        for (const recomp::BankRange& w : o.windows)
          inside = inside || (w.bank == g.bank && g.start >= w.lo && g.start <= w.hi);
        if (!inside) continue;
        for (const Member& mb : members)
          if (mb.surface == o.surface) {
            in_occurs.push_back(int(i));
            break;
          }
      }
      std::vector<Member> key = members;
      Member tag;  // scopes and occurs folded into the key through a hash-free encoding
      tag.surface = int(in_scopes.size()) * 100000 + int(in_occurs.size());
      key.push_back(tag);
      for (int i : in_scopes) key.push_back(Member{-1 - i, Context::M0X0, true});
      for (int i : in_occurs) key.push_back(Member{-1000000 - i, Context::M0X0, true});
      auto [it, fresh] = seen.insert({key, int(l_.signatures.size())});
      if (fresh) {
        Signature sig;
        sig.bank = g.bank;
        sig.ctxs = g.ctxs;
        sig.members = members;
        sig.scopes = in_scopes;
        sig.occurs = in_occurs;
        l_.signatures.push_back(sig);
      }
      g.signature = it->second;
    }
  }

  Layout& l_;
  const std::map<uint32_t, std::pair<uint8_t, Fixed>>& fixed_;
  std::vector<std::string>& problems_;
  std::vector<Chain> chains_;
  std::vector<Gap> raw_;
};

}  // namespace

void manifest_fixed(const Run& run, std::map<uint32_t, std::pair<uint8_t, Fixed>>* out,
                    std::vector<std::string>* problems) {
  auto add = [&](uint8_t bank, uint16_t address, Context ctx, Fixed f) {
    auto [it, fresh] = out->insert({addr_key(bank, address), {ctx_bit(ctx), f}});
    if (fresh) return;
    Fixed& have = it->second.second;
    it->second.first |= ctx_bit(ctx);
    // Two lines for one address: the same instruction, or the one with fewer open bytes.
    if (have.bytes.size() < f.bytes.size() || (have.open & ~f.open) != 0) std::swap(have, f);
    for (size_t i = 0; i < f.bytes.size() && i < have.bytes.size(); ++i)
      if (!(have.open & (1u << i)) && !(f.open & (1u << i)) && have.bytes[i] != f.bytes[i] &&
          have.alternatives.empty() && f.alternatives.empty())
        problems->push_back(addr_text(bank, address) + ": " + have.why + " and " + f.why + " disagree");
  };
  // Keys that the lines name without bytes: an instruction starts there.
  auto start = [&](uint8_t bank, uint16_t address, Context ctx, const std::string& why) {
    Fixed f;
    f.why = why;
    auto [it, fresh] = out->insert({addr_key(bank, address), {ctx_bit(ctx), f}});
    if (!fresh) it->second.first |= ctx_bit(ctx);
  };
  for (const auto& mp : run.manifests) {
    const Manifest& m = *mp;
    for (const recomp::Site& s : m.sites) {
      if (!s.from.empty()) continue;
      if (s.kind == recomp::SiteKind::Skip) start(s.bank, s.skip_to, s.ctx, "the skip target of " + recomp::site_where(m, s));
      if (s.kind == recomp::SiteKind::Indirect)
        for (uint16_t t : s.targets) start(s.bank, t, s.ctx, "a proved target of " + recomp::site_where(m, s));
    }
    for (const recomp::Entry& e : m.entries) start(e.bank, e.address, e.ctx, recomp::where(m.at(e.line)));
    for (const recomp::StateCheck& c : m.states) start(c.bank, c.address, c.ctx, recomp::where(m.at(c.line)));
    for (const recomp::CallOut& c : m.calls)
      if (!c.target) start(c.bank, c.address, c.ctx, recomp::where(m.at(c.line)));
    for (const recomp::Dual& d : m.dual_list)
      for (Context c : d.contexts) start(d.bank, d.address, c, recomp::where(m.at(d.line)));
    for (const recomp::Block& b : m.shards) {
      for (int c = 0; c < recomp::kContexts; ++c)
        if (b.spans[c].line) {
          start(b.bank, b.spans[c].lo, Context(c), recomp::where(m.at(b.spans[c].line)));
          start(b.bank, b.spans[c].hi, Context(c), recomp::where(m.at(b.spans[c].line)));
        }
      for (const recomp::KeyRange& r : b.ranges) {
        start(b.bank, r.lo, r.ctx, recomp::where(m.at(r.line)));
        start(b.bank, r.hi, r.ctx, recomp::where(m.at(r.line)));
      }
    }
  }
  for (const auto& mp : run.manifests) {
    const Manifest& m = *mp;
    for (const recomp::Expect& e : m.expects) {
      Fixed f;
      f.role = Role::Pinned;
      f.bytes = e.bytes;
      const unsigned n = recomp::instruction_length(e.bytes[0], e.ctx);
      for (unsigned i = unsigned(e.bytes.size()); i < n; ++i) {
        f.bytes.push_back(0);
        f.open |= uint8_t(1u << i);
      }
      f.stated = true;
      f.why = recomp::where(m.at(e.line));
      add(e.bank, e.address, e.ctx, f);
    }
    for (const recomp::Site& s : m.sites) {
      if (!s.from.empty()) continue;
      Fixed f;
      f.role = Role::Pinned;
      f.bytes = s.expect;
      f.open = s.expect_any;
      f.alternatives = s.expect_also;
      if (s.kind == recomp::SiteKind::Operand) {
        const unsigned n = recomp::instruction_length(s.expect[0], s.ctx);
        for (unsigned i = 1; i < n; ++i) {
          f.bytes.push_back(0);
          f.open |= uint8_t(1u << i);
        }
      }
      f.stated = true;
      f.why = recomp::site_where(m, s);
      add(s.bank, s.address, s.ctx, f);
    }
  }
}

void target_starts(std::map<uint32_t, std::pair<uint8_t, Fixed>>* fixed) {
  std::vector<std::pair<uint32_t, uint8_t>> add;
  for (const auto& [key, entry] : *fixed) {
    const Fixed& f = entry.second;
    if (f.role != Role::Pinned || f.bytes.empty() || (f.open & 1)) continue;
    const uint8_t bank = uint8_t(key >> 16);
    const uint16_t address = uint16_t(key);
    const recomp::OpcodeInfo& info = recomp::opcode_info(f.bytes[0]);
    const uint16_t op16 = uint16_t((f.bytes.size() > 1 ? f.bytes[1] : 0) | (f.bytes.size() > 2 ? f.bytes[2] << 8 : 0));
    const bool known = !(f.open & 6);
    if (!known) continue;
    uint32_t target = 0;
    if (info.mode == recomp::Mode::Rel8) target = addr_key(bank, uint16_t(address + 2 + int8_t(f.bytes[1])));
    else if (info.mode == recomp::Mode::Rel16) target = addr_key(bank, uint16_t(address + 3 + int16_t(op16)));
    else if ((info.kind == Kind::JMP || info.kind == Kind::JSR) && info.mode == recomp::Mode::Abs) target = addr_key(bank, op16);
    else if (info.kind == Kind::JSL && f.bytes.size() > 3) target = addr_key(f.bytes[3], op16);
    else continue;
    // Out of the ROM, but for the work-RAM program, which is laid out from its copy.
    const uint16_t t16 = uint16_t(target);
    if ((target >> 16) >= 0x7E && !((target >> 16) == 0x7E && t16 >= 0x2000 && t16 <= 0x3BFF)) continue;
    add.push_back({target, entry.first});
  }
  for (auto [target, ctxs] : add) {
    Fixed f;
    f.why = "a fixed transfer's target";
    auto [it, fresh] = fixed->insert({target, {ctxs, f}});
    if (!fresh) it->second.first |= ctxs;
  }
}

int layout_build(Layout* layout, const std::map<uint32_t, std::pair<uint8_t, Fixed>>& fixed,
                 std::vector<std::string>* problems) {
  Builder b(layout, fixed, problems);
  return b.run();
}

}  // namespace game_image
