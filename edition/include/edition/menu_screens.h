// The edition menus' screens: drawn into the game's BG tilemap (VRAM words 0-1023, 32 x 32
// cells, bare tile numbers) with the game's own font tiles, and the cursor highlight's place.
//
// Files: menu_text.cpp (fonts, texts, formats), menu_draw.cpp (the screens), menu_panels.cpp
// (player panels, leaderboard, results), menu_layout.cpp (item rows, columns and the cursor).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/static_core.h"

// The small font (one tile a character) from `column` on in `row`; stops before column 29.
void menu_text_small(StaticCore* core, uint32_t column, uint32_t row, const char* text);
// The large font (2 x 2 tiles a character) at rows `row` and `row + 1`; stops before a
// character whose right column would pass column 29.
void menu_text_large(StaticCore* core, uint32_t column, uint32_t row, const char* text);
// Start columns of centred text: large in the whole frame, small in columns 3-28.
uint32_t menu_large_centre(const char* text);
uint32_t menu_small_centre(const char* text);
void menu_text_small_centred(StaticCore* core, uint32_t row, const char* text);
void menu_text_large_centred(StaticCore* core, uint32_t row, const char* text);

// Rows 1-25, columns 3-28 cleared, with a line of dashes in row 3 under the title.
void menu_clear_frame(StaticCore* core);
// The screen of the open kind; counts the draw and clears the redraw request.
void menu_draw(StaticCore* core);

// Row of item `index`, and the column of its cursor.
uint32_t menu_item_row(StaticCore* core, uint32_t index);
uint32_t menu_item_column(StaticCore* core, uint32_t index);
// 0F:91B0/0F:9200 and 0F:91B5/0F:9205 are in edition/menu.h: menu_cursor_position and
// menu_cursor_width.

// The top five of `track`, all cars (car -1) or one car 0-3, in rows 4-19.
void leaderboard_screen_draw(StaticCore* core, uint32_t track, int32_t car);
// Parts of the screens: CAREER and RALLY's players, TIME TRIAL's player, RESULTS and its
// footer.
void menu_draw_player_panel(StaticCore* core);
void menu_draw_time_trial_panel(StaticCore* core);
void menu_draw_results(StaticCore* core);
void menu_draw_results_footer(StaticCore* core);

// A time in frames (60 a second): "0:59.983", "10:00.00", "100:00"; "999:59" from 1,000
// minutes on. `buffer` holds 9 bytes.
constexpr size_t kMenuTimeText = 9;
void menu_format_time(uint32_t frames, char* buffer);
// A split time in tenths of a second: " 1.0", "99.9", then whole seconds "100S"; "999S" from
// 59,970 frames on. `buffer` holds 12 bytes.
constexpr size_t kMenuSplitText = 12;
void menu_format_split(uint32_t frames, char* buffer);
// A stored name's 8 characters: anything but space, '0'-'9' and 'A'-'Z' becomes a space,
// trailing spaces are cut; `out` holds 9 bytes.
void menu_name_sanitize(const char* name, char* out);

// Names of the edition's data: car 0-3 ("UNKNOWN" from 4 on), control preset 0-3 ("TYPE ?"
// from 4 on) and track 0-31 (a track from 32 on is track 0).
const char* menu_car_name(uint32_t car);
const char* menu_preset_name(uint32_t preset);
const char* menu_track_name(uint32_t track);
