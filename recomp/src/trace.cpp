// The trace itself: the worklists of states and routines, and the values carried through them.
#include "recomp/trace.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <map>
#include <set>

#include "recomp/emit.h"
#include "recomp/hex.h"
#include "trace_internal.h"
#include "values.h"
#include "walk_internal.h"

namespace recomp {

namespace {

uint32_t bit(Context c) { return 1u << static_cast<unsigned>(c); }

// The re-entry pages of the list of generated surfaces, as bank << 16 | page.
const std::set<uint32_t>& reentry_pages() {
  static const std::set<uint32_t> pages = [] {
    std::set<uint32_t> p;
    for (const ListEntry& e : surface_list())
      if (e.type == ListEntry::ReentryPage) p.insert(uint32_t(e.bank) << 16 | e.page);
    return p;
  }();
  return pages;
}

uint32_t page_of(uint32_t key) { return (key & 0x00FFFC00u); }

// "; reached from 00:8120 M0X0 ← 00:8100 M0X0 ← entry 00:8000 M0X0 (file:line)": the states that
// the key was first reached from, back to its entry, up to eight steps; "; an entry (file:line)"
// for an entry itself. link(key, &entry, &from) is false for a key that the trace did not reach.
template <class Link>
std::string path_text(uint32_t key, const Trace& t, Link link) {
  auto entry_text = [&](uint32_t k) {
    for (const auto& [m, e] : t.entries)
      if (entry_key(*e) == k) return " (" + where(m->at(e->line)) + ")";
    return std::string();
  };
  bool entry = false;
  uint32_t from = 0;
  if (!link(key, &entry, &from)) return "";
  if (entry) return "; an entry" + entry_text(key);
  std::string out = "; reached from ";
  for (int steps = 0;; ++steps) {
    const uint32_t k = from;
    if (!link(k, &entry, &from)) return out;
    if (steps) out += " ← ";
    if (entry) return out + "entry " + key_text(k) + entry_text(k);
    if (steps == 8) return out + "…";
    out += key_text(k);
  }
}

enum class CallKind : uint8_t { Jsr, Jsl };

// How a state goes on to the next: through its instruction, past a skip, back from a routine it
// called, or back from a call out of the ROM.
enum class EdgeKind : uint8_t { Flow, Skip, Return, Outside };

struct Edge {
  uint32_t to;
  EdgeKind kind;
  uint32_t callee;  // Return: the routine called
  uint8_t keeps;    // Outside: what the callee returns as it found it (kKeepD, kKeepDb)
};

// A call of a routine: where the caller goes on when the routine returns.
struct Caller {
  uint32_t routine;  // entry key of the calling routine
  uint32_t site;     // key of the call
  uint8_t bank;      // bank and address after the call
  uint16_t next;
  int depth;
  CallKind kind;
};

struct Routine {
  uint32_t rts = 0, rtl = 0;      // exit contexts by kind, bit per Context
  std::map<uint32_t, int> depth;  // its states, with the depth of the first arrival
  std::set<uint32_t> work;        // states still to step, in key order
  std::vector<Caller> callers;
  std::set<uint32_t> mixed;  // states already reported for a second depth
  std::map<uint32_t, std::vector<Edge>> edges;  // by the state they leave
};

class Tracer {
 public:
  Tracer(const std::vector<const Manifest*>& family, const Image& image, Trace* out, std::string* error)
      : family_(family), image_(image), out_(out), error_(error) {}

  int run() {
    *out_ = Trace();
    out_->family = family_;
    index();
    for (const Manifest* m : family_)
      for (const Entry& e : m->entries) out_->entries.push_back({m, &e});
    std::sort(out_->entries.begin(), out_->entries.end(),
              [](const auto& a, const auto& b) { return entry_key(*a.second) < entry_key(*b.second); });
    for (const auto& [m, e] : out_->entries) seed(entry_key(*e));
    if (!follow() || !unused_calls()) return 0;
    wrong_kinds();
    values();
    return finish();
  }

