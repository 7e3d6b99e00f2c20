// The launcher's options of the running game: BottomScreen, CenterScreen and ExtraCPUDrivers.
#include <cstring>

#include "edition/profile.h"
#include "profile_internal.h"

namespace {

constexpr uint32_t kBottomFirstLine = 108;
constexpr uint32_t kRaceDisplayHdmaen = 0x7F;

// Both bytes are tested, so a players word of 0x0100 does not count as one player.
int one_player(const StaticCore* core) {
  return core->wram[game_ram::kPlayers] == 0 && core->wram[game_ram::kPlayers + 1] == 0;
}

// The conditions under which the renderer blanks the bottom half, less the hidden flag itself.
int race_view_shown(const StaticCore* core) {
  return one_player(core) && !core->edition_menu.menu_open && !core->edition_menu.game_menu &&
         core->hdmaen == kRaceDisplayHdmaen;
}

}  // namespace

int profile_get_bottom_screen(const StaticCore* core) { return !core || !core->edition_menu.bottom_hidden; }

// The centre view holds only while the bottom is hidden, so a leftover flag alone reads as 0.
int profile_get_center_screen(const StaticCore* core) {
  return core && core->edition_menu.center_screen && core->edition_menu.bottom_hidden;
}

int profile_get_extra_cpus(const StaticCore* core) { return core && core->edition_rivals.disabled == 0; }

void profile_set_bottom_screen(StaticCore* core, int value) {
  if (!core) return;
  EditionMenuState& s = core->edition_menu;
  s.redraw = 1;
  s.bottom_hidden = value == 0;
  if (value) {
    s.center_screen = 0;
  } else if (race_view_shown(core)) {
    const uint32_t line_bytes = kFrameWidth * 2;
    std::memset(core->frame_buffer + kBottomFirstLine * line_bytes, 0, (kFrameHeight - kBottomFirstLine) * line_bytes);
  }
}

void profile_set_center_screen(StaticCore* core, int value) {
  if (!core) return;
  EditionMenuState& s = core->edition_menu;
  if (value && s.bottom_hidden) {
    s.center_screen = 1;
    // The staged count is cleared with the game's word, otherwise the next record would still ask
    // for two players.
    s.saved_players = 0;
    profile_set_game_word(core, game_ram::kPlayers, 0);
  } else {
    // Asking for the centre view while the bottom is shown ends here and leaves it off.
    s.center_screen = 0;
  }
  s.redraw = 1;
}

void profile_set_rivals_disabled(StaticCore* core, int disabled) {
  RivalState& rivals = core->edition_rivals;
  // Truth values are compared, so going from 0x100 to 1 is no change and keeps the race flag.
  if ((rivals.disabled != 0) != (disabled != 0)) rivals.race_flag = 0;
  rivals.disabled = disabled != 0;
}

void profile_set_extra_cpus(StaticCore* core, int value) {
  if (!core) return;
  profile_set_rivals_disabled(core, value == 0);
  core->edition_menu.redraw = 1;
}
