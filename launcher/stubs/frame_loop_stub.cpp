// Stand-in for the frame loop: the timer is never armed and no frame runs.
#include "launcher/frame_loop.h"

void frame_timer_tick() {}
void frame_timer_reset() {}
int frame_timer_arm() { return 0; }
int run_one_frame() { return 1; }
void frame_audio_callback(GameHost*, void*) {}
void update_window_title() {}
