// Stand-ins for the race overlay, rally mode, career retry and passwords until they exist:
// nothing is drawn or timed, no rally, time trial or retry offer ever runs, no checkpoint has a
// password, and the game's post-race code takes its own paths.
#include "edition/overlay.h"
#include "edition/passwords.h"
#include "edition/rally.h"
#include "edition/retry.h"

void overlay_draw_line(StaticCore*, uint32_t) {}
void overlay_split_track(StaticCore*) {}
void overlay_standings_track(StaticCore*) {}
void overlay_standings_reset(StaticCore*) {}
void overlay_time_trial_set_laps(StaticCore*, uint16_t) {}
void overlay_race_prepare(StaticCore*) {}
int overlay_time_trial_start(StaticCore* core) { return core ? 1 : 0; }
int overlay_time_trial_finish(StaticCore*) { return 0; }
int overlay_time_trial_active(StaticCore*) { return 0; }
void overlay_lap_complete(StaticCore*, uint16_t) {}
void overlay_draw_text(StaticCore*, uint32_t, uint32_t, uint32_t, const char*) {}

void rally_pick_tracks(StaticCore*) {}
int rally_race_qualified(StaticCore*) { return 1; }
void rally_arm_retry(StaticCore*) {}
int rally_next_race(StaticCore*) { return 0; }
int rally_return_pending(StaticCore*) { return 0; }
void rally_note_race_end(StaticCore*) {}
uint32_t rally_qualify_places(StaticCore*, uint32_t race) { return race < 7 ? 8 - race : 20; }

void retry_reset_count(StaticCore*) {}
void retry_save_standings(StaticCore*) {}
int retry_check_race_result(StaticCore*) { return 0; }
int retry_race_qualified(StaticCore*) { return 1; }
void retry_arm(StaticCore*) {}
// An offer restored from a snapshot is closed at once rather than waited on forever.
int retry_menu_input(StaticCore*) { return 1; }
uint16_t retry_apply(StaticCore*) { return 0; }
uint32_t retry_qualify_places(StaticCore*, uint32_t race) { return race < 16 ? 10 : 5; }
void retry_draw_panel_line(StaticCore*, uint32_t) {}

const char* password_for(StaticCore*, uint32_t, uint32_t) { return nullptr; }
uint32_t password_count(StaticCore*) { return 0; }
uint32_t password_checkpoint(StaticCore*, uint32_t) { return 0; }
const char* password_skill_level_name(StaticCore*) { return ""; }
void password_skill_sync(StaticCore*) {}
int password_country_end(StaticCore*) { return 1; }
int password_show(StaticCore*) { return 0; }
void password_check(StaticCore*) {}
void password_restart_standings(StaticCore*) {}

// The game's own race number: START OVER restarts where the game would.
uint16_t password_start_over_race(StaticCore* core) {
  return core ? static_cast<uint16_t>(core->wram[0x1F06] | core->wram[0x1F07] << 8) : 0;
}
