// The twelve SNES buttons in binding order: the index of the settings keys "Action%d" and
// "GamepadAction%d", the button's name, its bit of the joypad word and its default bindings.
// Shared by the settings, the input layer and the Controller Bindings window.
#pragma once
#include <cstdint>

constexpr uint32_t kBindingCount = 12;

struct JoypadBinding {
  uint32_t index;
  const char16_t* button;        // "Up" ... "Select"
  uint16_t bit;                  // bit of the joypad word
  uint32_t default_key;          // virtual-key code
  uint32_t default_gamepad_code; // gamepad control code 1..20
};

// Index 0 Up, 1 Down, 2 Left, 3 Right, 4 B, 5 A, 6 Y, 7 X, 8 L, 9 R, 10 Start, 11 Select.
extern const JoypadBinding kJoypadBindings[kBindingCount];