  // The keys that the trace reaches from `key` alone, as an entry, up to its first stop.
  std::set<uint32_t> reach_from(uint32_t key) {
    *out_ = Trace();
    index();
    seed(key);
    follow();
    std::set<uint32_t> keys;
    for (const auto& [k, r] : reached_) keys.insert(k);
    return keys;
  }

 private:
  struct Reach {
    bool entry = false;
    uint32_t from = 0;
  };
  struct Owner {
    const Manifest* m = nullptr;
    const Block* shard = nullptr;
  };

  void index() {
    for (const Manifest* m : family_) {
      for (const Block& b : m->shards) owner_[uint32_t(b.bank) << 16 | b.lo] = {m, &b};
      for (const Site& s : m->sites) sites_[context_key(s.ctx, s.bank, s.address)] = {m, &s};
      for (const CallOut& c : m->calls) (c.target ? targets_ : calls_)[context_key(c.ctx, c.bank, c.address)] = {m, &c};
    }
  }

  void seed(uint32_t key) {
    reached_[key] = Reach{true, 0};
    arrive(key, key, 0);
  }

  // Steps every state that is still to be stepped; 0 at the first stop.
  int follow() {
    while (!pending_.empty()) {
      const uint32_t r = *pending_.begin();
      Routine& routine = routines_[r];
      while (!routine.work.empty()) {
        const uint32_t key = *routine.work.begin();
        routine.work.erase(routine.work.begin());
        assert(routine.depth.count(key));  // arrive() gives every state to step its depth
        if (!step(r, key, routine.depth[key])) return 0;
      }
      pending_.erase(r);
    }
    return 1;
  }

  void reach(uint32_t key, uint32_t from) {
    if (!reached_.count(key)) reached_[key] = Reach{false, from};
  }

  // A state of routine r at a depth.
  void arrive(uint32_t r, uint32_t key, int depth) {
    Routine& routine = routines_[r];
    auto seen = routine.depth.find(key);
    if (seen != routine.depth.end()) {
      if (seen->second != depth && routine.mixed.insert(key).second)
        place(key, "arrives at depths " + std::to_string(seen->second) + " and " + std::to_string(depth) +
                       " in the routine at " + key_text(r));
      return;
    }
    routine.depth[key] = depth;
    routine.work.insert(key);
    pending_.insert(r);
  }

  void go(uint32_t r, uint32_t from, uint8_t bank, uint16_t address, Context c, int depth,
          EdgeKind kind = EdgeKind::Flow, uint32_t callee = 0, uint8_t keeps = 0) {
    const uint32_t key = context_key(c, bank, address);
    reach(key, from);
    routines_[r].edges[from].push_back({key, kind, callee, keeps});
    arrive(r, key, depth);
  }

  void place(uint32_t key, const std::string& what) { places_.insert({key, what}); }

  // The surface and line that a message about a key names: the manifest whose shard holds the
  // key, else the entry its first path starts from.
  std::string where_of(uint32_t key, std::string* surface) const {
    auto o = owner_.find(page_of(key));
    if (o != owner_.end()) {
      *surface = o->second.m->name;
      return where(o->second.m->at(o->second.shard->line));
    }
    uint32_t k = key;
    for (auto r = reached_.find(k); r != reached_.end() && !r->second.entry; r = reached_.find(k)) k = r->second.from;
    for (const auto& [m, e] : out_->entries)
      if (entry_key(*e) == k) {
        *surface = m->name;
        return where(m->at(e->line));
      }
    *surface = "?";
    return "?";
  }

  std::string path(uint32_t key) const {
    return path_text(key, *out_, [this](uint32_t k, bool* entry, uint32_t* from) {
      auto r = reached_.find(k);
      if (r == reached_.end()) return false;
      *entry = r->second.entry;
      *from = r->second.from;
      return true;
    });
  }

