// KeypadState: the keyboard's joypad bits. A key pressed and released between two frames stays
// latched until the word that carried it has run, so a tap always reaches the game.
#pragma once
#include <cstdint>

struct KeypadState {
  uint16_t held;     // bits of the bound keys that are down now
  uint16_t latched;  // bits pressed since they were last handed to the game
};
static_assert(sizeof(KeypadState) == 4);

// A bound key went down. A fresh press latches `bit` and drops a latched, not yet consumed bit
// of `cancel_mask` (the opposite direction); an auto-repeat (`repeats` non-zero) only holds.
void keypad_press(KeypadState* state, uint16_t bit, uint16_t cancel_mask, uint32_t repeats);
// Bound keys went up: held bits cleared, latched bits kept.
void keypad_release(KeypadState* state, uint16_t bits);
// The keyboard's joypad word: held | latched (0 for null).
uint16_t keypad_read(const KeypadState* state);
// After `word` has run: its latched bits are dropped.
void keypad_consume(KeypadState* state, uint16_t word);
// Held and latched become 0.
void keypad_clear(KeypadState* state);
