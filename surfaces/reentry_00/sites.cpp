// The hand-written cases of the re-entry windows 00:8000-00:AFFF that no other surface holds: the
// time trial's lap rule and passes in the frame loop, and its store of the player's place. The
// manifest checks the game's instruction bytes at each address. Edition state and work RAM are
// read straight from the core, without a bus access.
#include "edition/edition_state.h"
#include "edition/game_ram.h"
#include "surface_case.h"
#include "surface_sites.h"

// 00:8783 M0X0 BCS $8790, to $878A when this answers non-zero: a time trial with a lap count,
// fewer laps done than that, bit 7 of $1F01 set and $1E62 or $1E63 non-zero.
int bank00_lap_rule(const StaticCore* core) {
  const EditionMenuState& trial = core->edition_menu;
  return trial.tt_active != 0 && trial.tt_lap_count != 0 && trial.tt_laps_done < trial.tt_lap_count &&
         (core->wram[game_ram::kPlayer1Slot + 1] & 0x80) != 0 &&
         (core->wram[game_ram::kSlot0Fuel] != 0 || core->wram[game_ram::kSlot0Fuel + 1] != 0);
}

// 00:87E9 M0X0 BNE $87F1 (to $87F6) and 00:87F6 M0X0 LDA $1EB0 (to $882E), passed when this
// answers non-zero: a time trial with bit 7 of $1F01 clear.
int bank00_time_trial_pass(const StaticCore* core) {
  return edition_time_trial_active(core) && (core->wram[game_ram::kPlayer1Slot + 1] & 0x80) == 0;
}

// 00:A237 M0X0 STY $1E7A: 0 in a time trial, else Y; Y and P keep their values. A refused write
// leaves PC at the store.
int bank00_site_A237(StaticCore* core) {
  const uint16_t value = edition_time_trial_active(core) ? 0 : core->y;
  if (!bus_write16(core, sc_abs(core, game_ram::kSlot0Grid), value)) return 0;
  return sc_retire(core, 0xA23A);
}
