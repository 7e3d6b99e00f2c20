// driver_a_extract: runs the cartridge image's power-on code until it has uploaded sound driver
// A to the S-SMP boot loader, checks the driver and writes the 65,536 bytes of audio RAM.
//
//   driver_a_extract --image FILE --out FILE
//
// Exit status 1, with the reason on standard error, when the image is refused, the core fails,
// the upload does not finish or the driver is not the expected one.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver_a_extraction.h"
#include "platform/input_file.h"

namespace {

constexpr size_t kImageSize = 524288;
constexpr size_t kAramSize = 65536;

int usage() {
  std::fprintf(stderr, "usage: driver_a_extract --image FILE --out FILE\n");
  return 1;
}

bool read_image(const char* path, std::vector<uint8_t>& image) {
  const std::string fault = input_file_read(path, kImageSize, &image);
  if (!fault.empty()) std::fprintf(stderr, "driver_a_extract: %s %s\n", path, fault.c_str());
  return fault.empty();
}

}  // namespace

int main(int argc, char** argv) {
  const char* image_path = nullptr;
  const char* out_path = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--image") == 0) {
      image_path = argv[i + 1];
    } else if (std::strcmp(argv[i], "--out") == 0) {
      out_path = argv[i + 1];
    } else {
      return usage();
    }
  }
  if (argc % 2 == 0 || image_path == nullptr || out_path == nullptr) return usage();
  std::vector<uint8_t> image;
  if (!read_image(image_path, image)) return 1;

  std::vector<uint8_t> aram(kAramSize);
  char reason[512];
  if (!driver_upload_extract(image.data(), image.size(), &kDriverAUpload, aram.data(), reason, sizeof reason)) {
    std::fprintf(stderr, "driver_a_extract: %s\n", reason);
    return 1;
  }
  FILE* f = std::fopen(out_path, "wb");
  bool written = f != nullptr && std::fwrite(aram.data(), 1, aram.size(), f) == aram.size();
  if (f != nullptr && std::fclose(f) != 0) written = false;
  if (!written) {
    std::fprintf(stderr, "driver_a_extract: cannot write %s\n", out_path);
    return 1;
  }
  std::printf("driver_a_extract: driver A uploaded, %s written\n", out_path);
  return 0;
}