  int fail(uint32_t key, const std::string& what) {
    std::string surface;
    const std::string at = where_of(key, &surface);
    *error_ = "surface " + surface + ": " + key_text(key) + ": " + what + " (" + at + ")" + path(key);
    return 0;
  }

  bool in_rom(uint8_t bank, uint16_t address) const {
    uint8_t b;
    return image_byte(image_, bank, address, &b) != 0;
  }

  int fetch(uint32_t key, uint8_t* bytes) {
    const uint8_t bank = key_bank(key);
    const uint16_t address = key_address(key);
    for (unsigned i = 0; i < 4; ++i) {
      bytes[i] = 0;
      if (uint32_t(address) + i > 0xFFFF) break;
      if (!image_byte(image_, bank, uint16_t(address + i), &bytes[i])) {
        if (i == 0) return fail(key, "the code runs out of the image's ROM");
        break;
      }
    }
    return 1;
  }

  // Calls routine (bank, target, c) from the call at `site`; the routine goes on after the call in
  // each context in which the callee returns by the call's kind.
  void call(uint32_t r, uint32_t site, uint8_t bank, uint16_t target, Context c, uint16_t next, int depth,
            CallKind kind) {
    const uint32_t callee = context_key(c, bank, target);
    reach(callee, site);
    const bool fresh = !routines_.count(callee);
    Routine& routine = routines_[callee];
    routine.callers.push_back({r, site, key_bank(site), next, depth, kind});
    if (fresh) arrive(callee, callee, 0);
    const uint32_t exits = kind == CallKind::Jsr ? routine.rts : routine.rtl;
    for (int k = 0; k < kContexts; ++k)
      if (exits & (1u << k)) go(r, site, key_bank(site), next, Context(k), depth, EdgeKind::Return, callee);
  }

  // Routine r returns in context c; its callers of the same kind go on after their calls.
  void exit(uint32_t r, CallKind kind, Context c) {
    Routine& routine = routines_[r];
    uint32_t& exits = kind == CallKind::Jsr ? routine.rts : routine.rtl;
    if (exits & bit(c)) return;
    exits |= bit(c);
    const std::vector<Caller> callers = routine.callers;
    for (const Caller& k : callers)
      if (k.kind == kind) go(k.routine, k.site, k.bank, k.next, c, k.depth, EdgeKind::Return, r);
  }

