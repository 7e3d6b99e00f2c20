/*
 * Accepts a cartridge image only if its size, SHA-256, header fields and checksum all match,
 * stopping at the first failure with a message for the caller. The size test must come first,
 * since the later checks read at fixed offsets. Metadata is filled in only after every check has
 * passed, and the caller may pass null to skip it.
 */
#include "core/rom_verify.h"

#include <cstring>

#include "core/digest.h"
#include "core/failure.h"

namespace {

// Little-endian: bytes 00 80 give 0x8000.
uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int header_contract_holds(const uint8_t* image) {
  return std::memcmp(image + 0x7FC0, "VANTORIX", 8) == 0 && image[0x7FD5] == 0x20 && image[0x7FD6] == 0x00 &&
         image[0x7FD9] == 0x01 && read16(image + 0x7FFC) == 0x8000;
}

int checksum_contract_holds(const uint8_t* image) {
  uint32_t sum = 0;
  // 524,288 bytes of at most 255 total under 2^27, so the 32-bit sum cannot wrap before its low 16
  // bits are compared.
  for (uint32_t i = 0; i < kRomImageSize; ++i) sum += image[i];
  const uint16_t checksum = read16(image + 0x7FDE);
  const uint16_t complement = read16(image + 0x7FDC);
  // The two words must be bitwise inverses, such as 0x1234 and 0xEDCB.
  return static_cast<uint16_t>(sum) == checksum && (complement ^ checksum) == 0xFFFF;
}

}  // namespace

int rom_verify_image_against(const uint8_t* image, size_t size, const char* accepted_digest, RomInfo* info,
                             char* msg, size_t cap) {
  // Cleared before any check, so a refused image leaves zeros rather than stale metadata.
  if (info) std::memset(info, 0, sizeof *info);
  if (!image || size != kRomImageSize) {
    core_copy_text(msg, cap, "The exact 524,288-byte unheadered Vantorix (USA) ROM is required.");
    return 0;
  }
  // A build made without the image has no digest: it says so, rather than calling the image wrong.
  if (!accepted_digest || !accepted_digest[0]) {
    core_copy_text(msg, cap,
                   "This build was made without the cartridge image and accepts none; build it with the image "
                   "(./scripts/run.sh -DVANTORIX_ROM=/path/to/image.sfc).");
    return 0;
  }
  char digest[65];
  sha256_hex(image, size, digest);
  // The length test keeps memcmp inside the accepted string; the comparison is case-sensitive.
  if (std::strlen(accepted_digest) != 64 || std::memcmp(digest, accepted_digest, 64) != 0) {
    core_copy_text(msg, cap, "ROM SHA-256 mismatch; this build accepts only Vantorix (USA) revision 1.0.");
    return 0;
  }
  if (!header_contract_holds(image)) {
    core_copy_text(msg, cap, "ROM header contract mismatch.");
    return 0;
  }
  if (!checksum_contract_holds(image)) {
    core_copy_text(msg, cap, "ROM checksum contract mismatch.");
    return 0;
  }
  if (info) {
    info->size = kRomImageSize;
    info->size_again = kRomImageSize;
    info->crc32 = crc32_compute(image, size);
    info->reset_vector = read16(image + 0x7FFC);
    info->checksum = read16(image + 0x7FDE);
    info->complement = read16(image + 0x7FDC);
    info->map_mode = image[0x7FD5];
    info->cartridge_type = image[0x7FD6];
    info->destination = image[0x7FD9];
    info->version = image[0x7FDB];
    // Copies 0x7FC0 to 0x7FD4, without adding a terminator.
    std::memcpy(info->title, image + 0x7FC0, 21);
    std::memcpy(info->sha256, digest, 65);
  }
  core_copy_text(msg, cap, "");
  return 1;
}

int rom_verify_image(const uint8_t* image, size_t size, RomInfo* info, char* msg, size_t cap) {
  return rom_verify_image_against(image, size, rom_accepted_digest(), info, msg, cap);
}
