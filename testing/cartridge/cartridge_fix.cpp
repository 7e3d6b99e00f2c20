// cartridge_fix IN OUT: writes the header contract of the program's cartridges into an
// assembled 524,288-byte LoROM image and fixes its checksum and complement.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cartridge_fix IN OUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (image.size() != 524288) {
    std::fprintf(stderr, "cartridge_fix: %s holds %zu bytes, not 524,288\n", argv[1], image.size());
    return 1;
  }
  std::memcpy(image.data() + 0x7FC0, "VANTORIX             ", 21);
  image[0x7FD5] = 0x20;  // map mode
  image[0x7FD6] = 0x00;  // cartridge type
  image[0x7FD9] = 0x01;  // destination
  image[0x7FDB] = 0x00;  // version
  image[0x7FFC] = 0x00;  // reset vector $8000
  image[0x7FFD] = 0x80;
  // Checksum and complement bytes add up to 0x1FE whatever their value.
  image[0x7FDC] = 0xFF;
  image[0x7FDD] = 0xFF;
  image[0x7FDE] = 0x00;
  image[0x7FDF] = 0x00;
  uint32_t sum = 0;
  for (uint8_t b : image) sum += b;
  const uint16_t checksum = uint16_t(sum);
  const uint16_t complement = uint16_t(checksum ^ 0xFFFF);
  image[0x7FDC] = uint8_t(complement);
  image[0x7FDD] = uint8_t(complement >> 8);
  image[0x7FDE] = uint8_t(checksum);
  image[0x7FDF] = uint8_t(checksum >> 8);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "cartridge_fix: %s cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
