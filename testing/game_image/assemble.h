// A W65C816 assembler for the generator's hand-written routines: one instruction per call, in the
// translator's notation ("LDA #$8F", "STA $7E2000,X", "BNE $8032", "MVN $7E,$09"), placed at
// fixed addresses under a context as pinned instructions of the layout.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "plan.h"

namespace game_image {

// Encodes one instruction under the context; branch targets are absolute addresses. 1 with the
// bytes in `out`, or 0 with the reason in `error`.
int assemble(const std::string& text, Context c, uint16_t address, std::vector<uint8_t>* out, std::string* error);

// Places instructions one after another from `org`, each as a pinned key of the contexts given.
class Code {
 public:
  Code(FixedMap* fixed, std::vector<std::string>* problems, uint8_t bank, uint16_t org, Context c, std::string why);
  Code& operator()(const std::string& text);  // the next instruction
  Code& ctx(Context c);                       // the context of those that follow
  Code& also(Context c);                      // one more context for the following keys (dual keys)
  Code& at(uint16_t address);                 // goes on at another address
  Code& skip(int bytes);                      // leaves bytes to the solver (they hold free keys)
  uint16_t here() const { return pc_; }

 private:
  FixedMap& fixed_;
  std::vector<std::string>& problems_;
  uint8_t bank_;
  uint16_t pc_;
  uint8_t ctxs_;
  std::string why_;
};

}  // namespace game_image
