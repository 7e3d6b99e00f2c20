// The start-up check of settings.ini: a file that another program holds open (backup, sync and
// virus scanners do) is tried again for two seconds before it counts as unreadable.
#include "launcher/settings_startup.h"
#include "launcher/startup.h"

namespace {

constexpr ULONGLONG kRetryMs = 2000;
constexpr DWORD kRetryStepMs = 50;
constexpr DWORD kChunkBytes = 65536;
constexpr uint32_t kHeld = 3;  // opened or read by nobody else yet: worth another try

// 1 when the whole file could be read.
int read_whole(HANDLE file) {
  static char chunk[kChunkBytes];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, chunk, kChunkBytes, &got, nullptr)) return 0;
    if (got == 0) return 1;
  }
}

uint32_t try_read(const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kSettingsFileMissing : kHeld;
  }
  LARGE_INTEGER size;
  uint32_t state = kHeld;
  if (GetFileSizeEx(file, &size)) {
    if (static_cast<uint64_t>(size.QuadPart) > kSettingsFileMaxBytes) state = kSettingsFileUnreadable;
    else if (read_whole(file)) state = kSettingsFileReadable;
  }
  CloseHandle(file);
  return state;
}

}  // namespace

uint32_t settings_file_check(const wchar_t* path) {
  if (!path || !path[0]) return kSettingsFileMissing;
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    const uint32_t state = try_read(path);
    if (state != kHeld) return state;
    if (GetTickCount64() - start >= kRetryMs) return kSettingsFileUnreadable;
    Sleep(kRetryStepMs);
  }
}
