// The routines that the image's start runs up to its frame loop, beyond those of code.h: bank
// 0F's entry, which copies the work-RAM program and sets the picture up, and its long return;
// the power-on code's trampolines and pointers, the interrupts on and the jump past the rest of
// its pages and the set-up calls to the work-RAM program, the frame loop's two turns and the
// interrupt handlers.
// With them the image plays: the NMI and the timer IRQ run each frame, the loop waits for the
// frame count and the picture is lit.
#pragma once
#include <string>
#include <vector>

#include "plan.h"

namespace game_image {

// Adds the routines' instructions to `fixed`.
void start_routines(FixedMap* fixed, std::vector<std::string>* problems);

}  // namespace game_image