  int step(uint32_t r, uint32_t key, int depth) {
    const uint8_t bank = key_bank(key);
    const uint16_t address = key_address(key);
    const Context c = key_context(key);
    if (!reentry_pages().count(page_of(key))) return fail(key, "the state lies on a page without a re-entry window");
    uint8_t b[4];
    if (!fetch(key, b)) return 0;
    states_[key] = {b[0], b[1], b[2], b[3]};
    const OpcodeInfo& info = opcode_info(b[0]);
    const Kind k = info.kind;
    const unsigned length = instruction_length(b[0], c);
    const uint16_t next = uint16_t(address + length);
    const uint16_t op16 = uint16_t(b[1] | b[2] << 8);
    const std::string what = disassemble(b, c, address);
    const auto site_it = sites_.find(key);
    const Site* site = site_it == sites_.end() ? nullptr : site_it->second.second;
    const auto call_it = calls_.find(key);
    const CallOut* out_call = call_it == calls_.end() ? nullptr : call_it->second.second;
    if (out_call && k != Kind::JSR && k != Kind::JSL)
      return fail(key, what + ": the 'call' line at " + where(call_it->second.first->at(out_call->line)) +
                           " names no JSR or JSL");
    if (site && site->kind == SiteKind::Skip) go(r, key, bank, site->skip_to, c, depth, EdgeKind::Skip);

    uint8_t mask;
    bool when_set;
    if (kind_is_branch(k, &mask, &when_set)) {
      go(r, key, bank, uint16_t(address + 2 + int8_t(b[1])), c, depth);
      go(r, key, bank, next, c, depth);
      return 1;
    }
    switch (k) {
      case Kind::XCE: return fail(key, what + ": the trace does not follow a change of E");
      case Kind::PLP: return fail(key, what + ": the trace does not follow a pull of P");
      case Kind::TCS: case Kind::TXS: return fail(key, what + ": the trace does not follow a new stack pointer");
      case Kind::BRK: case Kind::COP: return fail(key, what + ": the trace does not follow a software interrupt");
      case Kind::WAI: case Kind::STP: return fail(key, what + ": the trace does not follow a stop of the processor");
      case Kind::BRA: return jump(r, key, bank, uint16_t(address + 2 + int8_t(b[1])), c, depth, what);
      case Kind::BRL: return jump(r, key, bank, uint16_t(address + 3 + int16_t(op16)), c, depth, what);
      case Kind::JML:
        if (info.mode == Mode::Long) return jump(r, key, b[3], op16, c, depth, what);
        return fail(key, what + ": an indirect transfer without an 'indirect' site");
      case Kind::JMP:
        if (info.mode == Mode::Abs) return jump(r, key, bank, op16, c, depth, what);
        if (!site || site->kind != SiteKind::Indirect)
          return fail(key, what + ": an indirect transfer without an 'indirect' site");
        for (uint16_t t : site->targets)
          if (!jump(r, key, bank, t, c, depth, what)) return 0;
        return table(key, *site, bank, op16, what);
      case Kind::JSR: case Kind::JSL: {
        const CallKind kind = k == Kind::JSL ? CallKind::Jsl : CallKind::Jsr;
        std::vector<std::pair<uint8_t, uint16_t>> targets;
        if (info.mode == Mode::Abs) targets.push_back({bank, op16});
        else if (info.mode == Mode::Long) targets.push_back({b[3], op16});
        else if (site && site->kind == SiteKind::Indirect)
          for (uint16_t t : site->targets) targets.push_back({bank, t});
        else return fail(key, what + ": an indirect transfer without an 'indirect' site");
        for (const auto& [tb, ta] : targets) {
          if (!in_rom(tb, ta)) {
            const uint32_t target = context_key(c, tb, ta);
            std::pair<const Manifest*, const CallOut*> line;
            if (out_call) {
              line = call_it->second;
              used_calls_.insert(key);
            } else if (auto t = targets_.find(target); t != targets_.end()) {
              line = t->second;
              used_calls_.insert(t->first);
            } else {
              return fail(key, what + ": calls outside the image's ROM and has no 'call' line");
            }
            const CallOut* leaves = line.second;
            calls_out_[{key, target}] = {key, target, k == Kind::JSL, line.first, leaves};
            for (int x = 0; x < kContexts; ++x)
              if (leaves->returns & (1u << x))
                go(r, key, bank, next, Context(x), depth, EdgeKind::Outside, 0, leaves->keeps);
            continue;
          }
          if (out_call)
            return fail(key, what + ": calls into the image's ROM, but the 'call' line at " +
                                 where(call_it->second.first->at(out_call->line)) + " says it leaves it");
          call(r, key, tb, ta, c, next, depth, kind);
        }
        if (info.mode == Mode::AbsIndX) return table(key, *site, bank, op16, what);
        return 1;
      }
      case Kind::RTS: case Kind::RTL:
        if (depth != 0)
          place(key, std::string(kind_name(k)) + " at depth " + std::to_string(depth) + " in the routine at " +
                         key_text(r));
        exit(r, k == Kind::RTS ? CallKind::Jsr : CallKind::Jsl, c);
        return 1;
      case Kind::RTI: return 1;
      case Kind::REP: case Kind::SEP: {
        const uint32_t next_ctx = successor_contexts(b, c);
        for (int x = 0; x < kContexts; ++x)
          if (next_ctx & (1u << x)) go(r, key, bank, next, Context(x), depth);
        return 1;
      }
      default: {
        const int moved = depth + stack_move(k, c);
        if (moved < 0)
          place(key, what + " pulls below the entry of the routine at " + key_text(r));
        go(r, key, bank, next, c, moved);
        return 1;
      }
    }
  }

