// Win32 backend of the file routines: paths are UTF-16; UTF-8 paths are converted first.
#include "platform/files.h"
#include "platform/file_faults.h"
#include "platform/utf.h"

#include <io.h>
#include <windows.h>

namespace {

// wide() and w() only reinterpret the pointer, which needs units of equal size.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wide characters");

struct WidePath {
  // Room for kPlatformPathMax units and the NUL; a longer or malformed path leaves `ok` at 0.
  char16_t text[kPlatformPathMax + 1];
  int ok;
  explicit WidePath(const char* path) : ok(utf8_to_utf16(path, text, kPlatformPathMax + 1, nullptr)) {}
  const wchar_t* w() const { return reinterpret_cast<const wchar_t*>(text); }
};

const wchar_t* wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

bool opens_for_writing(const char* mode) {
  for (; *mode; ++mode)
    if (*mode == 'w' || *mode == 'a' || *mode == '+') return true;
  return false;
}

}  // namespace

FILE* platform_fopen_utf16(const char16_t* path, const char* mode) {
  if (!path || !mode) return nullptr;
  // The UTF-8 open ends up here as well, so the fault point is tested in this one place and each
  // writing open counts once.
  if (opens_for_writing(mode) && file_faults_hit(kFileFaultOpen)) return nullptr;
  wchar_t wmode[16];
  size_t i = 0;
  // Widens the mode unit by unit, which is enough for ASCII letters; at most 15 are copied, so the
  // NUL has its place.
  for (; mode[i] && i + 1 < sizeof wmode / sizeof wmode[0]; ++i) wmode[i] = static_cast<wchar_t>(mode[i]);
  wmode[i] = 0;
  FILE* f = nullptr;
  if (_wfopen_s(&f, wide(path), wmode) != 0) return nullptr;
  return f;
}

FILE* platform_fopen_utf8(const char* path, const char* mode) {
  if (!path) return nullptr;
  WidePath p(path);
  return p.ok ? platform_fopen_utf16(p.text, mode) : nullptr;
}

int platform_file_commit(FILE* file) {
  // The stream's own buffer has to reach the system first, since _commit only writes out what the
  // system holds for the descriptor.
  if (!file || file_faults_hit(kFileFaultFlush) || std::fflush(file) != 0) return 0;
  return !file_faults_hit(kFileFaultCommit) && _commit(_fileno(file)) == 0;
}

int platform_replace_utf16(const char16_t* from, const char16_t* to) {
  if (!from || !to || file_faults_hit(kFileFaultReplace)) return 0;
  // Windows refuses to replace a read-only file; Wine would replace it.
  const DWORD attributes = GetFileAttributesW(wide(to));
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing target would
  // look read-only and could never be created.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return 0;
  // Without the replace flag an existing target would make the move fail; write-through holds the
  // return back until the move is on the disk.
  return MoveFileExW(wide(from), wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

int platform_replace_utf8(const char* from, const char* to) {
  if (!from || !to) return 0;
  WidePath a(from), b(to);
  return a.ok && b.ok && platform_replace_utf16(a.text, b.text);
}

int platform_copy_no_overwrite_utf16(const char16_t* from, const char16_t* to) {
  if (!from || !to || file_faults_hit(kFileFaultCopy)) return 0;
  // TRUE makes the copy fail when `to` exists. Returning here also keeps the DeleteFileW below
  // away from a file that this call did not create.
  if (!CopyFileW(wide(from), wide(to), TRUE)) return 0;
  // CopyFileW hands back no handle, so the copy is opened again, with the write access that
  // FlushFileBuffers demands.
  HANDLE h = CreateFileW(wide(to), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const BOOL flushed = h != INVALID_HANDLE_VALUE && !file_faults_hit(kFileFaultCommit) && FlushFileBuffers(h);
  // The handle shares nothing, so it must be closed before DeleteFileW can remove the file.
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  // A copy that is not on the disk is not kept: the next attempt starts again.
  if (!flushed) DeleteFileW(wide(to));
  return flushed != 0;
}

int platform_copy_no_overwrite_utf8(const char* from, const char* to) {
  if (!from || !to) return 0;
  WidePath a(from), b(to);
  return a.ok && b.ok && platform_copy_no_overwrite_utf16(a.text, b.text);
}

int platform_remove_utf16(const char16_t* path) {
  // DeleteFileW refuses folders, so this removes files only, and a missing file gives 0.
  return path && !file_faults_hit(kFileFaultRemove) && DeleteFileW(wide(path)) != 0;
}

int platform_remove_utf8(const char* path) {
  if (!path) return 0;
  WidePath p(path);
  return p.ok && platform_remove_utf16(p.text);
}

int platform_path_exists_utf16(const char16_t* path) {
  // A folder counts as existing too, since only the presence of attributes is tested.
  return path && GetFileAttributesW(wide(path)) != INVALID_FILE_ATTRIBUTES;
}

int platform_path_exists_utf8(const char* path) {
  if (!path) return 0;
  WidePath p(path);
  return p.ok && platform_path_exists_utf16(p.text);
}

int platform_make_directory_utf16(const char16_t* path) {
  if (!path) return 0;
  if (CreateDirectoryW(wide(path), nullptr)) return 1;
  const DWORD attributes = GetFileAttributesW(wide(path));
  // A failed create is still a success when a folder is already there; a plain file of that name
  // gives 0.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int platform_make_directory_utf8(const char* path) {
  if (!path) return 0;
  WidePath p(path);
  return p.ok && platform_make_directory_utf16(p.text);
}
