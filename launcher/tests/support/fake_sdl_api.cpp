/*
 * Answers sdl_api() with one constant table of the SDL functions, or with null while the absent
 * switch is nonzero.
 */
#include "fake_sdl_api.h"

namespace {

int absent = 0;

// The entries are matched by position, so their order must follow the fields of SdlApi.
const SdlApi kApi = {
    SDL_SetHint,        SDL_InitSubSystem,   SDL_QuitSubSystem,    SDL_SetGamepadEventsEnabled,
    SDL_AddGamepadMappingsFromFile, SDL_UpdateGamepads, SDL_GetGamepads, SDL_OpenGamepad,
    SDL_CloseGamepad,   SDL_GamepadConnected, SDL_GetGamepadName, SDL_GetGamepadButton,
    SDL_GetGamepadAxis, SDL_GetGamepadButtonLabel, SDL_free,
};

}  // namespace

void fake_sdl_set_absent(int value) { absent = value; }

const SdlApi* sdl_api() { return absent ? nullptr : &kApi; }
