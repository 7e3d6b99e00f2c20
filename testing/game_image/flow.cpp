/*
 * Traces which gap starts the re-entry entries can reach, each in its processor context, then
 * settles the layout's open choices with the result. The tracer follows a called routine once per
 * entry state and remembers its callers, so that a return found later still resumes them. The
 * repair first turns open transfers into jumps or returns, traces again while it can still add
 * returns, and then compares what was reached with the keys of the traced shards. Branches for
 * missing pieces go into the fixed map, not the layout, so they take effect when the layout is
 * built again.
 */
#include "flow.h"

#include <algorithm>
#include <map>

#include "catalog.h"
#include "recomp/emit.h"
#include "recomp/hex.h"
#include "recomp/walk.h"

namespace game_image {

using recomp::addr_text;
using recomp::hex;
using recomp::Mode;

namespace {

// The context sits from bit 25 up, above bank and address: bank $01, address $8000 in context 2
// gives $04018000. key_text, step and flow_repair take the number apart with the same shifts, so a
// change here must be made there too.
uint32_t state_key(uint8_t bank, uint16_t address, Context c) { return uint32_t(c) << 25 | addr_key(bank, address); }

// A worklist search over (routine, state) pairs. It ends because a routine queues a state once and
// its exit masks only gain bits. It keeps references to the run, the layout and the report, and
// pointers to the manifests' sites, so all of these must outlive it and stay in place.
class Flow {
 public:
  Flow(const Run& run, const Layout& l, FlowReport* out) : run_(run), l_(l), out_(*out) {
    for (size_t i = 0; i < l_.gaps.size(); ++i) {
      const Gap& g = l_.gaps[i];
      // A gap that several contexts share gets one entry per context, all with the same index. A
      // state absent from this map starts no instruction, which go and call report as a problem.
      for (Context c : kContextList)
        if (g.ctxs & ctx_bit(c)) at_[state_key(g.bank, g.start, c)] = int(i);
    }
    for (const recomp::ListEntry& e : recomp::surface_list())
      if (e.type == recomp::ListEntry::ReentryPage) pages_.insert(addr_key(e.bank, e.page));
    for (const auto& m : run_.manifests) {
      for (const recomp::Site& s : m->sites) sites_[state_key(s.bank, s.address, s.ctx)] = &s;
      // With a target, the return contexts hold for calls to that address; without one, they hold
      // for the single call at the line's own address, and pinned lets that second kind win.
      for (const recomp::CallOut& c : m->calls)
        if (c.target) outside_[state_key(c.bank, c.address, c.ctx)] = c.returns;
        else outside_calls_[state_key(c.bank, c.address, c.ctx)] = c.returns;
    }
  }

  void run() {
    for (const auto& m : run_.manifests)
      if (m->family == recomp::Family::Reentry)
        for (const recomp::Entry& e : m->entries) start(state_key(e.bank, e.address, e.ctx), "entry");
    // Taking the smallest pair first keeps the order of the work, and so of the reported problems,
    // the same for the same input.
    while (!work_.empty()) {
      const auto [r, key] = *work_.begin();
      work_.erase(work_.begin());
      step(r, key);
    }
    // An entry that no call reaches may run on for ever, so a routine needs a caller to count as
    // silent. One return of either kind, in whatever context, is enough to clear it.
    for (const auto& [entry, rt] : routines_)
      if (!rt.callers.empty() && !rt.rts && !rt.rtl) out_.silent.push_back(entry);
    for (const auto& [entry, rt] : routines_) out_.routine_gaps[entry] = std::vector<int>(rt.gaps.begin(), rt.gaps.end());
  }

 private:
  // Where to resume after a call: `next` lies in the call's own bank, and `routine` is the one
  // that made the call, so the code after it counts as the caller's. `site` is kept for the text
  // of a problem.
  struct Caller {
    uint32_t routine;
    uint8_t bank;
    uint16_t next;
    bool long_call;
    uint32_t site;
  };
  struct Routine {
    // Masks of the contexts in which the routine has been seen to return, kept apart by short and
    // long return because each resumes a different kind of call.
    uint8_t rts = 0, rtl = 0;
    std::vector<Caller> callers;
    // Kept per routine, not globally: code that two routines share is walked for both, since its
    // return must resume the callers of each.
    std::set<uint32_t> seen;
    std::set<int> gaps;
  };

  void problem(const std::string& t) {
    if (out_.problems.size() < 200) out_.problems.push_back(t);
  }

