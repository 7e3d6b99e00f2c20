#include "plan.h"

#include <algorithm>

#include "recomp/hex.h"

namespace game_image {

using recomp::addr_text;
using recomp::hex;

void fix(FixedMap* fixed, uint8_t bank, uint16_t address, uint8_t ctxs, const Fixed& f) {
  auto [it, fresh] = fixed->insert({addr_key(bank, address), {ctxs, f}});
  if (fresh) return;
  it->second.first |= ctxs;
  if (it->second.second.role == Role::Free || (it->second.second.role != Role::Pinned && f.role == Role::Pinned))
    it->second.second = f;
}

namespace {

struct Island {
  Context ctx;
  uint16_t lo, hi;  // its first key and its last (the REP that leaves it)
  bool dual = false;  // a single key that the base code passes through too
};

// What the plan fixes by hand, before any shard is laid out: instructions that the manifests'
// comments place inside or beside one of another context, each with the fact it follows.
struct PlanFix {
  enum Kind : uint8_t {
    Pin,     // the instruction `bytes` under the contexts
    Link,    // an instruction start under the contexts, which the solver fills
    Bra,     // an unconditional transfer on to `to`, which the solver chooses
    Branch,  // a conditional branch to `to`, which the solver chooses
  } kind;
  uint8_t bank;
  uint16_t at;
  uint8_t ctxs;
  uint8_t bytes[3];
  uint16_t to;
  const char* why;
};

constexpr uint8_t kM0X0 = ctx_bit(Context::M0X0), kM1X0 = ctx_bit(Context::M1X0), kM1X1 = ctx_bit(Context::M1X1);

const PlanFix kFixes[] = {
    // The M0X0 key 00:B74F lies inside the M1X0 run 00:B74A-B751 (later-interrupt manifest): a
    // SEP #$20 under both, which takes M0X0 code reached by a branch into the run's closing REP
    // #$20 at 00:B751. The counts of SEP #$20 ask for one under each context there.
    {PlanFix::Pin, 0x00, 0xB74F, kM0X0, {0xE2, 0x20}, 0, "SEP #$20, a key of the M1X0 run 00:B74A-B751 too"},
    {PlanFix::Pin, 0x00, 0xB74F, kM1X0, {0xE2, 0x20}, 0, "SEP #$20, a key of the M0X0 run 00:B74F too"},
    // 0F:8B1A (LDA #$0A) is the operand of BIT $0AA9 at 0F:8B19; both go on at 0F:8B1C.
    {PlanFix::Pin, 0x0F, 0x8B19, kM1X0, {0x2C, 0xA9, 0x0A}, 0, "BIT $0AA9 over the LDA #$0A at 0F:8B1A"},
    {PlanFix::Pin, 0x0F, 0x8B1A, kM1X0, {0xA9, 0x0A}, 0, "LDA #$0A inside the BIT at 0F:8B19"},
    // Every instruction start of 0F:A644-A68F is a key under two contexts: A644 under M0X0 and
    // M1X1, the starts of A646-A656 under M1X0 and M1X1.
    {PlanFix::Link, 0x0F, 0xA644, kM0X0 | kM1X1, {}, 0, "the dual key 0F:A644"},
    {PlanFix::Link, 0x0F, 0xA646, kM1X0 | kM1X1, {}, 0, "the dual keys of 0F:A646-A656"},
    // 00:EAC5, 00:EAED and 00:EB36 (M0X0) and 00:EAFC (M1X0) are BRA, not the change into the key
    // that follows them (ROM-wide manifest): each goes on to the next code of its own context.
    {PlanFix::Bra, 0x00, 0xEAC5, kM0X0, {}, 0xEAC9, "a BRA before the M1X0 key at 00:EAC7"},
    {PlanFix::Bra, 0x00, 0xEAED, kM0X0, {}, 0xEAF1, "a BRA before the M1X0 key at 00:EAEF"},
    {PlanFix::Bra, 0x00, 0xEB36, kM0X0, {}, 0xEB67, "a BRA before the M1X0 key at 00:EB38"},
    {PlanFix::Bra, 0x00, 0xEAFC, kM1X0, {}, 0xEB02, "a BRA before the M0X0 key at 00:EAFE"},
    // The sound upload's run ends with the jump at 07:8161 back to 07:802F (ROM-wide manifest):
    // its routine returns only by the RTL at 07:8054.
    {PlanFix::Pin, 0x07, 0x8161, kM0X0, {0x4C, 0x2F, 0x80}, 0, "JMP $802F, the end of the sound upload's run"},
    {PlanFix::Link, 0x07, 0x802F, kM0X0, {}, 0, "the target of the JMP at 07:8161"},
    // 05:E821 and 05:E8C7 (REP #$20) are reached under both widths: the M1X0 code after each TRB
    // $1EB4 of the lap code branches there.
    {PlanFix::Branch, 0x05, 0xE7D5, kM1X0, {}, 0xE821, "the M1X0 branch to the dual key 05:E821"},
    {PlanFix::Branch, 0x05, 0xE87B, kM1X0, {}, 0xE8C7, "the M1X0 branch to the dual key 05:E8C7"},
    // The RTS of bank 05's windows are all fixed: the code before the next window's and before the
    // proved calls' tables at 05:F5C3-05:F6B2 ends on a jump into code of its own.
    {PlanFix::Pin, 0x05, 0xEFFA, kM0X0, {0x4C, 0x02, 0xF0}, 0, "JMP $F002 before bytes of no key"},
    {PlanFix::Pin, 0x05, 0xF5C0, kM0X0, {0x4C, 0xB3, 0xF6}, 0, "JMP $F6B3 before the proved calls' tables"},
};

// The traced shards' code, in this order (islands are placed before the code that they cut):
// where a window's ranges other than M0X0 are stated, the code is laid around them; where only a
// context's span is, `count` islands of it are placed in the span first.
struct PlanShard {
  enum Kind : uint8_t {
    Islands,  // `count` islands of `ctx` in the span of the shard at `first`
    Window,   // the dual keys of the shard at `first` (islands of one key that the code runs
              // through), then `m1x1` islands of M1X1 and `count` of M1X0
    Ranges,   // every range of the shard at `first` as code of its context
    Code,     // M0X0 code from `first` to the instruction at `last`, the islands and nones cut out
    CodeOn,   // the same, its last instruction falling through into the next key
  } kind;
  const char* surface;
  uint8_t bank;
  uint16_t first, last = 0;
  Context ctx = Context::M0X0;
  int count = 0, m1x1 = 0;
};

// Each Code row is a window's code from the first M0X0 key that its span or an entry states to
// its last, CodeOn where the manifest says it runs on into the next window.
const PlanShard kShards[] = {
    // reentry_00: the main loop's window states only the span of its M1X0 stretches (three
    // islands hold its 14 keys); 00:8800 states all its ranges.
    {PlanShard::Islands, "reentry_00", 0x00, 0x8400, 0, Context::M1X0, 3},
    {PlanShard::CodeOn, "reentry_00", 0x00, 0x84BB, 0x87FE},
    {PlanShard::Ranges, "reentry_00", 0x00, 0x8800},
    {PlanShard::CodeOn, "reentry_00", 0x00, 0x90CC, 0x93FE},
    {PlanShard::Code, "reentry_00", 0x00, 0x9401, 0x9596},
    {PlanShard::Code, "reentry_00", 0x00, 0xA175, 0xA3D7},
    {PlanShard::Code, "reentry_00", 0x00, 0xA89A, 0xA89D},
    {PlanShard::Code, "reentry_00", 0x00, 0xAA79, 0xABFB},
    {PlanShard::CodeOn, "reentry_00", 0x00, 0xAEF3, 0xAFFF},
    {PlanShard::Code, "reentry_00", 0x00, 0xB002, 0xB3FD},
    {PlanShard::CodeOn, "reentry_00", 0x00, 0xCE61, 0xCFFD},
    {PlanShard::CodeOn, "reentry_00", 0x00, 0xD000, 0xD3FF},
    {PlanShard::Code, "reentry_00", 0x00, 0xD402, 0xD665},
    // reentry_01: the windows 01:9800-01:A3FF run on one into the next.
    {PlanShard::Code, "reentry_01", 0x01, 0x9800, 0x9BFE},
    {PlanShard::CodeOn, "reentry_01", 0x01, 0x9C00, 0x9FFE},
    {PlanShard::CodeOn, "reentry_01", 0x01, 0xA001, 0xA3FE},
    // reentry_05: each window's dual keys and islands, then its code. The M1X0 islands are as
    // many in each window as its SEP #$20 under M0X0 (the 'occurs' lines of its status and mode
    // instructions); its M1X1 code is one island from SEP #$30 to REP #$30.
    {PlanShard::Window, "reentry_05", 0x05, 0xD000, 0, Context::M1X0, 1, 0},
    {PlanShard::Window, "reentry_05", 0x05, 0xD400, 0, Context::M1X0, 8, 0},
    {PlanShard::Window, "reentry_05", 0x05, 0xD800, 0, Context::M1X0, 7, 1},
    {PlanShard::Window, "reentry_05", 0x05, 0xDC00, 0, Context::M1X0, 8, 0},
    {PlanShard::Window, "reentry_05", 0x05, 0xE000, 0, Context::M1X0, 7, 1},
    {PlanShard::Window, "reentry_05", 0x05, 0xE400, 0, Context::M1X0, 7, 0},
    {PlanShard::Window, "reentry_05", 0x05, 0xE800, 0, Context::M1X0, 5, 0},
    {PlanShard::Window, "reentry_05", 0x05, 0xEC00, 0, Context::M1X0, 6, 1},
    {PlanShard::Window, "reentry_05", 0x05, 0xF000, 0, Context::M1X0, 3, 1},
    {PlanShard::Window, "reentry_05", 0x05, 0xF400, 0, Context::M1X0, 5, 1},
    {PlanShard::CodeOn, "reentry_05", 0x05, 0xD2E0, 0xD3FF},
    {PlanShard::CodeOn, "reentry_05", 0x05, 0xD400, 0xD7FC},
    {PlanShard::CodeOn, "reentry_05", 0x05, 0xD800, 0xDBFE},
    {PlanShard::CodeOn, "reentry_05", 0x05, 0xDC01, 0xDFFD},
    {PlanShard::CodeOn, "reentry_05", 0x05, 0xE000, 0xE3FE},
    {PlanShard::CodeOn, "reentry_05", 0x05, 0xE401, 0xE7FE},
    {PlanShard::CodeOn, "reentry_05", 0x05, 0xE801, 0xEBFF},
    {PlanShard::Code, "reentry_05", 0x05, 0xEC00, 0xEFFA},
    {PlanShard::CodeOn, "reentry_05", 0x05, 0xF002, 0xF3FE},
    {PlanShard::Code, "reentry_05", 0x05, 0xF401, 0xF5C0},
    {PlanShard::Code, "reentry_05", 0x05, 0xF6B3, 0xF7E7},
};

class Planner {
 public:
  Planner(const Run& run, std::vector<Segment>* segments, FixedMap* fixed, std::vector<std::string>* problems)
      : run_(run), segs_(*segments), fixed_(*fixed), problems_(*problems) {}

