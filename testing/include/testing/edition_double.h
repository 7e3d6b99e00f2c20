// Doubles of the edition routines that the core, the APU bridge and the surface cases call: one
// library per feature (edition_FEATURE_double from testing/src/FEATURE_double.cpp, all of them
// in VANTORIX_EDITION_DOUBLES) over the records of this header and the three beside it. A
// feature's double replaces every routine of it that those callers use, and the rivals' double
// also the profile's call, so its stand-in is never linked beside it. Link the doubles in the
// runtime group after the bridge and the surfaces and ahead of the edition libraries, and no
// real edition library that calls another routine of a doubled feature. Untouched, each double
// answers as the stand-in does.
//
// This record serves the core's calls (the other records: bridge_edition_double.h,
// edition_hooks_double.h, step_hooks_double.h). One process-wide record; reset it at the start
// of every test.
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
                                 // (profile_bottom_view_hidden: the hook double's
                                 // kHookBottomViewHidden, edition_hooks_double.h)
  uint16_t overlay_colour;       // when non-zero, overlay_draw_line stores it at pixel 0 of its line
  uint32_t overlay_lines;        // overlay_draw_line calls
  uint32_t last_overlay_line;
  // Frame calls, in order: 'p' music_pad_filter, 's' overlay_split_track, 't' overlay_standings_track.
  uint16_t pad_consumed;         // bits that music_pad_filter clears
  char frame_calls[64];          // the first 63 calls, terminated
  uint32_t frame_call_count;
  // Music and cue calls of the race features.
  uint32_t rally_shuffle_calls;  // music_rally_shuffle
  uint32_t menu_cue_calls;       // cue_request_menu
};

EditionDouble& edition_double();
void edition_double_reset();
// The byte the double answers for racer-name offset `offset`.
uint8_t edition_double_racer_byte(uint32_t offset);
// Notes one frame call in frame_calls (used by the doubles).
void edition_double_note_frame_call(char c);
