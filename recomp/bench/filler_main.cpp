// recomp_filler DIR [KEYS_PER_PAGE]: writes the filler cartridge and its manifests into DIR.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "filler.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: recomp_filler DIR [KEYS_PER_PAGE]\n");
    return 2;
  }
  const std::string dir = argv[1];
  // Text that is not a number gives 0: the pages then get no runs, and only the 2703 work-RAM keys
  // remain.
  const recomp::Filler f = recomp::make_filler(argc > 2 ? std::atoi(argv[2]) : 290);
  // DIR must already exist, since a file stream creates no folders. Binary mode keeps the bytes
  // unchanged.
  std::ofstream(dir + "/filler.sfc", std::ios::binary)
      .write(reinterpret_cast<const char*>(f.image.data()), std::streamsize(f.image.size()));
  for (const auto& [name, text] : f.manifests) std::ofstream(dir + "/" + name, std::ios::binary) << text;
  std::printf("recomp_filler: %d keys\n", f.keys);
  return 0;
}
