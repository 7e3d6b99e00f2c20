// The edition menus: hooks of the game's menu routine in bank 0F (0F:91A0-0F:9251), which the
// generated cases call while the game's menu loop runs.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// 0F:91A0, after cue_install: opens the main menu, or the screen noted before a hand-over to
// the game. 1 for a core, 0 without one.
int menu_enter(StaticCore* core);

// 0F:91D8 with the joypad word; writes 0 through `new_cursor` first. 0: the game's own menu code
// handles the press (also when no menu is open); 1: wait for the next frame; 2: the game stores
// *new_cursor as its cursor and redraws; 3: the game leaves its menu for its item $5A.
int menu_input(StaticCore* core, uint16_t pad, uint16_t* new_cursor);

// 0F:91AA, 0F:9223, 0F:9251 while a menu is open: draws the screen and copies the tilemap to
// WRAM $0C6C. The second form only while a redraw is requested (0F:91D6).
void menu_redraw(StaticCore* core);
void menu_redraw_if_needed(StaticCore* core);

// 0F:91B0/0F:9200 and 0F:91B5/0F:9205: the cursor highlight's position (row * 256 + column)
// and width of item `index`; `fallback` without a core or an open menu.
uint16_t menu_cursor_position(StaticCore* core, uint16_t index, uint16_t fallback);
uint16_t menu_cursor_width(StaticCore* core, uint16_t index, uint16_t fallback);

// The screens that the menus open directly; each returns 2 with the cursor in *new_cursor (also
// written to $5A). The main menu (career set-up in work RAM) and TIME TRIAL (its own set-up,
// one player, the track's country and track noted).
int menu_open_main(StaticCore* core, uint8_t cursor, uint16_t* new_cursor);
int menu_open_time_trial(StaticCore* core, uint8_t cursor, uint16_t* new_cursor);
// The career race starts at the password's start race: the menu closes with $5A = 4; returns 0.
int menu_start_career(StaticCore* core);

// Items of the open kind: their count, a label (never null, empty out of range), and the
// players item's "1 PLAYER" or "2 PLAYERS".
uint32_t menu_item_count(StaticCore* core);
const char* menu_item_label(StaticCore* core, uint32_t index);
const char* menu_players_label(StaticCore* core);
