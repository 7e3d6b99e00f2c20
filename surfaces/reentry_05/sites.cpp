// The hand-written cases of the re-entry windows of bank 05: the lap report of the game's lap
// counter and the time trial's pass over the race code's tests at 05:DB52. The manifest checks
// the game's instruction bytes at both addresses.
#include "edition/edition_state.h"
#include "edition/game_ram.h"
#include "edition/overlay.h"
#include "surface_case.h"
#include "surface_sites.h"

// 05:E823 M0X0 INC $1E76: the new word goes to overlay_lap_complete once the whole
// read-modify-write has succeeded (high byte first), before N and Z are set from it.
int bank05_site_E823(StaticCore* core) {
  const uint32_t address = sc_abs(core, game_ram::kSlot0Laps);
  uint16_t v;
  if (!bus_read16(core, address, &v)) return 0;
  v = uint16_t(v + 1);
  if (!bus_write16_high_first(core, address, v)) return 0;
  overlay_lap_complete(core, v);
  cpu_set_nz16(core, v);
  return sc_retire(core, 0xE826);
}

// 05:DB52 M0X0 LDA $1EF3: in a time trial bit 1 of 7E:1EB4 is cleared in work RAM directly (no
// bus access) and the code goes on at 05:E3B9 with A and P kept; otherwise the game's load.
int bank05_site_DB52(StaticCore* core) {
  if (edition_time_trial_active(core)) {
    core->wram[game_ram::kLapLine] &= 0xFD;
    return sc_retire(core, 0xE3B9);
  }
  return plain_05_DB52_M0X0(core);
}
