// Surface manifests: the plain-text parameter block and key runs of one generated surface.
//
// One directive per line; '#' starts a comment; texts are in double quotes. Addresses are
// hexadecimal, written BB:AAAA (bank and address) where a bank is needed and AAAA after it.
//
//   surface NAME                       output folder and symbol prefix of plain-site functions
//   family reentry|rom_wide|step       paged shards with membership tests, paged shards, or one
//   step NAME                          step function (family step)
//   membership NAME                    its membership test (family step, optional)
//   default "TEXT"                     failure text of a key without a case
//   keys [CTX] N                       total keys of the surface (or of one context)
//   duals N                            addresses that are keys under more than one context
//   outside family|surface NAME keys N keys that the named surfaces do not hold
//   check targets                      constant targets inside the surface must be its keys
//   shard BB:PPPP [keys N]             a 1 KB page; indented: keys [CTX] N, span CTX LO HI
//   window BB:SSSS-EEEE [keys N] [group NAME]
//                                      counts over an address range; members as for shard
//   group NAME [keys N]                totals over its windows; indented: keys CTX N
//   stretch BB:SSSS-EEEE [keys N] [runs on BB:AAAA]
//                                      instructions laid end to end; indented parts:
//     CTX SSSS[-EEEE] [keys N]         one context part of the stretch, in address order
//   run CTX BB:SSSS[-EEEE] [keys N] [runs on BB:AAAA]
//                                      a stretch of one part
//                                      runs on: the last instruction falls through to that key
//   dual BB:AAAA CTX CTX...            an address that is a key under each context
//   expect BB:AAAA CTX HH...           an ordinary key that holds these instruction bytes
//   site BB:AAAA CTX handler NAME expect HH... # reason
//   high-first BB:AAAA CTX expect HH... # reason
//   indirect BB:AAAA CTX expect HH... targets TTTT... fail "TEXT" [domain [even] LO HI "TEXT"] # reason
//   nocycle CTX BB:SSSS-EEEE [keys N]  keys left out of the cycle table
//   occurs [in GROUP] [KIND,...] [WIDTH...] [FORM...] [$VALUE] N
//                                      N cases of these kinds, widths, operand forms and immediate
//                                      value, over the surface or the windows of GROUP; a condition
//                                      left out holds for every case. Indented lines of the same
//                                      form (without 'in', and without a width or value that the
//                                      line states) narrow it down, do not overlap, and add up to N.
//     WIDTH: 16-bit or 8-bit (the kind's own operand width), m16, m8 (accumulator), x16, x8 (index)
//     FORM: imm, A, implied, dp, dp,X, dp,Y, (dp), (dp,X), (dp),Y, [dp], [dp],Y, abs, abs,X,
//           abs,Y, long, long,X, sr,S, (sr,S),Y, rel, addr, (addr), (addr,X), [addr], block, or
//           mem for every data-address form; several forms count together
//
// The loader refuses a manifest until its own totals agree; every error names file:line.
#pragma once
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "recomp/opcodes.h"

