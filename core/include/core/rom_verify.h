// Verification of the player's cartridge image: size, SHA-256, header contract, checksum.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kRomImageSize = 524288;

// Facts of an accepted image (112 bytes), zero-filled at the start of every verification.
struct RomInfo {
  uint32_t size;               // 0x00 image size
  uint32_t size_again;         // 0x04 image size again
  uint32_t crc32;              // 0x08 CRC-32 of the whole image
  uint16_t reset_vector;       // 0x0C image bytes 0x7FFC-0x7FFD
  uint16_t checksum;           // 0x0E image bytes 0x7FDE-0x7FDF
  uint16_t complement;         // 0x10 image bytes 0x7FDC-0x7FDD
  uint8_t zero0;               // 0x12
  uint8_t map_mode;            // 0x13 image byte 0x7FD5
  uint8_t cartridge_type;      // 0x14 image byte 0x7FD6
  uint8_t destination;         // 0x15 image byte 0x7FD9
  uint8_t version;             // 0x16 image byte 0x7FDB
  char title[21];              // 0x17 image bytes 0x7FC0-0x7FD4 as stored
  uint8_t title_end;           // 0x2C zero
  char sha256[65];             // 0x2D lowercase hex digest and NUL
  uint8_t reserved[2];         // 0x6E
};
static_assert(sizeof(RomInfo) == 112);
static_assert(offsetof(RomInfo, crc32) == 0x08 && offsetof(RomInfo, reset_vector) == 0x0C);
static_assert(offsetof(RomInfo, complement) == 0x10 && offsetof(RomInfo, map_mode) == 0x13);
static_assert(offsetof(RomInfo, version) == 0x16 && offsetof(RomInfo, title) == 0x17);
static_assert(offsetof(RomInfo, title_end) == 0x2C && offsetof(RomInfo, sha256) == 0x2D);
static_assert(offsetof(RomInfo, reserved) == 0x6E);

// Accepts only the translated image: 1 with `info` (optional) filled and `msg` emptied, else 0
// with the reason in `msg` (optional, `cap` bytes).
int rom_verify_image(const uint8_t* image, size_t size, RomInfo* info, char* msg, size_t cap);

// The same checks against a given digest (64 lowercase hex digits). Without one (null or empty: a
// build made without the image) every image of the right size gets the text that says so.
int rom_verify_image_against(const uint8_t* image, size_t size, const char* accepted_digest, RomInfo* info,
                             char* msg, size_t cap);

// The one digest this program accepts; linked from the generated sources (product) or from
// the test support (tests). An empty text accepts nothing.
extern "C" const char* rom_accepted_digest(void);
