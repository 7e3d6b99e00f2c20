// Names beside a data file and the copies kept before anything replaces a file.
#include "host/file_backup.h"

#include <cstdio>

#include "platform/files.h"

namespace {

// Builds names by appending an ASCII suffix to a UTF-16 path, and uses such a name to copy a data
// file beside itself. The copy runs only once its whole name has fitted, so a shortened name is
// never used.
constexpr size_t kBackupNameSize = 4160;

}  // namespace

int path_with_suffix(char16_t* out, size_t capacity, const char16_t* path, const char* suffix) {
  if (!out || capacity == 0) return 0;
  out[0] = 0;
  if (!path || !suffix) return 0;
  size_t n = 0;
  for (const char16_t* p = path; *p; ++p) {
    // One unit stays free for the terminator: a capacity of 4 takes three units and fails on the
    // fourth, emptying `out`.
    if (n + 1 >= capacity) return out[0] = 0, 0;
    out[n++] = *p;
  }
  for (const char* s = suffix; *s; ++s) {
    if (n + 1 >= capacity) return out[0] = 0, 0;
    out[n++] = static_cast<char16_t>(*s);
  }
  out[n] = 0;
  return 1;
}

int data_file_back_up(const char16_t* path, const char* tag, uint32_t process_id, uint64_t ticks_ms, char16_t* out,
                      size_t capacity) {
  if (!path || !path[0] || !tag) return 0;
  char suffix[96];
  std::snprintf(suffix, sizeof suffix, ".%s-%lu-%llu.bak", tag, static_cast<unsigned long>(process_id),
                static_cast<unsigned long long>(ticks_ms));
  char16_t name[kBackupNameSize];
  if (!path_with_suffix(name, kBackupNameSize, path, suffix) || !platform_copy_no_overwrite_utf16(path, name)) return 0;
  // The empty suffix turns the join into a bounded copy of the name.
  return !out || path_with_suffix(out, capacity, name, "");
}
