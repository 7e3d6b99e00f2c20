// Stand-ins for the extra rivals and their car sprites until they exist: no rival ever races,
// and the game draws every car itself.
#include "edition/overlay_sprites.h"
#include "edition/rivals.h"

void rival_step_hook(StaticCore*, uint32_t) {}
void rival_restore_player_car(StaticCore*) {}
void rival_oam_substitute(StaticCore*, uint16_t) {}
