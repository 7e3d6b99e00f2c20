// The program's gamepad library: SDL3.dll from the folder of the program's own file, loaded
// once on first use and kept until the process ends; null when it is not there.
#include <windows.h>

#include "launcher/launcher_seams.h"
#include "launcher/sdl3_load.h"
#include "platform/files.h"

const SdlApi* sdl_api() {
  static SdlApi api;
  static const SdlApi* loaded = []() -> const SdlApi* {
    wchar_t module[kPlatformPathMax];
    const DWORD length = launcher_module_file_name(module, kPlatformPathMax);
    if (length == 0 || length >= kPlatformPathMax) return nullptr;
    DWORD cut = length;
    while (cut > 0 && module[cut - 1] != L'\\') --cut;
    if (cut == 0) return nullptr;
    module[cut - 1] = 0;
    return sdl3_load(reinterpret_cast<const char16_t*>(module), &api) ? &api : nullptr;
  }();
  return loaded;
}
