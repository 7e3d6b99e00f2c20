// The edition's random generator (music playlists, rally tracks, password standings).
#pragma once
#include <cstdint>

// One xorshift32 step (shifts 13, 17, 5): stores and returns the new state. A zero state stays
// zero, so every user replaces it by a constant of its own first. 0 for a null state.
uint32_t edition_xorshift32(uint32_t* state);
