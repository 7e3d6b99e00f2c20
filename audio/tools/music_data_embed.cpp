// music_data_embed --folder DIR --out FILE SET...: checks every file of the named music data
// sets (trace, vx2, vx3, cues) and writes the assembler file that embeds them. A failed check
// prints the file and the check and exits with 1; the output is rewritten only when it changes.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music_data_check.h"

int main(int argc, char** argv) {
  std::string folder, out;
  std::vector<std::string> sets;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc) {
      folder = argv[++i];
    } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else {
      sets.push_back(argv[i]);
    }
  }
  if (folder.empty() || out.empty() || sets.empty()) {
    std::fprintf(stderr, "usage: music_data_embed --folder DIR --out FILE SET...\n");
    return 2;
  }
  for (const std::string& set : sets) {
    std::string error;
    if (!music_set_check(folder, set, &error)) {
      std::fprintf(stderr, "music data: %s/%s\n", folder.c_str(), error.c_str());
      return 1;
    }
  }
  const std::string text = music_data_assembly(folder, sets);
  std::ifstream old(out, std::ios::binary);
  if (old && std::string(std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>()) == text) return 0;
  old.close();
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file << text;
  if (!file.flush()) {
    std::fprintf(stderr, "music data: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
