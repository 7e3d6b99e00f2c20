/*
 * Assembles in two passes. Each call appends opcode or data bytes to one list and operands, still
 * unresolved, to another, moving the address on, so a label may be used before it is defined.
 * Failures while building are only collected, which lets the calls chain on; finish refuses the
 * program if there are any, and otherwise writes the bytes and then resolves the operands between
 * them.
 */
#include "smp_code.h"

#include <cstdlib>

#include "audio/smp_proof.h"
#include "recomp/hex.h"

namespace game_image {

namespace {

enum class Kind { None, Byte, Word, Rel };

// The field an operand of an opcode name takes.
Kind kind_of(const std::string& operand) {
  if (operand.find("rel") != std::string::npos) return Kind::Rel;
  if (operand.find("abs") != std::string::npos) return Kind::Word;
  if (operand.find("imm") != std::string::npos || operand.find("dp") != std::string::npos) return Kind::Byte;
  return Kind::None;
}

// Splits the text after the first space at its commas and drops the parts that take no field, such
// as a register. "BBC dp.0,rel" gives Byte, Rel; a name without a space gives nothing.
std::vector<Kind> operand_kinds(const char* name) {
  std::vector<Kind> kinds;
  const std::string text = name;
  const size_t space = text.find(' ');
  if (space == std::string::npos) return kinds;
  size_t from = space + 1;
  for (;;) {
    const size_t comma = text.find(',', from);
    const Kind k = kind_of(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (k != Kind::None) kinds.push_back(k);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return kinds;
}

}  // namespace

SmpCode& SmpCode::operator()(const std::string& name, std::vector<SmpArg> args) {
  const SmpOpcodeInfo* info = nullptr;
  for (const SmpOpcodeInfo& i : kSmpOpcodes)
    if (name == i.name) info = &i;
  if (info == nullptr) {
    errors_.push_back("no opcode is named \"" + name + "\"");
    return *this;
  }
  std::vector<Kind> kinds = operand_kinds(info->name);
  if (kinds.size() != args.size()) {
    errors_.push_back("\"" + name + "\" takes " + std::to_string(kinds.size()) +
                      (kinds.size() == 1 ? " operand" : " operands") + ", not " + std::to_string(args.size()));
    return *this;
  }
  // Two memory or immediate operands are encoded source first; a branch's target comes last.
  if (kinds.size() == 2 && kinds[1] != Kind::Rel) {
    // Kinds and arguments swap together to stay paired: "MOV dp,#imm" called with {0x10, 5} stores
    // 5 before 0x10.
    std::swap(kinds[0], kinds[1]);
    std::swap(args[0], args[1]);
  }
  const uint16_t start = pc_;
  fixed_.push_back({pc_++, info->opcode});
  for (size_t i = 0; i < kinds.size(); ++i) {
    const uint8_t size = kinds[i] == Kind::Word ? 2 : 1;
    // A displacement counts from the next instruction: a 2-byte branch at 0x0200 to 0x0210 stores
    // 0x0E.
    fields_.push_back({pc_, size, kinds[i] == Kind::Rel, uint16_t(start + info->length), args[i]});
    pc_ = uint16_t(pc_ + size);
  }
  placed_.push_back({start, info->opcode, info->length});
  return *this;
}

SmpCode& SmpCode::label(const std::string& name) {
  // On a repeated name the first address is kept.
  if (!labels_.emplace(name, pc_).second) errors_.push_back("label " + name + " defined twice");
  return *this;
}

SmpCode& SmpCode::bytes(const std::vector<uint8_t>& data) {
  for (uint8_t b : data) fixed_.push_back({pc_++, b});
  return *this;
}

SmpCode& SmpCode::words(const std::vector<SmpArg>& data) {
  for (const SmpArg& w : data) {
    fields_.push_back({pc_, 2, false, 0, w});
    pc_ = uint16_t(pc_ + 2);
  }
  return *this;
}

int SmpCode::address_of(const std::string& label) const {
  const auto it = labels_.find(label);
  return it == labels_.end() ? -1 : it->second;
}

int SmpCode::resolve(const SmpArg& a, std::string* error) const {
  if (a.label.empty()) return a.value;
  // "<name" and ">name" take the low and the high byte of the address.
  const char part = a.label[0] == '<' || a.label[0] == '>' ? a.label[0] : 0;
  const std::string name = a.label.substr(part ? 1 : 0);
  const size_t plus = name.find('+');
  const int at = address_of(name.substr(0, plus));
  if (at < 0) {
    *error = "label " + name + " is not defined";
    return -1;
  }
  const int v = plus == std::string::npos ? at : at + std::atoi(name.c_str() + plus + 1);
  // The offset is added before the byte is taken: with events at 0x12FF, "<events+1" gives 0x00
  // and ">events+1" gives 0x13.
  return part == '<' ? v & 0xFF : part == '>' ? v >> 8 : v;
}

int SmpCode::finish(std::vector<uint8_t>* aram, std::string* error) const {
  // Here aram is still untouched; a failure further down leaves it partly filled.
  if (!errors_.empty()) {
    *error = errors_.front();
    return 0;
  }
  aram->assign(65536, 0);
  for (const auto& [at, b] : fixed_) (*aram)[at] = b;
  for (const Field& f : fields_) {
    int v = resolve(f.arg, error);
    // A negative plain number is not a failed lookup, so it goes on to the range check below.
    if (v < 0 && !f.arg.label.empty()) return 0;
    if (f.relative) v -= f.base;
    const bool fits = f.relative ? v >= -128 && v <= 127 : f.size == 1 ? v >= 0 && v <= 0xFF : v >= 0 && v <= 0xFFFF;
    if (!fits) {
      *error = "the operand at $" + recomp::hex(f.at, 4) + " (" +
               (f.arg.label.empty() ? std::to_string(f.arg.value) : f.arg.label) + ") does not fit its field";
      return 0;
    }
    (*aram)[f.at] = uint8_t(v);
    // The address wraps, so a word at 0xFFFF puts its high byte at 0x0000.
    if (f.size == 2) (*aram)[uint16_t(f.at + 1)] = uint8_t(v >> 8);
  }
  return 1;
}

}  // namespace game_image
