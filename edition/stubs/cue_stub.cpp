// Stand-ins for the menu sound cues until they exist: the cues are silent.
#include "edition/menu_cues.h"

int cue_install(StaticCore* core) { return core ? 1 : 0; }
void cue_request_menu(StaticCore*) {}
void cue_request_on_change(StaticCore*, uint8_t) {}
void cue_request_accept(StaticCore*) {}
void cue_request_finish(StaticCore*) {}
void cue_mark_race_display(StaticCore*) {}
int cue_update(StaticCore*, uint64_t) { return 1; }
