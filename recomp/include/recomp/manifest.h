// Surface manifests: the plain-text parameter block and key runs of one generated surface.
//
// One directive per line; '#' starts a comment; texts are in double quotes. Addresses are
// hexadecimal, written BB:AAAA (bank and address) where a bank is needed and AAAA after it.
//
//   surface NAME                       its name, and the prefix of its plain-site forwards
//   family reentry|rom_wide|step       paged shards with membership tests, paged shards, or one
//   step NAME                          step function (family step)
//   membership NAME                    its membership test (family step, optional)
//   default "TEXT"                     failure text of a key without a case
//   check bytes "TEXT"                 every case first compares its instruction bytes in work
//                                      RAM with the translated ones and fails with TEXT at its
//                                      own address (surfaces of banks $7E-$7F only)
//   copy 7E:SSSS-EEEE from BB:AAAA     those work-RAM bytes are the image's bytes from BB:AAAA on
//                                      (one LoROM bank, $8000-$FFFF), as the game copies them;
//                                      every stretch in banks $7E-$7F lies in a copy
//   keys [CTX] N                       total keys of the surface (or of one context)
//   duals N                            addresses that are keys under more than one context
//   outside family|surface NAME keys N keys that the named surfaces do not hold
//   same surface NAME BB:SSSS-EEEE     both surfaces hold exactly the same keys in the range
//                                      (checked after every walk; with the shard counts of both
//                                      this states an equal page, a subset or a superset)
//   shares NAME [BB:SSSS-EEEE...]      this surface and surface NAME hold exactly the same keys
//                                      (within the ranges, when given; every key of this surface
//                                      then lies in one), each with the same case: the same
//                                      compared bytes, the same run-time operand, the same special
//                                      site and the same translation (checked after every walk)
//   sites from NAME                    the special sites of surface NAME's own lines whose address
//                                      lies in one of this surface's shards are this surface's too
//                                      (kind, handler or predicate, expected bytes, targets, reason),
//                                      checked as its own; an own site at such a key is an error
//                                      (not for family step). Both lines need NAME's manifest in
//                                      the same run.
//   check targets                      constant targets inside the surface, and every member of a
//                                      proved set, must be keys of the same context. Whatever the
//                                      line, a constant target of a shard's case (family reentry or
//                                      rom_wide) lies on a page of the list of generated surfaces
//                                      or in bank $7E
//   shard BB:PPPP [keys N] [traced]    a 1 KB page; indented: keys [CTX] N, span CTX LO HI, and
//     range CTX SSSS-EEEE [keys N]     SSSS and EEEE are CTX keys, every CTX key of the shard lies
//                                      in a range of CTX (when it has any), N keys if given
//     none SSSS-EEEE                   no key of any context starts there
//                                      traced: the shard's keys are the trace's states on its page
//                                      (family reentry); no stretch part lies in it. A key that the
//                                      shard's lines state (span and range ends, the keys of its
//                                      expect, site and dual lines, its counts) and the trace does
//                                      not reach stops the build with a list of what is missing
//   entry BB:AAAA CTX [D HHHH] [DB HH] # reason
//                                      the trace starts here (family reentry, in one of its shards),
//                                      with these D and DB (unknown when not given)
//   state BB:AAAA CTX D HHHH # reason  the trace carries this D (or 'DB HH' this data bank) to the
//                                      key, whatever the path; an unknown value fails too
//   call BB:AAAA CTX returns CTX... [keeps D|DB...] # reason
//                                      the JSR or JSL there leaves the image's ROM; the trace goes
//                                      on after it in these contexts. An address in work RAM
//                                      (banks $7E-$7F) names the target instead: every CTX call
//                                      of it goes on so. keeps: the callee returns D (DB) as it
//                                      found it, so the trace carries the caller's value past the
//                                      call (otherwise it is unknown after it); a surface of the
//                                      run must hold the callee's code, and every path of its
//                                      cases from the target to a return of the call's kind must
//                                      leave the named registers and the stack as it found them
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
//                                      (dual, expect and the site lines also name keys of traced
//                                      shards: "in a stretch part" below means "or a traced shard")
//   expect BB:AAAA CTX HH...           an ordinary key that holds these instruction bytes
//   site BB:AAAA CTX handler NAME expect HH... # reason
//                                      a special site's expected bytes are exactly its instruction
//                                      (its length under CTX); a byte written ?? matches any value,
//                                      one written HH|HH... any of the values listed (an opcode so
//                                      written takes the same length under CTX for each value)
//   high-first BB:AAAA CTX expect HH... # reason
//   indirect BB:AAAA CTX expect HH... targets TTTT... fail "TEXT" [domain [even] LO HI "TEXT"] # reason
//   operand BB:AAAA CTX expect HH # reason
//                                      a self-modified operand: the case compares the opcode HH
//                                      alone and reads the operand from work RAM each time it runs
//                                      (immediates and the abs, abs,X and abs,Y data forms)
//   skip BB:AAAA CTX if NAME to TTTT expect HH... # reason
//                                      the case asks the hand-written predicate
//                                      int NAME(const StaticCore* core), defined once in the
//                                      product, first: non-zero, PC := TTTT (a key of the same
//                                      context; PB kept), one instruction counted, nothing else
//                                      changed and no bus access; zero, the plain case
//   nocycle CTX BB:SSSS-EEEE [keys N]  keys left out of the cycle table; no other surface of the
//                                      run may give them an entry
//   cycles N                           the run's cycle table (every surface's keys together) holds
//   cycles BB [CTX] N                  N entries, N of bank BB (of one context), N of value V;
//   cycles value V N                   stated by one manifest of the run and checked after every
//                                      walk. The banks, the values and a bank's contexts, when
//                                      stated, add up to the total (the bank's)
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
// A handler site's game instruction is emitted once per key as plain_BB_AAAA_CTX, whichever
// surfaces name a handler there (their expected bytes must agree); SURFACE_plain_BB_AAAA_CTX
// forwards to it for each such surface.
//
// The loader refuses a manifest until its own totals agree; every error names file:line. With an
// image, before anything is traced, the first line of each manifest that states instruction bytes
// (an 'expect' or an own special site; ?? bytes aside) must find them in the image, or the image is
// taken for another one.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <map>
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

