// What a callee out of the ROM keeps: the 'call' lines that say so, shown on the callee's own
// cases (the surface that holds its code, such as the executable-WRAM program at 7E:2000).
#include <algorithm>
#include <map>
#include <set>

#include "recomp/hex.h"
#include "recomp/trace.h"
#include "trace_internal.h"
#include "values.h"

namespace recomp {

namespace {

std::string kept_text(uint8_t keeps) {
  return std::string(keeps & kKeepD ? " D" : "") + (keeps & kKeepDb ? " DB" : "");
}

// This is a binary search, so it relies on the cases standing in ascending key order.
bool holds(const SurfaceCases& sc, uint32_t key) {
  auto it = std::lower_bound(sc.cases.begin(), sc.cases.end(), key, [](const Case& c, uint32_t k) { return c.key < k; });
  return it != sc.cases.end() && it->key == key;
}

std::string value_text(const Val& v, int digits) {
  return v.src == Val::Const ? prefixed_hex("$", v.v, digits) : std::string("unknown");
}

// Follows one callee's cases from its entry to its returns.
class Callee {
 public:
  Callee(const SurfaceCases& holder, const TraceCallOut& call, std::string* error)
      : holder_(holder), call_(call), error_(error) {}

  // Works through the keys reached from the entry until none is waiting. A key comes back when a
  // later arrival changes what is known there, so a loop in the callee is followed until its
  // values settle.
  int run() {
    arrive(call_.target, 0, entry_vals(), call_.target);
    while (!work_.empty()) {
      const uint32_t key = *work_.begin();
      work_.erase(work_.begin());
      if (!step(key)) return 0;
    }
    return 1;
  }

 private:
  // What is known on reaching a key: the bytes pushed since the entry, and the values joined from
  // the paths that have arrived so far.
  struct State {
    int depth = 0;
    Vals vals;
    uint32_t from = 0;  // the key it was first reached from; its own key for the entry
  };

  const Case* find(uint32_t key) const {
    const std::vector<Case>& cases = holder_.cases;
    auto it = std::lower_bound(cases.begin(), cases.end(), key, [](const Case& c, uint32_t k) { return c.key < k; });
    return it != cases.end() && it->key == key ? &*it : nullptr;
  }

  // " reached from 7E:2005 M1X1 ← 7E:2000 M0X0, the callee's entry", up to eight steps.
  std::string path(uint32_t key) const {
    if (key == call_.target) return "; the callee's entry";
    std::string out = "; reached from ";
    // The from of a key is set at its first arrival and not changed later, so these links lead
    // back to the entry without a circle.
    uint32_t k = at_.at(key).from;
    for (int steps = 0;; ++steps) {
      if (steps) out += " ← ";
      if (k == call_.target) return out + key_text(k) + ", the callee's entry";
      if (steps == 8) return out + "…";
      out += key_text(k);
      k = at_.at(k).from;
    }
  }

  int fail(uint32_t key, const std::string& what) {
    *error_ = "surface " + holder_.manifest->name + ": " + key_text(key) + ": " + what + " (the 'call' line at " +
              where(call_.manifest->at(call_.line->line)) + " says the callee of " + key_text(call_.site) +
              " keeps" + kept_text(call_.line->keeps) + ")" + path(key);
    return 0;
  }

  // There are three outcomes. A new key is stored and queued. One seen at the same depth has the
  // new values joined in and is queued again if that changed them; without that condition a loop
  // would never finish. One seen at another depth is noted in mixed_ and queued, so that step can
  // report it with its instruction.
  void arrive(uint32_t key, int depth, const Vals& vals, uint32_t from) {
    auto it = at_.find(key);
    if (it == at_.end()) {
      at_[key] = State{depth, vals, from};
      work_.insert(key);
      return;
    }
    if (it->second.depth != depth) {
      mixed_[key] = depth;
      work_.insert(key);
      return;
    }
    if (join_into(&it->second.vals, vals)) work_.insert(key);
  }

  int returns(uint32_t key, const Case& c, const State& s, const std::string& what) {
    // RTS pulls two bytes of return address and RTL three, so the return must be of the same sort
    // as the call.
    const bool rtl = opcode_info(c.bytes[0]).kind == Kind::RTL;
    if (rtl != call_.long_call)
      return fail(key, what + ": the callee returns by " + (rtl ? "RTL" : "RTS") + ", but it is called by " +
                           (call_.long_call ? "JSL" : "JSR"));
    if (s.depth != 0) return fail(key, what + " at stack depth " + std::to_string(s.depth) + ", not as it found it");
    // A promised register must still hold the value from the entry. A constant does not do, even
    // if it might equal the caller's: a callee that sets DB to $7E and returns is refused as
    // leaving DB $7E.
    const uint8_t keeps = call_.line->keeps;
    if ((keeps & kKeepD) && s.vals.d.src != Val::Entry)
      return fail(key, what + " leaves D " + value_text(s.vals.d, 4) + ", not the caller's");
    if ((keeps & kKeepDb) && s.vals.db.src != Val::Entry)
      return fail(key, what + " leaves DB " + value_text(s.vals.db, 2) + ", not the caller's");
    return 1;
  }

