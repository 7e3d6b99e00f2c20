// Recording double of the frame loop's routines (launcher/frame_loop.h).
#pragma once
#include <functional>

struct FrameLoopDouble {
  int ticks = 0;
  int resets = 0;
  std::function<void()> on_tick;  // runs inside each frame_timer_tick
};
extern FrameLoopDouble frame_loop_double;
