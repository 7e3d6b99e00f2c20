// The layout of the generated image: where each key of every surface starts, under which
// contexts, which instructions are fixed, and the stretches between them that the solver fills.
//
// Every manifest line that places keys becomes a segment (one context, instructions laid end to
// end from `first` to the one that starts at `last`); the traced pages get segments from the plan
// (plan.h). Segments of one context whose starts overlap form a chain. A chain's fixed start
// positions (segment ends, pinned instructions, the edges of every counted range) cut it into
// gaps: one or more instructions that the solver chooses, whose lengths add up to the gap's
// bytes. Chains of several contexts over the same bytes share their starts, and so their gaps.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "recomp/manifest.h"
#include "recomp/opcodes.h"

namespace game_image {

using recomp::Context;
using recomp::Kind;
using recomp::Manifest;

constexpr uint8_t ctx_bit(Context c) { return uint8_t(1u << unsigned(c)); }
constexpr Context kContextList[] = {Context::M0X0, Context::M0X1, Context::M1X0, Context::M1X1, Context::E};
std::string ctx_text(uint8_t mask);
inline uint32_t addr_key(uint8_t bank, uint16_t address) { return uint32_t(bank) << 16 | address; }

// The image offset of a code byte: LoROM banks $00-$0F, and bank $7E through the copy of
// 09:899A to 7E:2000. -1 where neither holds the address.
int image_offset(uint8_t bank, uint16_t address);

// The run's manifests, each by its surface name.
struct Run {
  std::vector<std::unique_ptr<Manifest>> manifests;
  int index(const std::string& name) const;  // -1 when absent
  const Manifest& at(int i) const { return *manifests[size_t(i)]; }
};
int run_load(const std::vector<std::string>& paths, Run* out, std::string* error);

// What the instruction at a fixed start must be.
enum class Role : uint8_t {
  Free,      // any instruction that falls through and keeps its contexts
  Pinned,    // the bytes are given; `open` bytes are left to the operand filler
  Change,    // REP or SEP from each of its contexts into `to`
  Transfer,  // an unconditional transfer: RTS, RTL, JMP or BRA (to `target`)
  Branch,    // a conditional branch to `target`
  Call,      // JSR to `target`
};

// Which way a transfer goes where its role leaves it open.
enum class Way : uint8_t { Any, Return, Jump, Either };  // Either: a Change, or a jump to `target`

struct Fixed {
  Role role = Role::Free;
  Way way = Way::Any;          // Transfer: a return (RTS), or a jump to `target`
  std::vector<uint8_t> bytes;  // Pinned: the instruction
  uint8_t open = 0;            // Pinned: bit i set, byte i is chosen later
  std::vector<std::vector<uint8_t>> alternatives;  // Pinned: the further values that byte i may take
  Context to = Context::M0X0;  // Change
  int target = -1;             // Transfer, Branch, Call: the target in the same bank, if fixed
  uint8_t lengths = 0;         // Transfer: the lengths allowed (bit n), 0 for any
  bool stated = false;         // Pinned: a manifest line states it, not the generator's routines
  std::string why;
};

// One segment as a manifest line (or the plan) states it.
struct Segment {
  int surface = 0;
  uint8_t bank = 0;
  Context ctx = Context::M0X0;
  uint16_t first = 0, last = 0;
  int keys = -1;       // stated key count
  int next = -1;       // the address after its last instruction where a line fixes it
  bool falls = false;  // its last instruction falls through into the start that follows it
  bool leaves = false;  // the last part of a stretch that does not run on: it ends on a transfer
  std::string where;
};

// The instructions of one chain between two fixed starts; the first one may have a role.
// How a gap's last instruction goes on in one of its contexts.
constexpr int8_t kNoContext = -1;  // the gap has no key in the context
constexpr int8_t kTransfer = 8;    // by an unconditional transfer only
struct Gap {
  uint8_t bank = 0;
  uint8_t ctxs = 0;    // contexts of its keys: several where chains share the bytes
  uint16_t start = 0;  // its first instruction starts here
  int end = 0;         // and its last ends here (exclusive); -1 for an open length (a chain's tail)
  Fixed first;
  int8_t next[8] = {kNoContext, kNoContext, kNoContext, kNoContext, kNoContext, kNoContext, kNoContext, kNoContext};
  bool single = false;  // exactly one instruction: a fixed one, or the last of a chain
  int signature = -1;   // index in Layout::signatures
};

// What the keys of a gap count in, for one (surface, context) that holds them.
struct Member {
  int surface = 0;
  Context ctx = Context::M0X0;
  bool cycles = true;  // no 'nocycle' line leaves them out
  bool operator<(const Member& o) const {
    return surface != o.surface ? surface < o.surface : ctx != o.ctx ? ctx < o.ctx : cycles < o.cycles;
  }
  bool operator==(const Member& o) const = default;
};

struct Signature {
  uint8_t bank = 0;
  uint8_t ctxs = 0;
  std::vector<Member> members;
  std::vector<int> scopes;  // count scopes (Layout::scopes) that hold its keys
  std::vector<int> occurs;  // occurs lines (Layout::occurs) whose windows hold its keys
};

// A stated number of keys of one surface over an address range (of one context, or all).
struct Scope {
  int surface = 0;
  int bank = -1;  // -1: every bank of the surface
  uint16_t lo = 0, hi = 0xFFFF;
  std::vector<recomp::BankRange> ranges;  // a group's windows, in place of bank, lo and hi
  int ctx = -1;   // -1: every context
  bool cycles_only = false;  // a 'nocycle' range: counts only keys without a cycle entry
  int want = 0;
  std::string where;
};

// One 'occurs' line of a surface, with the windows of its group (empty: the whole surface).
struct OccursLine {
  int surface = 0;
  const recomp::Occurs* line = nullptr;
  std::vector<recomp::BankRange> windows;
  std::string where;
};

struct Layout {
  const Run* run = nullptr;
  std::vector<Segment> segments;
  std::vector<Gap> gaps;  // by bank, then start
  std::vector<Signature> signatures;
  std::vector<Scope> scopes;
  std::vector<OccursLine> occurs;
};

// The length of a fixed instruction's bytes under c: the stated bytes where its opcode is left
// open, else its opcode's length; 0 where no bytes are given.
unsigned fixed_bytes(const Fixed& f, Context c);

// The segments that the walked surfaces' stretches state.
void walked_segments(const Run& run, std::vector<Segment>* out);

// The instructions that the manifests fix (expect, site and operand lines), by address, with the
// contexts of their keys. Lines that disagree about one address are listed in `problems`.
void manifest_fixed(const Run& run, std::map<uint32_t, std::pair<uint8_t, Fixed>>* out,
                    std::vector<std::string>* problems);

// Builds the chains, gaps, signatures, scopes and occurs lines from `layout->segments` and the
// fixed instructions (by bank << 16 | address, with the contexts they hold). 1, or 0 with every
// inconsistency found in `problems`.
// The targets of the fixed branches, jumps and calls are instruction starts in the same contexts.
void target_starts(std::map<uint32_t, std::pair<uint8_t, Fixed>>* fixed);

int layout_build(Layout* layout, const std::map<uint32_t, std::pair<uint8_t, Fixed>>& fixed,
                 std::vector<std::string>* problems);

}  // namespace game_image
