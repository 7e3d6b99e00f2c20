// Loads the gamepad library, SDL3.dll, at run time from one given folder.
#pragma once

#include "launcher/sdl_api.h"

// Loads "<folder>\SDL3.dll" by its full path (searching only the DLL's own folder and System32
// for what it imports) and resolves all fifteen functions into `api`. The library stays loaded
// on success. 0, with `api` zeroed, when the folder is null or empty, the path is too long, the
// library does not load, or any function is missing (the library is then freed again).
int sdl3_load(const char16_t* folder, SdlApi* api);
