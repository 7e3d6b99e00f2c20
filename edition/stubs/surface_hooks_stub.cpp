// Stand-ins for the edition hooks that the hand-written surface cases call, until each feature
// exists: the race music is left as the game chose it, nothing else happens.
#include "edition/music_player.h"
#include "edition/overlay.h"
#include "edition/retry.h"

int music_career_pick(StaticCore*) { return 1; }
void overlay_standings_reset(StaticCore*) {}
void overlay_time_trial_set_laps(StaticCore*, uint16_t) {}
void retry_save_standings(StaticCore*) {}