  void problem(const std::string& t) { problems_.push_back(t); }

  int surface(const char* name) {
    const int i = run_.index(name);
    if (i < 0) problem(std::string("the plan needs the manifest of surface ") + name);
    return i;
  }

  const recomp::Block* shard(int s, uint8_t bank, uint16_t address) const {
    return s < 0 ? nullptr : recomp::manifest_shard(run_.at(s), bank, address);
  }

  // Where a fixed instruction of context c that starts before `address` ends after it: its end.
  int covered_end(uint8_t bank, uint16_t address, Context c) const {
    for (int back = 1; back <= 3; ++back) {
      auto it = fixed_.find(addr_key(bank, uint16_t(address - back)));
      if (it == fixed_.end() || !(it->second.first & ctx_bit(c)) || it->second.second.bytes.empty()) continue;
      const unsigned n = fixed_bytes(it->second.second, c);
      if (address - back + int(n) > address) return address - back + int(n);
    }
    return -1;
  }

  // The segments of `from` within the traced shards' 'same surface' ranges, as segments of the
  // traced surface.
  void copy_same() {
    for (size_t s = 0; s < run_.manifests.size(); ++s) {
      const Manifest& m = run_.at(int(s));
      if (m.family != recomp::Family::Reentry) continue;
      for (const recomp::SameSurface& same : m.same) {
        const recomp::Block* b = recomp::manifest_shard(m, same.bank, same.lo);
        if (!b || !b->traced) continue;
        const int from = run_.index(same.name);
        if (from < 0) {
          problem("the 'same surface' line of " + m.name + " needs surface " + same.name);
          continue;
        }
        const size_t n = segs_.size();
        for (size_t i = 0; i < n; ++i) {
          const Segment w = segs_[i];
          if (w.surface != from || w.bank != same.bank || w.last < same.lo || w.first > same.hi) continue;
          Segment c = w;
          c.surface = int(s);
          c.where = recomp::where(m.at(same.line)) + " (as " + w.where + ")";
          if (c.first < same.lo) {
            const int end = covered_end(c.bank, same.lo, c.ctx);
            c.first = uint16_t(end >= 0 ? end : same.lo);
            c.keys = -1;
          }
          if (c.last > same.hi) {
            c.last = same.hi;
            c.keys = -1;
            c.next = -1;
            c.leaves = false;
          }
          segs_.push_back(c);
        }
      }
    }
  }

