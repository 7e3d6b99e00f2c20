// The control-flow trace of the re-entry surfaces: the image's code decoded from the manifests'
// entries, carrying M and X through branches, calls and returns. Its states become the cases of
// the shards marked traced; every count and fact of the manifests then checks them.
//
// Rules. A state is (PB, PC, context). A conditional branch continues at its target and after
// it; BRA, BRL, JMP and JML at their target only; REP and SEP in the new context. JSR and JSL
// call a routine (target, context) and continue after the call in each context in which that
// routine returns by RTS (for JSR) or RTL (for JSL); RTS, RTL and RTI end a routine. A skip
// site continues at its target too; an indirect site calls or jumps to each of its targets. A
// call outside the image's ROM continues as its 'call' line (of the call, or of its target in
// work RAM) says. XCE, PLP, TCS, TXS, BRK, COP, WAI, STP, an indirect transfer without a site and
// code outside the ROM stop the trace.
//
// Each state also carries the stack depth since its routine's entry. Where the call model may
// not hold (a return of the wrong kind, a pull below the entry, a return at a depth other than
// 0, two arrivals at one state with different depths) the trace keeps a place for the report;
// the keys do not depend on them. Worklists run in key order, so the trace does not depend on
// the order of manifests or lines.
//
// Values. A second pass carries D, DB, the accumulator where an immediate load set it, and the
// bytes pushed since the routine's entry, each a constant, the value at the routine's entry, or
// unknown: LDA # sets A (its low byte under M = 1), any other write of A makes it unknown; TCD
// takes A; PHK, PHB, PHD, PHA and PEA push what they name, other pushes unknown bytes; PLB and PLD
// take the pulled bytes; MVN and MVP set DB to their destination bank. A routine's exits leave D
// and DB unchanged, constant or unknown, and its callers go on with that; a call out of the ROM
// leaves them unknown unless its 'call' line says the callee keeps them (which check_keeps then
// shows on the callee's own cases), a skip site keeps them. A routine's entry values are the join
// over its callers and its 'entry' lines; where arrivals differ the value is unknown. The keys do
// not depend on the values.
//
// Files: src/trace.cpp the trace (trace_keys), src/trace_seed.cpp the missing seed's search,
// src/trace_checks.cpp check_trace and check_states, src/trace_report.cpp the report;
// check_keeps is in src/keeps.cpp.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "recomp/manifest.h"
#include "recomp/walk.h"

namespace recomp {

// A register value at a key: a constant, or unknown.
struct Known {
  bool known = false;
  uint16_t value = 0;
  bool operator==(const Known& o) const { return known == o.known && (!known || value == o.value); }
};

// What a routine's exits leave in D or DB.
struct ExitValue {
  enum What : uint8_t { None, Unchanged, Const, Unknown } what = None;  // None: it never returns
  uint16_t value = 0;
};

struct TraceState {
  uint32_t key = 0;
  uint8_t bank = 0;
  uint16_t address = 0;
  Context ctx = Context::M0X0;
  uint8_t bytes[4] = {};
  uint8_t length = 0;
  bool entry = false;  // reached from an 'entry' line
  uint32_t from = 0;   // otherwise the key of the state it was first reached from
  Known d, db;         // before the instruction runs
};

struct TraceRoutine {
  uint32_t entry = 0;            // key of its first instruction
  uint32_t rts = 0, rtl = 0;     // contexts it returns in by RTS and by RTL, bit per Context
  ExitValue d, db;
};

// A place where the call model may not hold.
struct TracePlace {
  uint32_t key = 0;
  std::string what;
};

// A call out of the image's ROM that the trace went past as its 'call' line says.
struct TraceCallOut {
  uint32_t site = 0;        // key of the JSR or JSL
  uint32_t target = 0;      // the callee's key: its address under the call's context
  bool long_call = false;   // JSL: the callee returns by RTL, else by RTS
  const Manifest* manifest = nullptr;
  const CallOut* line = nullptr;
};

struct Trace {
  std::vector<const Manifest*> family;  // the manifests traced
  std::vector<TraceState> states;      // by key
  std::vector<TraceRoutine> routines;  // by entry key
  std::vector<TracePlace> places;      // by key, then text
  std::vector<std::pair<const Manifest*, const Entry*>> entries;  // by key
  std::vector<TraceCallOut> calls_out;  // by call, then target
  // Where the report went ("" for none), and the line of each traced page's section in it, by
  // bank << 16 | page.
  std::string report_path;
  std::map<uint32_t, int> report_lines;

  const TraceState* find(uint32_t key) const;
  // " reached from 00:8120 M0X0 <- 00:8100 M0X0 <- entry 00:8000 M0X0 (file:line)", up to eight steps.
  std::string path(uint32_t key) const;
};

// One trace over the entries of every manifest of `family` (the re-entry manifests of the run).
// 1, or 0 with "surface NAME: BB:AAAA CTX: what (file:line); reached from ...".
int trace_keys(const std::vector<const Manifest*>& family, const Image& image, Trace* out, std::string* error);

// The first key of a traced shard's span or range line: a seed that the trace may lack.
struct TraceSeed {
  const Manifest* manifest = nullptr;
  const Block* shard = nullptr;
  uint32_t key = 0;
  std::string first;  // the key: "00:90CC M0X0"
  int line = 0;       // of the span or range line
  std::string what;   // "span M0X0 90CC-93FE", "range M0X0 8B26-8B4C"
};

// Where keys that the manifests state and the trace does not reach (`missing`) would be reached
// from: among the first keys of the traced shards' span and range lines that the trace does not
// reach, the one from which alone a trace reaches one of them and which none of the others
// reaches (the first by key). 1 with it in `out`; 0 when there is none.
int trace_missing_seed(const Trace& trace, const Image& image, const std::vector<uint32_t>& missing, TraceSeed* out);

// Every state on a page of a family manifest's shard that is not traced is a key of that surface.
int check_trace(const Trace& trace, const std::vector<SurfaceCases>& walked, std::string* error);

// Every 'state' line of the family holds: its key is a state of the trace and the trace carries
// that constant there. 1, or 0 naming the key, the register, the value found and the path.
int check_states(const Trace& trace, const std::vector<const Manifest*>& family, std::string* error);

// Every call out of the ROM whose 'call' line says the callee keeps D or DB: a walked surface
// holds the callee's key, and its cases from there, followed through branches, jumps, skips and
// proved targets (a handler site as its plain instruction), reach only keys of that surface and
// end only in returns of the call's kind, each at the stack depth of the entry with the registers
// named as they were at the entry. 1, or 0 naming the call line, the return or key at fault and
// its path from the callee's entry.
int check_keeps(const Trace& trace, const std::vector<SurfaceCases>& walked, std::string* error);

// The report: per traced page its keys as maximal runs per context and the runs of keys with a
// known D or DB, the calls out of the ROM, each routine's exit contexts and exit D and DB, and the
// places where the call model may not hold. `page_lines`, when given, receives the line of each
// traced page's section (by bank << 16 | page).
std::string trace_report(const Trace& trace, const std::vector<const Manifest*>& family,
                         std::map<uint32_t, int>* page_lines = nullptr);


}  // namespace recomp
