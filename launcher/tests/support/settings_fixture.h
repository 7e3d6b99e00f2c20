// A test over settings files in a temporary folder: the store and the file faults reset before
// and after each case, files seeded as the program writes them, and the files on disk read
// back afresh by a reader of the test's own.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launcher/profile_store.h"
#include "platform/file_faults.h"
#include "testing/temp_dir.h"

// ASCII text as UTF-16, and back for failure messages (other units as '?').
inline std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }
inline std::string narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The bytes of a UTF-16 LE file with its byte-order mark.
inline std::string utf16_file_bytes(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    profile_close_all();
    file_faults_reset();
  }
  void TearDown() override {
    profile_close_all();
    file_faults_reset();
  }

  // Writes INI text as a UTF-16 file with its mark, as the program writes settings.ini.
  void seed(const std::u16string& path, const std::u16string& ini) {
    ASSERT_TRUE(write_file(std::filesystem::path(path), utf16_file_bytes(ini)));
  }
  bool exists(const std::u16string& path) const { return std::filesystem::exists(std::filesystem::path(path)); }
  // The file's text: UTF-16 LE after its mark, else one unit per byte.
  std::u16string text(const std::u16string& path) const {
    const std::string bytes = read_file(std::filesystem::path(path));
    std::u16string out;
    if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) {
      for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    } else {
      for (unsigned char c : bytes) out += static_cast<char16_t>(c);
    }
    return out;
  }
  // "Section/Key=value" of every key line of the file, in file order.
  std::vector<std::u16string> lines(const std::u16string& path) const {
    std::vector<std::u16string> out;
    std::u16string section;
    const std::u16string all = text(path);
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find_first_of(u"\r\n", start);
      if (end == std::u16string::npos) end = all.size();
      const std::u16string line = all.substr(start, end - start);
      start = end + 1;
      if (line.empty()) continue;
      if (line.front() == u'[' && line.back() == u']') section = line.substr(1, line.size() - 2);
      else if (line.find(u'=') != std::u16string::npos) out.push_back(section + u"/" + line);
    }
    return out;
  }
  // "Section/Key" of every key of the file, in file order.
  std::vector<std::u16string> keys(const std::u16string& path) const {
    std::vector<std::u16string> out;
    for (const std::u16string& line : lines(path)) out.push_back(line.substr(0, line.find(u'=')));
    return out;
  }
  // A key's value on disk (the first of the name, names matched exactly).
  std::optional<std::u16string> value(const std::u16string& path, const std::u16string& section,
                                      const std::u16string& key) const {
    const std::u16string prefix = section + u"/" + key + u"=";
    for (const std::u16string& line : lines(path)) {
      if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
    }
    return std::nullopt;
  }
  const char16_t* path() const { return kPath.c_str(); }

  TempDir dir;
  const std::u16string kPath = dir.file16(u"settings.ini");
};
