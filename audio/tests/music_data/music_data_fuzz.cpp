// The music data sets' checks on any file: the first byte picks a set and one of its files,
// the rest becomes that file among the other files of a valid generated set.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fake_music_sets.h"
#include "music_data_check.h"
#include "testing/fuzz_input.h"

int fuzz_music_data_sets(const uint8_t* data, size_t size) {
  static const char* const kSets[4] = {"trace", "vx2", "vx3", "cues"};
  static const std::string folder = [] {
    const std::string f = fuzz_scratch_path("music");
    std::filesystem::create_directories(f);
    for (const char* set : kSets) write_music_files(f, fake_music_set(set));
    return f;
  }();
  if (size < 1) return 0;
  const std::string set = kSets[data[0] % 4];
  const std::vector<std::string> files = music_set_files(set);
  const std::string& name = files[(data[0] / 4) % files.size()];
  const std::string path = folder + "/" + name;
  fuzz_write_file(path, data + 1, size - 1);
  std::string error;
  music_set_check(folder, set, &error);
  static const std::map<std::string, std::vector<uint8_t>> kValid[4] = {
      fake_music_set("trace"), fake_music_set("vx2"), fake_music_set("vx3"), fake_music_set("cues")};
  const std::vector<uint8_t>& valid = kValid[data[0] % 4].at(name);
  fuzz_write_file(path, valid.data(), valid.size());
  return 0;
}
