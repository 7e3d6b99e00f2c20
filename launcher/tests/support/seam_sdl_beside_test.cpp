// sdl_api() for window tests: the stand-in SDL3.dll beside the test executable (the harness
// moves the program's own folder to a temporary one, where no library lies).
#include <windows.h>

#include "launcher/sdl3_load.h"
#include "standin_control.h"

namespace standin {

std::wstring folder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring module(path, n);
  return module.substr(0, module.rfind(L'\\'));
}

HMODULE library() {
  static HMODULE module = LoadLibraryW((folder() + L"\\SDL3.dll").c_str());
  return module;
}

}  // namespace standin

const SdlApi* sdl_api() {
  static SdlApi api;
  static const SdlApi* loaded = [] {
    const std::wstring dir = standin::folder();
    return sdl3_load(reinterpret_cast<const char16_t*>(dir.c_str()), &api) ? &api : nullptr;
  }();
  return loaded;
}
