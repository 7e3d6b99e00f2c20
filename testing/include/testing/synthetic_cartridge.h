// Synthetic 524,288-byte LoROM cartridges that satisfy the header contract and checksum.
#pragma once
#include <cstdint>
#include <vector>

#include "testing/cartridge_header.h"

// Pseudo-random contents from `seed`, with the header contract written and the checksum fixed.
std::vector<uint8_t> synthetic_cartridge(uint32_t seed = 1);

// SHA-256 (hex) of the canonical test cartridge, the one digest test binaries accept.
const char* synthetic_cartridge_digest();
