// menu_draw: the screen of the open kind, cleared frame first; standings and the rally's
// tracks have screens of their own, every other kind a heading and a body.
#include <cstdio>
#include <cstring>

#include "edition/menu.h"
#include "edition/menu_screens.h"
#include "edition/music_player.h"
#include "edition/passwords.h"
#include "edition/profile.h"
#include "menu_internal.h"

namespace {

// The list fills rows 4 to 23, between the heading on row 1 and the prompt on row 25; 22 places
// would already reach the prompt.
constexpr uint32_t kStandingsPlaces = 20;

// Racer b's name on the standings: the players' own names, else the racer-name table; only
// letters and digits shown, an unnamed player as "PLAYER 1" or "PLAYER 2".
void standings_name(StaticCore* core, uint32_t b, char* name) {
  const char* table = racer_name(b);
  for (uint32_t i = 0; i < 8; ++i) {
    char c;
    // Racer 1 takes a player's name only in a two-player game; with one player the same number
    // falls through to the table. Names are read as eight fixed characters, with no look for a
    // terminator.
    if (b == 0)
      c = char(menu_game_byte(core, uint16_t(game_ram::kPlayer1Name + i)));
    else if (b == 1 && menu_two_players(core))
      c = char(menu_game_byte(core, uint16_t(game_ram::kPlayer2Name + i)));
    else
      c = table[i];
    // A byte outside A-Z and 0-9, lower case included, becomes a space, so the name stays eight
    // columns wide and the check for an unnamed player has a single pattern to compare.
    name[i] = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : ' ';
  }
  name[8] = 0;
  if (b < 2 && std::memcmp(name, "        ", 8) == 0)
    std::snprintf(name, 9, "PLAYER %u", b + 1);
}

void draw_standings(StaticCore* core) {
  menu_text_small(core, 7, 1, "CURRENT STANDINGS");
  for (uint32_t p = 1; p <= kStandingsPlaces; ++p) {
    // The standings hold a racer number for each place, while the points are stored by racer. If
    // the first place holds 7, both the name and the points on row 4 are those of racer 7.
    const uint32_t b = menu_game_byte(core, uint16_t(game_ram::kStandings + p - 1));
    char name[9], line[32];
    standings_name(core, b, name);
    // The line takes 19 characters: 2 for the place, 8 for the name, 3 for a byte of at most 255,
    // 3 for PTS and the three spaces between them.
    std::snprintf(line, sizeof line, "%2u %.8s %3u PTS", p, name,
                  unsigned(menu_game_byte(core, uint16_t(game_ram::kPoints + b))));
    menu_text_small(core, 5, p + 3, line);
  }
  menu_text_small(core, 8, 25, "PRESS ANY BUTTON");
}

void draw_rally_tracks(StaticCore* core) {
  menu_text_small(core, 8, 2, "SELECTED TRACKS");
  for (uint32_t i = 0; i < 8; ++i) {
    char line[32];
    // The mask keeps the index within 0 to 31 whatever byte is stored.
    std::snprintf(line, sizeof line, "%u - %s", i + 1, menu_track_name(core->edition_menu.rally_tracks[i] & 31u));
    menu_text_small(core, 4, 5 + 2 * i, line);
  }
  menu_text_small(core, 3, 24, "RACE STARTS AUTOMATICALLY");
}

void draw_heading(StaticCore* core, uint8_t kind) {
  // Indexed by kind. The null entries must not reach the last branch: the main menu and the
  // checkpoints have branches of their own, and menu_draw takes the standings and the rally's
  // tracks before it gets here.
  static constexpr const char* kTitles[kMenuKinds] = {
      nullptr, "CAREER", "RALLY", "TIME TRIAL", "COUNTRY", "TRACK", "LEADERBOARD", "TRACK", "LEADERBOARD",
      "LEADERBOARD", "RESULTS", "LEADERBOARD", "SETTINGS", nullptr, nullptr, nullptr, "CARS"};
  if (kind == kMenuMain) {
    menu_text_small(core, 7, 24, "BELMORRIAN EDITION");
  } else if (kind == kMenuCheckpoints) {
    menu_text_large_centred(core, 1, password_skill_level_name(core));
    menu_text_large_centred(core, 4, "DIFFICULTY");
    if (password_count(core) == 0) menu_text_small(core, 10, 12, "NO PASSWORDS");
    if (core->edition_race.password_wrong) menu_text_small(core, 7, 17, "INCORRECT PASSWORD");
  } else {
    menu_text_large_centred(core, 2, kTitles[kind]);
  }
}

void draw_items(StaticCore* core) {
  // vertical_move wraps by the same count, so the items drawn and the items the cursor visits
  // agree.
  const uint32_t count = menu_item_count(core);
  for (uint32_t i = 0; i < count; ++i) menu_text_large_centred(core, menu_item_row(core, i), menu_item_label(core, i));
}

void draw_body(StaticCore* core, uint8_t kind) {
  const EditionMenuState& m = core->edition_menu;
  switch (kind) {
    case kMenuCareer:
    case kMenuRally:
      menu_draw_player_panel(core);
      draw_items(core);
      break;
    case kMenuTimeTrial:
      menu_draw_time_trial_panel(core);
      draw_items(core);
      break;
    case kMenuBoardOverall:
      leaderboard_screen_draw(core, menu_board_track_of(core), -1);
      // OVERALL, CAR and BACK stand for cursor 0, 1 and 2, which Left and Right step through in
      // horizontal_move.
      menu_text_small(core, 5, 24, "OVERALL");
      menu_text_small(core, 13, 24, "-");
      menu_text_small(core, 15, 24, "CAR");
      menu_text_small(core, 20, 24, "-");
      menu_text_small(core, 23, 24, "BACK");
      break;
    case kMenuBoardCar:
      leaderboard_screen_draw(core, menu_board_track_of(core), m.leaderboard_car & 3);
      menu_text_small_centred(core, 21, menu_car_name(m.leaderboard_car & 3u));
      menu_text_small(core, 4, 24, "PRESS L   BACK   PRESS R");
      break;
    case kMenuResults: menu_draw_results(core); break;
    case kMenuTopFive:
      leaderboard_screen_draw(core, menu_board_track_of(core), -1);
      menu_text_small(core, 9, 21, "OVERALL TOP 5");
      menu_draw_results_footer(core);
      break;
    default: draw_items(core);
  }
}

void draw_settings_values(StaticCore* core) {
  const EditionMenuState& m = core->edition_menu;
  const int two = menu_two_players(core);
  // Shown only with the cursor on item 3, so a cursor move must request a redraw for the label to
  // appear or vanish.
  if (m.cursor == 3) menu_text_small_centred(core, 14, music_track_label(core));
  // Two players override only the text; the stored setting stays and shows again with one player.
  menu_text_small_centred(core, 17, two ? "ON - 2 PLAYERS" : m.bottom_hidden ? "OFF" : "ON");
  menu_text_small_centred(core, 20, m.center_screen ? "ON" : "OFF");
  menu_text_small_centred(core, 23, two ? "OFF - 1 PLAYER ONLY" : core->edition_rivals.disabled ? "OFF" : "ON");
  // The mute label's fifth character is a blank block in the large font; its colon is small.
  menu_text_small(core, menu_large_centre(menu_item_label(core, 1)) + 8, menu_item_row(core, 1), ":");
  const uint32_t music_row = menu_item_row(core, 2);
  menu_text_small(core, 28, music_row, ":");
  const uint8_t mode = m.career_music_mode;
  menu_text_small_centred(core, music_row + 2, mode == 2 ? "CLASSIC" : mode == 1 ? "RANDOM" : "COMPLETE");
}

}  // namespace

void menu_draw(StaticCore* core) {
  if (!core || !core->edition_menu.menu_open) return;
  EditionMenuState& m = core->edition_menu;
  const uint8_t kind = menu_kind_of(core);
  menu_clear_frame(core);
  if (kind == kMenuStandings) {
    draw_standings(core);
  } else if (kind == kMenuRallyTracks) {
    draw_rally_tracks(core);
  } else {
    draw_heading(core, kind);
    draw_body(core, kind);
    if (kind == kMenuSettings) draw_settings_values(core);
    if (m.center_screen && (kind == kMenuCareer || kind == kMenuRally))
      menu_text_small(core, 4, 25, "CENTER SCREEN: 1 PLAYER");
  }
  ++m.draw_count;
  // Cleared after the drawing. A change made later in the same menu_input call sets it again, and
  // the next call draws it.
  m.redraw = 0;
}
