// The starts that the edition menu makes (a race, a time trial) and the lap hook of the game's
// lap counter.
#include <cstring>

#include "edition/overlay.h"
#include "edition/profile.h"
#include "race_internal.h"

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
  m.tt_laps_done = m.tt_lap_count = m.tt_split_flags = 0;
  m.tt_finished = m.tt_pending = 0;
  std::memset(m.tt_lap_times, 0, sizeof m.tt_lap_times);
  std::memset(m.tt_s1_times, 0, sizeof m.tt_s1_times);
  std::memset(m.tt_s2_times, 0, sizeof m.tt_s2_times);
  std::memset(m.tt_s3_times, 0, sizeof m.tt_s3_times);
  m.tt_result = TimeTrialResult{};
  race::write16(core, 0x1F04, 0);
  race::write_race(core, m.tt_track);
  m.tt_lap_start = m.tt_last_frame = race::wram16(core, 0x1EAE);
  return 1;
}

void overlay_lap_complete(StaticCore* core, uint16_t lap) {
  if (!core || !core->edition_menu.tt_active) return;
  EditionMenuState& m = core->edition_menu;
  if (lap < 1 || lap > kTimeTrialMaxLaps || lap <= m.tt_laps_done) return;
  const uint16_t frame = race::wram16(core, 0x1EAE);
  const uint16_t time = static_cast<uint16_t>(frame - m.tt_lap_start);
  const uint16_t s1 = m.tt_split_flags & 0x01 ? static_cast<uint16_t>(m.tt_s1_frame - m.tt_lap_start) : 0;
  const uint16_t s2 = m.tt_split_flags & 0x02 ? static_cast<uint16_t>(m.tt_s2_frame - m.tt_s1_frame) : 0;
  const uint16_t s12 = static_cast<uint16_t>(s1 + s2);
  if (m.tt_laps_done < kTimeTrialMaxLaps) {
    const uint32_t i = m.tt_laps_done;
    m.tt_lap_times[i] = time;
    m.tt_s1_times[i] = s1;
    m.tt_s2_times[i] = s2;
    m.tt_s3_times[i] = time >= s12 ? static_cast<uint16_t>(time - s12) : 0;
  }
  m.tt_laps_done = static_cast<uint8_t>(lap);
  m.tt_lap_start = frame;
  m.tt_split_flags = 0;
}
