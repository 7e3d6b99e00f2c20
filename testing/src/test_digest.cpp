// Test binaries accept the canonical synthetic cartridge; the product never does.
#include "core/rom_verify.h"
#include "testing/synthetic_cartridge.h"

extern "C" const char* rom_accepted_digest(void) { return synthetic_cartridge_digest(); }
