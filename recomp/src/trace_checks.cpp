// The checks of the trace against the walked surfaces and the 'state' lines.
#include "recomp/trace.h"

#include <cassert>
#include <set>
#include <string>

#include "trace_internal.h"

namespace recomp {

// Compares a finished trace with what the manifests declare, in two separate checks that return 1
// on agreement, or 0 at the first mismatch with *error filled in. One takes the Reentry surfaces,
// whose walked keys must cover the trace states that land in their untraced shards. The other
// looks up the key of each 'state' line in the trace and compares the D or DB found there. On
// success *error is left as it was.
int check_trace(const Trace& trace, const std::vector<SurfaceCases>& walked, std::string* error) {
  assert(error);
  for (const SurfaceCases& sc : walked) {
    const Manifest& m = *sc.manifest;
    if (m.family != Family::Reentry) continue;
    std::set<uint32_t> keys;
    for (const Case& c : sc.cases) keys.insert(c.key);
    for (const TraceState& s : trace.states) {
      const Block* shard = manifest_shard(m, s.bank, s.address);
      // States outside this manifest's shards or on a traced shard need no walked key.
      if (!shard || shard->traced || keys.count(s.key)) continue;
      *error = "surface " + m.name + ": " + key_text(s.key) +
               ": the trace reaches this state, which is no key of the surface (" + where(m.at(shard->line)) + ")" +
               trace.path(s.key);
      return 0;
    }
  }
  return 1;
}

int check_states(const Trace& trace, const std::vector<const Manifest*>& family, std::string* error) {
  assert(error);
  for (const Manifest* m : family)
    for (const StateCheck& c : m->states) {
      const uint32_t key = context_key(c.ctx, c.bank, c.address);
      const std::string head = "surface " + m->name + ": " + key_text(key) + ": the 'state' line ";
      const TraceState* s = trace.find(key);
      if (!s) {
        *error = head + "names no state of the trace (" + where(m->at(c.line)) + ")";
        return 0;
      }
      const Known& v = c.db ? s->db : s->d;
      // An unknown value fails too, whatever number it holds.
      if (v.known && v.value == c.value) continue;
      const int digits = c.db ? 2 : 4;
      *error = head + "says " + (c.db ? "DB" : "D") + " = $" + hex(c.value, digits) + ", the trace finds " +
               (v.known ? prefixed_hex("$", v.value, digits) : std::string("unknown")) + " (" + where(m->at(c.line)) + ")" +
               trace.path(key);
      return 0;
    }
  return 1;
}

}  // namespace recomp
