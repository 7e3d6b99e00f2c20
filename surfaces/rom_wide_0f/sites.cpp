// The hand-written cases of the ROM-wide surface of bank 0F: the game's sound command, race-end,
// retry, rally, password and time-trial code under the edition's rules, and the points text. The
// re-entry surface of bank 0F holds the same sites with the same behaviour and names the same
// handlers.
//
// Each case runs its steps in a fixed order, since a later step may fail after an earlier one
// took effect. A hook that recorded a failure ends the case at once with 0: PC and the counter
// keep their values and no further step runs.
#include "core/failure.h"
#include "edition/edition_state.h"
#include "edition/music_player.h"
#include "edition/overlay.h"
#include "edition/passwords.h"
#include "edition/rally.h"
#include "edition/retry.h"
#include "surface_case.h"
#include "surface_sites.h"

namespace {

int rally_running(const StaticCore* core) { return core->edition_menu.rally_active != 0; }

// Sets N and Z from `value` and retires to `pc` with A = value.
int load_a16(StaticCore* core, uint16_t value, uint16_t pc) {
  cpu_set_a16(core, value);
  cpu_set_nz16(core, value);
  return sc_retire(core, pc);
}

}  // namespace

// 0F:8154 M1X0 STA $2140, the game's sound command: a command of 6 or more hands the music back
// to the game, command 1 is the menu song; then the store.
int bank0f_site_8154(StaticCore* core) {
  const unsigned command = cpu_a_low(core);
  if (command >= 6) core->edition_menu.game_music_source = 0;
  if (command == 1) {
    music_on_menu_song(core);
    if (core_has_failed(core)) return 0;
  }
  return plain_0F_8154_M1X0(core);
}

// 0F:8400 M0X0 LDA #$0000: a time trial captures the overlay font again.
int bank0f_site_8400(StaticCore* core) {
  if (edition_time_trial_active(core)) core->edition_font.captured = 0;
  return plain_0F_8400_M0X0(core);
}

// 0F:8416 M0X0 JSR $904B: a missed race arms the retry and goes to the game's path for it at
// 84CB without the call.
int bank0f_site_8416(StaticCore* core) {
  const int missed = retry_check_race_result(core);
  if (core_has_failed(core)) return 0;
  if (missed) return sc_retire(core, 0x84CB);
  return plain_0F_8416_M0X0(core);
}

// 0F:84A7 M0X0, a two-byte branch to 84CB: the edition's qualification decides it and the flags
// are not looked at. A time trial always goes on; a rally and the career ask their own hook and
// arm the retry on a miss.
int bank0f_site_84A7(StaticCore* core) {
  if (edition_time_trial_active(core)) return sc_retire(core, 0x84A9);
  const int rally = rally_running(core);
  const int qualified = rally ? rally_race_qualified(core) : retry_race_qualified(core);
  if (core_has_failed(core)) return 0;
  if (qualified) return sc_retire(core, 0x84A9);
  if (rally) rally_arm_retry(core);
  else retry_arm(core);
  if (core_has_failed(core)) return 0;
  return sc_retire(core, 0x84CB);
}

// 0F:84AC M0X0 JSR $8733: a finished time trial or the end of a rally leaves for the menu
// routine at 918B by a jump; another rally race goes on at 84AF with A = 1 and the carry clear;
// otherwise the game's call.
int bank0f_site_84AC(StaticCore* core) {
  const int finished = overlay_time_trial_finish(core);
  if (core_has_failed(core)) return 0;
  if (finished) {
    core->edition_race.menu_return_request = 1;
    return sc_retire(core, 0x918B);
  }
  const int next = rally_next_race(core);
  if (core_has_failed(core)) return 0;
  if (next == 1) {
    cpu_set_flags(core, kFlagC, 0);
    return load_a16(core, 0x0001, 0x84AF);
  }
  if (next == 2) return sc_retire(core, 0x918B);
  return plain_0F_84AC_M0X0(core);
}

// 0F:85F2 M0X0, the game's own password decision, never performed: 8626 shows the password that
// password_show put into $0068-$006F, 863B shows none.
int bank0f_site_85F2(StaticCore* core) {
  const int shown = password_show(core);
  if (core_has_failed(core)) return 0;
  return sc_retire(core, shown ? 0x8626 : 0x863B);
}

