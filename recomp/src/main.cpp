// recomp: translates the cartridge image's code named by the surface manifests into C++.
#include <cstdio>

#include "recomp/driver.h"

int main(int argc, char** argv) {
  recomp::Options options;
  std::string error;
  if (!recomp::parse_options(argc, argv, &options, &error)) {
    std::fprintf(stderr, "recomp: %s\n", error.c_str());
    return 2;
  }
  recomp::Summary summary;
  if (!recomp::run(options, &summary, &error)) {
    // A wrong image is said in one line of its own, so that the end of a build log shows it.
    std::fprintf(stderr, summary.wrong_image ? "%s\n" : "recomp: %s\n", error.c_str());
    return 1;
  }
  std::printf("recomp: %d surfaces, %d cases%s, %d of %d files rewritten\n", summary.surfaces, summary.cases,
              options.image.empty() ? " (no image: fail-closed)" : "", summary.rewritten, summary.files);
  return 0;
}
