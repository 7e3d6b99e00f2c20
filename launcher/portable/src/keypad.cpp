/*
 * Keeps the bits that are down now apart from those latched by a first press, so a press released
 * before the next read still shows in the word until it is consumed.
 */
#include "launcher/keypad.h"

void keypad_press(KeypadState* state, uint16_t bit, uint16_t cancel_mask, uint32_t repeats) {
  if (!state || !bit) return;
  state->held |= bit;
  if (!repeats) state->latched = static_cast<uint16_t>(bit | (state->latched & ~cancel_mask));
}

void keypad_release(KeypadState* state, uint16_t bits) {
  if (state) state->held &= static_cast<uint16_t>(~bits);
}

uint16_t keypad_read(const KeypadState* state) {
  return state ? static_cast<uint16_t>(state->held | state->latched) : 0;
}

void keypad_consume(KeypadState* state, uint16_t word) {
  if (state) state->latched &= static_cast<uint16_t>(~word);
}

void keypad_clear(KeypadState* state) {
  if (state) state->held = state->latched = 0;
}
