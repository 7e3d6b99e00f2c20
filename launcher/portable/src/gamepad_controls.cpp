/*
 * Defines what the gamepad codes 1 to 20 stand for, which is what saved bindings refer to, along
 * with the face-button labels and the default bindings.
 */
#include "launcher/gamepad.h"
#include "launcher/sdl_api.h"

// Row n - 1 must describe code n, since lookups index by code - 1 without comparing the first
// column. The second column tells whether the SDL id names an axis or a button, and the fourth
// gives the axis direction. SDL's vertical stick axis grows downwards, so Up is -1.
const GamepadControl kGamepadControls[kGamepadLastCode] = {
    {1, 0, SDL_GAMEPAD_BUTTON_DPAD_UP, 0, u"D-pad Up"},
    {2, 0, SDL_GAMEPAD_BUTTON_DPAD_DOWN, 0, u"D-pad Down"},
    {3, 0, SDL_GAMEPAD_BUTTON_DPAD_LEFT, 0, u"D-pad Left"},
    {4, 0, SDL_GAMEPAD_BUTTON_DPAD_RIGHT, 0, u"D-pad Right"},
    {5, 1, SDL_GAMEPAD_AXIS_LEFTY, -1, u"Left Stick Up"},
    {6, 1, SDL_GAMEPAD_AXIS_LEFTY, 1, u"Left Stick Down"},
    {7, 1, SDL_GAMEPAD_AXIS_LEFTX, -1, u"Left Stick Left"},
    {8, 1, SDL_GAMEPAD_AXIS_LEFTX, 1, u"Left Stick Right"},
    {9, 0, SDL_GAMEPAD_BUTTON_SOUTH, 0, u"South / bottom face button"},
    {10, 0, SDL_GAMEPAD_BUTTON_EAST, 0, u"East / right face button"},
    {11, 0, SDL_GAMEPAD_BUTTON_WEST, 0, u"West / left face button"},
    {12, 0, SDL_GAMEPAD_BUTTON_NORTH, 0, u"North / top face button"},
    {13, 0, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, 0, u"Left shoulder"},
    {14, 0, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, 0, u"Right shoulder"},
    {15, 1, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 1, u"Left trigger"},
    {16, 1, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 1, u"Right trigger"},
    {17, 0, SDL_GAMEPAD_BUTTON_START, 0, u"Start / Menu"},
    {18, 0, SDL_GAMEPAD_BUTTON_BACK, 0, u"Back / View"},
    {19, 0, SDL_GAMEPAD_BUTTON_LEFT_STICK, 0, u"Left stick button"},
    {20, 0, SDL_GAMEPAD_BUTTON_RIGHT_STICK, 0, u"Right stick button"},
};

const char16_t* gamepad_face_label(int32_t label) {
  static const char16_t* const kLabels[] = {u"A", u"B", u"X", u"Y", u"Cross", u"Circle", u"Square", u"Triangle"};
  // Follows the order of SDL's label values from 1 to 8; anything else, including unknown, gives
  // null and the name stays without a label.
  return label >= 1 && label <= 8 ? kLabels[label - 1] : nullptr;
}

void gamepad_default_bindings(uint32_t* codes) {
  if (!codes) return;
  for (uint32_t i = 0; i < kBindingCount; ++i) codes[i] = kJoypadBindings[i].default_gamepad_code;
}