  int jump(uint32_t r, uint32_t key, uint8_t bank, uint16_t target, Context c, int depth, const std::string& what) {
    if (!in_rom(bank, target))
      return fail(key, what + ": jumps outside the image's ROM");
    go(r, key, bank, target, c, depth);
    return 1;
  }

  // Every word of an indexed table that the site's domain reaches is one of its targets.
  int table(uint32_t key, const Site& s, uint8_t bank, uint16_t base, const std::string& what) {
    if (!s.has_domain) return 1;
    for (uint32_t x = s.domain_lo; x <= s.domain_hi; x += s.domain_even ? 2 : 1) {
      if (s.domain_even && (x & 1)) continue;
      const uint16_t at = uint16_t(base + x);
      uint8_t lo = 0, hi = 0;
      if (!image_byte(image_, bank, at, &lo) || !image_byte(image_, bank, uint16_t(at + 1), &hi))
        return fail(key, what + ": the table word at " + addr_text(bank, at) + " lies outside the image's ROM");
      const uint16_t word = uint16_t(lo | hi << 8);
      if (std::find(s.targets.begin(), s.targets.end(), word) == s.targets.end())
        return fail(key, what + ": the table word at " + addr_text(bank, at) + " (X = $" + hex(x, 4) + ") is $" +
                             hex(word, 4) + ", none of the targets of the site at " + where_site(key));
    }
    return 1;
  }

  std::string where_site(uint32_t key) const {
    const auto& [m, s] = sites_.at(key);
    return site_where(*m, *s);
  }

  int unused_calls() {
    std::map<uint32_t, std::pair<const Manifest*, const CallOut*>> lines = calls_;
    lines.insert(targets_.begin(), targets_.end());
    for (const auto& [key, mc] : lines)
      if (!used_calls_.count(key)) {
        *error_ = "surface " + mc.first->name + ": " + key_text(key) + ": the 'call' line names no call that the trace reaches (" +
                  where(mc.first->at(mc.second->line)) + ")";
        return 0;
      }
    return 1;
  }

  // A JSR of a routine that returns by RTL, or a JSL of one that returns by RTS.
  void wrong_kinds() {
    for (const auto& [entry, routine] : routines_)
      for (const Caller& k : routine.callers) {
        const uint32_t other = k.kind == CallKind::Jsr ? routine.rtl : routine.rts;
        if (other)
          place(k.site, std::string(k.kind == CallKind::Jsr ? "JSR" : "JSL") + " of the routine at " + key_text(entry) +
                            ", which returns by " + (k.kind == CallKind::Jsr ? "RTL" : "RTS") + " in " +
                            contexts_text(other));
      }
  }

