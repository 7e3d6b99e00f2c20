// Parts of the menus' screens: the players of CAREER and RALLY, the time-trial player, a
// track's top five and the RESULTS of the last run.
#include <cstdio>
#include <cstring>

#include "core/static_core_api.h"
#include "edition/menu_screens.h"
#include "edition/profile.h"
#include "menu_internal.h"

namespace {

// Draws the text blocks that surround the menu items: the player settings, a track's five best
// runs and the RESULTS of the last run. Each function reads game words or a TimeTrialResult,
// formats into a local buffer of kLine characters and writes it at fixed rows through the
// menu_text functions. RESULTS shows a zero time or split as nothing recorded, while the
// leaderboard formats the values of a found run directly. The RESULTS footer also draws the words
// that the cursor table in menu_item_column points at, so the two must move together.
constexpr size_t kLine = 31;  // a line; in it a time takes at most 8 characters, a split 4
constexpr const char kNone[] = "NONE";
// A missing time on RESULTS and the leaderboard.
constexpr const char kNoTime[] = "0:00:000";
constexpr const char kNoSplit[] = "00.0";

// Text centred in the 11 columns from `base`.
void panel_text(StaticCore* core, uint32_t base, uint32_t row, const char* text) {
  const uint32_t n = uint32_t(std::strlen(text));
  // LANCE has 5 characters and starts at base + 3. Longer text starts at the base itself, because
  // the unsigned 11 - n would wrap.
  menu_text_small(core, n < 11 ? base + (11 - n) / 2 : base, row, text);
}

// The left text is centred in columns 3 to 13 and the right in 18 to 28, with the colon between
// them at 15.
void panel_row(StaticCore* core, uint32_t row, const char* left, const char* right) {
  panel_text(core, 3, row, left);
  menu_text_small(core, 15, row, ":");
  panel_text(core, 18, row, right);
}

// Each player has two shift words, and either one being nonzero means a manual gearbox.
const char* gearbox(StaticCore* core, uint16_t shift, uint16_t shift_b) {
  return menu_game_word(core, shift) || menu_game_word(core, shift_b) ? "MANUAL" : "AUTO";
}

// "%s %s %s": the stored name, the car and the gearbox of a run.
void run_title(const TimeTrialResult& run, char* line) {
  // Eight characters and the terminator. The longest title, with BLACKTHORN and MANUAL, is 8 + 1 +
  // 10 + 1 + 6 = 26 characters and fits in kLine.
  char name[9];
  menu_name_sanitize(run.name, name);
  std::snprintf(line, kLine, "%s %s %s", name, menu_car_name(run.car), run.gearbox ? "MANUAL" : "AUTO");
}

// A time and a split as RESULTS shows them: zero reads as nothing recorded.
void results_time(uint32_t frames, char* text) {
  if (frames)
    menu_format_time(frames, text);
  else
    std::snprintf(text, kMenuTimeText, "%s", kNoTime);
}
void results_split(uint32_t frames, char* text) {
  if (frames)
    menu_format_split(frames, text);
  else
    std::snprintf(text, kMenuSplitText, "%s", kNoSplit);
}

}  // namespace

void menu_draw_player_panel(StaticCore* core) {
  if (!core) return;
  const int two = menu_two_players(core);
  panel_row(core, 18, "PLAYER 1", "PLAYER 2");
  // The mask keeps the car within the four names, so a word of 5 reads as car 1. The second
  // player's words are read just when two are playing; otherwise the column says NONE.
  panel_row(core, 20, menu_car_name(menu_game_word(core, game_ram::kPlayer1Car) & 3u),
            two ? menu_car_name(menu_game_word(core, game_ram::kPlayer2Car) & 3u) : kNone);
  panel_row(core, 22, gearbox(core, game_ram::kPlayer1Shift, game_ram::kPlayer1Shift2),
            two ? gearbox(core, game_ram::kPlayer2Shift, game_ram::kPlayer2Shift2) : kNone);
  // A negative index would turn into a large unsigned number here and show as TYPE ?.
  panel_row(core, 24, menu_preset_name(uint32_t(control_preset_index(core, 0))),
            two ? menu_preset_name(uint32_t(control_preset_index(core, 1))) : kNone);
}

// Uses the first player's words throughout, and the track chosen for the time trial rather than
// the one of the last run.
void menu_draw_time_trial_panel(StaticCore* core) {
  if (!core) return;
  char name[9], line[kLine];
  profile_read_player_name(core, name);
  std::snprintf(line, sizeof line, "NAME: %s", name);
  menu_text_small(core, 4, 17, line);
  std::snprintf(line, sizeof line, "CAR: %s", menu_car_name(menu_game_word(core, game_ram::kPlayer1Car) & 3u));
  menu_text_small(core, 4, 19, line);
  std::snprintf(line, sizeof line, "GEARBOX: %s", gearbox(core, game_ram::kPlayer1Shift, game_ram::kPlayer1Shift2));
  menu_text_small(core, 4, 21, line);
  std::snprintf(line, sizeof line, "CONTROLS: %s", menu_preset_name(uint32_t(control_preset_index(core, 0))));
  menu_text_small(core, 4, 23, line);
  std::snprintf(line, sizeof line, "TRACK: %s", menu_track_name(menu_trial_track_of(core)));
  menu_text_small(core, 4, 25, line);
}

