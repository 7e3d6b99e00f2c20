// Where the menus' items sit: their rows, the cursor's column, and the cursor highlight that
// the game's menu loop places (0F:91B0/0F:9200, 0F:91B5/0F:9205).
#include <cstring>

#include "edition/menu.h"
#include "edition/menu_screens.h"
#include "edition/passwords.h"
#include "menu_internal.h"

namespace {

// Computes where each item of the open menu sits and how wide its cursor highlight is. The row
// comes from tables by kind, the column mostly from the label's length, and menu_cursor_position
// packs the two into one word for the game's menu loop. While the menu is closed the cursor
// functions hand back the caller's fallback, so the game's own menus keep their values. Rows and
// columns here must agree with where the screens draw the words.
constexpr uint16_t kNoCursor = 0x1F03;  // row 31, below the visible rows

template <size_t N>
uint32_t from_table(const uint8_t (&table)[N], uint32_t index, uint32_t beyond) {
  return index < N ? table[index] : beyond;
}

// Relies on the order of MenuKind: the range covers kMenuBoardOverall, kMenuBoardCar and
// kMenuResults, and kMenuTopFive lies just outside it.
int small_items(uint8_t kind) { return kind >= kMenuBoardOverall && kind <= kMenuResults; }

}  // namespace

uint32_t menu_item_row(StaticCore* core, uint32_t index) {
  if (!core) return 0;
  static constexpr uint8_t kFour[] = {8, 12, 16, 20};
  static constexpr uint8_t kCareer[] = {5, 8, 11, 14};
  static constexpr uint8_t kRally[] = {6, 10, 14};
  static constexpr uint8_t kTrial[] = {4, 7, 10, 13};
  // Indexed as kResultsItems: LEADERBOARD and MAIN MENU share row 24, the other three row 21, as
  // menu_draw_results_footer draws them.
  static constexpr uint8_t kResults[] = {24, 21, 21, 21, 24};
  static constexpr uint8_t kSettings[] = {4, 6, 9, 12, 15, 18, 21, 24};
  switch (menu_kind_of(core)) {
    case kMenuMain:
    case kMenuTrialTrack:
    case kMenuBoardTrack:
    case kMenuCars: return from_table(kFour, index, 14);
    case kMenuCareer: return from_table(kCareer, index, 14);
    case kMenuRally: return from_table(kRally, index, 14);
    case kMenuTimeTrial: return from_table(kTrial, index, 14);
    case kMenuTrialCountry:
    case kMenuBoardCountry: return 5 + 2 * index;
    case kMenuBoardOverall:
    case kMenuBoardCar:
    case kMenuTopFive: return 24;
    case kMenuResults: return from_table(kResults, index, kResults[0]);
    case kMenuSettings: return from_table(kSettings, index, kSettings[0]);
    case kMenuCheckpoints: {
      const uint32_t passwords = password_count(core);
      if (index < passwords) return 8 + 3 * index;
      // START OVER and BACK keep fixed rows however many passwords there are.
      return passwords && index == passwords ? 19 : 23;
    }
    default: return 14;
  }
}

uint32_t menu_item_column(StaticCore* core, uint32_t index) {
  if (!core) return 0;
  static constexpr uint8_t kResults[] = {3, 3, 11, 20, 16};
  static constexpr uint8_t kOverall[] = {4, 14, 22};
  switch (menu_kind_of(core)) {
    case kMenuResults: return from_table(kResults, index, 3);
    case kMenuBoardOverall: return from_table(kOverall, index, 5);
    case kMenuBoardCar: return 13;
    default: {
      const uint32_t n = uint32_t(std::strlen(menu_item_label(core, index)));
      // A label of n characters at two columns each, centred in 32, starts at 16 - n, and the
      // cursor goes two columns before it. CAREER gives 16 - 6 - 2 = 8; from 12 characters on the
      // column is 3. The first test also keeps the unsigned 16 - n from wrapping.
      return 2 * n < 28 && 16 - n > 4 ? 16 - n - 2 : 3;
    }
  }
}

uint16_t menu_cursor_position(StaticCore* core, uint16_t index, uint16_t fallback) {
  if (!core || !core->edition_menu.menu_open) return fallback;
  const uint8_t kind = menu_kind_of(core);
  if (kind == kMenuRallyTracks || kind == kMenuStandings) return kNoCursor;
  const uint32_t i = index < menu_item_count(core) ? index : 0;
  // Row in the high byte, column in the low: CAREER at row 8, column 8 is 0x0808.
  return uint16_t(menu_item_row(core, i) * 256 + menu_item_column(core, i));
}

uint16_t menu_cursor_width(StaticCore* core, uint16_t index, uint16_t fallback) {
  if (!core || !core->edition_menu.menu_open) return fallback;
  const uint8_t kind = menu_kind_of(core);
  const uint32_t i = index < menu_item_count(core) ? index : 0;
  const int n = int(std::strlen(menu_item_label(core, i)));
  const int x = int(menu_item_column(core, i));
  int width = small_items(kind) ? (n + 2) / 2 : n + 1;
  // Keeps the highlight on the screen: SOUTH AMERICA has 13 characters at column 3, so 14 is cut
  // to (29 - 3) / 2 - 1 = 12.
  const int most = small_items(kind) ? (30 - x) / 2 : (29 - x) / 2 - 1;
  if (width > most) width = most;
  // With two players the first item's highlight is one narrower, except on CAREER and RALLY. The
  // width test matters for kinds without items, whose empty label can leave nothing to subtract
  // from.
  if (kind != kMenuCareer && kind != kMenuRally && i == 0 && menu_two_players(core) && width > 0) --width;
  return uint16_t(width < 0 ? 0 : width);
}
