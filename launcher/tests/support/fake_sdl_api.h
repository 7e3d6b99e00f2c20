// The native fake of sdl_api(): the gamepad library's model (sdl3_standin/sdl_model.h).
#pragma once

#include "launcher/sdl_api.h"
#include "sdl_model.h"

// With 1, sdl_api() answers null, as when no library could be loaded.
void fake_sdl_set_absent(int absent);