void leaderboard_screen_draw(StaticCore* core, uint32_t track, int32_t car) {
  if (!core) return;
  // The bound comes before both the title and the queries, so the name shown and the records
  // listed belong to the same track.
  if (track >= kTracks) track = 0;
  menu_text_small_centred(core, 4, menu_track_name(track));
  menu_text_small(core, 3, 5, "     TIME    S1   S2   S3");
  for (uint32_t k = 0; k < 5; ++k) {
    // Each place takes a title row, a time row and an empty one: the first is at rows 6 and 7, the
    // fifth at 18 and 19.
    const uint32_t d = 3 * k + 6;
    TimeTrialResult run = {};
    if (!core_query_leaderboard(core, track, car, k, &run)) {
      menu_text_small(core, 11, d, "NO RECORD");
      menu_text_small(core, 4, d + 1, "0:00:000  00.0 00.0 00.0");
      // An empty place still fills its two rows, and the loop goes on to the next one.
      continue;
    }
    char line[kLine], total[kMenuTimeText], s1[kMenuSplitText], s2[kMenuSplitText], s3[kMenuSplitText];
    run_title(run, line);
    menu_text_small_centred(core, d, line);
    menu_format_time(run.total, total);
    menu_format_split(run.best_s1, s1);
    menu_format_split(run.best_s2, s2);
    menu_format_split(run.best_s3, s3);
    // The precisions bound the line at 8 + 2 + 4 + 1 + 4 + 1 + 4 = 24 characters, which keeps the
    // columns under their headings.
    std::snprintf(line, sizeof line, "%.8s  %.4s %.4s %.4s", total, s1, s2, s3);
    menu_text_small_centred(core, d + 1, line);
  }
}

void menu_draw_results(StaticCore* core) {
  if (!core) return;
  TimeTrialResult run = {};
  if (!core_get_time_trial_result(core, &run)) {
    menu_text_small(core, 8, 10, "NO COMPLETED RUN");
    // The footer is drawn on this path too, so the items under the cursor stay visible when there
    // is no run to show.
    menu_draw_results_footer(core);
    return;
  }
  char line[kLine], time[kMenuTimeText], s1[kMenuSplitText], s2[kMenuSplitText], s3[kMenuSplitText];
  menu_text_small_centred(core, 4, menu_track_name(run.track));
  run_title(run, line);
  menu_text_small_centred(core, 5, line);
  menu_text_small(core, 3, 7, "      TIME    S1   S2   S3");
  results_time(run.total, time);
  results_split(run.best_s1, s1);
  results_split(run.best_s2, s2);
  results_split(run.best_s3, s3);
  std::snprintf(line, sizeof line, "  %.8s  %.4s %.4s %.4s", time, s1, s2, s3);
  menu_text_small(core, 3, 8, line);
  std::snprintf(line, sizeof line, "LAPS: %u", unsigned(run.lap_count));
  menu_text_small(core, 3, 10, line);
  menu_text_small(core, 3, 11, "LAP TIME     S1   S2   S3");
  // Bounds the index into the lap arrays and the rows used; the LAPS line above still prints the
  // stored count as it is.
  const uint32_t laps = run.lap_count < kTimeTrialMaxLaps ? run.lap_count : kTimeTrialMaxLaps;
  for (uint32_t k = 0; k < laps; ++k) {
    // Laps that were not finished pass zero and so show as nothing recorded, whatever their array
    // entries hold. With 5 laps and 3 done, L4 and L5 read 0:00:000 and 00.0.
    const int done = k < run.laps_done;
    results_time(done ? run.lap_times[k] : 0, time);
    results_split(done ? run.s1_times[k] : 0, s1);
    results_split(done ? run.s2_times[k] : 0, s2);
    results_split(done ? run.s3_times[k] : 0, s3);
    std::snprintf(line, sizeof line, "L%u %.8s %.4s %.4s %.4s", k + 1, time, s1, s2, s3);
    menu_text_small(core, 3, 12 + k, line);
  }
  menu_draw_results_footer(core);
}

void menu_draw_results_footer(StaticCore* core) {
  if (!core) return;
  // While the result is still pending the message takes the place of the items, whatever the kind.
  if (core_time_trial_result_pending(core)) {
    menu_text_small(core, 8, 22, "SAVING TIME DATA");
    return;
  }
  const uint8_t kind = menu_kind_of(core);
  if (kind == kMenuTopFive) menu_text_large_centred(core, 24, "FINISH");
  if (kind == kMenuResults) {
    // RETRY, TRACKS and CARS start at columns 5, 13 and 22, each two to the right of its cursor
    // column 3, 11 or 20. Respacing this string or the one below means changing kResults in
    // menu_item_column.
    menu_text_small(core, 5, 21, "RETRY   TRACKS   CARS");
    menu_text_small(core, 4, 24, "LEADERBOARD   MAIN MENU");
  }
}
