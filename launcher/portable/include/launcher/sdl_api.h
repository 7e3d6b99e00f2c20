// The fifteen functions of the gamepad library (SDL 3) that the input layer uses, declared by
// this project, with the constants it needs. The library is optional: the program loads it at
// run time, and without it the keyboard is the only input.
#pragma once
#include <cstdint>

// Init flag and hint.
constexpr uint32_t SDL_INIT_GAMEPAD = 0x2000;
constexpr char SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS[] = "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS";

// Gamepad buttons.
constexpr int32_t SDL_GAMEPAD_BUTTON_SOUTH = 0;
constexpr int32_t SDL_GAMEPAD_BUTTON_EAST = 1;
constexpr int32_t SDL_GAMEPAD_BUTTON_WEST = 2;
constexpr int32_t SDL_GAMEPAD_BUTTON_NORTH = 3;
constexpr int32_t SDL_GAMEPAD_BUTTON_BACK = 4;
constexpr int32_t SDL_GAMEPAD_BUTTON_START = 6;
constexpr int32_t SDL_GAMEPAD_BUTTON_LEFT_STICK = 7;
constexpr int32_t SDL_GAMEPAD_BUTTON_RIGHT_STICK = 8;
constexpr int32_t SDL_GAMEPAD_BUTTON_LEFT_SHOULDER = 9;
constexpr int32_t SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER = 10;
constexpr int32_t SDL_GAMEPAD_BUTTON_DPAD_UP = 11;
constexpr int32_t SDL_GAMEPAD_BUTTON_DPAD_DOWN = 12;
constexpr int32_t SDL_GAMEPAD_BUTTON_DPAD_LEFT = 13;
constexpr int32_t SDL_GAMEPAD_BUTTON_DPAD_RIGHT = 14;

// Gamepad axes (signed 16-bit values).
constexpr int32_t SDL_GAMEPAD_AXIS_LEFTX = 0;
constexpr int32_t SDL_GAMEPAD_AXIS_LEFTY = 1;
constexpr int32_t SDL_GAMEPAD_AXIS_LEFT_TRIGGER = 4;
constexpr int32_t SDL_GAMEPAD_AXIS_RIGHT_TRIGGER = 5;

// Face-button labels (SDL_GetGamepadButtonLabel): 1 A, 2 B, 3 X, 4 Y, 5 Cross, 6 Circle,
// 7 Square, 8 Triangle; 0 unknown.

// An open gamepad; only ever handled by pointer.
struct SDL_Gamepad;

// The functions, in the library's calling convention (the platform's C convention). Enums are
// passed as int; joystick ids are u32.
struct SdlApi {
  bool (*SDL_SetHint)(const char* name, const char* value);
  bool (*SDL_InitSubSystem)(uint32_t flags);
  void (*SDL_QuitSubSystem)(uint32_t flags);
  void (*SDL_SetGamepadEventsEnabled)(bool enabled);
  int (*SDL_AddGamepadMappingsFromFile)(const char* utf8_path);
  void (*SDL_UpdateGamepads)();
  uint32_t* (*SDL_GetGamepads)(int* count);
  SDL_Gamepad* (*SDL_OpenGamepad)(uint32_t instance_id);
  void (*SDL_CloseGamepad)(SDL_Gamepad* gamepad);
  bool (*SDL_GamepadConnected)(SDL_Gamepad* gamepad);
  const char* (*SDL_GetGamepadName)(SDL_Gamepad* gamepad);
  bool (*SDL_GetGamepadButton)(SDL_Gamepad* gamepad, int button);
  int16_t (*SDL_GetGamepadAxis)(SDL_Gamepad* gamepad, int axis);
  int (*SDL_GetGamepadButtonLabel)(SDL_Gamepad* gamepad, int button);
  void (*SDL_free)(void* memory);
};

// Link-time seam: the loaded library, or null when there is none (the gamepad layer then stays
// inert). The program loads SDL3.dll from its own folder once; tests link a fake.
const SdlApi* sdl_api();
