// A test-only filler cartridge for measuring the translator: one-byte instructions in every
// page of the list of generated surfaces, in runs shaped like the real manifests, and a work-RAM
// step function of about 2,700 byte-checked cases copied from the image.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace recomp {

struct Filler {
  std::vector<uint8_t> image;                                 // 524,288 bytes, contracts fixed
  std::vector<std::pair<std::string, std::string>> manifests;  // file name, text
  int keys = 0;
};

// About `keys_per_page` keys in each re-entry and ROM-wide page of the list.
Filler make_filler(int keys_per_page);

}  // namespace recomp
