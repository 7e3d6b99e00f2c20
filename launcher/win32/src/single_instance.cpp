// One copy of the program per folder.
#include "launcher/single_instance.h"

#include <cstdint>
#include <cstdio>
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

// "Local\VantorixLauncher-<FNV-1a 64 of the folder, upper case>": one name per folder, as the
// file system compares names.
void mapping_name(const wchar_t* folder, size_t length, wchar_t* out, size_t capacity) {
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
  wchar_t name[64];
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