// A range of one context's keys in a shard.
struct KeyRange {
  Context ctx = Context::M0X0;
  uint16_t lo = 0, hi = 0;
  Stated keys;
  int line = 0;
};

// Addresses of a shard where no key starts.
struct NoKeys {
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
  bool traced = false;  // a shard whose keys come from the trace
  std::vector<KeyRange> ranges;
  std::vector<NoKeys> nones;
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

// Values as the generated case list numbers the special cases (0 is a plain case).
enum class SiteKind : uint8_t { Handler = 1, HighFirst = 2, Indirect = 3, Skip = 4, Operand = 5 };

struct Site {
  SiteKind kind = SiteKind::Handler;
  uint8_t bank = 0;
  uint16_t address = 0;
  Context ctx = Context::M0X0;
  std::vector<uint8_t> expect;  // 0 where the manifest writes ??; else the first value it lists
  uint8_t expect_any = 0;       // bit i: byte i is ?? and matches any value
  std::vector<std::vector<uint8_t>> expect_also;  // per byte: the further values of "HH|HH"
  std::string handler;
  std::vector<uint16_t> targets;
  std::string fail_text;
  bool has_domain = false;
  bool domain_even = false;
  uint16_t domain_lo = 0, domain_hi = 0;
  std::string domain_text;
  std::string predicate;  // skip: int NAME(const StaticCore*)
  uint16_t skip_to = 0;
  std::string reason;
  int line = 0;
  // A site taken from another surface ('sites from'): its line there, and the importing line.
  std::string from;  // that surface's name; empty for an own line
  SourceLine origin;
  int via_line = 0;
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

// Where the trace starts.
struct Entry {
  uint8_t bank = 0;
  uint16_t address = 0;
  Context ctx = Context::M0X0;
  bool has_d = false, has_db = false;
  uint16_t d = 0;
  uint8_t db = 0;
  std::string reason;
  int line = 0;
};

// A register value that the trace must carry to a key.
struct StateCheck {
  uint8_t bank = 0;
  uint16_t address = 0;
  Context ctx = Context::M0X0;
  bool db = false;  // the data bank; else D
  uint16_t value = 0;
  std::string reason;
  int line = 0;
};

// What a callee returns as it found it ('keeps').
constexpr uint8_t kKeepD = 1, kKeepDb = 2;

// A call that leaves the image's ROM, with the contexts it comes back in.
struct CallOut {
  uint8_t bank = 0;
  uint16_t address = 0;
  Context ctx = Context::M0X0;
  uint32_t returns = 0;  // bit per Context
  uint8_t keeps = 0;     // kKeepD | kKeepDb
  bool target = false;   // BB:AAAA is the target of the calls (work RAM), not a call
  std::string reason;
  int line = 0;
};

// Work-RAM bytes that the game copies from the image: bank:lo-hi from src_bank:src.
struct Copy {
  uint8_t bank = 0;
  uint16_t lo = 0, hi = 0;
  uint8_t src_bank = 0;
  uint16_t src = 0;
  int line = 0;
};

struct SameSurface {
  std::string name;
  uint8_t bank = 0;
  uint16_t lo = 0, hi = 0;
  int line = 0;
};

struct SitesFrom {
  std::string name;
  int line = 0;
};

// An address range of one bank.
struct BankRange {
  uint8_t bank = 0;
  uint16_t lo = 0, hi = 0;
};

struct Shares {
  std::string name;
  std::vector<BankRange> ranges;  // empty: the whole surface
  int line = 0;
};

// The run's cycle table as a manifest states it ('cycles' lines).
struct CycleCounts {
  Stated entries;
  std::map<uint8_t, Stated> banks;
  std::map<uint8_t, std::array<Stated, kContexts>> bank_contexts;
  std::map<unsigned, Stated> values;
  bool given() const { return entries.given() || !banks.empty() || !bank_contexts.empty() || !values.empty(); }
};

struct Manifest {
  std::string path;
  std::string name;
  Family family = Family::Reentry;
  int family_line = 0;
  std::string step_name;
  std::string membership_name;
  std::string default_text;
  std::string check_text;  // 'check bytes': the text of a changed byte; empty: no byte check
  int check_line = 0;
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
  std::vector<SameSurface> same;
  std::vector<SitesFrom> sites_from;
  std::vector<Shares> shares;
  std::vector<Entry> entries;
  std::vector<StateCheck> states;
  std::vector<CallOut> calls;
  std::vector<Occurs> occurs;  // in manifest order, each line after the one it narrows down
  std::vector<Copy> copies;
  CycleCounts cycles;

