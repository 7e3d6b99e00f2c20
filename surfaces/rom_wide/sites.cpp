// The hand-written cases of the game's bank-00 code, for every surface that holds their keys: the
// race-start hooks of the power-on window, the race-reset hook, the time-trial condition of the
// first overtaking lists and the lap-count hook. The manifests check the game's instruction bytes
// at each address.
#include "edition/edition_state.h"
#include "edition/game_ram.h"
#include "edition/music_player.h"
#include "edition/overlay.h"
#include "edition/retry.h"
#include "surface_case.h"
#include "surface_sites.h"

// 00:8186 M0X0 JSL $078000: the race music first; when it fails nothing is pushed and PC stays.
int bank00_site_8186(StaticCore* core) {
  if (!music_career_pick(core)) return 0;
  return plain_00_8186_M0X0(core);
}

// 00:81A0 M1X0 STA $2140: a native race song replaces the game's command (flags unchanged).
int bank00_site_81A0(StaticCore* core) {
  const uint8_t song = edition_native_race_song(core);
  if (song != 0) cpu_set_a8(core, song);
  return plain_00_81A0_M1X0(core);
}

// 00:81B3 M1X0 STA $2141: 0 instead of the game's $0D in a time trial or when the player-count
// word $1F04 is zero.
int bank00_site_81B3(StaticCore* core) {
  const int one_player = core->wram[game_ram::kPlayers] == 0 && core->wram[game_ram::kPlayers + 1] == 0;
  if (edition_time_trial_active(core) || one_player) cpu_set_a8(core, 0);
  return plain_00_81B3_M1X0(core);
}

// 00:A569 M0X0 LDA #$0013: standings reset and retry copy, then in a time trial the two player
// slot words $1F00 = $13 and $1F02 = 0 through the bank-0 work-RAM mirror; then the LDA. A
// refused slot write (a stop request) ends the case before the LDA, PC kept, nothing counted.
int bank00_site_A569(StaticCore* core) {
  overlay_standings_reset(core);
  retry_save_standings(core);
  if (edition_time_trial_active(core)) {
    if (!bus_write16(core, game_ram::kPlayer1Slot, 0x0013)) return 0;
    if (!bus_write16(core, game_ram::kPlayer2Slot, 0x0000)) return 0;
  }
  return plain_00_A569_M0X0(core);
}

// 00:ACF6 and 00:AF4A M0X0 ADC #$0080, skipped when this answers non-zero: in a time trial every
// record other than the one at the word $0204 is passed over without an entry. The word is read
// from work RAM directly, not through the bus.
int bank00_first_list(const StaticCore* core) {
  const uint16_t player = uint16_t(core->wram[game_ram::kSlot0Offset] | core->wram[game_ram::kSlot0Offset + 1] << 8);
  return edition_time_trial_active(core) && core->x != player;
}

// 00:BF40 M0X0 STA $1E56: the game's store, then the stored lap count to the time trial, then
// the instruction retires. A failing store calls nothing.
int bank00_site_BF40(StaticCore* core) {
  if (!bus_write16(core, sc_abs(core, game_ram::kRaceLaps), core->a)) return 0;
  overlay_time_trial_set_laps(core, core->a);
  return sc_retire(core, 0xBF43);
}
