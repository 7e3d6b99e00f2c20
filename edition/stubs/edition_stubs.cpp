// Stand-ins with the real signatures until the edition features exist.
#include "edition/menu_cues.h"
#include "edition/music_player.h"
#include "edition/overlay.h"
#include "edition/overlay_sprites.h"
#include "edition/profile.h"

uint8_t racer_name_rom_byte(uint32_t) { return 0; }
void rival_oam_substitute(StaticCore*, uint16_t) {}
void cue_mark_race_display(StaticCore*) {}
int profile_bottom_blank_active(const StaticCore*) { return 0; }
int profile_center_view_active(const StaticCore*) { return 0; }
void overlay_draw_line(StaticCore*, uint32_t) {}
void overlay_split_track(StaticCore*) {}
void overlay_standings_track(StaticCore*) {}
uint16_t music_pad_filter(StaticCore*, uint16_t pad) { return pad; }
