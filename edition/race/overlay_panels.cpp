// The panels drawn into the lower part of the race picture: the line dispatch, the standings
// panel "TOP 5  CHECKPOINT GAPS" and the time-trial panel.
#include <cstdio>
#include <cstring>

#include "edition/edition_state.h"
#include "edition/overlay.h"
#include "edition/profile.h"
#include "edition/retry.h"
#include "race_internal.h"

namespace {

using race::kCars;
using race::kTextSize;

// Draws the panels one picture row at a time. For each row line_panel picks one panel or none, and
// the chosen panel clears the row and draws the parts of its texts that cross it. The blank and
// centre views come first, then the retry offer, the time trial and the standings, so at most one
// panel owns a row. overlay_line_cleared asks the same line_panel, so its answer holds for a draw
// made in the same state.
constexpr uint32_t kPanelTop = 108, kPanelBottom = 223;
constexpr uint32_t kLastCheckpoint = kStandingsCheckpoints - 1;

int panel_line(const StaticCore* core, uint32_t line) {
  return core->edition_font.captured && line >= kPanelTop && line <= kPanelBottom;
}

// A racer's name as shown: bytes outside ' '-'Z', and '=', are spaces.
void shown_name(StaticCore* core, uint32_t car, char out[9]) {
  // Car 0 is the player, whose name is in work RAM; the others come from the table, where '=' pads
  // the name, so "CEDAR===" shows as "CEDAR" and three spaces.
  const char* source = car == 0 ? nullptr : racer_name(car);
  for (uint32_t i = 0; i < 8; ++i) {
    const uint8_t c = source ? static_cast<uint8_t>(source[i]) : race::wram8(core, game_ram::kPlayer1Name + i);
    out[i] = c < 0x20 || c > 0x5A || c == '=' ? ' ' : static_cast<char>(c);
  }
  out[8] = '\0';
}

// The gap of `car` behind `leader` at the latest checkpoint both reached, or "--.---".
void gap_text(const StaticCore* core, uint32_t car, uint32_t leader, char out[kTextSize]) {
  // The placeholder is written first, so every early return below leaves it as the result.
  race::put_text(out, kTextSize, "--.---", 6);
  const EditionRaceState& r = core->edition_race;
  const uint32_t latest = r.standings_checkpoint_index[car];
  if (leader >= kCars || latest > kLastCheckpoint) return;
  // The count runs from latest down to 0 without the unsigned index wrapping, because the test
  // comes before the decrement.
  for (uint32_t k = latest + 1; k-- > 0;) {
    const uint32_t a = r.standings_checkpoints[car][k], b = r.standings_checkpoints[leader][k];
    // A stored 0 means not reached. The first shared checkpoint ends the search even when the car
    // was there before the leader, which leaves the placeholder. Frames 401 and 400 give one
    // frame, "0.016".
    if (a && b) {
      if (a >= b) race::format_gap(a - b, out, kTextSize);
      return;
    }
  }
}

void draw_standings_row(StaticCore* core, uint32_t line, uint32_t place) {
  if (!race::text_on_line(line, 132 + 17 * place)) return;
  const EditionRaceState& r = core->edition_race;
  const uint32_t car = r.standings_order[place], leader = r.standings_order[0];
  // An entry out of range leaves its row blank, and nothing is looked up for it.
  if (car >= kCars) return;
  char name[9], value[kTextSize], row[33];
  shown_name(core, car, name);
  if (place == 0) {
    // The leader has no gap, so its last lap time is shown; 0 means that no lap has been timed.
    const uint32_t lap = r.standings_lap_times[car];
    if (lap) overlay_format_time(lap, value, sizeof value);
    else race::put_text(value, sizeof value, "--:--.--", 8);
  } else {
    gap_text(core, car, leader, value);
  }
  // "%u %.8s %s%s" of the place, the name, a plus after the leader's row and the value.
  char* end = race::put_decimal(row, place + 1, 1);
  *end++ = ' ';
  // The part before the value takes at most 12 characters, which leaves 21 of the 33 bytes for the
  // value and its terminator.
  end = static_cast<char*>(std::memcpy(end, name, 8)) + 8;
  *end++ = ' ';
  if (place) *end++ = '+';
  const size_t length = std::strlen(value);
  std::memcpy(end, value, length + 1);
  overlay_draw_text(core, line, 8, 132 + 17 * place, row);
}

// A split: its time, or "--.--" when it is 0.
void draw_split(StaticCore* core, uint32_t line, uint32_t top, const char* label, uint32_t frames) {
  if (!race::text_on_line(line, top)) return;
  char value[kTextSize], text[32];
  if (frames) overlay_format_time(frames, value, sizeof value);
  else std::snprintf(value, sizeof value, "--.--");
  std::snprintf(text, sizeof text, "%s: %s", label, value);
  overlay_draw_text(core, line, 8, top, text);
}

void draw_time_trial_line(StaticCore* core, uint32_t line) {
  if (!panel_line(core, line)) return;
  race::clear_row(core, line);
  const EditionMenuState& m = core->edition_menu;
  char text[32], value[kTextSize];
  const uint32_t done = m.tt_laps_done;
  if (race::text_on_line(line, 112)) {
    // After the last lap the number stays at kTimeTrialMaxLaps.
    std::snprintf(text, sizeof text, "LAP %u", done + 1 < kTimeTrialMaxLaps ? done + 1 : kTimeTrialMaxLaps);
    overlay_draw_text(core, line, 8, 112, text);
  }
  if (race::text_on_line(line, 128)) {
    // Before the first lap is complete the running time stays at 0 until bit 0x80 is set.
    const int timing = done != 0 || (m.tt_split_flags & 0x80);
    // The 16-bit difference survives a wrap of the race clock: clock 5 with start 65530 gives 11
    // frames.
    const uint16_t running =
        timing ? static_cast<uint16_t>(race::wram16(core, game_ram::kRaceClock) - m.tt_lap_start) : 0;
    overlay_format_time(running, value, sizeof value);
    std::snprintf(text, sizeof text, "L: %s", value);
    overlay_draw_text(core, line, 8, 128, text);
  }

  uint32_t s1 = 0, s2 = 0, s3 = 0;
  // After a lap its three splits stay on show until the next lap's first split arrives. From then
  // on the current lap is shown, with S3 empty because it is known only at the end of the lap.
  if (!(m.tt_split_flags & 0x03) && done != 0) {
    const uint32_t last = (done < kTimeTrialMaxLaps ? done : kTimeTrialMaxLaps) - 1;
    s1 = m.tt_s1_times[last];
    s2 = m.tt_s2_times[last];
    s3 = m.tt_s3_times[last];
  } else {
    if (m.tt_split_flags & 0x01) s1 = static_cast<uint16_t>(m.tt_s1_frame - m.tt_lap_start);
    // The second split counts from the first one, not from the start of the lap.
    if (m.tt_split_flags & 0x02) s2 = static_cast<uint16_t>(m.tt_s2_frame - m.tt_s1_frame);
  }
  draw_split(core, line, 148, "S1", s1);
  draw_split(core, line, 164, "S2", s2);
  draw_split(core, line, 180, "S3", s3);

  for (uint32_t i = 0; i < kTimeTrialMaxLaps; ++i) {
    if (!race::text_on_line(line, 112 + 13 * i)) continue;
    if (m.tt_lap_times[i]) overlay_format_time(m.tt_lap_times[i], value, sizeof value);
    else std::snprintf(value, sizeof value, "--.--");
    std::snprintf(text, sizeof text, "L%u: %s", i + 1, value);
    overlay_draw_text(core, line, 136, 112 + 13 * i, text);
  }
}

// The six race conditions here also stand in standings_followed, so a change to one has to be
// weighed against the other.
int standings_line(const StaticCore* core, uint32_t line) {
  return core && core->edition_race.race_prepared && !edition_time_trial_active(core) && !race::two_players(core) &&
         !edition_menu_open(core) && !edition_game_menu_active(core) && core->hdmaen == 0x7F && panel_line(core, line);
}

// The panel that draws row `line`; each clears the row before it draws. Every panel lies on
// the panel lines.
constexpr uint32_t kNoPanel = 0, kRetryPanel = 1, kTimeTrialPanel = 2, kStandingsPanel = 3;

uint32_t line_panel(const StaticCore* core, uint32_t line) {
  if (!core || !panel_line(core, line)) return kNoPanel;
  if (profile_bottom_blank_active(core) || profile_center_view_active(core)) return kNoPanel;
  const uint8_t retry = core->edition_race.retry_state;
  // In these states a row that the retry panel does not take stays without a panel; it does not
  // fall through to the time trial or the standings.
  if (retry >= 2 && retry <= 4) return retry_panel_line(core, line) ? kRetryPanel : kNoPanel;
  if (edition_time_trial_active(core)) return kTimeTrialPanel;
  return standings_line(core, line) ? kStandingsPanel : kNoPanel;
}

}  // namespace

void overlay_draw_standings_line(StaticCore* core, uint32_t line) {
  // Tested again because this function can also be called without going through line_panel.
  if (!standings_line(core, line)) return;
  race::clear_row(core, line);
  overlay_draw_text(core, line, 8, 112, "TOP 5  CHECKPOINT GAPS");
  for (uint32_t place = 0; place < 5; ++place) draw_standings_row(core, line, place);
}

void overlay_draw_line(StaticCore* core, uint32_t line) {
  switch (line_panel(core, line)) {
    case kRetryPanel: return retry_draw_panel_line(core, line);
    case kTimeTrialPanel: return draw_time_trial_line(core, line);
    case kStandingsPanel: return overlay_draw_standings_line(core, line);
    default: return;
  }
}

int overlay_line_cleared(const StaticCore* core, uint32_t line) { return line_panel(core, line) != kNoPanel; }
