#include "testing/fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/clock.h"

std::string fuzz_scratch_path(const std::string& name) {
  // A memory-backed folder when there is one: the readers' own file work is what is measured.
  std::error_code error;
  std::filesystem::path folder = "/dev/shm";
  if (!std::filesystem::is_directory(folder, error)) folder = std::filesystem::temp_directory_path(error);
  if (error) folder = ".";
  const std::string path = (folder / ("vantorix-fuzz-" + std::to_string(platform_process_id()) + "-" + name)).string();
  // Removed with whatever is in it when the process ends.
  static std::vector<std::string> made;
  if (made.empty()) std::atexit([] {
      std::error_code ignored;
      for (const std::string& p : made) std::filesystem::remove_all(p, ignored);
    });
  made.push_back(path);
  return path;
}

bool fuzz_write_file(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::setvbuf(f, nullptr, _IONBF, 0);  // one write, no stream buffer
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> fuzz_read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {

// Calls `copy(to, i, count)` for each patch: `count` bytes at `to` in the file, from input byte `i`.
template <typename Copy>
void for_each_patch(size_t file_size, const uint8_t* data, size_t size, Copy copy) {
  if (file_size == 0) return;
  size_t at = 0;
  while (size - at >= 5) {
    const uint32_t offset = static_cast<uint32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16) |
                            static_cast<uint32_t>(data[at + 3]) << 24;
    const size_t length = data[at + 4];
    at += 5;
    const size_t taken = length < size - at ? length : size - at;
    const size_t to = offset % file_size;
    const size_t room = file_size - to;
    copy(to, at, taken < room ? taken : room);
    at += taken;
  }
}

}  // namespace

void fuzz_apply_patches(std::vector<uint8_t>& base, const uint8_t* data, size_t size) {
  for_each_patch(base.size(), data, size,
                 [&](size_t to, size_t from, size_t count) { std::memcpy(base.data() + to, data + from, count); });
}

void fuzz_undo_patches(std::vector<uint8_t>& file, const std::vector<uint8_t>& base, const uint8_t* data, size_t size) {
  for_each_patch(file.size(), data, size,
                 [&](size_t to, size_t, size_t count) { std::memcpy(file.data() + to, base.data() + to, count); });
}
