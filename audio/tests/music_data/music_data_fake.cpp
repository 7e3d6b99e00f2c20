// music_data_fake FOLDER: writes every music data set, of the real shapes with made-up bytes,
// into FOLDER (the embedding test's input).
#include <cstdio>

#include "fake_music_sets.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: music_data_fake FOLDER\n");
    return 2;
  }
  for (const char* set : {"trace", "vx2", "vx3", "cues"}) {
    if (!write_music_files(argv[1], fake_music_set(set))) {
      std::fprintf(stderr, "music_data_fake: cannot write the %s set into %s\n", set, argv[1]);
      return 1;
    }
  }
  return 0;
}
