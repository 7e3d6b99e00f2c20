// Recording double of the edition calls that the core makes. One process-wide record;
// reset it at the start of every test.
#pragma once
#include <cstdint>

struct EditionDouble {
  uint32_t racer_name_calls;
  uint32_t racer_name_last_offset;
  uint32_t oam_substitute_calls;
  uint16_t oam_substitute_source;
  uint64_t oam_substitute_bus_reads;  // the core's bus_read_count at the call
  uint64_t oam_substitute_oam_writes; // the core's oam_write_count at the call
  uint32_t race_display_calls;
  // Picture calls.
  int bottom_blank;              // answer of profile_bottom_blank_active
  int center_view;               // answer of profile_center_view_active
  uint16_t overlay_colour;       // when non-zero, overlay_draw_line stores it at pixel 0 of its line
  uint32_t overlay_lines;        // overlay_draw_line calls
  uint32_t last_overlay_line;
  // Frame calls, in order: 'p' music_pad_filter, 's' overlay_split_track, 't' overlay_standings_track.
  uint16_t pad_consumed;         // bits that music_pad_filter clears
  char frame_calls[64];          // the first 63 calls, terminated
  uint32_t frame_call_count;
};

EditionDouble& edition_double();
void edition_double_reset();
// The byte the double answers for racer-name offset `offset`.
uint8_t edition_double_racer_byte(uint32_t offset);
