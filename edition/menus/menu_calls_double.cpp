/*
 * Stands in for the cue, music, overlay, rally, retry and password functions in menu tests. Some
 * calls add their name to a shared log, some are counted, and others answer from fields the test
 * has set. The record is global, so menu_calls_reset must run before each test.
 */
#include "menu_calls_double.h"

#include "edition/menu_cues.h"
#include "edition/music_player.h"
#include "edition/overlay.h"
#include "edition/passwords.h"
#include "edition/rally.h"
#include "edition/retry.h"

namespace {

MenuCallsDouble g_calls;

void note(const char* name) {
  if (!g_calls.log.empty()) g_calls.log += ' ';
  g_calls.log += name;
}

}  // namespace

MenuCallsDouble& menu_calls() { return g_calls; }

void menu_calls_reset() {
  // Value-initialising leaves both text pointers null, so they are filled in afterwards.
  g_calls = MenuCallsDouble{};
  g_calls.skill_name = "AMATEUR";
  g_calls.track_label = "";
}

void cue_request_menu(StaticCore*) { note("cue_request_menu"); }
void cue_request_accept(StaticCore*) { note("cue_request_accept"); }
void cue_request_finish(StaticCore*) { note("cue_request_finish"); }
// What the core calls of the music player and the cues: answers as the stand-ins do.
uint16_t music_pad_filter(StaticCore*, uint16_t pad) { return pad; }
void cue_mark_race_display(StaticCore*) {}
int cue_update(StaticCore*, uint64_t) { return 1; }
int music_career_pick(StaticCore* core) { return core ? 1 : 0; }
void music_on_menu_song(StaticCore*) { ++g_calls.menu_songs; }

void music_player_step(StaticCore*, int step) {
  note("music_player_step");
  // Calls after the fourth are still counted but their steps are not kept.
  if (g_calls.music_step_count < 4) g_calls.music_steps[g_calls.music_step_count] = step;
  ++g_calls.music_step_count;
}
const char* music_track_label(const StaticCore*) { return g_calls.track_label; }

void overlay_race_prepare(StaticCore*) { note("overlay_race_prepare"); }
int overlay_time_trial_start(StaticCore*) {
  note("overlay_time_trial_start");
  return 1;
}
void rally_pick_tracks(StaticCore*) { note("rally_pick_tracks"); }
void retry_reset_count(StaticCore* core) {
  note("retry_reset_count");
  // rally_start has to overwrite this 3 with 0.
  core->edition_race.retry_count = 3;
}

uint32_t password_count(StaticCore*) { return g_calls.passwords; }
// With one password, row 0 gives its checkpoint and row 1 gives 0.
uint32_t password_checkpoint(StaticCore*, uint32_t row) { return row < 3 && row < g_calls.passwords ? g_calls.checkpoints[row] : 0; }
const char* password_skill_level_name(StaticCore*) { return g_calls.skill_name; }
void password_skill_sync(StaticCore*) { note("password_skill_sync"); }
