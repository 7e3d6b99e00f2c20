// A core with an open edition menu: presets in the image, a known player 1 and the recording
// doubles reset; the game's direct page moved so that $5A is found at D + $5A.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "edition/menu.h"
#include "edition/menu_screens.h"
#include "edition/profile.h"
#include "menu_calls_double.h"
#include "testing/edition_double.h"
#include "testing/edition_fixture.h"
#include "testing/edition_hooks_double.h"

// Four control presets: preset n's words are n * 0x100 + word index, its shift words non-zero.
inline void place_presets(const EditionFixture& core) {
  uint8_t presets[4][16];
  for (uint32_t n = 0; n < 4; ++n)
    for (uint32_t w = 0; w < 8; ++w) {
      presets[n][2 * w] = uint8_t(0x10 + w);
      presets[n][2 * w + 1] = uint8_t(n + 1);
    }
  core.set_rom(kControlPresetsRom, presets, sizeof presets);
}

struct MenuTest : ::testing::Test {
  static constexpr uint16_t kDirectPage = 0x0100;
  static constexpr uint16_t kUntouched = 0x7777;  // $5A before the call
  EditionFixture core;

  void SetUp() override {
    ASSERT_TRUE(core.ok()) << core.message();
    menu_calls_reset();
    edition_hooks_double_reset();
    edition_double_reset();
    place_presets(core);
    core.set_d(kDirectPage);
    set_game_cursor(kUntouched);
    // Player 1: preset 1, automatic, car 1, named "ACE".
    for (uint32_t w = 0; w < 8; ++w) core.set_wram16(0x1F76 + 2 * w, uint16_t(0x0200 + 0x10 + w));
    core.set_wram16(0x1F7A, 0);
    core.set_wram16(0x1F7C, 0);
    core.set_wram(0x1F86, "ACE     ", 8);
    core.set_wram16(0x1F8F, 1);
    // The first menu entry's capture of the game's set-up, with the speed unit back at MPH.
    menu_player_setup_swap(core.get(), 0);
    core.set_wram16(0x1FB0, 0);
  }

  void open(uint8_t kind, uint8_t cursor) const {
    EditionMenuState& m = core->edition_menu;
    m.menu_open = 1;
    m.menu_kind = kind;
    m.cursor = cursor;
    m.redraw = 0;
  }
  uint16_t game_cursor() const { return core.wram16(uint16_t(kDirectPage + 0x5A)); }
  void set_game_cursor(uint16_t value) const { core.set_wram16(uint16_t(kDirectPage + 0x5A), value); }
  int menu_song_calls() const { return int(menu_calls().menu_songs); }

  // Tile at row r, column c of the tilemap.
  uint16_t tile(uint32_t r, uint32_t c) const {
    const uint32_t at = 2 * (r * 32 + c);
    return uint16_t(core->vram[at] | core->vram[at + 1] << 8);
  }
  // Row r of the tilemap read back, one character a cell: small-font characters as themselves
  // (' ' for tile 0), large-font characters in lower case in their left cell and '+' in their
  // right cell (the same in both rows of the block), the large blank block as "__", and '?'
  // for any other tile.
  std::string cells(uint32_t r) const {
    std::string s;
    for (uint32_t c = 0; c < 32; ++c) s += cell(tile(r, c));
    return s;
  }
  static char cell(uint16_t t) {
    if (t < 0x80) {
      if (t == 0) return ' ';
      if (t <= 26) return char('A' + t - 1);
      if (t >= 27 && t <= 36) return char('0' + t - 27);
      return t == 44 ? '-' : t == 40 ? '.' : t == 37 ? ':' : '?';
    }
    if (t > 0xFF) return '?';
    const uint16_t top = (t & 0x10) ? uint16_t(t - 16) : t;
    if (top == 0x80 || top == 0x81) return '_';
    if (const char c = large_top(top)) return c;
    if (large_top(uint16_t(top - 1))) return '+';
    return '?';
  }
  static char large_top(uint16_t t) {
    for (char c = 'a'; c <= 'z'; ++c) {
      const int k = c - 'a';
      const int top = c <= 'g' ? 0x82 + 2 * k : c <= 'o' ? 0xA0 + 2 * (c - 'h') : c <= 'w' ? 0xC0 + 2 * (c - 'p')
                                                                                        : 0xE0 + 2 * (c - 'x');
      if (t == top) return c;
    }
    return t == 0xE8 ? '1' : t == 0xEA ? '2' : 0;
  }
};
