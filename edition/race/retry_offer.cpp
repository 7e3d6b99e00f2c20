// The retry offer: the continues of a career, the choice on the joypads and the panel.
#include <cstdio>

#include "edition/menu_cues.h"
#include "edition/overlay.h"
#include "edition/retry.h"
#include "race_internal.h"

namespace {

// Runs the YES/NO offer on the state in EditionRaceState and paints it one screen line at a time.
// retry_menu_input merges both joypads and returns 1 on the call that decides, leaving retry_state
// at 3 for a retry or 4 for quitting. retry_draw_panel_line reads the same cursor and count, so
// the picture follows the input with no further hand-over.
constexpr uint32_t kPanelTop = 168, kPanelBottom = 223;
constexpr uint32_t kBoxTop = 201, kBoxBottom = 214, kBoxWidth = 48;
constexpr uint16_t kOutline = 0x7C1F, kInside = 0x6000, kGrey = 0x4210;

// Anything but 0 (YES) reads as NO.
int on_no(const EditionRaceState& r) { return r.retry_cursor != 0; }

void draw_box(StaticCore* core, uint32_t line, uint32_t left) {
  if (line < kBoxTop || line > kBoxBottom) return;
  const int edge_line = line == kBoxTop || line == kBoxBottom;
  for (uint32_t x = left; x < left + kBoxWidth; ++x) {
    const int outline = edge_line || x == left || x == left + kBoxWidth - 1;
    frame_set_pixel(core, line * kFrameWidth + x, outline ? kOutline : kInside);
  }
}

// The word YES in grey when no continue is left.
void grey_yes(StaticCore* core, uint32_t line) {
  if (line < 204 || line > 211) return;
  // These are the 24 columns of YES, drawn from column 76. Zero pixels stay as they are, so this
  // must run after the text is drawn.
  for (uint32_t x = 76; x <= 99; ++x) {
    const uint32_t at = line * kFrameWidth + x;
    if (frame_pixel(core, at)) frame_set_pixel(core, at, kGrey);
  }
}

}  // namespace

void retry_reset_count(StaticCore* core) {
  if (!core) return;
  core->edition_race.retry_count = 3;
  core->edition_race.retry_state = 0;
  core->edition_race.retry_standings_saved = 0;
}

int retry_menu_input(StaticCore* core) {
  if (!core) return 0;
  EditionRaceState& r = core->edition_race;
  const uint16_t pad = static_cast<uint16_t>(race::wram16(core, game_ram::kPad1) | race::wram16(core, game_ram::kPad2));
  const uint16_t pressed = static_cast<uint16_t>(pad & ~r.retry_prev_pad);
  r.retry_prev_pad = pad;
  // Until one call sees both pads empty, a button still held from the race decides nothing.
  if (pad == 0) r.retry_release_seen = 1;
  if (!r.retry_release_seen) return 0;
  // The cursor moves before the buttons are read, so Right and A pressed together choose NO. Right
  // also wins over Left.
  if ((pressed & (race::kPadLeft | race::kPadRight)) && r.retry_count != 0) {
    r.retry_cursor = pressed & race::kPadRight ? 1 : 0;
    cue_request_menu(core);
  }
  if (pressed & race::kPadB) {
    r.retry_state = 4;
    r.retry_cursor = 1;
    return 1;
  }
  if (pressed & (race::kPadA | race::kPadStart)) {
    r.retry_state = on_no(r) || r.retry_count == 0 ? 4 : 3;
    return 1;
  }
  return 0;
}

int retry_panel_line(const StaticCore* core, uint32_t line) {
  return core && line >= kPanelTop && line <= kPanelBottom && core->edition_font.captured;
}

void retry_draw_panel_line(StaticCore* core, uint32_t line) {
  if (!retry_panel_line(core, line)) return;
  const EditionRaceState& r = core->edition_race;
  // Order matters: the black row first, then the box, then the words over its inside.
  race::clear_row(core, line);
  char text[24];
  std::snprintf(text, sizeof text, "CONTINUES: %u", static_cast<uint32_t>(r.retry_count));
  overlay_draw_text(core, line, 80, 179, text);
  draw_box(core, line, on_no(r) ? 144 : 64);
  overlay_draw_text(core, line, 76, 204, "YES");
  overlay_draw_text(core, line, 160, 204, "NO");
  if (r.retry_count == 0) grey_yes(core, line);
}
