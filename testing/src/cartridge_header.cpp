/*
 * Gives a synthetic image a LoROM header and a matching checksum. The image needs at least 0x7FFE
 * bytes, and the checksum must come last, since it sums every byte.
 */
#include "testing/cartridge_header.h"

#include <cstring>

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
  // A sum of 0x12345 keeps 0x2345, whose complement is 0xDCBA; both are stored low byte first.
  const uint16_t complement = checksum ^ 0xFFFF;
  image[0x7FDC] = static_cast<uint8_t>(complement);
  image[0x7FDD] = static_cast<uint8_t>(complement >> 8);
  image[0x7FDE] = static_cast<uint8_t>(checksum);
  image[0x7FDF] = static_cast<uint8_t>(checksum >> 8);
}
