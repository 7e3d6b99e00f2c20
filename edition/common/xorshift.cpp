/*
 * Advances a caller-held 32-bit state; zero stays zero, so seed it nonzero.
 */
#include "edition/xorshift.h"

uint32_t edition_xorshift32(uint32_t* state) {
  if (!state) return 0;
  uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return x;
}