  int step(uint32_t key) {
    const Case* c = find(key);
    if (!c) return fail(key, "the callee's code goes on here, which is no key of surface " + holder_.manifest->name);
    const std::string what = disassemble(c->bytes, c->ctx, c->address);
    if (auto m = mixed_.find(key); m != mixed_.end())
      return fail(key, what + ": arrives at stack depths " + std::to_string(at_.at(key).depth) + " and " +
                           std::to_string(m->second));
    // This is a copy, because an instruction that leads back to itself lets arrive change the
    // stored state in the middle of the step.
    const State s = at_.at(key);
    const OpcodeInfo& info = opcode_info(c->bytes[0]);
    const Kind k = info.kind;
    const uint16_t next = uint16_t(c->address + c->length);
    const uint16_t op16 = uint16_t(c->bytes[1] | c->bytes[2] << 8);
    const Site* site = c->site;

    switch (k) {
      case Kind::RTS: case Kind::RTL: return returns(key, *c, s, what);
      // TCS and TXS set the stack pointer outright, which a count of pushes and pulls cannot
      // follow. PLP and RTI load the flags, and the register widths with them, from the stack.
      case Kind::RTI: case Kind::XCE: case Kind::PLP: case Kind::TCS: case Kind::TXS: case Kind::BRK:
      case Kind::COP: case Kind::WAI: case Kind::STP:
        return fail(key, what + ": the check does not follow this instruction");
      case Kind::JSR: case Kind::JSL:
        return fail(key, what + ": the check does not follow calls inside the callee");
      default: break;
    }

    Vals after = s.vals;
    apply(&after, c->bytes, c->ctx, c->bank, site && site->kind == SiteKind::Operand);
    // The depth counts bytes, so it depends on the context: PHA with a 16-bit accumulator adds 2,
    // PLA with an 8-bit one takes 1 off, and an RTS at the remaining 1 is refused. Below 0 the
    // callee would be pulling its own return address.
    const int depth = s.depth + stack_move(k, c->ctx);
    if (depth < 0) return fail(key, what + " pulls below the callee's entry");
    auto go = [&](uint8_t bank, uint16_t address, Context ctx) {
      arrive(context_key(ctx, bank, address), depth, after, key);
    };
    // On the skipping path the instruction does not run, so the state from before it is passed on,
    // not the one in after and depth.
    if (site && site->kind == SiteKind::Skip) arrive(context_key(c->ctx, c->bank, site->skip_to), s.depth, s.vals, key);

    uint8_t mask;
    bool when_set;
    // Both ways are followed whatever the flag, so the promise has to hold on either.
    if (kind_is_branch(k, &mask, &when_set)) {
      go(c->bank, uint16_t(c->address + 2 + int8_t(c->bytes[1])), c->ctx);
      go(c->bank, next, c->ctx);
      return 1;
    }
    switch (k) {
      case Kind::BRA: go(c->bank, uint16_t(c->address + 2 + int8_t(c->bytes[1])), c->ctx); return 1;
      case Kind::BRL: go(c->bank, uint16_t(c->address + 3 + int16_t(op16)), c->ctx); return 1;
      case Kind::JML:
        if (info.mode != Mode::Long) return fail(key, what + ": an indirect transfer without an 'indirect' site");
        go(c->bytes[3], op16, c->ctx);
        return 1;
      case Kind::JMP:
        if (info.mode == Mode::Abs) {
          go(c->bank, op16, c->ctx);
        } else if (site && site->kind == SiteKind::Indirect) {
          for (uint16_t t : site->targets) go(c->bank, t, c->ctx);
        } else {
          return fail(key, what + ": an indirect transfer without an 'indirect' site");
        }
        return 1;
      default: {
        // The next key can lie in another context: REP #$30 in M1X1 goes on in M0X0, which is a
        // different case from the same address in M1X1.
        const uint32_t contexts = successor_contexts(c->bytes, c->ctx);
        for (int x = 0; x < kContexts; ++x)
          if (contexts & (1u << x)) go(c->bank, next, Context(x));
        return 1;
      }
    }
  }

  const SurfaceCases& holder_;
  const TraceCallOut& call_;
  std::string* error_;
  std::map<uint32_t, State> at_;
  std::map<uint32_t, int> mixed_;  // keys reached at a second depth
  // A key that is already waiting is not queued twice. Taking the lowest first makes the order of
  // the steps, and so the message of a failure, the same from run to run.
  std::set<uint32_t> work_;
};

}  // namespace

// Each 'call' line that promises D or DB is shown once for a target, however many calls lead
// there. A target held by several surfaces is followed in each of them until one fails, and a
// target held by none is an error, because nothing would then back the promise.
int check_keeps(const Trace& trace, const std::vector<SurfaceCases>& walked, std::string* error) {
  std::set<std::pair<const CallOut*, uint32_t>> done;
  for (const TraceCallOut& call : trace.calls_out) {
    if (!call.line->keeps || !done.insert({call.line, call.target}).second) continue;
    bool held = false;
    for (const SurfaceCases& sc : walked) {
      if (!holds(sc, call.target)) continue;
      held = true;
      Callee callee(sc, call, error);
      if (!callee.run()) return 0;
    }
    if (!held) {
      *error = "surface " + call.manifest->name + ": " + key_text(call.site) + ": the 'call' line at " +
               where(call.manifest->at(call.line->line)) + " says the callee keeps" + kept_text(call.line->keeps) +
               ", but no surface of the run holds its code at " + key_text(call.target) + " to show it";
      return 0;
    }
  }
  return 1;
}

}  // namespace recomp
