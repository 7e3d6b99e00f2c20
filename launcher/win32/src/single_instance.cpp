// One copy of the program per folder.
#include "launcher/single_instance.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "launcher/launcher_seams.h"

namespace {

constexpr DWORD kPathUnits = 4096;
constexpr DWORD kWaitForWindowMs = 5000;

// What the first copy shares: its main window, once it exists.
struct Shared {
  uint64_t window;
};

// The first copy's claim, held until the process ends.
HANDLE g_mapping = nullptr;
Shared* g_shared = nullptr;

// "Local\VantorixLauncher-<volume serial>-<file index>" of the folder: the same for every path
// that reaches it (a link, a junction, another drive letter, a short name, a share). When the
// folder cannot be opened, its path's FNV-1a 64, upper case, as the file system compares names.
void mapping_name(const wchar_t* folder, size_t length, wchar_t* out, size_t capacity) {
  wchar_t path[kPathUnits];
  size_t n = length < kPathUnits - 1 ? length : kPathUnits - 1;
  if (n > 3 && folder[n - 1] == L'\\') --n;  // a drive's root keeps its separator
  wmemcpy(path, folder, n);
  path[n] = 0;
  HANDLE handle = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  if (known) {
    swprintf(out, capacity, L"Local\\VantorixLauncher-%08lX-%08lX%08lX", info.dwVolumeSerialNumber, info.nFileIndexHigh,
             info.nFileIndexLow);
    return;
  }
  uint64_t hash = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < length; ++i) {
    const wchar_t c = static_cast<wchar_t>(std::towupper(folder[i]));
    hash = (hash ^ static_cast<uint16_t>(c)) * 0x100000001B3ull;
  }
  swprintf(out, capacity, L"Local\\VantorixLauncher-%016llX", static_cast<unsigned long long>(hash));
}

void bring_to_front(const Shared* shared) {
  HWND window = nullptr;
  for (DWORD waited = 0; waited < kWaitForWindowMs; waited += 50) {
    window = reinterpret_cast<HWND>(static_cast<uintptr_t>(shared->window));
    if (window && IsWindow(window)) break;
    window = nullptr;
    Sleep(50);
  }
  if (!window) return;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

}  // namespace

int claim_program_folder() {
  wchar_t module[kPathUnits];
  const DWORD length = launcher_module_file_name(module, kPathUnits);
  if (length == 0 || length >= kPathUnits) return 1;  // no folder to share
  DWORD cut = length;
  while (cut > 0 && module[cut - 1] != L'\\') --cut;
  wchar_t name[80];
  mapping_name(module, cut, name, sizeof name / sizeof name[0]);
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Shared), name);
  if (!mapping) return 1;
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  auto* shared = static_cast<Shared*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)));
  if (!shared) {
    CloseHandle(mapping);
    return 1;
  }
  if (existed) {
    bring_to_front(shared);
    UnmapViewOfFile(shared);
    CloseHandle(mapping);
    return 0;
  }
  g_mapping = mapping;
  g_shared = shared;
  return 1;
}

void publish_main_window(HWND window) {
  if (g_shared) g_shared->window = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(window));
}