  void seg(int s, uint8_t bank, Context c, uint16_t first, uint16_t last, const std::string& why, bool falls = false) {
    Segment g;
    g.falls = falls;
    g.surface = s;
    g.bank = bank;
    g.ctx = c;
    g.first = first;
    g.last = last;
    g.where = "plan: " + why;
    segs_.push_back(g);
  }

  // The islands of one shard: its ranges of contexts other than M0X0, and those placed.
  std::vector<Island> islands(int s, const recomp::Block& b) const {
    std::vector<Island> out;
    for (const recomp::KeyRange& r : b.ranges)
      if (r.ctx != Context::M0X0) out.push_back({r.ctx, r.lo, r.hi, dual(s, b.bank, r.lo, r.hi)});
    auto placed = placed_.find(addr_key(b.bank, b.lo));
    if (placed != placed_.end()) out.insert(out.end(), placed->second.begin(), placed->second.end());
    std::sort(out.begin(), out.end(), [](const Island& x, const Island& y) { return x.lo < y.lo; });
    return out;
  }

  bool dual(int s, uint8_t bank, uint16_t lo, uint16_t hi) const {
    if (lo != hi) return false;
    for (const recomp::Dual& d : run_.at(s).dual_list)
      if (d.bank == bank && d.address == lo) return true;
    return false;
  }