// 0F:8635 M0X0 LDX #$0066: the label "PASSWORD" and the word $0107 go straight into work RAM
// $0066-$006F (no bus access), then the load.
int bank0f_site_8635(StaticCore* core) {
  static constexpr uint8_t kLabel[8] = {'P', 'A', 'S', 'S', 'W', 'O', 'R', 'D'};
  for (unsigned i = 0; i < sizeof kLabel; ++i) core->wram[0x68 + i] = kLabel[i];
  core->wram[0x66] = 0x07;
  core->wram[0x67] = 0x01;
  return plain_0F_8635_M0X0(core);
}

// 0F:864D M0X0 JSR $9EAC, the game's retry routine: an armed offer is now on screen and waits
// for all buttons to be released.
int bank0f_site_864D(StaticCore* core) {
  EditionRaceState& race = core->edition_race;
  if (race.retry_state == 1) {
    race.retry_state = 2;
    race.retry_release_seen = 0;
    race.retry_prev_pad = 0;
  }
  return plain_0F_864D_M0X0(core);
}

// 0F:8669 M0X0 PLA: after the pull a decided retry sends the game on with A = 0 (the pulled value
// dropped) to 818E to race again or to 918B for the menu; else the pulled value stays in A.
int bank0f_site_8669(StaticCore* core) {
  uint16_t pulled;
  if (!cpu_pull16(core, &pulled)) return 0;
  const uint16_t to = retry_apply(core);
  if (core_has_failed(core)) return 0;
  if (to) return load_a16(core, 0x0000, to);
  return load_a16(core, pulled, 0x866A);
}

// 0F:867D M0X0 LDA $1F06: in the career START OVER's race number replaces the game's; a time
// trial, a rally and a pending return from a rally keep the game's load.
int bank0f_site_867D(StaticCore* core) {
  if (edition_time_trial_active(core) || rally_running(core)) return plain_0F_867D_M0X0(core);
  const int returning = rally_return_pending(core);
  if (core_has_failed(core)) return 0;
  if (returning) return plain_0F_867D_M0X0(core);
  const uint16_t race = password_start_over_race(core);
  if (core_has_failed(core)) return 0;
  return load_a16(core, race, 0x8680);
}

// 0F:8750 M0X0, the game's load of 18 before its own end-of-country check: in the career the
// edition's check sets the carry (set: the championship is lost) and the game goes on at 877A;
// a time trial and a rally run the image's own instruction.
int bank0f_site_8750(StaticCore* core) {
  if (edition_time_trial_active(core) || rally_running(core)) return plain_0F_8750_M0X0(core);
  const int passed = password_country_end(core);
  if (core_has_failed(core)) return 0;
  cpu_set_flags(core, kFlagC, !passed);
  return sc_retire(core, 0x877A);
}

// 0F:888A M1X0, the game's load from $1F4E indexed: a time trial skips the end-of-race
// bookkeeping to 8894 without the load; otherwise the rally notes the race end, then the image's
// own instruction.
int bank0f_site_888A(StaticCore* core) {
  const int trial = overlay_time_trial_active(core);
  if (core_has_failed(core)) return 0;
  if (trial) return sc_retire(core, 0x8894);
  rally_note_race_end(core);
  if (core_has_failed(core)) return 0;
  return plain_0F_888A_M1X0(core);
}

// 0F:8B7B M0X0 JSR $8BB6: in a time trial the game's call. Otherwise the low byte of A as the
// points text "nnn PTS " (leading digits blank) straight into work RAM $0068-$006F, with no bus
// access and no push, and on to $8B95.
int bank0f_site_8B7B(StaticCore* core) {
  if (edition_time_trial_active(core)) return plain_0F_8B7B_M0X0(core);
  const unsigned v = core->a & 0xFFu;
  uint8_t* text = core->wram + 0x68;
  text[0] = uint8_t(v >= 100 ? '0' + v / 100 : ' ');
  text[1] = uint8_t(v >= 10 ? '0' + v / 10 % 10 : ' ');
  text[2] = uint8_t('0' + v % 10);
  text[3] = ' ';
  text[4] = 'P';
  text[5] = 'T';
  text[6] = 'S';
  text[7] = ' ';
  return sc_retire(core, 0x8B95);
}
