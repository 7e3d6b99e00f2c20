/*
 * Loads SDL3.dll from a given folder at run time and fills a table of function pointers from its
 * exports. The result is all or nothing: one missing export unloads the library and leaves the
 * caller's table zeroed. After success the library stays loaded, since the table points into it.
 */
#include "launcher/sdl3_load.h"

#include <windows.h>

#include <cstring>

#include "launcher/text16.h"
#include "platform/files.h"

namespace {

// The pointer type is deduced from the table's field; GetProcAddress checks only the name, so the
// field's declaration must match the export.
template <typename Function>
bool resolve(HMODULE library, const char* name, Function& field) {
  FARPROC address = GetProcAddress(library, name);
  field = reinterpret_cast<Function>(reinterpret_cast<void*>(address));
  return address != nullptr;
}

bool resolve_all(HMODULE library, SdlApi& api) {
// One token gives both the export's name and the field, so the two cannot drift apart.
#define RESOLVE(name) resolve(library, #name, api.name)
  return RESOLVE(SDL_SetHint) && RESOLVE(SDL_InitSubSystem) && RESOLVE(SDL_QuitSubSystem) &&
         RESOLVE(SDL_SetGamepadEventsEnabled) && RESOLVE(SDL_AddGamepadMappingsFromFile) &&
         RESOLVE(SDL_UpdateGamepads) && RESOLVE(SDL_GetGamepads) && RESOLVE(SDL_OpenGamepad) &&
         RESOLVE(SDL_CloseGamepad) && RESOLVE(SDL_GamepadConnected) && RESOLVE(SDL_GetGamepadName) &&
         RESOLVE(SDL_GetGamepadButton) && RESOLVE(SDL_GetGamepadAxis) && RESOLVE(SDL_GetGamepadButtonLabel) &&
         RESOLVE(SDL_free);
#undef RESOLVE
}

}  // namespace

int sdl3_load(const char16_t* folder, SdlApi* api) {
  if (!api) return 0;
  std::memset(api, 0, sizeof *api);
  // Also keeps `length - 1` below from wrapping around on an empty folder.
  if (!folder || !folder[0]) return 0;
  char16_t path[kPlatformPathMax];
  const size_t length = text16_copy(path, kPlatformPathMax, folder);
  const bool separated = path[length - 1] == u'\\' || path[length - 1] == u'/';
  const size_t total = text16_append(path, kPlatformPathMax, separated ? u"SDL3.dll" : u"\\SDL3.dll");
  // For C:\Game, 7 characters plus 9 must give 16; for C:\, 3 plus 8 must give 11.
  if (total != length + (separated ? 8 : 9)) return 0;  // cut: the path would name another file

  // These flags look for the DLL's own dependencies in its folder and System32, not in the current
  // directory or PATH; the first one needs a full path.
  HMODULE library = LoadLibraryExW(reinterpret_cast<const wchar_t*>(path), nullptr,
                                   LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!library) return 0;
  // Filled aside, so a partly resolved table never reaches the caller.
  SdlApi loaded = {};
  if (!resolve_all(library, loaded)) {
    FreeLibrary(library);
    return 0;
  }
  *api = loaded;
  return 1;
}