  static std::string key_text(uint32_t key) {
    return addr_text(uint8_t(key >> 16), uint16_t(key)) + " " + recomp::context_name(Context((key >> 25) & 7));
  }

  void start(uint32_t key, const char*) {
    Routine& r = routines_[key];
    arrive(key, key, r);
  }

  void arrive(uint32_t routine, uint32_t key, Routine& r) {
    if (r.seen.insert(key).second) work_.insert({routine, key});
  }

  // The address is cut to 16 bits, so a flow past $FFFF wraps within its bank. A missing key is
  // reported for the first flow that meets it and skipped silently afterwards.
  void go(uint32_t routine, uint32_t from, uint8_t bank, uint32_t address, Context c) {
    const uint32_t key = state_key(bank, uint16_t(address), c);
    if (!at_.count(key)) {
      if (!reported_.insert(key).second) return;
      problem(key_text(from) + " goes on at " + key_text(key) + ", which is no key of the layout");
      return;
    }
    arrive(routine, key, routines_[routine]);
  }

  void call(uint32_t routine, uint32_t site, uint8_t bank, uint16_t target, Context c, uint16_t next, bool long_call) {
    const uint32_t callee = state_key(bank, target, c);
    if (!at_.count(callee)) {
      problem(key_text(site) + " calls " + key_text(callee) + ", which is no key of the layout");
      return;
    }
    // Must be read before the next line, which creates the entry. A routine already known, even as
    // a starting entry, has its first state queued and needs no second start.
    const bool fresh = !routines_.count(callee);
    Routine& rt = routines_[callee];
    // The caller is recorded before the known exits are replayed. Exits found up to now are
    // handled below, later ones by exit through this record, so the order in which calls and
    // returns are found does not matter.
    rt.callers.push_back({routine, uint8_t(site >> 16), next, long_call, site});
    if (fresh) arrive(callee, callee, rt);
    const uint8_t exits = long_call ? rt.rtl : rt.rts;
    for (Context x : kContextList)
      if (exits & ctx_bit(x)) go(routine, site, uint8_t(site >> 16), next, x);
  }

  // Records a newly found return context and resumes the matching callers in it. A repeated
  // context stops at once, because call replays the recorded exits for callers that arrive later.
  void exit(uint32_t routine, bool long_return, Context c) {
    Routine& rt = routines_[routine];
    uint8_t& exits = long_return ? rt.rtl : rt.rts;
    if (exits & ctx_bit(c)) return;
    exits |= ctx_bit(c);
    const std::vector<Caller> callers = rt.callers;
    for (const Caller& k : callers)
      if (k.long_call == long_return) go(k.routine, k.site, k.bank, k.next, c);
  }

  void step(uint32_t routine, uint32_t key) {
    const int gi = at_.at(key);
    const Gap& g = l_.gaps[size_t(gi)];
    routines_[routine].gaps.insert(gi);
    out_.reached.insert({gi, int((key >> 25) & 7)});
    const Context c = Context((key >> 25) & 7);
    const uint8_t bank = g.bank;
    // Pages are 1 KB: a start at $8765 belongs to the page $8400. Bank $7E is exempt from the
    // check. The gap already counts as reached at this point, but the flow stops here.
    if (!pages_.count(addr_key(bank, uint16_t(g.start & 0xFC00))) && bank != 0x7E) {
      if (reported_.insert(key).second) problem(key_text(key) + " lies on a page without a re-entry window");
      return;
    }
    // A gap of free instructions is passed in one step, its context unchanged; without a known end
    // the flow stops.
    if (!g.single) {
      if (g.end >= 0) go(routine, key, bank, uint32_t(g.end), c);
      return;
    }
    const Fixed& f = g.first;
    const int8_t next_ctx = g.next[int(c)];
    // With its opcode open, a pinned gap cannot be decoded; it falls to the end of this method and
    // goes on by the layout's next context.
    if (f.role == Role::Pinned && !f.bytes.empty() && !(f.open & 1)) {
      pinned(routine, key, g, c);
      return;
    }
    switch (f.role) {
      case Role::Branch:
        go(routine, key, bank, uint32_t(f.target), c);
        if (g.end >= 0) go(routine, key, bank, uint32_t(g.end), c);
        return;
      case Role::Call:
        call(routine, key, bank, uint16_t(f.target), c, uint16_t(g.end), false);
        return;
      case Role::Transfer:
        if (f.way == Way::Jump && f.target >= 0) go(routine, key, bank, uint32_t(f.target), c);
        else exit(routine, false, c);
        return;
      default:
        break;
    }
    if (g.end < 0) return;
    // Values outside 0 to 7 are marks rather than contexts, such as the one for a transfer, and
    // nothing follows them.
    if (next_ctx >= 0 && next_ctx < 8) go(routine, key, bank, uint32_t(g.end), Context(next_ctx));
  }

