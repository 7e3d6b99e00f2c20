// Recording double of the frame loop: ticks are counted and handed to a test's hook.
#include "frame_loop_double.h"

#include "launcher/frame_loop.h"

FrameLoopDouble frame_loop_double;

void frame_timer_tick() {
  ++frame_loop_double.ticks;
  if (frame_loop_double.on_tick) frame_loop_double.on_tick();
}
void frame_timer_reset() { ++frame_loop_double.resets; }
int frame_timer_arm() { return 0; }
int run_one_frame() { return 1; }
void frame_audio_callback(GameHost*, void*) {}
void update_window_title() {}