  // M0X0 code from `first` to the instruction at `last`, with the shard's islands and nones cut
  // out: the code before an island ends on the SEP that enters it, and goes on after its REP.
  void base(int s, uint8_t bank, uint16_t first, uint16_t last, bool falls = false) {
    const recomp::Block* b = shard(s, bank, first);
    if (!b) {
      problem(addr_text(bank, first) + ": no shard of " + run_.at(s).name + " holds the planned code");
      return;
    }
    const std::string where = run_.at(s).name + " " + addr_text(bank, first) + "-" + hex(last, 4);
    // The cuts in address order: islands (their first key and their REP) and nones.
    struct Cut {
      uint32_t lo, hi, resume;
    };
    std::vector<Cut> cuts;
    for (const Island& i : islands(s, *b)) {
      if (i.hi < first || i.lo > last) continue;
      seg(s, bank, i.ctx, i.lo, i.hi, where + " range " + recomp::context_name(i.ctx) + " " + hex(i.lo, 4));
      if (!i.dual) cuts.push_back({uint32_t(i.lo) - 2, i.hi, uint32_t(i.hi) + 2});
    }
    for (const recomp::NoKeys& n : b->nones) {
      if (n.hi < first || n.lo > last) continue;
      // The code before the data ends on a one-byte transfer, or on the fixed one that ends there.
      int end_at = n.lo - 1;
      for (int back = 1; back <= 3; ++back) {
        auto it = fixed_.find(addr_key(bank, uint16_t(n.lo - back)));
        if (it != fixed_.end() && !it->second.second.bytes.empty() &&
            n.lo - back + int(fixed_bytes(it->second.second, Context::M0X0)) == n.lo)
          end_at = n.lo - back;
      }
      cuts.push_back({uint32_t(end_at), n.hi, uint32_t(n.hi) + 1});
    }
    std::sort(cuts.begin(), cuts.end(), [](const Cut& x, const Cut& y) { return x.lo < y.lo; });
    uint32_t at = first;
    for (const Cut& c : cuts) {
      cut(s, bank, at, c.lo, where);
      at = c.resume;
    }
    cut(s, bank, at, last, where, falls);
  }

