#include "launcher/bindings.h"

// Keys: the arrow keys, then D, F, A, S, E, R, G, T. Gamepad: the D-pad, south, east, west,
// north, the shoulders, start and back.
const JoypadBinding kJoypadBindings[kBindingCount] = {
    {0, u"Up", 0x0800, 38, 1},     {1, u"Down", 0x0400, 40, 2}, {2, u"Left", 0x0200, 37, 3},
    {3, u"Right", 0x0100, 39, 4},  {4, u"B", 0x8000, 68, 9},    {5, u"A", 0x0080, 70, 10},
    {6, u"Y", 0x4000, 65, 11},     {7, u"X", 0x0040, 83, 12},   {8, u"L", 0x0020, 69, 13},
    {9, u"R", 0x0010, 82, 14},     {10, u"Start", 0x1000, 71, 17}, {11, u"Select", 0x2000, 84, 18},
};
