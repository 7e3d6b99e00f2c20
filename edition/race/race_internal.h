// What the race overlay, the rally, the retry and the passwords share: work-RAM access, the
// menu's re-open request and the overlay's text helpers.
//
// Files: overlay_text.cpp (font capture, glyphs, time and gap formats), overlay_panels.cpp (the
// line dispatch, the standings and time-trial panels), overlay_standings.cpp (standings
// tracking), overlay_time_trial.cpp (split timing, lap count, finish), overlay_start.cpp (race
// and time-trial start, lap completion), rally.cpp and rally_start.cpp, retry.cpp and
// retry_offer.cpp (count, input, panel), passwords.cpp (the game's post-race sites) and
// password_entry.cpp (table, checkpoint list, check, restart standings). The routines that the
// core and the game's sites call sit apart from those the menus call, so that a test linking
// the doubles of the one group never pulls in the other.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/bus.h"
#include "core/static_core.h"
#include "edition/game_ram.h"

namespace race {

constexpr uint32_t kCars = 20;
constexpr uint16_t kPadA = 0x0080, kPadStart = 0x1000, kPadB = 0x8000, kPadLeft = 0x0200, kPadRight = 0x0100;

// Work RAM read directly (the bus adds nothing for it but counts and events).
inline uint8_t wram8(const StaticCore* core, uint32_t address) { return core->wram[address]; }
inline uint16_t wram16(const StaticCore* core, uint32_t address) {
  return static_cast<uint16_t>(core->wram[address] | core->wram[address + 1] << 8);
}
// The game's variables are written through the bus.
inline void write8(StaticCore* core, uint32_t address, uint8_t value) {
  bus_write8(core, game_ram::kBank | address, value);
}
inline void write16(StaticCore* core, uint32_t address, uint16_t value) {
  bus_write16(core, game_ram::kBank | address, value);
}
// The race number (or track) words.
inline void write_race(StaticCore* core, uint16_t race) {
  write16(core, game_ram::kRace, race);
  write16(core, game_ram::kRace2, race);
}
inline int two_players(const StaticCore* core) { return wram16(core, game_ram::kPlayers) != 0; }
// 1 when `line` is one of the eight lines of a text drawn from line `top` (overlay_draw_text
// draws nothing on the others, so a panel need not format that text).
inline int text_on_line(uint32_t line, uint32_t top) { return line >= top && line - top < 8; }

// The next menu entry opens `kind` at `cursor`.
inline void menu_reopen_at(StaticCore* core, uint8_t kind, uint8_t cursor) {
  core->edition_menu.reopen_pending = 1;
  core->edition_menu.pending_kind = kind;
  core->edition_menu.pending_cursor = cursor;
}
// The same, and the menu is marked closed.
inline void menu_close_and_reopen_at(StaticCore* core, uint8_t kind, uint8_t cursor) {
  menu_reopen_at(core, kind, cursor);
  core->edition_menu.menu_open = 0;
}

// Text buffers of the panels; every format fits with its terminator.
constexpr size_t kTextSize = 16;

// The font tiles at VRAM 0x2000-0x25FF and CGRAM colours 0-15 into the overlay font.
void capture_font(StaticCore* core);
// Gap `frames` as "S.mmm" (60 frames a second) into `capacity` bytes; "999.999" from 1,000
// seconds on.
void format_gap(uint32_t frames, char* out, size_t capacity);
// `value` in decimal, at least `digits` digits (zeros in front), from `p` on; the end.
char* put_decimal(char* p, uint64_t value, uint32_t digits);
// The `length` characters at `text` into `capacity` bytes as snprintf leaves a text: cut to
// capacity - 1 characters and terminated; nothing with no room.
void put_text(char* out, size_t capacity, const char* text, size_t length);
// Row `line` of the picture cleared to black.
void clear_row(StaticCore* core, uint32_t line);

}  // namespace race

// Internal routines, named as the rest of the overlay.
// `out` (at least 9 bytes): player 1's name (game_ram::kPlayer1Name), 'A'-'Z' and '0'-'9' kept, any
// other or unreadable byte a space; terminated.
void overlay_read_player_name(StaticCore* core, char* out);
// Frame count `frames` as "M:SS.hh" (60 frames a second) into `capacity` bytes; "999:59.99"
// from 1,000 minutes on.
void overlay_format_time(uint32_t frames, char* out, size_t capacity);
// Row `line` of the standings panel.
void overlay_draw_standings_line(StaticCore* core, uint32_t line);
