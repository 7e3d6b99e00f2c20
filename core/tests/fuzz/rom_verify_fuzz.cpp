// The image check on any input: the bytes as an image, and the bytes laid over the header of a
// synthetic cartridge and checked against that image's own digest, so the header contract and
// the checksum rules are reached.
#include <cstring>
#include <vector>

#include "core/digest.h"
#include "core/rom_verify.h"
#include "testing/synthetic_cartridge.h"

int fuzz_rom_verify_image(const uint8_t* data, size_t size) {
  char msg[256];
  RomInfo info;
  rom_verify_image(data, size, &info, msg, sizeof msg);

  static const std::vector<uint8_t> base = synthetic_cartridge(7);
  std::vector<uint8_t> image = base;
  // The header block 0x7FB0-0x7FFF first, then the vectors of the next bank.
  constexpr size_t kHeaderAt = 0x7FB0;
  if (size > 0) std::memcpy(&image[kHeaderAt], data, size < 0x50 ? size : 0x50);
  if (size > 0x50) std::memcpy(&image[0xFFB0], data + 0x50, size - 0x50 < 0x50 ? size - 0x50 : 0x50);
  char digest[65];
  sha256_hex(image.data(), image.size(), digest);
  rom_verify_image_against(image.data(), image.size(), digest, &info, msg, sizeof msg);
  return 0;
}
