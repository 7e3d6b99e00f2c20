// The walk of every manifest's stretches into instruction cases. src/walk.cpp holds the walk
// and the checks of one surface, src/checks.cpp the checks across surfaces, and
// src/disassembler.cpp the instruction facts: text, successor contexts, translatability.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "recomp/image.h"
#include "recomp/manifest.h"

namespace recomp {

// One instruction of the game under one context: one generated case.
struct Case {
  uint32_t key = 0;
  uint8_t bank = 0;
  uint16_t address = 0;
  Context ctx = Context::M0X0;
  uint8_t bytes[4] = {};
  uint8_t length = 0;
  const Site* site = nullptr;
  bool in_cycle_table = true;
  int line = 0;  // manifest line of the part that holds it
};

struct SurfaceCases {
  const Manifest* manifest = nullptr;
  std::vector<Case> cases;  // sorted by key
};

uint32_t context_key(Context c, uint8_t bank, uint16_t address);

struct Trace;

// Decodes every stretch of `m` against the image, takes the trace's states on its traced shards,
// and checks every count, range, context change and special site the manifest states. 1, or 0
// with "surface NAME: BB:AAAA CTX: ... (file:line)", and for a traced key the path that reached it.
int walk_surface(const Manifest& m, const Image& image, SurfaceCases* out, std::string* error,
                 const Trace* trace = nullptr);

// Checks across surfaces: the 'same surface' key sets, the 'shares' cases and the 'outside' counts.
int check_surfaces(const std::vector<SurfaceCases>& all, std::string* error);

// 1 when the translator has a rule for the instruction under the context (indirect transfers
// need a proved site); else 0 with the reason.
int translatable(const uint8_t* bytes, Context c, const Site* site, std::string* why);

// "LDA #$1234", "JSR $8000", "MVN $7E,$09", ... for comments and messages.
std::string disassemble(const uint8_t* bytes, Context c, uint16_t address);

// Contexts an instruction can leave for the address after it (bit per Context value).
uint32_t successor_contexts(const uint8_t* bytes, Context c);

}  // namespace recomp