namespace recomp {

enum class Family : uint8_t { Reentry, RomWide, Step };
const char* family_name(Family f);

struct SourceLine {
  std::string file;
  int line = 0;
};
std::string where(const SourceLine& at);  // "file:line"

// A count stated by the manifest; `line` 0 means not stated.
struct Stated {
  uint32_t value = 0;
  int line = 0;
  bool given() const { return line != 0; }
};

constexpr int kContexts = 8;  // indexed by Context value

struct Span {
  uint16_t lo = 0, hi = 0;
  int line = 0;
};

// Count checks over an address range of one bank: a shard page or a window.
struct Block {
  uint8_t bank = 0;
  uint16_t lo = 0, hi = 0;
  Stated keys;
  Stated ctx_keys[kContexts];
  Span spans[kContexts];
  std::string group;  // the group a window counts towards, or the name of a group
  int line = 0;
};

struct Part {
  Context ctx = Context::M0X0;
  uint16_t first = 0, last = 0;
  Stated keys;
  int line = 0;
};

struct Stretch {
  uint8_t bank = 0;
  uint16_t first = 0, last = 0;
  std::vector<Part> parts;
  Stated keys;
  bool runs_on = false;  // the last instruction falls through to the key at on_bank:on_address
  uint8_t on_bank = 0;
  uint16_t on_address = 0;
  int line = 0;
};

enum class SiteKind : uint8_t { Handler, HighFirst, Indirect };

struct Site {
  SiteKind kind = SiteKind::Handler;
  uint8_t bank = 0;
  uint16_t address = 0;
  Context ctx = Context::M0X0;
  std::vector<uint8_t> expect;
  std::string handler;
  std::vector<uint16_t> targets;
  std::string fail_text;
  bool has_domain = false;
  bool domain_even = false;
  uint16_t domain_lo = 0, domain_hi = 0;
  std::string domain_text;
  std::string reason;
  int line = 0;
};

struct Dual {
  uint8_t bank = 0;
  uint16_t address = 0;
  std::vector<Context> contexts;
  int line = 0;
};

// Instruction bytes of an ordinary key (a call, a block move) that the manifest checks.
struct Expect {
  uint8_t bank = 0;
  uint16_t address = 0;
  Context ctx = Context::M0X0;
  std::vector<uint8_t> bytes;
  int line = 0;
};

struct NoCycle {
  Context ctx = Context::M0X0;
  uint8_t bank = 0;
  uint16_t lo = 0, hi = 0;
  Stated keys;
  int line = 0;
};

// The cases an 'occurs' line counts; a condition left unset holds for every case.
struct CaseFilter {
  std::bitset<kKinds> kinds;  // none set: every kind
  uint32_t forms = 0;         // bit per Form; 0: every form
  uint8_t width = 0;          // the kind's own operand width, 16 or 8; 0: any
  uint8_t m_width = 0, x_width = 0;
  bool has_value = false;
  uint16_t value = 0;  // immediate operand
  bool operator==(const CaseFilter&) const = default;
};

// True when the filter counts the instruction (its four bytes) under the context.
bool filter_counts(const CaseFilter& f, const uint8_t* bytes, Context c);
// True when some instruction under some context is counted by both (by `a` at all when b is a).
bool filters_overlap(const CaseFilter& a, const CaseFilter& b);

struct Occurs {
  CaseFilter filter;  // with the conditions of the line it narrows down
  std::string text;   // kinds, widths, forms and value for messages: "LDA 16-bit abs"
  std::string group;  // counted over this group's windows; empty: the whole surface
  uint32_t count = 0;
  int parent = -1;  // index of the line it narrows down, or -1
  int line = 0;
};

struct Outside {
  bool is_family = false;
  std::string name;
  uint32_t keys = 0;
  int line = 0;
};

struct Manifest {
  std::string path;
  std::string name;
  Family family = Family::Reentry;
  int family_line = 0;
  std::string step_name;
  std::string membership_name;
  std::string default_text;
  Stated keys;
  Stated ctx_keys[kContexts];
  Stated duals;
  bool check_targets = false;
  std::vector<Block> shards;
  std::vector<Block> windows;
  std::vector<Block> groups;
  std::vector<Stretch> stretches;
  std::vector<Dual> dual_list;
  std::vector<Site> sites;
  std::vector<Expect> expects;
  std::vector<NoCycle> nocycles;
  std::vector<Outside> outside;
  std::vector<Occurs> occurs;  // in manifest order, each line after the one it narrows down

  SourceLine at(int line) const { return {path, line}; }
};

// Parses `text` (named `path` in messages) and checks its own totals. 1, or 0 with the first
// error as "path:line: reason" in `error`.
int manifest_parse(const std::string& path, const std::string& text, Manifest* out, std::string* error);
int manifest_load(const std::string& path, Manifest* out, std::string* error);

}  // namespace recomp
