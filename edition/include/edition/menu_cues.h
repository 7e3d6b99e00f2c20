// Menu sound cues on voice 7 of the game instance's overlay S-DSP, and the game-menu flag.
#pragma once
#include <cstdint>

#include "core/edition_calls.h"
#include "core/static_core.h"

struct CueSampleData;

// 0F:91A0, before menu_enter: sets the game-menu flag, enables the cues and installs the move
// and accept samples once; 0 after reporting a failure.
int cue_install(StaticCore* core);

// Cue requests: a menu move, a move when the game's cursor value changed (0F:91FC), the accept
// cue, and the finish-line cue of a race start. Nothing for a null core.
void cue_request_menu(StaticCore* core);
void cue_request_on_change(StaticCore* core, uint8_t value);
void cue_request_accept(StaticCore* core);
void cue_request_finish(StaticCore* core);


// Once per frame at line 240 with the frame's master clock: one step of the cue machine;
// 0 after reporting a failure.
int cue_update(StaticCore* core, uint64_t master_clock);

// Steps of cue_update: the accept cue's notes (state 7), and voice 7's volumes set to 0. Each
// returns 0 when a write failed.
int accept_cue_step(StaticCore* core, uint64_t master_clock);
int cue_lane_silence(StaticCore* core);

// Test seam: the cue samples to use (null: the built-in set, which may be absent). A set whose
// samples are missing or not 54, 189 and 3,240 bytes long counts as no samples.
void cue_use_samples(const CueSampleData* data);
