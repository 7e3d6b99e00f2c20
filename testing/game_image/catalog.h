// Instruction categories: an opcode with, for the immediate forms, the operand value that the
// 'occurs' lines may ask about. Every length, cycle count and context rule of a category comes
// from the translator's own opcode table.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "layout.h"

namespace game_image {

struct Category {
  uint8_t op = 0;
  uint16_t value = 0;  // immediate operand (low byte only for 8-bit ones)
  Kind kind = Kind::NOP;
  recomp::Mode mode = recomp::Mode::Implied;
};

class Catalog {
 public:
  Catalog();
  int intern(uint8_t op, uint16_t value);
  const Category& at(int id) const { return cats_[size_t(id)]; }
  int size() const { return int(cats_.size()); }
  // The category's instruction bytes (operand bytes from its value, others zero).
  void bytes(int id, uint8_t out[4]) const;
  unsigned length(int id, Context c) const;
  unsigned cycles(int id, Context c) const;
  // The categories that can stand anywhere inside a gap of these contexts: translatable, the
  // same length under each, falling through (branches and jumps to the next instruction) and
  // keeping each context, and none that the generator keeps for fixed places (calls, returns,
  // block moves, stack-pointer, direct-page and bank changes, interrupts, waits).
  const std::vector<int>& middle(uint8_t ctxs);
  // Every category of the catalog with the immediate values given at construction.
  const std::vector<int>& all() const { return all_; }

 private:
  std::vector<Category> cats_;
  std::map<uint32_t, int> index_;
  std::vector<int> all_;
  std::map<uint8_t, std::vector<int>> middle_;
};

// True for the conditional branches.
bool kind_branches(Kind k);

}  // namespace game_image
