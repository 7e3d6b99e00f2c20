// The starts that the edition menu makes: a race, a time trial.
#include <cstring>

#include "edition/overlay.h"
#include "edition/profile.h"
#include "race_internal.h"

// Clears what the lap hook and the standings tracker build up, so that a new start inherits
// nothing. A race is marked as prepared even when the bottom view is hidden, though the font and
// standings are then left alone.
void overlay_race_prepare(StaticCore* core) {
  if (!core) return;
  core->edition_race.race_prepared = 1;
  if (profile_bottom_view_hidden(core)) return;
  race::capture_font(core);
  overlay_standings_reset(core);
}

int overlay_time_trial_start(StaticCore* core) {
  if (!core) return 0;
  EditionMenuState& m = core->edition_menu;
  m.rally_active = 0;
  race::capture_font(core);
  m.tt_active = 1;
  // overlay_lap_complete ignores lap numbers not above tt_laps_done, so it must return to 0.
  m.tt_laps_done = m.tt_lap_count = m.tt_split_flags = 0;
  m.tt_finished = m.tt_pending = 0;
  std::memset(m.tt_lap_times, 0, sizeof m.tt_lap_times);
  std::memset(m.tt_s1_times, 0, sizeof m.tt_s1_times);
  std::memset(m.tt_s2_times, 0, sizeof m.tt_s2_times);
  std::memset(m.tt_s3_times, 0, sizeof m.tt_s3_times);
  m.tt_result = TimeTrialResult{};
  race::write16(core, game_ram::kPlayers, 0);
  race::write_race(core, m.tt_track);
  m.tt_lap_start = m.tt_last_frame = race::wram16(core, game_ram::kRaceClock);
  return 1;
}
