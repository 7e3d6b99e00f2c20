// The menus' hooks of the game's menu loop (menu_enter, the redraws) and the moves between
// screens that every action shares.
#include <cstring>

#include "core/bus.h"
#include "edition/menu.h"
#include "edition/menu_cues.h"
#include "edition/menu_screens.h"
#include "edition/music_player.h"
#include "edition/overlay.h"
#include "edition/passwords.h"
#include "edition/profile.h"
#include "edition/retry.h"
#include "menu_internal.h"

namespace {

// The PPU register BG1VOFS. It takes its value in two writes to the same address, low byte first.
constexpr uint32_t kBg1VerticalScroll = 0x00210E;

// The time-trial screens, whose player is the time-trial set-up.
int time_trial_kind(uint8_t kind) { return (kind >= kMenuTimeTrial && kind <= kMenuTopFive) || kind == kMenuCars; }

}  // namespace

// A failed read gives 0, which callers can't tell from a stored 0.
uint16_t menu_game_word(StaticCore* core, uint16_t address) {
  uint16_t value = 0;
  return bus_read16(core, game_ram::kBank | address, &value) ? value : 0;
}

void menu_set_game_word(StaticCore* core, uint16_t address, uint16_t value) {
  bus_write16(core, game_ram::kBank | address, value);
}

uint8_t menu_game_byte(StaticCore* core, uint16_t address) {
  uint8_t value = 0;
  return bus_read8(core, game_ram::kBank | address, &value) ? value : 0;
}

// Unlike the other game words, the cursor lies relative to the direct page register D, so its
// address has to be worked out at each call; the cast keeps the sum within 16 bits.
void menu_set_game_cursor(StaticCore* core, uint16_t value) {
  bus_write16(core, uint16_t(core->d + game_ram::kMenuCursor), value);
}

int menu_two_players(StaticCore* core) { return menu_game_word(core, game_ram::kPlayers) != 0; }

void menu_draw_and_copy(StaticCore* core) {
  menu_draw(core);
  // The whole tilemap is copied, not just the menu's frame, so that the game's copy in work RAM
  // equals video RAM after every draw.
  std::memcpy(&core->wram[game_ram::kTilemapCopy], core->vram, kTilemapBytes);
}

// The menu's cursor, the game's cursor word and *new_cursor are set together and must stay equal.
// new_cursor must not be null here; the entry points put a local in its place.
int menu_goto(StaticCore* core, uint8_t kind, uint8_t cursor, uint16_t* new_cursor) {
  EditionMenuState& m = core->edition_menu;
  m.menu_kind = kind;
  m.cursor = cursor;
  m.redraw = 1;
  menu_set_game_cursor(core, cursor);
  *new_cursor = cursor;
  return 2;
}

// Result 0 passes the press to the game, which acts on `item` under its own cursor. The menu
// closes meanwhile, and the next menu_enter reopens `kind` at `cursor`.
int menu_hand_over(StaticCore* core, uint8_t item, uint8_t kind, uint8_t cursor) {
  EditionMenuState& m = core->edition_menu;
  m.reopen_pending = 1;
  m.pending_kind = kind;
  m.pending_cursor = cursor;
  m.menu_open = 0;
  menu_set_game_cursor(core, item);
  return 0;
}

int menu_start_race(StaticCore* core) {
  EditionMenuState& m = core->edition_menu;
  // Nothing may stay pending, or the next menu_enter would open an old screen instead of the main
  // menu.
  m.reopen_pending = 0;
  m.menu_open = 0;
  menu_set_game_cursor(core, kGameItemRaceStart);
  return 0;
}

int menu_enter(StaticCore* core) {
  if (!core) return 0;
  EditionMenuState& m = core->edition_menu;
  uint8_t kind = kMenuMain, cursor = 0;
  if (m.reopen_pending) {
    // The pending kind can come from a snapshot, so it is checked against the number of kinds.
    kind = m.pending_kind < kMenuKinds ? m.pending_kind : uint8_t(kMenuMain);
    cursor = m.pending_cursor;
    m.reopen_pending = 0;
  }
  m.menu_open = 1;
  menu_player_setup_swap(core, time_trial_kind(kind));
  password_skill_sync(core);
  // Both halves of the scroll value are written; a single write would leave the register's pair
  // half done.
  bus_write8(core, kBg1VerticalScroll, 0);
  bus_write8(core, kBg1VerticalScroll, 0);
  m.menu_kind = kind;
  m.cursor = cursor;
  m.redraw = 1;
  menu_set_game_cursor(core, cursor);
  return 1;
}

void menu_redraw(StaticCore* core) {
  if (!core || !core->edition_menu.menu_open) return;
  core->edition_menu.redraw = 1;
  menu_draw_and_copy(core);
}

void menu_redraw_if_needed(StaticCore* core) {
  if (!core || !core->edition_menu.menu_open || !core->edition_menu.redraw) return;
  menu_draw_and_copy(core);
}

int menu_open_main(StaticCore* core, uint8_t cursor, uint16_t* new_cursor) {
  if (!core) return 0;
  uint16_t local = 0;
  menu_player_setup_swap(core, 0);
  return menu_goto(core, kMenuMain, cursor, new_cursor ? new_cursor : &local);
}

int menu_open_time_trial(StaticCore* core, uint8_t cursor, uint16_t* new_cursor) {
  if (!core) return 0;
  uint16_t local = 0;
  EditionMenuState& m = core->edition_menu;
  menu_player_setup_swap(core, 1);
  menu_set_game_word(core, game_ram::kPlayers, 0);
  if (m.tt_track >= kTracks) m.tt_track = 0;
  // Four tracks to a country: track 21 gives country 5 and track 1 within it.
  m.selected_country = uint8_t(m.tt_track / 4);
  m.selected_track = uint8_t(m.tt_track % 4);
  const int result = menu_goto(core, kMenuTimeTrial, cursor, new_cursor ? new_cursor : &local);
  music_on_menu_song(core);
  return result;
}

int menu_start_career(StaticCore* core) {
  if (!core) return 0;
  password_skill_sync(core);
  const uint16_t race = core->edition_race.career_start_race;
  menu_set_game_word(core, game_ram::kRace, race);
  menu_set_game_word(core, game_ram::kRace2, race);
  core->edition_race.career_check_armed = 0;
  retry_reset_count(core);
  overlay_race_prepare(core);
  cue_request_finish(core);
  return menu_start_race(core);
}
