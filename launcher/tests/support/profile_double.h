// In-memory double of the profile functions behind the ProfileStore seam: files of ordered
// sections and keys, one text per key, section and key names matched without case, integers
// parsed as the real functions parse them, chosen writes made to fail, and a record of every
// write, deletion, flush and removal.
#pragma once
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "launcher/profile_store.h"

struct ProfileCall {
  enum Kind { kWrite, kDelete, kFlush, kRemove } kind;
  std::u16string path, section, key, value;
  int ok;
};

class ProfileDouble {
 public:
  // The one double that the table works on.
  static ProfileDouble& get();
  const ProfileStore* table() const;

  // Forgets every file, failure and call.
  void reset();
  // Makes `path` exist with the INI text's sections and keys ("[S]", "key=value" lines;
  // blanks around names and values are dropped as the real loader drops them).
  void seed(const std::u16string& path, const std::u16string& ini);
  // Writes and deletions of this key fail (and change nothing).
  void fail_key(const std::u16string& section, const std::u16string& key);
  // Every write to this path fails.
  void fail_path(const std::u16string& path);
  // Writes succeed again (the files and the record of calls stay).
  void clear_failures();

  bool exists(const std::u16string& path) const;
  std::optional<std::u16string> value(const std::u16string& path, const std::u16string& section,
                                      const std::u16string& key) const;
  // The whole file as INI text, sections and keys in the order they were made.
  std::u16string text(const std::u16string& path) const;
  const std::vector<ProfileCall>& calls() const { return calls_; }
  // "Section/Key" of every successful or failed write (not deletion) to the path, in order.
  std::vector<std::u16string> written_keys(const std::u16string& path) const;

  int32_t read_int(const char16_t* section, const char16_t* key, int32_t fallback, const char16_t* path) const;
  uint32_t read_string(const char16_t* section, const char16_t* key, const char16_t* fallback, char16_t* out,
                       uint32_t capacity, const char16_t* path) const;
  int write(const char16_t* section, const char16_t* key, const char16_t* value, const char16_t* path);
  int flush(const char16_t* path);
  int remove(const char16_t* path);

 private:
  struct Key {
    std::u16string name, value;
  };
  struct Section {
    std::u16string name;
    std::vector<Key> keys;
  };
  struct File {
    std::u16string path;
    std::vector<Section> sections;
  };
  File* find_file(const std::u16string& path);
  const File* find_file(const std::u16string& path) const;
  const Key* find_key(const std::u16string& path, const std::u16string& section, const std::u16string& key) const;

  std::vector<File> files_;
  std::set<std::u16string> failing_keys_;  // "section/key" folded to lower case
  std::set<std::u16string> failing_paths_;
  std::vector<ProfileCall> calls_;
};

// The integer the profile functions make of a stored text: blanks skipped, an optional sign,
// a 0x, 0o or 0b prefix, then digits up to the first other character; wraps modulo 2^32.
int32_t profile_text_to_int(const std::u16string& text);

// ASCII text as UTF-16.
std::u16string widen(const std::string& text);
// ASCII view of a UTF-16 text for failure messages (other units as '?').
std::string narrow(const std::u16string& text);
