// The trace report: the traced pages' runs and known values, the calls out of the ROM, the
// routines and the places where the call model may not hold.
#include "recomp/trace.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "trace_internal.h"

namespace recomp {

namespace {

// Builds a plain-text report by appending to one string: a summary, the entries, a section for
// each traced page, then the calls out, the routines and the doubtful places. Within a page the
// states are gathered once, then scanned per context to join adjacent ones into runs, first by
// address alone, then also by equal known D or DB. Because the text only grows, counting its
// newlines tells on which line a page heading will land.
int line_count(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

std::string exit_text(const ExitValue& v, int digits) {
  switch (v.what) {
    case ExitValue::Unchanged: return "unchanged";
    case ExitValue::Const: return hex(v.value, digits);
    default: return "unknown";
  }
}

}  // namespace

std::string trace_report(const Trace& trace, const std::vector<const Manifest*>& family,
                         std::map<uint32_t, int>* page_lines) {
  std::string out = "# The trace of the re-entry surfaces: " + std::to_string(trace.entries.size()) + " entries, " +
                    std::to_string(trace.states.size()) + " states, " + std::to_string(trace.routines.size()) +
                    " routines, " + std::to_string(trace.places.size()) +
                    " places where the call model may not hold.\n";
  out += "\n# Entries\n";
  for (const auto& [m, e] : trace.entries)
    out += "entry " + key_text(entry_key(*e)) + " of surface " + m->name + "  # " + e->reason + "\n";
  // The traced pages in address order.
  std::vector<std::pair<const Manifest*, const Block*>> pages;
  for (const Manifest* m : family)
    for (const Block& b : m->shards)
      if (b.traced) pages.push_back({m, &b});
  // Bank above start address gives one number to compare, so pages of different surfaces are
  // ordered by address, not grouped by manifest.
  std::sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) {
    return (uint32_t(a.second->bank) << 16 | a.second->lo) < (uint32_t(b.second->bank) << 16 | b.second->lo);
  });
  for (const auto& page : pages) {
    // Plain names rather than a structured binding: the lambdas below capture them.
    const auto* m = page.first;
    const auto* b = page.second;
    std::vector<const TraceState*> keys;
    // Both bounds are inclusive. The scans below keep the order of trace.states and join
    // neighbours only if the states of one context come in ascending address order.
    for (const TraceState& s : trace.states)
      if (s.bank == b->bank && s.address >= b->lo && s.address <= b->hi) keys.push_back(&s);
    out += "\n";
    if (page_lines) (*page_lines)[uint32_t(b->bank) << 16 | b->lo] = line_count(out) + 1;
    out += "# Page " + addr_text(b->bank, b->lo) + " of surface " + m->name + ": " + std::to_string(keys.size()) +
           " keys\n";
    for (int c = 0; c < kContexts; ++c) {
      // Maximal runs: each next key starts where the one before ends.
      const TraceState* first = nullptr;
      const TraceState* last = nullptr;
      unsigned count = 0;
      auto flush = [&] {
        if (!first) return;
        // The end shown is where the last state starts, not its last byte; a run of one state
        // shows no range.
        out += std::string("run ") + context_name(Context(c)) + " " + addr_text(b->bank, first->address) +
               (last != first ? prefixed_hex("-", last->address, 4) : std::string()) + " keys " + std::to_string(count) +
               "\n";
      };
      for (const TraceState* s : keys) {
        if (int(s->ctx) != c) continue;
        // States at $8000 (length 2) and $8002 (length 3) join; one at $8006 starts a new run,
        // since $8005 was expected. The 32-bit sum keeps a state that ends at $10000 from joining
        // address 0.
        if (last && uint32_t(last->address) + last->length == s->address) {
          last = s;
          ++count;
          continue;
        }
        flush();
        first = last = s;
        count = 1;
      }
      // The loop writes a run only when the next one starts, so the last is still pending here.
      // Without keys in this context, first is null and nothing is written.
      flush();
    }
    // Runs of keys, laid end to end, that carry one known D (or DB).
    for (const bool db : {false, true})
      for (int c = 0; c < kContexts; ++c) {
        const TraceState* first = nullptr;
        const TraceState* last = nullptr;
        auto value = [&](const TraceState* s) { return db ? s->db : s->d; };
        auto flush = [&] {
          if (!first) return;
          out += std::string("state ") + context_name(Context(c)) + " " + addr_text(b->bank, first->address) +
                 (last != first ? prefixed_hex("-", last->address, 4) : std::string()) + (db ? " DB " : " D ") +
                 hex(value(first).value, db ? 2 : 4) + "\n";
        };
        for (const TraceState* s : keys) {
          // A skipped unknown state leaves last alone but still splits the run, as the next known
          // state no longer starts where last ends.
          if (int(s->ctx) != c || !value(s).known) continue;
          if (last && uint32_t(last->address) + last->length == s->address && value(s) == value(first)) {
            last = s;
            continue;
          }
          flush();
          first = last = s;
        }
        flush();
      }
  }
  out += "\n# Calls out of the ROM, as their 'call' lines say\n";
  for (const TraceCallOut& c : trace.calls_out) {
    assert(c.manifest && c.line);
    out += "call " + key_text(c.site) + " to " + key_text(c.target) + ": returns " + contexts_text(c.line->returns);
    if (c.line->keeps)
      out += std::string("; keeps") + (c.line->keeps & kKeepD ? " D" : "") + (c.line->keeps & kKeepDb ? " DB" : "");
    out += " (surface " + c.manifest->name + ", line " + std::to_string(c.line->line) + ")\n";
  }
  out += "\n# Routines, the contexts they return in, and the D and DB their exits leave\n";
  for (const TraceRoutine& r : trace.routines) {
    out += "routine " + key_text(r.entry) + ":";
    if (!r.rts && !r.rtl) out += " never returns";
    if (r.rts) out += " RTS " + contexts_text(r.rts);
    if (r.rts && r.rtl) out += ";";
    if (r.rtl) out += " RTL " + contexts_text(r.rtl);
    // With both return masks empty there is no exit to describe, so D and DB are left out.
    if (r.rts || r.rtl) out += "; exit D " + exit_text(r.d, 4) + ", DB " + exit_text(r.db, 2);
    out += "\n";
  }
  out += "\n# Places where the call model may not hold\n";
  for (const TracePlace& p : trace.places) out += key_text(p.key) + ": " + p.what + "\n";
  return out;
}

}  // namespace recomp
