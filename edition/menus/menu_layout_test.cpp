// Where the cursor highlight goes, the time, split and name formats, and the view tests of the
// BottomScreen and CenterScreen options.
#include <gtest/gtest.h>

#include "menu_test_fixture.h"

namespace {

using MenuLayout = MenuTest;

// Checks the cursor's place and width for each listed kind, the item rows, the text formats and
// the view tests against tables of worked cases. The layout tests set fields and game words on the
// fixture's core, open a kind and compare the results; the format tests call the formatters
// directly with no core. Expected values are written out as numbers, so a change to a label, row
// or column in the menus needs a matching change here.
TEST_F(MenuLayout, CursorPositionAndWidthByKind) {
  struct Case {
    uint8_t kind;
    uint16_t players;
    uint16_t index;
    uint16_t position;  // row * 256 + column
    uint16_t width;
  };
  // Kind 6, index 7 is UK: row 5 + 2 * 7 = 19 and column 16 - 2 - 2 = 12 make 0x130C, and the
  // width is 2 + 1 = 3. Index 7 of kind 0 and index 5 of kind 9 lie beyond the items and must give
  // the first item's values.
  const Case cases[] = {
      {0, 0, 0, 0x0808, 7},   {0, 1, 0, 0x0808, 6},   {0, 1, 2, 0x1004, 11},  {0, 0, 7, 0x0808, 7},
      {1, 0, 0, 0x0506, 9},   {1, 1, 0, 0x0505, 10},  {1, 0, 2, 0x0B03, 12},  {2, 1, 0, 0x0605, 10},
      {3, 0, 3, 0x0D09, 6},   {4, 0, 1, 0x0703, 12},  {6, 0, 7, 0x130C, 3},   {8, 0, 0, 0x1804, 4},
      {8, 1, 0, 0x1804, 3},   {8, 0, 2, 0x1816, 3},   {9, 0, 5, 0x180D, 3},   {10, 0, 4, 0x1810, 5},
      {10, 0, 1, 0x1503, 3},  {10, 1, 0, 0x1803, 5},  {11, 0, 0, 0x1808, 7},  {12, 0, 0, 0x0405, 10},
      {12, 1, 0, 0x0405, 9},  {12, 0, 4, 0x0F03, 12}, {13, 0, 0, 0x1F03, 1},  {15, 1, 3, 0x1F03, 0},
      {16, 0, 1, 0x0C04, 11},
  };
  for (const Case& k : cases) {
    // Set for each case because the players word changes both the first label of CAREER and RALLY
    // and the width of the first item elsewhere.
    core.set_wram16(0x1F04, k.players);
    open(k.kind, 0);
    // No case expects 0xAAAA, so a fallback returned while the menu is open fails the comparison.
    EXPECT_EQ(menu_cursor_position(core.get(), k.index, 0xAAAA), k.position) << int(k.kind) << " " << k.index;
    EXPECT_EQ(menu_cursor_width(core.get(), k.index, 0xAAAA), k.width) << int(k.kind) << " " << k.index;
  }
  // With the menu closed, or without a core, the caller's value must come back unchanged.
  core->edition_menu.menu_open = 0;
  EXPECT_EQ(menu_cursor_position(core.get(), 0, 0x1234), 0x1234);
  EXPECT_EQ(menu_cursor_width(core.get(), 0, 0x4321), 0x4321);
  EXPECT_EQ(menu_cursor_width(nullptr, 0, 7), 7);
}

TEST_F(MenuLayout, CheckpointRowsAndRowsBeyondTheTables) {
  menu_calls().passwords = 3;
  open(14, 0);
  EXPECT_EQ(menu_item_count(core.get()), 5u);
  const uint32_t rows[] = {8, 11, 14, 19, 23};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(menu_item_row(core.get(), i), rows[i]) << i;
  // Row 19 and column 16 - 10 - 2 = 4 for the ten characters of START OVER.
  EXPECT_EQ(menu_cursor_position(core.get(), 3, 0), 0x1304);  // START OVER
  menu_calls().passwords = 0;
  EXPECT_EQ(menu_item_count(core.get()), 1u);
  EXPECT_STREQ(menu_item_label(core.get(), 0), "BACK");
  EXPECT_EQ(menu_item_row(core.get(), 0), 23u);
  // From here on the indexes lie one or more past the last item. The kinds differ in what they
  // return: a fixed 14 on the main menu, the first item's row on SETTINGS and RESULTS.
  open(0, 0);
  EXPECT_EQ(menu_item_row(core.get(), 4), 14u);
  EXPECT_STREQ(menu_item_label(core.get(), 4), "");
  open(12, 0);
  EXPECT_EQ(menu_item_row(core.get(), 9), 4u);
  open(10, 0);
  EXPECT_EQ(menu_item_row(core.get(), 5), 24u);
  EXPECT_EQ(menu_item_column(core.get(), 5), 3u);
  open(8, 0);
  EXPECT_EQ(menu_item_column(core.get(), 3), 5u);
}

// At 60 frames a second, 3599 frames are 59 + 59/60 seconds, 0:59.983. The text gives up decimals
// as the minutes grow, so it never passes eight characters, and it stops at 999:59 from 1000
// minutes on.
TEST(MenuFormats, Times) {
  const struct {
    uint32_t frames;
    const char* text;
  } cases[] = {{0, "0:00.000"},       {3599, "0:59.983"},      {35999, "9:59.983"}, {36000, "10:00.00"},
               {359999, "99:59.98"},  {360000, "100:00"},      {3599999, "999:59"}, {3600000, "999:59"},
               {0xFFFFFFFF, "999:59"}};
  for (const auto& k : cases) {
    // The four extra bytes must keep their filler, which proves that the formatter stays within
    // kMenuTimeText.
    char buffer[kMenuTimeText + 4];
    std::memset(buffer, '#', sizeof buffer);
    menu_format_time(k.frames, buffer);
    EXPECT_STREQ(buffer, k.text) << k.frames;
    EXPECT_EQ(std::string(buffer + kMenuTimeText, 4), "####");
  }
}

// Tenths are rounded to the nearest: 57 frames are 0.95 seconds and show as 1.0. 5997 frames are
// 99.95, which would round to 100.0 and no longer fit in four characters, so whole seconds with an
// S take over, capped at 999.
TEST(MenuFormats, Splits) {
  const struct {
    uint32_t frames;
    const char* text;
  } cases[] = {{0, " 0.0"},     {57, " 1.0"},     {5996, "99.9"},   {5997, "100S"},
               {59969, "999S"}, {59970, "999S"},  {600000, "999S"}, {0xFFFFFFFF, "999S"}};
  for (const auto& k : cases) {
    char buffer[kMenuSplitText];
    menu_format_split(k.frames, buffer);
    EXPECT_STREQ(buffer, k.text) << k.frames;
  }
}

// Lowercase letters, punctuation and zero bytes become spaces, and trailing spaces are dropped. A
// zero inside the name must not end it early.
TEST(MenuFormats, StoredNames) {
  const struct {
    const char name[9];
    const char* shown;
  } cases[] = {{"ACE     ", "ACE"}, {"        ", ""}, {"A-B c!9Z", "A B   9Z"}, {"12345678", "12345678"},
               {{'A', 'B', 0, 'C', 'D', ' ', ' ', ' '}, "AB CD"}};
  for (const auto& k : cases) {
    char out[9];
    // The filler makes a missing terminator show up in the comparison.
    std::memset(out, '#', sizeof out);
    menu_name_sanitize(k.name, out);
    EXPECT_STREQ(out, k.shown);
  }
}

TEST_F(MenuLayout, ViewTests) {
  struct Case {
    uint8_t bottom_hidden, centre, players_lo, players_hi, menu_open, game_menu, hdmaen, retry_state;
    int hidden, blank, centred;
  };
  // The rows start from a working combination and change one condition at a time. An open menu,
  // for example, stops the blanking but leaves the bottom view hidden, and a retry state of 2
  // stops the centring alone.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 0x7F, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0x7F, 0, 1, 1, 0},
      {1, 1, 0, 0, 0, 0, 0x7F, 0, 1, 1, 1}, {1, 1, 1, 0, 0, 0, 0x7F, 0, 0, 0, 0},
      {1, 1, 0, 1, 0, 0, 0x7F, 0, 0, 0, 0}, {1, 1, 0, 0, 1, 0, 0x7F, 0, 1, 0, 0},
      {1, 1, 0, 0, 0, 1, 0x7F, 0, 1, 0, 0}, {1, 1, 0, 0, 0, 0, 0x3F, 0, 1, 0, 0},
      {1, 1, 0, 0, 0, 0, 0x7F, 2, 1, 1, 0}, {0, 1, 0, 0, 0, 0, 0x7F, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    core->edition_menu.bottom_hidden = k.bottom_hidden;
    core->edition_menu.center_screen = k.centre;
    // The two bytes of the players word are set apart so that a row with just the high byte set
    // shows that the whole word is tested.
    core.set_wram8(0x1F04, k.players_lo);
    core.set_wram8(0x1F05, k.players_hi);
    core->edition_menu.menu_open = k.menu_open;
    core->edition_menu.game_menu = k.game_menu;
    core->hdmaen = k.hdmaen;
    core->edition_race.retry_state = k.retry_state;
    // The view tests must not read through the bus, as that would change the count the core keeps.
    const uint64_t reads = core->bus_read_count;
    const int row = int(&k - cases);
    EXPECT_EQ(profile_bottom_view_hidden(core.get()), k.hidden) << row;
    EXPECT_EQ(profile_bottom_blank_active(core.get()), k.blank) << row;
    EXPECT_EQ(profile_center_view_active(core.get()), k.centred) << row;
    EXPECT_EQ(core->bus_read_count, reads);
  }
  EXPECT_EQ(profile_bottom_view_hidden(nullptr), 0);
  EXPECT_EQ(profile_bottom_blank_active(nullptr), 0);
  EXPECT_EQ(profile_center_view_active(nullptr), 0);
}

}  // namespace
