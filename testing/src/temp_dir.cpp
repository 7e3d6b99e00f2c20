/*
 * Gives each test its own scratch directory, removed with the object, plus helpers that build
 * paths inside it and read or write whole files as raw bytes.
 */
#include "testing/temp_dir.h"

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/clock.h"

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    std::ostringstream name;
    name << "vantorix-test-" << platform_process_id() << "-" << counter++ << "-" << rd();
    path_ = base / name.str();
    std::error_code ec;
    // False also means the name already exists, so the loop tries again with a new counter and
    // random value.
    if (std::filesystem::create_directory(path_, ec)) break;
  }
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal here instead of throwing from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const {
  // Going through char8_t makes the name UTF-8 whatever the platform's narrow encoding.
  const auto p = (path_ / std::filesystem::path(std::u8string(name.begin(), name.end()))).u8string();
  return std::string(p.begin(), p.end());
}

std::u16string TempDir::file16(const std::u16string& name) const {
  return (path_ / std::filesystem::path(name)).u16string();
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened reads the same as an empty one.
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
