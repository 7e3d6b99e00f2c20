// Stand-in for the Time Trial Leaderboard window: nothing opens.
#include "launcher/leaderboard_window.h"

void open_leaderboard() {}
