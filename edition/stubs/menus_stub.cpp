// Stand-ins for the edition menus and their view tests until the menus exist: no edition menu
// ever opens, so the game's own menu runs and every view is drawn.
#include "edition/menu.h"
#include "edition/profile.h"

int menu_enter(StaticCore* core) { return core ? 1 : 0; }

int menu_input(StaticCore*, uint16_t, uint16_t* new_cursor) {
  if (new_cursor) *new_cursor = 0;
  return 0;
}

void menu_redraw(StaticCore*) {}
void menu_redraw_if_needed(StaticCore*) {}
uint16_t menu_cursor_position(StaticCore*, uint16_t, uint16_t fallback) { return fallback; }
uint16_t menu_cursor_width(StaticCore*, uint16_t, uint16_t fallback) { return fallback; }

int profile_bottom_view_hidden(const StaticCore*) { return 0; }
int profile_bottom_blank_active(const StaticCore*) { return 0; }
int profile_center_view_active(const StaticCore*) { return 0; }