  SourceLine at(int line) const { return {path, line}; }
};

// Parses `text` (named `path` in messages) and checks its own totals. 1, or 0 with the first
// error as "path:line: reason" in `error`.
int manifest_parse(const std::string& path, const std::string& text, Manifest* out, std::string* error);
int manifest_load(const std::string& path, Manifest* out, std::string* error);

// Once every manifest of the run is loaded: each 'sites from' takes the named surface's own sites
// into the manifest. 1, or 0 naming the unknown surface, a clash with an own line (both lines) or
// an imported site outside the manifest's parts.
int import_sites(const std::vector<Manifest*>& run, std::string* error);

// Where a site is stated: "file:line", or for an imported one "file:line via file:line".
std::string site_where(const Manifest& m, const Site& s);

// The site's expected bytes as the manifest writes them: "?? 22".
std::string site_bytes_text(const Site& s);
// True when the instruction bytes `bytes` (at least as many as the site expects) match.
bool site_bytes_match(const Site& s, const uint8_t* bytes);

// True when a part of the manifest's stretches holds the address under the context, or a traced
// shard holds the address.
bool manifest_covers(const Manifest& m, uint8_t bank, uint16_t address, Context c);

// True for the banks of work RAM, $7E and $7F.
inline bool wram_bank(uint8_t bank) { return bank == 0x7E || bank == 0x7F; }

// The manifest's copy that holds the work-RAM address, or null.
const Copy* manifest_copy(const Manifest& m, uint8_t bank, uint16_t address);

// The manifest's shard that holds the address, or null.
const Block* manifest_shard(const Manifest& m, uint8_t bank, uint16_t address);

}  // namespace recomp
