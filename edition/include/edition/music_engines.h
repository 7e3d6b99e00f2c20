// The imported-music engines: the trace player (music-player rows 0-6, player instance), the
// VX2 engine (rows 7-12, vx2 instance) and the VX3 engine (rows 13-19, vx3 instance). Each
// runs its audio instance on its own master-clock timeline and hands out one stereo sample per
// output frame of the game instance.
//
// Their snapshot sections: each engine's state header followed by its audio
// instance's AudioSnapshot (the trace player: player instance, version 9; VX2 and VX3: their
// own instances, version 4). The snapshot file stores them after the game's AudioSnapshot in
// the order VX2, VX3, trace player.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/edition_calls.h"
#include "edition/engine_state.h"

// The snapshot sections' sizes, saves and loads: core/edition_calls.h.

// Prepares every track of the engine in order (the first preparation fills the process-wide
// track caches); 0 at the first failure.
int trace_player_prepare_all();
int vx2_prepare_all();
int vx3_prepare_all();

// Makes one track ready at its start (the trace player: at its song command); 0 for a track
// the engine does not have (7 and up, 6 and up for VX2) or on failure.
int trace_player_select(uint32_t track);
int vx2_prepare_track(uint32_t track);
int vx3_prepare_track(uint32_t track);

// 1 when the engine's data set is built in (it then has all its tracks), else 0.
int trace_player_available();
int vx2_available();
int vx3_available();

// The next stereo sample of the playing track; 0 on failure (also when nothing is ready).
int trace_player_next_sample(int16_t* left, int16_t* right);
int vx2_next_sample(int16_t* left, int16_t* right);
int vx3_next_sample(int16_t* left, int16_t* right);

// Master volume percent of the engine's instance: 0, 50 or 100.
void trace_player_volume(uint32_t percent);
void vx2_volume(uint32_t percent);
void vx3_volume(uint32_t percent);

// Releases the engine's instance; the track caches stay.
void trace_player_release();
void vx2_release();
void vx3_release();
