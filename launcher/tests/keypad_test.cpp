// The keyboard's joypad bits: held and latched, so a tap between two frames runs once.
#include <gtest/gtest.h>

#include "launcher/keypad.h"

namespace {

constexpr uint16_t kUp = 0x0800, kDown = 0x0400, kB = 0x8000;

// One frame as the frame loop runs it: read the word, then consume it.
uint16_t frame(KeypadState& k) {
  const uint16_t word = keypad_read(&k);
  keypad_consume(&k, word);
  return word;
}

TEST(Keypad, ATapBetweenFramesShowsInExactlyOneWord) {
  KeypadState k = {};
  keypad_press(&k, kB, 0, 0);
  keypad_release(&k, kB);
  EXPECT_EQ(frame(k), kB);
  EXPECT_EQ(frame(k), 0);
}

TEST(Keypad, HeldKeysStayUntilReleased) {
  KeypadState k = {};
  keypad_press(&k, kUp, kDown, 0);
  EXPECT_EQ(frame(k), kUp);
  EXPECT_EQ(frame(k), kUp);
  keypad_press(&k, kDown, kUp, 0);  // Up still held: both bits
  EXPECT_EQ(frame(k), kUp | kDown);
  keypad_release(&k, kUp);
  EXPECT_EQ(frame(k), kDown);
  keypad_release(&k, kDown);
  EXPECT_EQ(frame(k), 0);
}

TEST(Keypad, ATappedDirectionIsDroppedByATapOfTheOpposite) {
  KeypadState k = {};
  keypad_press(&k, kUp, kDown, 0);
  keypad_release(&k, kUp);
  keypad_press(&k, kDown, kUp, 0);
  keypad_release(&k, kDown);
  EXPECT_EQ(k.latched, kDown);
  EXPECT_EQ(frame(k), kDown);
}

TEST(Keypad, AutoRepeatNeitherLatchesNorCancels) {
  KeypadState k = {};
  keypad_press(&k, kUp, kDown, 0);
  keypad_release(&k, kUp);
  keypad_press(&k, kDown, kUp, 1);  // a repeat of a Down already held
  EXPECT_EQ(k.latched, kUp);
  EXPECT_EQ(k.held, kDown);
  EXPECT_EQ(frame(k), kUp | kDown);
  keypad_release(&k, kDown);
  EXPECT_EQ(frame(k), 0);

  keypad_press(&k, kB, 0, 0);
  EXPECT_EQ(frame(k), kB);
  keypad_press(&k, kB, 0, 1);
  keypad_release(&k, kB);
  EXPECT_EQ(frame(k), 0);  // the repeat did not latch again
}

TEST(Keypad, ConsumeDropsOnlyTheWordThatRanAndClearEmpties) {
  KeypadState k = {};
  keypad_press(&k, kB, 0, 0);
  keypad_release(&k, kB);
  keypad_consume(&k, kUp);
  EXPECT_EQ(keypad_read(&k), kB);
  keypad_press(&k, 0, 0xFFFF, 0);  // bit 0: unbound, nothing changes
  EXPECT_EQ(keypad_read(&k), kB);
  keypad_press(&k, kUp, 0, 0);
  keypad_clear(&k);
  EXPECT_EQ(k.held, 0);
  EXPECT_EQ(k.latched, 0);

  keypad_press(nullptr, kB, 0, 0);
  keypad_release(nullptr, kB);
  keypad_consume(nullptr, kB);
  keypad_clear(nullptr);
  EXPECT_EQ(keypad_read(nullptr), 0);
}

}  // namespace