  // A fixed instruction, from its bytes as the trace reads them.
  void pinned(uint32_t routine, uint32_t key, const Gap& g, Context c) {
    const Fixed& f = g.first;
    uint8_t b[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < f.bytes.size() && i < 4; ++i) b[i] = f.bytes[i];
    const recomp::OpcodeInfo& info = recomp::opcode_info(b[0]);
    const uint8_t bank = g.bank;
    const uint16_t address = g.start;
    // The length depends on the context, since an immediate operand may take one byte or two; a
    // wrong context would put `next` inside an instruction.
    const unsigned n = recomp::instruction_length(b[0], c);
    const uint16_t next = uint16_t(address + n);
    const uint16_t op16 = uint16_t(b[1] | b[2] << 8);
    const recomp::Site* site = nullptr;
    if (auto s = sites_.find(key); s != sites_.end()) site = s->second;
    // The skip target is an extra way on: the instruction's own flow is still followed below.
    if (site && site->kind == recomp::SiteKind::Skip) go(routine, key, bank, site->skip_to, c);
    const Kind k = info.kind;
    if (kind_branches(k)) {
      // With an open operand the taken side is unknown, so the flow goes on behind the branch
      // alone.
      if (!(f.open & 2)) go(routine, key, bank, uint16_t(address + 2 + int8_t(b[1])), c);
      go(routine, key, bank, next, c);
      return;
    }
    switch (k) {
      // The offset is signed and counts from the following instruction: at $8010 an operand of
      // $FC, or -4, leads to $8010 + 2 - 4 = $800E.
      case Kind::BRA: go(routine, key, bank, uint16_t(address + 2 + int8_t(b[1])), c); return;
      case Kind::BRL: go(routine, key, bank, uint16_t(address + 3 + int16_t(op16)), c); return;
      case Kind::JML: go(routine, key, b[3], op16, c); return;
      case Kind::JMP:
        if (info.mode == Mode::Abs) go(routine, key, bank, op16, c);
        else if (site)
          for (uint16_t t : site->targets) go(routine, key, bank, t, c);
        return;
      case Kind::JSR: case Kind::JSL: {
        const bool long_call = k == Kind::JSL;
        std::vector<std::pair<uint8_t, uint16_t>> targets;
        if (info.mode == Mode::Abs) targets.push_back({bank, op16});
        else if (info.mode == Mode::Long) targets.push_back({b[3], op16});
        else if (site)
          for (uint16_t t : site->targets) targets.push_back({bank, t});
        for (auto [tb, ta] : targets) {
          // Code in work RAM is not traced. The manifests' stated return contexts stand in for it,
          // and with none stated the flow ends at the call.
          if (tb >= 0x7E) {
            uint32_t returns = 0;
            if (auto o = outside_.find(state_key(tb, ta, c)); o != outside_.end()) returns = o->second;
            if (auto o = outside_calls_.find(key); o != outside_calls_.end()) returns = o->second;
            for (Context x : kContextList)
              if (returns & (1u << unsigned(x))) go(routine, key, bank, next, x);
            continue;
          }
          call(routine, key, tb, ta, c, next, long_call);
        }
        return;
      }
      case Kind::RTS: exit(routine, false, c); return;
      case Kind::RTL: exit(routine, true, c); return;
      case Kind::RTI: return;
      default: break;
    }
    // The instruction may leave a different context, as REP and SEP do, so the next start is
    // entered in each context the mask names.
    const uint32_t succ = recomp::successor_contexts(b, c);
    for (Context x : kContextList)
      if (succ & (1u << unsigned(x))) go(routine, key, bank, next, x);
  }

