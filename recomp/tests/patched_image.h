// A LoROM test image of zero bytes but for the patched ones, with the header contract and checksum.
#pragma once
#include <cstdint>
#include <vector>

#include "testing/cartridge_header.h"

namespace recomp {

struct Patch {
  uint8_t bank;
  uint16_t address;
  std::vector<uint8_t> bytes;
};

// Later patches overwrite earlier ones.
inline std::vector<uint8_t> image_bytes(const std::vector<Patch>& patches) {
  std::vector<uint8_t> img(524288, 0);
  for (const Patch& p : patches)
    for (size_t i = 0; i < p.bytes.size(); ++i) img[p.bank * 0x8000u + (p.address - 0x8000u) + i] = p.bytes[i];
  synthetic_write_header(img);
  synthetic_fix_checksum(img);
  return img;
}

}  // namespace recomp