  void cut(int s, uint8_t bank, uint32_t first, uint32_t last, const std::string& where, bool falls = false) {
    if (last < first || last > 0xFFFF) return;
    seg(s, bank, Context::M0X0, uint16_t(first), uint16_t(last), where, falls);
  }

  // Every range of a shard (all contexts) as a segment: the M1X0 ranges split around the M0X0
  // keys inside them, each of which is the SEP back into the range.
  void ranges(int s, uint8_t bank, uint16_t page) {
    const recomp::Block* b = shard(s, bank, page);
    if (!b) return;
    const std::string where = run_.at(s).name + " shard " + addr_text(bank, page);
    for (const recomp::KeyRange& r : b->ranges) {
      if (r.ctx == Context::M0X0) {
        seg(s, bank, r.ctx, r.lo, r.hi, where);
        continue;
      }
      uint32_t at = r.lo;
      for (const recomp::KeyRange& inner : b->ranges)
        if (inner.ctx == Context::M0X0 && inner.lo > r.lo && inner.hi < r.hi) {
          seg(s, bank, r.ctx, uint16_t(at), uint16_t(inner.lo - 2), where);
          at = inner.hi + 2u;
        }
      seg(s, bank, r.ctx, uint16_t(at), r.hi, where);
    }
  }

  // Places `count` islands of context c in the shard at `page`, from its span's first key to its
  // last, around the fixed keys of c and clear of the fixed keys of M0X0 and of other islands.
  void place(int s, uint8_t bank, uint16_t page, Context c, int count) {
    const recomp::Block* b = shard(s, bank, page);
    if (!b) return;
    const recomp::Span& span = b->spans[int(c)];
    if (!span.line) {
      problem(addr_text(bank, page) + ": no span of " + recomp::context_name(c) + " to place islands in");
      return;
    }
    const int keys = int(b->ctx_keys[int(c)].value);
    struct Need {
      int lo, hi;  // the island must start at or before lo and have its REP at or after hi
    };
    struct Avoid {
      int lo, end;  // bytes [lo, end)
      bool sep;     // a SEP, which may stand right before an island
    };
    std::vector<Need> needs;
    std::vector<Avoid> avoid;
    const uint32_t page_end = addr_key(bank, uint16_t(page + 0x3FF));
    for (auto it = fixed_.lower_bound(addr_key(bank, page)); it != fixed_.end() && it->first <= page_end; ++it) {
      const int a = int(uint16_t(it->first));
      const Fixed& f = it->second.second;
      if (it->second.first & ctx_bit(c)) {
        if (dual(s, bank, uint16_t(a), uint16_t(a))) continue;
        if (f.role == Role::Branch) {
          needs.push_back({a, a + 2});
          continue;
        }
        if (f.bytes.empty()) {
          needs.push_back({a, a});  // a start the lines name
          continue;
        }
        const unsigned n = fixed_bytes(f, c);
        const bool rep = f.bytes[0] == 0xC2;
        needs.push_back({a, rep ? a : a + int(n)});
      } else if (it->second.first & ctx_bit(Context::M0X0)) {
        const unsigned n = f.bytes.empty() ? 1 : fixed_bytes(f, Context::M0X0);
        avoid.push_back({a, a + int(n), !f.bytes.empty() && f.bytes[0] == 0xE2});
      }
    }
    for (const recomp::Entry& e : run_.at(s).entries)
      if (e.bank == bank && e.address >= page && e.address <= page + 0x3FF) avoid.push_back({e.address, e.address + 1, false});
    for (const Island& i : islands(s, *b))
      if (!i.dual) avoid.push_back({i.lo - 2, i.hi + 2, false});
    auto clear = [&](int lo, int hi) {  // SEP at lo - 2, keys lo..hi, REP at hi
      for (const Avoid& a : avoid) {
        if (a.sep && a.lo == lo - 2) continue;
        if (a.lo < hi + 2 && a.end > lo - 2) return false;
      }
      return true;
    };
    const int bytes = std::max(6, keys * 23 / 10 / count);
    std::vector<std::pair<int, int>> chosen;
    for (const Need& n : needs) {
      if (!chosen.empty() && n.lo <= chosen.back().second + 16) {
        chosen.back().second = std::max(chosen.back().second, n.hi);
        continue;
      }
      chosen.push_back({n.lo, n.hi});
    }
    while (int(chosen.size()) > count) {  // the two closest merge
      size_t best = 1;
      for (size_t i = 1; i < chosen.size(); ++i)
        if (chosen[i].first - chosen[i - 1].second < chosen[best].first - chosen[best - 1].second) best = i;
      chosen[best - 1].second = chosen[best].second;
      chosen.erase(chosen.begin() + long(best));
    }
    // A span that begins or ends on a dual key (reached by a branch) leaves that end free.
    const bool free_lo = dual(s, bank, span.lo, span.lo), free_hi = dual(s, bank, span.hi, span.hi);
    const int lo = span.lo, hi = span.hi;
    if (chosen.empty()) chosen.push_back({lo, std::min(hi, lo + bytes)});
    if (!free_lo && chosen.front().first > lo) {
      if (int(chosen.size()) < count && chosen.front().first > lo + bytes + 8) chosen.insert(chosen.begin(), {lo, lo + bytes});
      else chosen.front().first = lo;
    }
    if (!free_hi && chosen.back().second < hi) {
      if (int(chosen.size()) < count && chosen.back().second < hi - bytes - 8) chosen.push_back({hi - bytes, hi});
      else chosen.back().second = hi;
    }
    // An island that is only the span's first or last key holds no more than that one: it takes
    // its share of the keys inward, where the code there allows and the next island stays clear.
    if (chosen.size() > 1) {
      auto& first = chosen.front();
      if (first.first == first.second && first.first + bytes + 8 < chosen[1].first && clear(first.first, first.first + bytes))
        first.second = first.first + bytes;
      auto& last = chosen.back();
      const int before = chosen[chosen.size() - 2].second;
      if (last.first == last.second && last.second - bytes - 8 > before && clear(last.second - bytes, last.second))
        last.first = last.second - bytes;
    }
    while (int(chosen.size()) < count) {
      size_t best = 0;
      int width = -1;
      for (size_t i = 1; i < chosen.size(); ++i)
        if (chosen[i].first - chosen[i - 1].second > width) {
          width = chosen[i].first - chosen[i - 1].second;
          best = i;
        }
      if (best == 0) break;
      const int from = chosen[best - 1].second + 6, to = chosen[best].first - 6;
      int at = (from + to) / 2 - bytes / 2, found = -1;
      for (int step = 0; step < to - from && found < 0; ++step) {
        const int x = at + (step % 2 ? (step + 1) / 2 : -(step / 2));
        if (x >= from && x + bytes <= to && clear(x, x + bytes)) found = x;
      }
      if (found < 0) {
        problem(addr_text(bank, page) + ": no room for another island of " + recomp::context_name(c));
        break;
      }
      chosen.insert(chosen.begin() + long(best), {found, found + bytes});
    }
    auto& list = placed_[addr_key(bank, page)];
    for (auto [a, z] : chosen) {
      if (!clear(a, z))
        problem(addr_text(bank, uint16_t(a)) + "-" + hex(uint32_t(z), 4) + " " + recomp::context_name(c) +
                ": an island over a fixed M0X0 key or another island");
      list.push_back({c, uint16_t(a), uint16_t(z)});
    }
  }

