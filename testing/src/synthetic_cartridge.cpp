/*
 * Generates a repeatable cartridge image from a seed and caches the default image's SHA-256 as
 * hex.
 */
#include "testing/synthetic_cartridge.h"

#include <cstring>
#include <string>

#include "core/digest.h"
#include "core/rom_verify.h"

std::vector<uint8_t> synthetic_cartridge(uint32_t seed) {
  std::vector<uint8_t> image(kRomImageSize);
  // Xorshift can never leave zero, so seed 0 is swapped for a nonzero constant.
  uint32_t state = seed ? seed : 0x9E3779B9u;
  for (auto& byte : image) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<uint8_t>(state >> 24);
  }
  synthetic_write_header(image);
  synthetic_fix_checksum(image);
  return image;
}

const char* synthetic_cartridge_digest() {
  // Static storage keeps the returned pointer valid after the call.
  static const std::string digest = [] {
    const auto image = synthetic_cartridge();
    char hex[65];
    sha256_hex(image.data(), image.size(), hex);
    return std::string(hex);
  }();
  return digest.c_str();
}
