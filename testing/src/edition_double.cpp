#include "testing/edition_double.h"

#include <cstring>

#include "edition/menu_cues.h"
#include "edition/music_player.h"
#include "edition/overlay.h"
#include "edition/overlay_sprites.h"
#include "edition/profile.h"

namespace {
EditionDouble g_double;
}

EditionDouble& edition_double() { return g_double; }
void edition_double_reset() { std::memset(&g_double, 0, sizeof g_double); }
uint8_t edition_double_racer_byte(uint32_t offset) { return uint8_t(0xA5 ^ (offset * 3)); }

uint8_t racer_name_rom_byte(uint32_t offset) {
  ++g_double.racer_name_calls;
  g_double.racer_name_last_offset = offset;
  return edition_double_racer_byte(offset);
}

void rival_oam_substitute(StaticCore* core, uint16_t source) {
  ++g_double.oam_substitute_calls;
  g_double.oam_substitute_source = source;
  g_double.oam_substitute_bus_reads = core ? core->bus_read_count : 0;
  g_double.oam_substitute_oam_writes = core ? core->oam_write_count : 0;
}

void cue_mark_race_display(StaticCore*) { ++g_double.race_display_calls; }

int profile_bottom_blank_active(const StaticCore*) { return g_double.bottom_blank; }
int profile_center_view_active(const StaticCore*) { return g_double.center_view; }

void overlay_draw_line(StaticCore* core, uint32_t line) {
  ++g_double.overlay_lines;
  g_double.last_overlay_line = line;
  if (g_double.overlay_colour) frame_set_pixel(core, line * kFrameWidth, g_double.overlay_colour);
}

namespace {
void note_frame_call(char c) {
  if (g_double.frame_call_count + 1 < sizeof g_double.frame_calls) g_double.frame_calls[g_double.frame_call_count] = c;
  ++g_double.frame_call_count;
}
}  // namespace

void overlay_split_track(StaticCore*) { note_frame_call('s'); }
void overlay_standings_track(StaticCore*) { note_frame_call('t'); }

uint16_t music_pad_filter(StaticCore*, uint16_t pad) {
  note_frame_call('p');
  return static_cast<uint16_t>(pad & ~g_double.pad_consumed);
}
