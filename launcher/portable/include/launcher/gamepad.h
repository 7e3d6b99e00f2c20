// The gamepad layer: one gamepad over the optional SDL 3 library (reached through sdl_api()),
// polled without events, reopened after a disconnect, read through the twenty control codes
// that the gamepad bindings hold, and named for the Controller Bindings window.
//
// Without the library, or when it fails to start, every call is inert: polls and capture give
// 0 and the display name is "No gamepad connected".
#pragma once
#include <cstddef>
#include <cstdint>

#include "launcher/bindings.h"

constexpr uint32_t kGamepadNameSize = 160;
constexpr int32_t kGamepadReconnectPolls = 60;
constexpr uint32_t kGamepadFirstCode = 1;
constexpr uint32_t kGamepadLastCode = 20;
// An axis is active strictly beyond this magnitude.
constexpr int32_t kGamepadAxisThreshold = 16384;

struct SDL_Gamepad;

// Offset Size
//      0    8  pad: the open gamepad (owned), or null
//      8    4  initialised: the gamepad subsystem was started
//     12    4  countdown: polls left before the next attempt to open a gamepad
//     16  320  name: display name, UTF-16, always terminated
struct GamepadState {
  SDL_Gamepad* pad;
  uint32_t initialised;
  int32_t countdown;
  char16_t name[kGamepadNameSize];
};
static_assert(sizeof(GamepadState) == 336);
static_assert(offsetof(GamepadState, countdown) == 12 && offsetof(GamepadState, name) == 16);

// One gamepad control code: a button, or an axis beyond the threshold in one direction.
struct GamepadControl {
  uint32_t code;
  uint32_t is_axis;
  int32_t id;         // SDL_GAMEPAD_BUTTON_* or SDL_GAMEPAD_AXIS_*
  int32_t direction;  // axes: -1 below -threshold, +1 above +threshold
  const char16_t* name;
};
// Codes 1..20 in order (index code - 1).
extern const GamepadControl kGamepadControls[kGamepadLastCode];

// The printed label of a face button (SDL_GetGamepadButtonLabel 1..8), or null.
const char16_t* gamepad_face_label(int32_t label);

// The default gamepad bindings in binding order (the SNES layout). Nothing for null.
void gamepad_default_bindings(uint32_t* codes);

// Starts the layer: hint, gamepad subsystem, events off, the mapping file (UTF-16 path; skipped
// when empty or not within 1,040 UTF-8 bytes with its terminator), one update, the first
// gamepad, countdown 60. 1 when the subsystem started; 0 for null, no library or a failed start.
int gamepad_init(GamepadState* state, const char16_t* mapping_path);
// Closes the gamepad, stops the subsystem when started, zero-fills the record.
void gamepad_shutdown(GamepadState* state);
// 1 when a gamepad is open afterwards (opening the first that opens when none is).
int gamepad_open_first(GamepadState* state);
// 1 when a gamepad is open and the library confirms it is connected.
int gamepad_connected(const GamepadState* state);
// The connected gamepad's name ("Connected gamepad" when empty), or "No gamepad connected".
const char16_t* gamepad_display_name(const GamepadState* state);
// Updates the library and returns the joypad word of the twelve bindings (control codes in
// binding order); drops a disconnected gamepad and looks for one on every 60th poll.
uint16_t gamepad_poll_joypad(GamepadState* state, const uint32_t* bindings);
// The first active control code 1..20, or 0 (opens a gamepad when none is open).
uint32_t gamepad_capture_control(GamepadState* state);
// The control's display name with its face label for codes 9-12 on a connected gamepad
// ("%s (%s)"), "Unknown gamepad control" outside 1..20; cut to the capacity and terminated.
void gamepad_control_name(const GamepadState* state, uint32_t code, char16_t* out, size_t capacity);
