// The routines of the generated image that run as written: the power-on code up to its long call
// into bank 0F, the decompressor it calls, the boot-loader upload that hands sound driver A to
// the sound processor, the upload of bank 07 through the same protocol, and the frame of the
// executable-WRAM program with its two skip paths.
// Their instructions follow the descriptions of the game's code, laid out on the keys that
// the manifests state; the solver fills every other key.
#pragma once
#include <string>
#include <vector>

#include "plan.h"

namespace game_image {

// Where the image holds the driver's upload stream (driver.h), which the power-on code unpacks.
constexpr uint32_t kStreamOffset = 0x0D * 0x8000 + (0xE000 - 0x8000);

// Writes the word table and the list that the sound upload of 07:8000 reads.
void emit_sound_lists(std::vector<uint8_t>* image);

// Adds the routines' instructions to `fixed`.
void code_routines(FixedMap* fixed, std::vector<std::string>* problems);

}  // namespace game_image
