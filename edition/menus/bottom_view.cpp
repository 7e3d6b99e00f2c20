// The second race view is not drawn: bottom screen hidden in a one-player game. Read straight
// from the record (no bus access), since the generated code asks it before game instructions.
// (Its own file: the tests of the core replace the two other view tests, not this one.)
#include "edition/game_ram.h"
#include "edition/profile.h"

int profile_bottom_view_hidden(const StaticCore* core) {
  return core && core->edition_menu.bottom_hidden && core->wram[game_ram::kPlayers] == 0 &&
         core->wram[game_ram::kPlayers + 1] == 0;
}