  int finish() {
    const std::map<uint32_t, Summary> values = values_at();
    for (const auto& [key, bytes] : states_) {
      TraceState s;
      s.key = key;
      s.bank = key_bank(key);
      s.address = key_address(key);
      s.ctx = key_context(key);
      std::copy(bytes.begin(), bytes.end(), s.bytes);
      s.length = uint8_t(instruction_length(s.bytes[0], s.ctx));
      const Reach& r = reached_.at(key);
      s.entry = r.entry;
      s.from = r.from;
      if (const auto v = values.find(key); v != values.end()) {
        s.d = known(v->second.d);
        s.db = known(v->second.db);
      }
      out_->states.push_back(s);
    }
    for (const auto& [entry, routine] : routines_) {
      const Summary& sum = summaries_[entry];
      out_->routines.push_back({entry, routine.rts, routine.rtl, exit_value(sum.d), exit_value(sum.db)});
    }
    for (const auto& [key, what] : places_) out_->places.push_back({key, what});
    for (const auto& [at, call] : calls_out_) out_->calls_out.push_back(call);
    // The orders that trace.h states.
    assert(keys_ascend(out_->states));
    assert(std::is_sorted(out_->routines.begin(), out_->routines.end(),
                          [](const TraceRoutine& a, const TraceRoutine& b) { return a.entry < b.entry; }));
    assert(std::is_sorted(out_->places.begin(), out_->places.end(), [](const TracePlace& a, const TracePlace& b) {
      return a.key != b.key ? a.key < b.key : a.what < b.what;
    }));
    assert(std::is_sorted(out_->calls_out.begin(), out_->calls_out.end(),
                          [](const TraceCallOut& a, const TraceCallOut& b) {
                            return a.site != b.site ? a.site < b.site : a.target < b.target;
                          }));
    assert(std::is_sorted(out_->entries.begin(), out_->entries.end(),
                          [](const auto& a, const auto& b) { return entry_key(*a.second) < entry_key(*b.second); }));
    return 1;
  }

  // ---- Values: D, DB, A and the pushed bytes, relative to the routine's entry (values.h) ----

  struct Summary {
    Val d, db;  // joined over the routine's exits; None while none is known
  };

  // Routine r's values relative to its entry, under the callees' current summaries.
  void routine_values(uint32_t r) {
    Routine& routine = routines_[r];
    std::map<uint32_t, Vals>& at = vals_[r];
    at.clear();
    at[r] = entry_vals();
    std::set<uint32_t> work = {r};
    while (!work.empty()) {
      const uint32_t key = *work.begin();
      work.erase(work.begin());
      const auto edges = routine.edges.find(key);
      if (edges == routine.edges.end()) continue;
      const Vals before = at[key];
      for (const Edge& e : edges->second) {
        Vals after = before;
        switch (e.kind) {
          case EdgeKind::Flow: apply(&after, states_.at(key).data(), key_context(key), key_bank(key)); break;
          case EdgeKind::Skip: clobber_a(&after, key_context(key), true); break;
          case EdgeKind::Outside:
            if (!(e.keeps & kKeepD)) after.d = unknown();
            if (!(e.keeps & kKeepDb)) after.db = unknown();
            clobber_a(&after, key_context(key), true);
            break;
          case EdgeKind::Return: {
            const Summary& sum = summaries_[e.callee];
            if (sum.d.src == Val::None) continue;  // no exit known yet
            if (sum.d.src != Val::Entry) after.d = sum.d;
            if (sum.db.src != Val::Entry) after.db = sum.db;
            clobber_a(&after, key_context(key), true);
            break;
          }
        }
        if (join_into(&at[e.to], after)) work.insert(e.to);
      }
    }
  }

  // The join of a routine's exits: the values before each RTS and RTL.
  Summary exits_of(uint32_t r) {
    Summary sum;
    for (const auto& [key, v] : vals_[r]) {
      const Kind k = opcode_info(states_.at(key)[0]).kind;
      if (k != Kind::RTS && k != Kind::RTL) continue;
      sum.d = join(sum.d, v.d);
      sum.db = join(sum.db, v.db);
    }
    return sum;
  }

  // A routine-relative value with the routine's entry value put in.
  static Val resolve(const Val& v, const Val& entry) { return v.src == Val::Entry ? entry : v; }

