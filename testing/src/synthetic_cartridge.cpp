#include "testing/synthetic_cartridge.h"

#include <cstring>
#include <string>

#include "core/digest.h"
#include "core/rom_verify.h"

std::vector<uint8_t> synthetic_cartridge(uint32_t seed) {
  std::vector<uint8_t> image(kRomImageSize);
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

void synthetic_write_header(std::vector<uint8_t>& image) {
  std::memcpy(image.data() + 0x7FC0, "VANTORIX             ", 21);
  image[0x7FD5] = 0x20;
  image[0x7FD6] = 0x00;
  image[0x7FD9] = 0x01;
  image[0x7FDB] = 0x00;
  image[0x7FFC] = 0x00;
  image[0x7FFD] = 0x80;
}

void synthetic_fix_checksum(std::vector<uint8_t>& image) {
  // Complement and checksum bytes always add up to 0x1FE, whatever their value.
  image[0x7FDC] = 0xFF;
  image[0x7FDD] = 0xFF;
  image[0x7FDE] = 0x00;
  image[0x7FDF] = 0x00;
  uint32_t sum = 0;
  for (uint8_t b : image) sum += b;
  const uint16_t checksum = static_cast<uint16_t>(sum);
  const uint16_t complement = checksum ^ 0xFFFF;
  image[0x7FDC] = static_cast<uint8_t>(complement);
  image[0x7FDD] = static_cast<uint8_t>(complement >> 8);
  image[0x7FDE] = static_cast<uint8_t>(checksum);
  image[0x7FDF] = static_cast<uint8_t>(checksum >> 8);
}

const char* synthetic_cartridge_digest() {
  static const std::string digest = [] {
    const auto image = synthetic_cartridge();
    char hex[65];
    sha256_hex(image.data(), image.size(), hex);
    return std::string(hex);
  }();
  return digest.c_str();
}
