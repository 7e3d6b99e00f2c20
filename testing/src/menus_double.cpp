// Doubles of the menus' view tests that the renderer, the picture conversion, the race overlay
// and the work-RAM surface call, and of the menu hooks of the surface cases.
#include "core/bus.h"
#include "edition/menu.h"
#include "edition/profile.h"
#include "testing/edition_double.h"
#include "testing/edition_hooks_double.h"

int profile_bottom_blank_active(const StaticCore*) { return edition_double().bottom_blank; }
int profile_center_view_active(const StaticCore*) { return edition_double().center_view; }
// Noted in the hook log (the second-view skips ask it once per pass) and answered from there.
int profile_bottom_view_hidden(const StaticCore* core) {
  return core ? edition_hooks_double_query(core, kHookBottomViewHidden) : 0;
}

int menu_enter(StaticCore* core) {
  const int r = edition_hooks_double_record(core, kHookMenuEnter, 0);
  bus_write16(core, (core->d + 0x5Au) & 0xFFFFu, edition_hooks_double().menu_row);
  return r;
}
void menu_redraw(StaticCore* core) { edition_hooks_double_record(core, kHookMenuRedraw, 0); }
void menu_redraw_if_needed(StaticCore* core) { edition_hooks_double_record(core, kHookMenuRedrawIfDue, 0); }
uint16_t menu_cursor_position(StaticCore* core, uint16_t row, uint16_t fallback) {
  return uint16_t(edition_hooks_double_record(core, kHookCursorPosition, row, fallback));
}
uint16_t menu_cursor_width(StaticCore* core, uint16_t row, uint16_t fallback) {
  return uint16_t(edition_hooks_double_record(core, kHookCursorWidth, row, fallback));
}
int menu_input(StaticCore* core, uint16_t pad, uint16_t* value) {
  *value = 0;
  const int r = edition_hooks_double_record(core, kHookMenuInput, pad);
  *value = edition_hooks_double().menu_value;
  return r;
}
