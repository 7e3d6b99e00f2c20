// A fresh folder for one test, removed with everything in it at the end.
#pragma once
#include <filesystem>
#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // UTF-8 path of a name inside the folder.
  std::string file(const std::string& name) const;
  // UTF-16 path of a name inside the folder.
  std::u16string file16(const std::u16string& name) const;

 private:
  std::filesystem::path path_;
};

// Whole contents of a file, or an empty string when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// Writes a file whole; true on success.
bool write_file(const std::filesystem::path& path, const std::string& bytes);
