// The hand-written case of the later-interrupt surface. The manifest checks the game's instruction
// bytes at its address.
#include "edition/edition_state.h"
#include "edition/game_ram.h"
#include "surface_case.h"
#include "surface_sites.h"

// 00:B959 M1X1 STA $2141: in a time trial, or when both work-RAM bytes $1F04 and $1F05 are zero
// (one player), a sound command from 13 to 22 becomes 0 before the store (B and the flags kept).
// The two bytes are read from work RAM directly, not through the bus; a refused store keeps the
// replaced A.
int later_interrupt_site_00_B959(StaticCore* core) {
  const unsigned command = cpu_a_low(core);
  const int one_player = core->wram[game_ram::kPlayers] == 0 && core->wram[game_ram::kPlayers + 1] == 0;
  if ((edition_time_trial_active(core) || one_player) && command >= 13 && command <= 22) cpu_set_a8(core, 0);
  return plain_00_B959_M1X1(core);
}
