// A model of the gamepad library's functions over simulated pads, for tests only. Built as the
// stand-in SDL3.dll (which exports the fifteen functions and the standin_ control entries) and
// into the native fake of sdl_api().
//
// Pads have an id, a connected flag, a UTF-8 name (or none), buttons, axes and face labels.
// Changes are scripted against the count of SDL_UpdateGamepads calls, so a timer-driven caller
// sees them at a known poll. Switches make the start, the list or the open of one id fail.
#pragma once
#include <cstdint>

#ifdef SDL_STANDIN_DLL
#define STANDIN_API extern "C" __declspec(dllexport)
#else
#define STANDIN_API extern "C"
#endif

struct StandinRecord {
  char hint_name[64];
  char hint_value[16];
  int32_t hint_calls;
  uint32_t init_flags;
  int32_t init_calls;
  uint32_t quit_flags;
  int32_t quit_calls;
  int32_t events_enabled;  // -1 until SDL_SetGamepadEventsEnabled is called
  int32_t events_calls;
  char mapping_path[2048];
  int32_t mapping_calls;
  int32_t update_calls;
  int32_t lists_given;
  int32_t lists_freed;
  int32_t bad_frees;       // SDL_free of a pointer the model did not hand out
  int32_t opened;
  int32_t closed;
  uint32_t opened_ids[32];  // in the order of successful opens
  char log[4096];           // every call's name without "SDL_", separated by spaces, except
                            // the button and axis reads
};

// Control entries (never called by the launcher; tests under Wine reach them by name).
STANDIN_API void standin_reset(void);
STANDIN_API void standin_clear_log(void);
STANDIN_API const StandinRecord* standin_record(void);
// Adds a connected pad; a null name makes SDL_GetGamepadName return null. 0 when full.
STANDIN_API int standin_add_pad(uint32_t id, const char* utf8_name);
// Changes applied by the update numbered `at_update` (at once when that update has passed).
STANDIN_API void standin_script_button(int32_t at_update, uint32_t id, int32_t button, int32_t down);
STANDIN_API void standin_script_axis(int32_t at_update, uint32_t id, int32_t axis, int32_t value);
// Unplugging invalidates the pad's open handles; plugging it in again lists it anew.
STANDIN_API void standin_script_connected(int32_t at_update, uint32_t id, int32_t connected);
STANDIN_API void standin_set_label(uint32_t id, int32_t button, int32_t label);
STANDIN_API void standin_fail_init(int32_t fail);
STANDIN_API void standin_fail_list(int32_t fail);
STANDIN_API void standin_fail_open(uint32_t id);
// Handles opened and not yet closed.
STANDIN_API int32_t standin_open_handles(void);

struct SDL_Gamepad;

STANDIN_API bool SDL_SetHint(const char* name, const char* value);
STANDIN_API bool SDL_InitSubSystem(uint32_t flags);
STANDIN_API void SDL_QuitSubSystem(uint32_t flags);
STANDIN_API void SDL_SetGamepadEventsEnabled(bool enabled);
STANDIN_API int SDL_AddGamepadMappingsFromFile(const char* utf8_path);
STANDIN_API void SDL_UpdateGamepads(void);
STANDIN_API uint32_t* SDL_GetGamepads(int* count);
STANDIN_API SDL_Gamepad* SDL_OpenGamepad(uint32_t instance_id);
STANDIN_API void SDL_CloseGamepad(SDL_Gamepad* gamepad);
STANDIN_API bool SDL_GamepadConnected(SDL_Gamepad* gamepad);
STANDIN_API const char* SDL_GetGamepadName(SDL_Gamepad* gamepad);
STANDIN_API bool SDL_GetGamepadButton(SDL_Gamepad* gamepad, int button);
STANDIN_API int16_t SDL_GetGamepadAxis(SDL_Gamepad* gamepad, int axis);
#ifndef SDL_STANDIN_OMIT_LABEL
STANDIN_API int SDL_GetGamepadButtonLabel(SDL_Gamepad* gamepad, int button);
#endif
STANDIN_API void SDL_free(void* memory);
