/*
 * Reads one gamepad through SDL and turns its buttons and axes into a joypad word. gamepad_init
 * starts the SDL subsystem and tries to open a pad; the other calls do nothing useful until it has
 * succeeded. Polling and capturing both refresh SDL first, drop a pad that has gone, and look for
 * another. The state owns the open pad until it disconnects or gamepad_shutdown runs.
 */
#include "launcher/gamepad.h"

#include <cstring>

#include "launcher/sdl_api.h"
#include "launcher/text16.h"
#include "platform/utf.h"

namespace {

constexpr char16_t kConnectedGamepad[] = u"Connected gamepad";
constexpr size_t kMappingPathBytes = 1040;

void set_display_name(GamepadState* state, const char* utf8) {
  // A missing, empty or unconvertible name is replaced by the generic text.
  if (!utf8 || !utf8[0] || !utf8_to_utf16(utf8, state->name, kGamepadNameSize, nullptr)) {
    text16_copy(state->name, kGamepadNameSize, kConnectedGamepad);
  }
}

// Tries every listed id in order; the first that opens becomes the open gamepad.
int open_pad(GamepadState* state, const SdlApi* sdl) {
  int count = 0;
  uint32_t* ids = sdl->SDL_GetGamepads(&count);
  if (!ids) return 0;
  for (int i = 0; i < count && !state->pad; ++i) {
    SDL_Gamepad* pad = sdl->SDL_OpenGamepad(ids[i]);
    if (pad) {
      state->pad = pad;
      set_display_name(state, sdl->SDL_GetGamepadName(pad));
    }
  }
  // SDL hands over ownership of the id list, so it is freed whether or not a pad opened.
  sdl->SDL_free(ids);
  return state->pad != nullptr;
}

void drop_disconnected(GamepadState* state, const SdlApi* sdl) {
  if (!state->pad || sdl->SDL_GamepadConnected(state->pad)) return;
  // Clearing the pointer after closing lets the later steps search for a new pad and avoids using
  // a closed handle.
  sdl->SDL_CloseGamepad(state->pad);
  state->pad = nullptr;
  state->name[0] = 0;
}

int control_active(const SdlApi* sdl, SDL_Gamepad* pad, uint32_t code) {
  // Codes start at 1 and the table at 0, so the range check must come before the index. An unknown
  // code counts as not pressed.
  if (code < kGamepadFirstCode || code > kGamepadLastCode) return 0;
  const GamepadControl& c = kGamepadControls[code - 1];
  if (!c.is_axis) return sdl->SDL_GetGamepadButton(pad, c.id) ? 1 : 0;
  const int32_t value = sdl->SDL_GetGamepadAxis(pad, c.id);
  // The value must go past the threshold, not just reach it, so small stick movement around the
  // centre is ignored.
  return c.direction < 0 ? value < -kGamepadAxisThreshold : value > kGamepadAxisThreshold;
}

// The library of an initialised layer, or null.
const SdlApi* started(const GamepadState* state) { return state && state->initialised ? sdl_api() : nullptr; }

}  // namespace

int gamepad_init(GamepadState* state, const char16_t* mapping_path) {
  if (!state) return 0;
  std::memset(state, 0, sizeof *state);
  const SdlApi* sdl = sdl_api();
  if (!sdl) return 0;
  // With "0", SDL ignores gamepad input while the application is in the background.
  sdl->SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
  if (!sdl->SDL_InitSubSystem(SDL_INIT_GAMEPAD)) return 0;
  state->initialised = 1;
  // State is polled through SDL_UpdateGamepads, so no gamepad events need to be queued.
  sdl->SDL_SetGamepadEventsEnabled(false);
  char utf8[kMappingPathBytes];
  if (mapping_path && mapping_path[0] && utf16_to_utf8(mapping_path, utf8, sizeof utf8, nullptr)) {
    // Loaded before the first pad is opened. The result is not checked, so initialisation goes on
    // without the extra mappings.
    sdl->SDL_AddGamepadMappingsFromFile(utf8);
  }
  sdl->SDL_UpdateGamepads();
  // Finding no pad is not an error; polling keeps looking for one.
  open_pad(state, sdl);
  state->countdown = kGamepadReconnectPolls;
  return 1;
}

void gamepad_shutdown(GamepadState* state) {
  if (!state) return;
  const SdlApi* sdl = sdl_api();
  // The pad is closed before its subsystem is shut down. The zeroed state then makes a second call
  // do nothing further.
  if (sdl && state->pad) sdl->SDL_CloseGamepad(state->pad);
  if (sdl && state->initialised) sdl->SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
  std::memset(state, 0, sizeof *state);
}

int gamepad_open_first(GamepadState* state) {
  const SdlApi* sdl = started(state);
  if (!sdl) return 0;
  return state->pad ? 1 : open_pad(state, sdl);
}

int gamepad_connected(const GamepadState* state) {
  const SdlApi* sdl = started(state);
  return sdl && state->pad && sdl->SDL_GamepadConnected(state->pad) ? 1 : 0;
}

const char16_t* gamepad_display_name(const GamepadState* state) {
  if (!gamepad_connected(state)) return u"No gamepad connected";
  return state->name[0] ? state->name : kConnectedGamepad;
}

uint16_t gamepad_poll_joypad(GamepadState* state, const uint32_t* bindings) {
  const SdlApi* sdl = started(state);
  if (!sdl || !bindings) return 0;
  sdl->SDL_UpdateGamepads();
  drop_disconnected(state, sdl);
  if (!state->pad) {
    // Spaces out the searches for a pad. With a countdown of 3, two polls return 0 and the third
    // tries to open one; a countdown already at 0 tries at once.
    if (state->countdown > 0 && --state->countdown > 0) return 0;
    open_pad(state, sdl);
    state->countdown = kGamepadReconnectPolls;
    if (!state->pad) return 0;
  }
  uint16_t word = 0;
  for (uint32_t i = 0; i < kBindingCount; ++i) {
    if (control_active(sdl, state->pad, bindings[i])) word |= kJoypadBindings[i].bit;
  }
  return word;
}

uint32_t gamepad_capture_control(GamepadState* state) {
  const SdlApi* sdl = started(state);
  if (!sdl) return 0;
  sdl->SDL_UpdateGamepads();
  drop_disconnected(state, sdl);
  // Searches on each call without the countdown, unlike gamepad_poll_joypad.
  if (!state->pad && !open_pad(state, sdl)) return 0;
  for (uint32_t code = kGamepadFirstCode; code <= kGamepadLastCode; ++code) {
    // If several controls are active, the lowest code wins; 0 means none.
    if (control_active(sdl, state->pad, code)) return code;
  }
  return 0;
}

void gamepad_control_name(const GamepadState* state, uint32_t code, char16_t* out, size_t capacity) {
  if (!out || capacity == 0) return;
  const bool known = code >= kGamepadFirstCode && code <= kGamepadLastCode;
  text16_copy(out, capacity, known ? kGamepadControls[code - 1].name : u"Unknown gamepad control");
  // Only the face buttons, codes 9 to 12, carry labels that differ between pads. Code 9 on a pad
  // labelled Cross becomes "South / bottom face button (Cross)".
  if (code < 9 || code > 12 || !gamepad_connected(state)) return;
  const char16_t* label =
      gamepad_face_label(sdl_api()->SDL_GetGamepadButtonLabel(state->pad, kGamepadControls[code - 1].id));
  if (!label) return;
  text16_append(out, capacity, u" (");
  text16_append(out, capacity, label);
  text16_append(out, capacity, u")");
}
