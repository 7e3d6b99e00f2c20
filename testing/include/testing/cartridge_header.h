// The header contract and checksum of the program's cartridges, for synthetic test images.
#pragma once
#include <cstdint>
#include <vector>

// Writes the header contract: title "VANTORIX" padded with spaces to 21 bytes, map mode 0x20,
// type 0x00, destination 0x01, version 0x00, reset vector 0x8000.
void synthetic_write_header(std::vector<uint8_t>& image);

// Sets the checksum and complement words so the checksum contract holds.
void synthetic_fix_checksum(std::vector<uint8_t>& image);
