// Frame pacing and the frame loop: one game frame per tick of the frame timer.
// g_frame_pacer (frontend.h) holds the pacing state; start-up sets its frequency and timer.
#pragma once
#include <windows.h>

struct GameHost;

// The message loop calls it each time the frame timer is signalled.
void frame_timer_tick();
// Restarts pacing from now and re-arms the timer.
void frame_timer_reset();
// Sets the timer to the current deadline; 1 when it was set.
int frame_timer_arm();
// One game frame; 0 after a failure stop, else 1 (also without a game).
int run_one_frame();
// The frame callback given to host_run_frames; `user` is the sound output.
void frame_audio_callback(GameHost* host, void* user);
// Sets the main window title while a game is playing.
void update_window_title();