  // The dual single keys of a shard: islands of one key that the base passes through.
  void duals(int s, uint8_t bank, uint16_t page) {
    for (const recomp::Dual& d : run_.at(s).dual_list) {
      if (d.bank != bank || d.address < page || d.address > page + 0x3FF) continue;
      for (Context c : d.contexts)
        if (c != Context::M0X0) placed_[addr_key(bank, page)].push_back({c, d.address, d.address, true});
    }
  }

  // One fact of kFixes as a fixed instruction.
  void apply(const PlanFix& x) {
    Fixed f;
    f.why = std::string("plan: ") + x.why;
    switch (x.kind) {
      case PlanFix::Pin: {
        const unsigned n = recomp::instruction_length(x.bytes[0], Context(__builtin_ctz(x.ctxs)));
        f.role = Role::Pinned;
        f.bytes.assign(x.bytes, x.bytes + n);
        break;
      }
      case PlanFix::Link: break;
      case PlanFix::Bra:
        f.role = Role::Transfer;
        f.way = Way::Jump;
        f.target = x.to;
        break;
      case PlanFix::Branch:
        f.role = Role::Branch;
        f.target = x.to;
        break;
    }
    fix(&fixed_, x.bank, x.at, x.ctxs, f);
  }

  // One step of kShards.
  void apply(const PlanShard& x) {
    const int s = surface(x.surface);
    if (s < 0) return;
    switch (x.kind) {
      case PlanShard::Islands: place(s, x.bank, x.first, x.ctx, x.count); break;
      case PlanShard::Window:
        duals(s, x.bank, x.first);
        if (x.m1x1) place(s, x.bank, x.first, Context::M1X1, x.m1x1);
        place(s, x.bank, x.first, Context::M1X0, x.count);
        break;
      case PlanShard::Ranges: ranges(s, x.bank, x.first); break;
      case PlanShard::Code: base(s, x.bank, x.first, x.last); break;
      case PlanShard::CodeOn: base(s, x.bank, x.first, x.last, true); break;
    }
  }

  void run() {
    for (const PlanFix& x : kFixes) apply(x);
    copy_same();
    for (const PlanShard& x : kShards) apply(x);
  }

  const Run& run_;
  std::vector<Segment>& segs_;
  FixedMap& fixed_;
  std::vector<std::string>& problems_;
  std::map<uint32_t, std::vector<Island>> placed_;  // by page
};

}  // namespace

void plan_traced(const Run& run, std::vector<Segment>* segments, FixedMap* fixed, std::vector<std::string>* problems) {
  Planner p(run, segments, fixed, problems);
  p.run();
}

}  // namespace game_image
