// Stand-ins with the real signatures until the edition features exist.
#include "edition/menu_cues.h"
#include "edition/overlay_sprites.h"
#include "edition/profile.h"

uint8_t racer_name_rom_byte(uint32_t) { return 0; }
void rival_oam_substitute(StaticCore*, uint16_t) {}
void cue_mark_race_display(StaticCore*) {}