  const Run& run_;
  const Layout& l_;
  FlowReport& out_;
  std::map<uint32_t, int> at_;
  std::set<uint32_t> pages_;
  std::map<uint32_t, const recomp::Site*> sites_;
  std::map<uint32_t, uint32_t> outside_, outside_calls_;
  std::map<uint32_t, Routine> routines_;
  std::set<std::pair<uint32_t, uint32_t>> work_;
  std::set<uint32_t> reported_;
};

// The traced shards' gaps and contexts that the trace must reach.
std::vector<std::pair<int, int>> traced_keys(const Run& run, const Layout& l) {
  std::vector<std::pair<int, int>> out;
  for (size_t i = 0; i < l.gaps.size(); ++i) {
    const Gap& g = l.gaps[i];
    for (const Member& m : l.signatures[size_t(g.signature)].members) {
      const Manifest& man = run.at(m.surface);
      if (man.family != recomp::Family::Reentry) continue;
      const recomp::Block* b = recomp::manifest_shard(man, g.bank, g.start);
      if (b && b->traced) out.push_back({int(i), int(m.ctx)});
    }
  }
  // Surfaces that share a key each add it. Sorting also gives the repair the layout's gap order,
  // by bank and then address.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

void flow_analyse(const Run& run, const Layout& layout, FlowReport* out) {
  *out = FlowReport();
  Flow f(run, layout, out);
  f.run();
}

// A surface that states more returns than its one-byte ends and fixed returns hold: its transfers
// on to the very next start return instead, in address order, the bytes after the return no key.
// A start that nothing else reaches then takes a branch in the repair below.
void more_returns(const Run& run, Layout* layout) {
  for (size_t s = 0; s < run.manifests.size(); ++s) {
    long want = -1;
    for (const recomp::Occurs& o : run.at(int(s)).occurs) {
      recomp::CaseFilter rts;
      rts.kinds.set(size_t(Kind::RTS));
      // Just the surface-wide line that filters on RTS alone counts, not one for a group or one
      // nested under another.
      if (o.parent < 0 && o.group.empty() && o.filter == rts) want = long(o.count);
    }
    if (want < 0) continue;
    auto member = [&](const Gap& g) {
      for (const Member& m : layout->signatures[size_t(g.signature)].members)
        if (m.surface == int(s)) return true;
      return false;
    };
    // Counted afresh for each surface, so a gap turned into a return for an earlier surface that
    // shares it is included. $60 is the RTS opcode.
    long have = 0;
    for (const Gap& g : layout->gaps)
      if (member(g) && ((g.first.role == Role::Transfer && g.first.way == Way::Return) ||
                        (g.first.role == Role::Pinned && !g.first.bytes.empty() && g.first.bytes[0] == 0x60)))
        ++have;
    for (Gap& g : layout->gaps) {
      if (have >= want) break;
      if (member(g) && g.first.role == Role::Transfer && g.first.way == Way::Jump && g.end >= 0 && g.first.target == g.end) {
        g.first.way = Way::Return;
        ++have;
      }
    }
  }
}

int flow_repair(const Run& run, Layout* layout, FixedMap* fixed, std::vector<std::string>* problems) {
  // Open transfers: on to their target, else a return.
  for (Gap& g : layout->gaps)
    if (g.first.role == Role::Transfer && g.first.way == Way::Any)
      g.first.way = g.first.target >= 0 && g.end - g.start >= 2 ? Way::Jump : Way::Return;
  more_returns(run, layout);
  FlowReport report;
  for (int round = 0; round < 400; ++round) {
    flow_analyse(run, *layout, &report);
    // A called routine that never returns: its first reached jump becomes a return.
    bool flipped = false;
    for (uint32_t entry : report.silent) {
      // These are the gaps walked under this entry itself; those of the routines it calls are
      // listed under their own entries, so the return lands in the silent routine's own flow.
      const std::vector<int>& gaps = report.routine_gaps[entry];
      int best = -1;
      for (int gi : gaps) {
        const Gap& g = layout->gaps[size_t(gi)];
        if (g.first.role != Role::Transfer || g.first.way != Way::Jump)
          continue;
        if (g.end != g.start + 1 && g.end >= 0) continue;  // a return is one byte
        if (best < 0 || g.start < layout->gaps[size_t(best)].start) best = gi;
      }
      if (best >= 0) {
        layout->gaps[size_t(best)].first.way = Way::Return;
        flipped = true;
      }
    }
    // A new return lets its callers go on, which may reach more code and more routines, so the
    // trace is repeated before anything else is decided.
    if (flipped) continue;
    break;
  }
  // Every traced key reached: a branch into each piece that nothing reaches, from the roomiest
  // reached gap of free instructions in a branch's reach.
  int added = 0;
  std::set<int> donors;
  std::set<std::pair<int, int>> reached = report.reached;
  const std::vector<std::pair<int, int>> need = traced_keys(run, *layout);
  for (auto [gi, c] : need) {
    if (reached.count({gi, c})) continue;
    const Gap& g = layout->gaps[size_t(gi)];
    // Only the first gap of an unreached piece: the one whose predecessor does not fall into it
    // (the predecessor may be the target of a branch added above, which reaches this gap too).
    bool head = true;
    // Of unreached gaps that fall through from $8100 to $8110 to $8120, just $8100 gets a branch.
    // The original report is asked here, not the growing `reached`, so a piece rescued in this
    // loop still covers the gaps behind it.
    for (auto [gj, cj] : need)
      if (layout->gaps[size_t(gj)].bank == g.bank && layout->gaps[size_t(gj)].end == g.start &&
          !report.reached.count({gj, cj}) && layout->gaps[size_t(gj)].next[cj] == c)
        head = false;
    if (!head) continue;
    int donor = -1;
    // `reached` includes pieces given a branch earlier in this loop, so one of them may donate a
    // branch to the next.
    for (auto [gj, cj] : reached) {
      if (cj != c) continue;
      const Gap& d = layout->gaps[size_t(gj)];
      if (d.bank != g.bank || d.single || d.ctxs != ctx_bit(Context(c)) || d.end - d.start < 2 || donors.count(gj)) continue;
      // The offset counts from behind the two-byte branch: from $8000 the farthest target ahead is
      // $8081, at distance 127, and $8082 is out of reach.
      const int dist = g.start - (d.start + 2);
      if (dist < -128 || dist > 127) continue;
      // The roomiest gap in reach, so that the branch leaves the most choice to the solver.
      const int room = d.end - d.start;
      // Without a donor, best is -1 and a room of at least 2 beats it, so the distance comparison
      // never indexes with -1.
      const int best = donor < 0 ? -1 : layout->gaps[size_t(donor)].end - layout->gaps[size_t(donor)].start;
      if (room > best || (room == best && std::abs(dist) < std::abs(g.start - (layout->gaps[size_t(donor)].start + 2))))
        donor = gj;
    }
    if (donor < 0) {
      problems->push_back(addr_text(g.bank, g.start) + " " + recomp::context_name(Context(c)) +
                          ": nothing that the trace reaches can branch here");
      continue;
    }
    donors.insert(donor);
    const Gap& d = layout->gaps[size_t(donor)];
    Fixed f;
    f.role = Role::Branch;
    f.target = g.start;
    f.why = "flow: a branch into " + addr_text(g.bank, g.start);
    fix(fixed, d.bank, d.start, d.ctxs, f);
    // The layout adds the start behind an instruction just for pinned and change roles, so a
    // branch needs it here. A donor at $8000-$8010 becomes the branch at $8000-$8002 and free code
    // from $8002; without this start one instruction would have to fill all 16 bytes.
    if (d.end > d.start + 2) {
      Fixed after;
      after.why = "flow: after the branch at " + addr_text(d.bank, d.start);
      fix(fixed, d.bank, uint16_t(d.start + 2), d.ctxs, after);
    }
    reached.insert({gi, c});
    ++added;
  }
  // Context changes that nothing the trace reaches runs may be jumps instead (to the start of their
  // own chain), which some counts of REP and SEP need.
  std::set<int> run_gaps;
  for (auto [gi, c] : report.reached) run_gaps.insert(gi);
  for (size_t gi = 0; gi < layout->gaps.size(); ++gi) {
    Gap& g = layout->gaps[gi];
    if (!g.single || run_gaps.count(int(gi)) || g.first.role == Role::Pinned || g.end < 0 || __builtin_popcount(g.ctxs) != 1 ||
        g.bank >= 0x7E)
      continue;
    const int c = __builtin_ctz(g.ctxs);
    if (g.next[c] < 0 || g.next[c] >= 8 || g.next[c] == c) continue;
    // The chain's first start: the gap's own start's chain is found by walking back.
    int first = g.start;
    // Walks back while each earlier gap ends where the next begins and stays in the same context:
    // from a change at $8018 over $8010-$8018 and $8000-$8010, the target becomes $8000. With no
    // such neighbour it stays the gap's own start.
    for (size_t j = gi; j-- > 0;) {
      const Gap& p = layout->gaps[j];
      if (p.bank != g.bank || p.end != first || !(p.ctxs & g.ctxs) || p.next[c] != c) break;
      first = p.start;
    }
    g.first.way = Way::Either;
    g.first.target = first;
  }
  for (const std::string& p : report.problems) problems->push_back("flow: " + p);
  for (uint32_t entry : report.silent)
    problems->push_back("flow: the routine at " + addr_text(uint8_t(entry >> 16), uint16_t(entry)) + " " +
                        recomp::context_name(Context((entry >> 25) & 7)) + " never returns");
  return added;
}

}  // namespace game_image
