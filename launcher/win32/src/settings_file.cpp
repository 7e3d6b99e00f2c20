// The start-up check of settings.ini, which is also its one read: a file that another program
// holds open (backup, sync and virus scanners do) is tried again for two seconds before it
// counts as unreadable; one larger than the store reads is refused at once, with its size.
#include <cstdlib>

#include "launcher/settings_startup.h"
#include "launcher/startup.h"

namespace {

constexpr ULONGLONG kRetryMs = 2000;
constexpr DWORD kRetryStepMs = 50;
constexpr size_t kChunkBytes = 65536;
constexpr uint32_t kHeld = 4;  // opened or read by nobody else yet: worth another try

// The whole file into a malloc'd buffer; 1 when exactly `size` bytes were read (a file that
// grew or shrank meanwhile is read again).
int read_whole(HANDLE file, size_t size, SettingsFileRead* out) {
  auto* bytes = static_cast<uint8_t*>(std::malloc(size + 1));
  if (!bytes) return 0;
  size_t got = 0;
  for (;;) {
    const size_t left = size + 1 - got;
    DWORD n = 0;
    if (!ReadFile(file, bytes + got, static_cast<DWORD>(left < kChunkBytes ? left : kChunkBytes), &n, nullptr)) break;
    if (n == 0) {
      if (got != size) break;
      out->bytes = bytes;
      out->size = size;
      return 1;
    }
    got += n;
    if (got > size) break;
  }
  std::free(bytes);
  return 0;
}

uint32_t try_read(const wchar_t* path, SettingsFileRead* out) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kSettingsFileMissing : kHeld;
  }
  LARGE_INTEGER size;
  uint32_t state = kHeld;
  if (GetFileSizeEx(file, &size)) {
    if (static_cast<uint64_t>(size.QuadPart) > kSettingsFileMaxBytes) {
      state = kSettingsFileTooLarge;
      out->size = static_cast<size_t>(size.QuadPart);
    } else if (read_whole(file, static_cast<size_t>(size.QuadPart), out)) state = kSettingsFileReadable;
  }
  CloseHandle(file);
  return state;
}

}  // namespace

void settings_file_check(const wchar_t* path, SettingsFileRead* out) {
  *out = {kSettingsFileMissing, nullptr, 0};
  if (!path || !path[0]) return;
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    out->state = try_read(path, out);
    if (out->state != kHeld) return;
    if (GetTickCount64() - start >= kRetryMs) {
      out->state = kSettingsFileUnreadable;
      return;
    }
    Sleep(kRetryStepMs);
  }
}
