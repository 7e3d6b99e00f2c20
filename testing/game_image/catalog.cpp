/*
 * Numbers pairs of an opcode and an immediate value as categories, the id being the index in
 * cats_. The constructor fills all_ from the opcode table, intern() finds or adds a pair, and
 * middle() filters all_ down to what may stand inside a gap, once per context mask. A pair first
 * interned after construction gets an id but does not enter all_, so middle() does not offer it.
 */
#include "catalog.h"

#include <string>

#include "recomp/walk.h"

namespace game_image {

using recomp::Mode;

bool kind_branches(Kind k) {
  switch (k) {
    case Kind::BPL: case Kind::BMI: case Kind::BVC: case Kind::BVS: case Kind::BCC: case Kind::BCS: case Kind::BNE:
    case Kind::BEQ:
      return true;
    default: return false;
  }
}

namespace {

bool immediate(Mode m) { return m == Mode::ImmM || m == Mode::ImmX || m == Mode::Imm8; }

// Kinds that only fixed places hold.
bool kept_for_fixed_places(Kind k) {
  // JMP is absent, so its direct form stays available; middle() drops the indirect forms by their
  // mode.
  switch (k) {
    case Kind::BRK: case Kind::COP: case Kind::WAI: case Kind::STP: case Kind::XCE: case Kind::TCS: case Kind::TXS:
    case Kind::TCD: case Kind::PLP: case Kind::PHP: case Kind::PLD: case Kind::PHD: case Kind::PEA: case Kind::PEI:
    case Kind::PER: case Kind::RTI: case Kind::RTS: case Kind::RTL: case Kind::JML: case Kind::JSL: case Kind::JSR:
    case Kind::MVN: case Kind::MVP: case Kind::PLB: case Kind::PHB: case Kind::PHK: case Kind::SED: case Kind::WDM:
      return true;
    default: return false;
  }
}

}  // namespace

Catalog::Catalog() {
  // The immediate values that the manifests' 'occurs' lines name, and one value that none names.
  const uint16_t values[] = {0x10, 0x20, 0x30, 0x21, 0xFFFF, 0x0003};
  for (int op = 0; op < 256; ++op) {
    const recomp::OpcodeInfo& info = recomp::opcode_info(uint8_t(op));
    if (!immediate(info.mode)) {
      all_.push_back(intern(uint8_t(op), 0));
      continue;
    }
    if (info.kind == Kind::REP || info.kind == Kind::SEP) {
      for (uint16_t v : {0x10, 0x20, 0x30, 0x21}) all_.push_back(intern(uint8_t(op), v));
      continue;
    }
    for (uint16_t v : values) all_.push_back(intern(uint8_t(op), v));
  }
}

int Catalog::intern(uint8_t op, uint16_t value) {
  const uint32_t key = uint32_t(op) << 16 | value;
  // The size is only a tentative id: insert() keeps the old one when the key exists. Growing cats_
  // may move its elements, so a reference from at() must not be held across intern().
  auto [it, fresh] = index_.insert({key, int(cats_.size())});
  if (fresh) {
    Category c;
    c.op = op;
    c.value = value;
    c.kind = recomp::opcode_info(op).kind;
    c.mode = recomp::opcode_info(op).mode;
    cats_.push_back(c);
  }
  return it->second;
}

// Both value bytes are written whatever the instruction's length, so callers take only length() of
// them. A branch with value 0 has displacement 0 and leads to the next instruction.
void Catalog::bytes(int id, uint8_t out[4]) const {
  const Category& c = cats_[size_t(id)];
  out[0] = c.op;
  out[1] = uint8_t(c.value);
  out[2] = uint8_t(c.value >> 8);
  out[3] = 0;
}

unsigned Catalog::length(int id, Context c) const { return recomp::instruction_length(cats_[size_t(id)].op, c); }

unsigned Catalog::cycles(int id, Context c) const { return recomp::instruction_cycles(cats_[size_t(id)].op, c); }

const std::vector<int>& Catalog::middle(uint8_t ctxs) {
  auto it = middle_.find(ctxs);
  if (it != middle_.end()) return it->second;
  // References into a std::map survive later insertions, so a returned list stays valid when other
  // masks are added.
  std::vector<int>& out = middle_[ctxs];
  for (int id : all_) {
    const Category& cat = cats_[size_t(id)];
    if (kept_for_fixed_places(cat.kind)) continue;
    if (cat.mode == Mode::AbsInd || cat.mode == Mode::AbsIndX || cat.mode == Mode::AbsIndLong) continue;
    uint8_t b[4];
    bytes(id, b);
    bool ok = true;
    int len = -1;
    for (Context c : kContextList) {
      if (!(ctxs & ctx_bit(c))) continue;
      std::string why;
      if (!recomp::translatable(b, c, nullptr, &why)) ok = false;
      const int n = int(recomp::instruction_length(cat.op, c));
      // For M0X0 with M1X0, an immediate LDA is 3 bytes against 2 and drops out, while an
      // immediate LDX is 3 in both and stays.
      if (len >= 0 && n != len) ok = false;
      len = n;
      // REP and SEP keep the context; branches and jumps go to the next instruction.
      if (cat.kind == Kind::REP || cat.kind == Kind::SEP)
        ok = ok && recomp::successor_contexts(b, c) == ctx_bit(c);
    }
    if (ok) out.push_back(id);
  }
  return out;
}

}  // namespace game_image