  void values() {
    // Summaries until none changes; each round recomputes every routine under the last ones.
    for (bool changed = true; changed;) {
      changed = false;
      for (auto& [r, routine] : routines_) {
        routine_values(r);
        const Summary sum = exits_of(r);
        Summary& old = summaries_[r];
        if (sum.d != old.d || sum.db != old.db) old = sum, changed = true;
      }
    }
    // Entry values: the 'entry' lines, then the join over the callers until none changes.
    for (const auto& [m, e] : out_->entries) {
      Summary& in = entry_values_[entry_key(*e)];
      in.d = join(in.d, e->has_d ? konst(e->d) : unknown());
      in.db = join(in.db, e->has_db ? konst(e->db) : unknown());
    }
    for (bool changed = true; changed;) {
      changed = false;
      for (const auto& [r, routine] : routines_) {
        Summary& in = entry_values_[r];
        for (const Caller& k : routine.callers) {
          const Vals& at = vals_[k.routine][k.site];
          const Summary& caller = entry_values_[k.routine];
          const Val d = join(in.d, resolve(at.d, caller.d)), db = join(in.db, resolve(at.db, caller.db));
          if (d != in.d || db != in.db) in.d = d, in.db = db, changed = true;
        }
      }
    }
  }

  // The values at each key: the join over the routines that reach it, their entry values put in.
  std::map<uint32_t, Summary> values_at() {
    std::map<uint32_t, Summary> out;
    for (const auto& [r, at] : vals_) {
      const Summary& in = entry_values_[r];
      for (const auto& [key, v] : at) {
        Summary& joined = out[key];
        joined.d = join(joined.d, resolve(v.d, in.d));
        joined.db = join(joined.db, resolve(v.db, in.db));
      }
    }
    return out;
  }

  static Known known(const Val& v) { return v.src == Val::Const ? Known{true, v.v} : Known(); }

  static ExitValue exit_value(const Val& v) {
    switch (v.src) {
      case Val::None: return ExitValue();
      case Val::Entry: return ExitValue{ExitValue::Unchanged, 0};
      case Val::Const: return ExitValue{ExitValue::Const, v.v};
      case Val::Unknown: break;
    }
    return ExitValue{ExitValue::Unknown, 0};
  }

  const std::vector<const Manifest*>& family_;
  const Image& image_;
  Trace* out_;
  std::string* error_;
  std::map<uint32_t, Owner> owner_;  // page -> manifest and shard
  std::map<uint32_t, std::pair<const Manifest*, const Site*>> sites_;
  std::map<uint32_t, std::pair<const Manifest*, const CallOut*>> calls_;    // by the call's key
  std::map<uint32_t, std::pair<const Manifest*, const CallOut*>> targets_;  // by the target's key
  std::set<uint32_t> used_calls_;
  std::map<std::pair<uint32_t, uint32_t>, TraceCallOut> calls_out_;  // by call and target
  std::map<uint32_t, Reach> reached_;
  std::map<uint32_t, std::array<uint8_t, 4>> states_;
  std::map<uint32_t, Routine> routines_;
  std::set<uint32_t> pending_;
  std::set<std::pair<uint32_t, std::string>> places_;
  std::map<uint32_t, std::map<uint32_t, Vals>> vals_;  // by routine, then state
  std::map<uint32_t, Summary> summaries_;               // exits, by routine
  std::map<uint32_t, Summary> entry_values_;            // at the entry, by routine
};

}  // namespace

const TraceState* Trace::find(uint32_t key) const {
  auto it = std::lower_bound(states.begin(), states.end(), key,
                             [](const TraceState& s, uint32_t k) { return s.key < k; });
  return it != states.end() && it->key == key ? &*it : nullptr;
}

std::string Trace::path(uint32_t key) const {
  return path_text(key, *this, [this](uint32_t k, bool* entry, uint32_t* from) {
    const TraceState* s = find(k);
    if (!s) return false;
    *entry = s->entry;
    *from = s->from;
    return true;
  });
}

int trace_keys(const std::vector<const Manifest*>& family, const Image& image, Trace* out, std::string* error) {
  assert(out && error);
  Tracer t(family, image, out, error);
  return t.run();
}

std::set<uint32_t> trace_reach_from(const std::vector<const Manifest*>& family, const Image& image, uint32_t key) {
  Trace scratch;
  std::string ignored;
  Tracer t(family, image, &scratch, &ignored);
  return t.reach_from(key);
}

}  // namespace recomp
