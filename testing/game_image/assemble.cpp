/*
 * Turns one line of W65C816 text into bytes and strings such lines together as pinned entries of
 * the fixed map. assemble() derives candidate addressing modes from the operand's punctuation and
 * its count of hex digits, then takes the first opcode whose kind and mode both match. Code holds
 * a running address and context set: each call encodes at that address, merges with an entry
 * already pinned there and advances by the encoded length. Errors do not stop the chain; they
 * collect as text in the caller's problem list.
 */
#include "assemble.h"

#include <cctype>
#include <cstdlib>

#include "recomp/hex.h"

namespace game_image {

using recomp::Mode;

namespace {

// "$8F" -> 0x8F with the number of hex digits.
bool number(const std::string& s, size_t* at, uint32_t* value, int* digits) {
  if (*at >= s.size() || s[*at] != '$') return false;
  size_t i = *at + 1;
  uint32_t v = 0;
  int n = 0;
  // Leading zeros count, because assemble() picks the operand size by digits and not by value: $5B
  // gives the direct-page form, $005B the absolute one.
  while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) {
    v = v * 16 + uint32_t(std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0' : (std::toupper(s[i]) - 'A' + 10));
    ++i;
    ++n;
  }
  if (!n) return false;
  *at = i;
  *value = v;
  *digits = n;
  return true;
}

}  // namespace

int assemble(const std::string& text, Context c, uint16_t address, std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  const size_t space = text.find(' ');
  const std::string name = text.substr(0, space);
  std::string operand = space == std::string::npos ? "" : text.substr(space + 1);
  Kind kind;
  if (!recomp::kind_parse(name.c_str(), &kind)) {
    *error = "unknown mnemonic in '" + text + "'";
    return 0;
  }
  // The addressing forms this operand may take, and its value.
  std::vector<Mode> modes;
  uint32_t value = 0, second = 0;
  int digits = 0;
  size_t at = 0;
  // Compares the whole rest of the operand, so extra text after a known ending matches nothing,
  // leaves modes empty and ends at bad.
  auto suffix = [&](const char* s) { return operand.compare(at, std::string::npos, s) == 0; };
  if (operand.empty() || operand == "A") {
    modes = {Mode::Implied};
  } else if (operand[0] == '#') {
    at = 1;
    if (!number(operand, &at, &value, &digits)) goto bad;
    modes = {Mode::ImmM, Mode::ImmX, Mode::Imm8};
  } else if (operand[0] == '(' || operand[0] == '[') {
    const bool lng = operand[0] == '[';
    at = 1;
    if (!number(operand, &at, &value, &digits)) goto bad;
    if (lng) {
      if (suffix("],Y")) modes = {Mode::DpIndLongY};
      else if (suffix("]")) modes = {digits > 2 ? Mode::AbsIndLong : Mode::DpIndLong};
    } else if (suffix("),Y")) {
      modes = {Mode::DpIndY};
    } else if (suffix(",X)")) {
      modes = {digits > 2 ? Mode::AbsIndX : Mode::DpIndX};
    } else if (suffix(",S),Y")) {
      modes = {Mode::SrIndY};
    } else if (suffix(")")) {
      modes = {digits > 2 ? Mode::AbsInd : Mode::DpInd};
    }
  } else {
    if (!number(operand, &at, &value, &digits)) goto bad;
    if (at < operand.size() && operand[at] == ',' && at + 1 < operand.size() && operand[at + 1] == '$') {
      ++at;  // MVN $7E,$09
      int d2 = 0;
      if (!number(operand, &at, &second, &d2)) goto bad;
      modes = {Mode::Block};
    } else if (suffix(",X")) {
      modes = {digits <= 2 ? Mode::DpX : digits <= 4 ? Mode::AbsX : Mode::LongX};
    } else if (suffix(",Y")) {
      modes = {digits <= 2 ? Mode::DpY : Mode::AbsY};
    } else if (suffix(",S")) {
      modes = {Mode::Sr};
    } else if (at == operand.size()) {
      // Four digits may be a data address or a branch target. The kind decides in the opcode
      // search: BNE $8032 finds Rel8, LDA $8032 finds Abs.
      if (digits <= 2) modes = {Mode::Dp};
      else if (digits <= 4) modes = {Mode::Abs, Mode::Rel8, Mode::Rel16};
      else modes = {Mode::Long};
    }
  }
  if (modes.empty()) goto bad;
  for (int op = 0; op < 256; ++op) {
    const recomp::OpcodeInfo& info = recomp::opcode_info(uint8_t(op));
    if (info.kind != kind) continue;
    bool match = false;
    for (Mode m : modes) match = match || m == info.mode;
    if (!match) continue;
    const unsigned n = recomp::instruction_length(uint8_t(op), c);
    out->push_back(uint8_t(op));
    switch (info.mode) {
      case Mode::Rel8: {
        // The displacement counts from the next instruction: BNE $8057 at $8058 gives $8057 -
        // $805A = -3, stored as $FD.
        const int d = int(value) - (address + 2);
        if (d < -128 || d > 127) {
          *error = "'" + text + "' at " + recomp::hex(address, 4) + ": the target is out of reach";
          return 0;
        }
        out->push_back(uint8_t(d));
        break;
      }
      case Mode::Rel16: {
        // Needs no range test, since a 16-bit displacement that wraps reaches every address of the
        // bank.
        const int d = int(value) - (address + 3);
        out->push_back(uint8_t(d));
        out->push_back(uint8_t(d >> 8));
        break;
      }
      case Mode::Block:
        out->push_back(uint8_t(value));
        out->push_back(uint8_t(second));
        break;
      default:
        for (unsigned i = 1; i < n; ++i) out->push_back(uint8_t(value >> (8 * (i - 1))));
    }
    if (out->size() != n) {
      *error = "'" + text + "': the operand does not fit the instruction's length under " + recomp::context_name(c);
      return 0;
    }
    return 1;
  }
bad:
  *error = "no instruction for '" + text + "'";
  return 0;
}

Code::Code(FixedMap* fixed, std::vector<std::string>* problems, uint8_t bank, uint16_t org, Context c, std::string why)
    : fixed_(*fixed), problems_(*problems), bank_(bank), pc_(org), ctxs_(ctx_bit(c)), why_(std::move(why)) {}

Code& Code::operator()(const std::string& text) {
  Fixed f;
  f.role = Role::Pinned;
  f.why = "code: " + why_ + ": " + text;
  std::string error;
  // The lowest context bit sets the operand length, so a key shared through also() needs an
  // instruction of equal length in each of its contexts. A failure leaves pc_ where it was, and
  // the instructions after it then land too low.
  if (!assemble(text, Context(__builtin_ctz(ctxs_)), pc_, &f.bytes, &error)) {
    problems_.push_back(recomp::addr_text(bank_, pc_) + ": " + error + " (" + why_ + ")");
    return *this;
  }
  auto it = fixed_.find(addr_key(bank_, pc_));
  if (it != fixed_.end() && it->second.second.role == Role::Pinned) {
    // A manifest line fixes this key too: its bytes must be the code's.
    const Fixed& have = it->second.second;
    // Bit i of open exempts byte i from the comparison: open = 2 skips the first operand byte.
    for (size_t i = 0; i < have.bytes.size() && i < f.bytes.size(); ++i)
      if (!(have.open & (1u << i)) && have.bytes[i] != f.bytes[i]) {
        bool alt = false;
        if (i < have.alternatives.size())
          for (uint8_t v : have.alternatives[i]) alt = alt || v == f.bytes[i];
        if (!alt)
          problems_.push_back(recomp::addr_text(bank_, pc_) + ": the code's " + text + " differs from " + have.why);
      }
    // The entry gains these contexts and takes the code's bytes as final, even after a difference
    // was reported; its why stays the manifest's.
    it->second.first |= ctxs_;
    it->second.second.bytes = f.bytes;
    it->second.second.open = 0;
    it->second.second.alternatives.clear();
  } else {
    fix(&fixed_, bank_, pc_, ctxs_, f);
  }
  pc_ = uint16_t(pc_ + f.bytes.size());
  return *this;
}

// Replaces the whole set. The class does not follow REP or SEP, so after SEP #$20 the caller must
// name the new context, or LDA #$00 would still get two operand bytes instead of one.
Code& Code::ctx(Context c) {
  ctxs_ = ctx_bit(c);
  return *this;
}

Code& Code::also(Context c) {
  ctxs_ |= ctx_bit(c);
  return *this;
}

Code& Code::at(uint16_t address) {
  pc_ = address;
  return *this;
}

Code& Code::skip(int bytes) {
  pc_ = uint16_t(pc_ + bytes);
  return *this;
}

}  // namespace game_image
