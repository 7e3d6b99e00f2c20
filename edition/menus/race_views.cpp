// The picture side's tests of the BottomScreen and CenterScreen options: they hold only on the
// race display (HDMAEN $7F) with no menu of the edition or the game on screen.
#include "edition/profile.h"

namespace {

constexpr uint8_t kRaceDisplay = 0x7F;

int race_display(const StaticCore* core) {
  return !core->edition_menu.menu_open && !core->edition_menu.game_menu && core->hdmaen == kRaceDisplay;
}

}  // namespace

int profile_bottom_blank_active(const StaticCore* core) {
  return profile_bottom_view_hidden(core) && race_display(core);
}

int profile_center_view_active(const StaticCore* core) {
  return profile_bottom_view_hidden(core) && core->edition_menu.center_screen && race_display(core) &&
         core->edition_race.retry_state == 0;
}
