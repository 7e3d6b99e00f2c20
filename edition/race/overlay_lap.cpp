// The lap hook of the game's lap counter (its INC at 05:E823): a time trial's lap and split
// times. On its own so that the surface tests' recording double can take its place.
#include "edition/overlay.h"
#include "race_internal.h"

void overlay_lap_complete(StaticCore* core, uint16_t lap) {
  if (!core || !core->edition_menu.tt_active) return;
  EditionMenuState& m = core->edition_menu;
  if (lap < 1 || lap > kTimeTrialMaxLaps || lap <= m.tt_laps_done) return;
  const uint16_t frame = race::wram16(core, game_ram::kRaceClock);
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
