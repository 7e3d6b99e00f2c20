// A UTF-8 path string as a filesystem path (a plain std::string would be read in the ANSI code
// page on Windows).
#pragma once
#include <filesystem>
#include <string>

inline std::filesystem::path u8p(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
