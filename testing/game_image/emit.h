// The image's bytes: every gap's instructions with their operands (branches and jumps to their
// targets or to the next instruction, immediates from their category, data addresses in work
// RAM the game does not use), the data the code reads (the upload stream, the proved calls'
// tables), the vectors, and the header contract with its checksum.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "catalog.h"
#include "layout.h"
#include "solve.h"

namespace game_image {

constexpr size_t kImageSize = 524288;

// Writes the solution's instructions into `image` (524,288 bytes, zero-filled by the caller).
// 1, or 0 with the first inconsistency in `error`.
int emit_code(const Layout& layout, const Catalog& catalog, const Solution& solution, std::vector<uint8_t>* image,
              std::string* error);

// The proved indexed calls' tables: each word that a site's domain reaches is one of its targets.
void emit_tables(const Run& run, std::vector<uint8_t>* image);

// The vectors (the native NMI and IRQ vectors point at the trampolines at 00:0000 and 00:0004),
// the header contract and the checksum.
void emit_header(std::vector<uint8_t>* image);

}  // namespace game_image
