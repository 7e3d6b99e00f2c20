// Without the player's image the build accepts no digest: every image is refused.
#include "core/rom_verify.h"

extern "C" const char* rom_accepted_digest(void) { return ""; }
