// Stand-in for screenshots: nothing is captured.
#include "launcher/screenshots.h"

void capture_game_frame() {}
