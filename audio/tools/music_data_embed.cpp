// music_data_embed --folder DIR --out FILE SET...: checks every file of the named music data
// sets (trace, vx2, vx3, cues; each named once) and writes the assembler file that embeds them.
// Every error prints one line, naming the file and what failed, and exits with 1; the output is
// rewritten only when it changes.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "music_data_check.h"

namespace {

int fail(const std::string& line) {
  std::fprintf(stderr, "music data: %s\n", line.c_str());
  return 1;
}

// Why the set names cannot be used ("" when they can).
std::string sets_fault(const std::vector<std::string>& sets) {
  for (size_t i = 0; i < sets.size(); ++i) {
    if (music_set_files(sets[i]).empty()) return "unknown set " + sets[i] + " (the sets are trace, vx2, vx3, cues)";
    for (size_t j = 0; j < i; ++j)
      if (sets[j] == sets[i]) return "the set " + sets[i] + " is named twice";
  }
  return "";
}

// True when `path` is a regular file that holds exactly `text`.
bool holds(const std::string& path, const std::string& text) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) != text.size() ||
      error)
    return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::string old(text.size() + 1, '\0');
  const size_t n = std::fread(old.data(), 1, old.size(), f);
  std::fclose(f);
  return n == text.size() && old.compare(0, n, text) == 0;
}

bool write(const std::string& path, const std::string& text) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace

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
    return 1;
  }
  const std::string fault = sets_fault(sets);
  if (!fault.empty()) return fail(fault);
  for (const std::string& set : sets) {
    std::string error;
    if (!music_set_check(folder, set, &error)) return fail(folder + "/" + error);
  }
  const std::string text = music_data_assembly(folder, sets);
  if (holds(out, text)) return 0;
  if (!write(out, text)) return fail("cannot write " + out);
  return 0;
}
