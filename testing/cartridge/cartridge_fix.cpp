// cartridge_fix IN OUT: writes the header contract of the program's cartridges into an
// assembled 524,288-byte LoROM image and fixes its checksum and complement.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "testing/cartridge_header.h"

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
  synthetic_write_header(image);
  synthetic_fix_checksum(image);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "cartridge_fix: %s cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
