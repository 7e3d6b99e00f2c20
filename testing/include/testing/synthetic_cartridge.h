// Synthetic 524,288-byte LoROM cartridges that satisfy the header contract and checksum.
#pragma once
#include <cstdint>
#include <vector>

// Pseudo-random contents from `seed`, with the header contract written and the checksum fixed.
std::vector<uint8_t> synthetic_cartridge(uint32_t seed = 1);

// Writes the header contract: title "VANTORIX" padded with spaces to 21 bytes, map mode 0x20,
// type 0x00, destination 0x01, version 0x00, reset vector 0x8000.
void synthetic_write_header(std::vector<uint8_t>& image);

// Sets the checksum and complement words so the checksum contract holds.
void synthetic_fix_checksum(std::vector<uint8_t>& image);

// SHA-256 (hex) of the canonical test cartridge, the one digest test binaries accept.
const char* synthetic_cartridge_digest();
