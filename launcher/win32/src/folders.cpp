// Folders beside the program: creating a folder tree and finding the cartridge image.
#include "launcher/frontend.h"
#include "launcher/startup.h"
#include "launcher/text16.h"

namespace {

int is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

int exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

int create_folder(const wchar_t* path) {
  // An existing name counts as success, so a folder that appears between the caller's check and
  // this call is no failure.
  return CreateDirectoryW(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
}

}  // namespace

// Creates the missing levels from the top down: for C:\A\B the loop makes C:\A and the last step
// makes C:\A\B. A failure part way leaves the levels already made.
int ensure_directory_tree(const wchar_t* path) {
  if (!path || !path[0]) return 0;
  wchar_t copy[kFrontendPathSize];
  text16_copy(utf16(copy), kFrontendPathSize, utf16(path));
  // The root (a drive, a share, an extended prefix) is never created.
  const size_t root = path_root_length(utf16(copy));
  for (size_t i = 0; copy[i]; ++i) {
    if (!is_separator(copy[i]) || i < root) continue;
    const wchar_t separator = copy[i];
    // Cuts the copy at this separator so that it names just the parent; the character is put back
    // before the result is tested.
    copy[i] = 0;
    const int ok = exists(copy) || create_folder(copy);
    copy[i] = separator;
    if (!ok) return 0;
  }
  // The last level has no separator after it, so the loop has not handled it. An existing file of
  // that name is a failure.
  const DWORD attributes = GetFileAttributesW(copy);
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
  return create_folder(copy);
}

// With valid arguments, out is emptied first and stays empty when nothing is chosen. Each match is
// offered to the choice, and the chosen file must still exist at the end.
int find_rom_in_folder(const wchar_t* folder, wchar_t* out, size_t capacity) {
  if (!folder || !folder[0] || !out || capacity == 0) return 0;
  out[0] = 0;
  wchar_t pattern[kFrontendPathSize];
  path_join(utf16(pattern), kFrontendPathSize, utf16(folder), u"*.sfc");
  ListedImageChoice choice = {};
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(pattern, &entry);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    listed_image_offer(&choice, utf16(entry.cFileName), (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  if (!choice.found) return 0;
  path_join(utf16(out), capacity, utf16(folder), choice.name);
  return exists(out);
}
