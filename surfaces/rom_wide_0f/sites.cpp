// The hand-written cases of the ROM-wide surface of bank 0F: the game's sound command, race-end,
// retry, rally, password and time-trial code under the edition's rules, the points text, and the
// game's menus, menu cues, password entry and retry menu handed over to the edition. The re-entry
// surface of bank 0F holds the same sites with the same behaviour and names the same handlers.
//
// Each case runs its steps in a fixed order, since a later step may fail after an earlier one
// took effect. A hook that recorded a failure ends the case at once with 0: PC and the counter
// keep their values and no further step runs.
#include "core/failure.h"
#include "edition/edition_state.h"
#include "edition/game_ram.h"
#include "edition/menu.h"
#include "edition/menu_cues.h"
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
  for (unsigned i = 0; i < sizeof kLabel; ++i) core->wram[game_ram::kText + i] = kLabel[i];
  core->wram[game_ram::kTextHead] = 0x07;
  core->wram[game_ram::kTextHead + 1] = 0x01;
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
  uint8_t* text = core->wram + game_ram::kText;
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

// --- The game's menus, 0F:91A0-0F:9EB5 -----------------------------------------------------------
// While an edition menu is open it draws, places the cursor and reads the joypad in place of the
// game's menu; the game's own menus, the password entry and the retry menu request the menu cues.

namespace {

constexpr uint8_t kSelectedTracksMenu = 13;  // the rally's timed SELECTED TRACKS screen

using Plain = int (*)(StaticCore*);
using CursorHook = uint16_t (*)(StaticCore*, uint16_t, uint16_t);

int menu_open(const StaticCore* core) { return core->edition_menu.menu_open != 0; }

// The 16-bit store of `value` to the direct-page word $5A, then on to `pc`.
int store_menu_cursor(StaticCore* core, uint16_t value, uint16_t pc) {
  if (!bus_write16(core, sc_dp(core, game_ram::kMenuCursor), value)) return 0;
  return sc_retire(core, pc);
}

// The work-RAM word at `offset` and the next one, read straight from the array.
uint16_t wram_word(const StaticCore* core, uint32_t offset) {
  return uint16_t(core->wram[offset] | core->wram[offset + 1] << 8);
}

// A call of the game's drawing routine: an open menu redraws itself instead and the game goes on
// after the three-byte call.
int drawing_call(StaticCore* core, uint16_t site, Plain plain) {
  if (!menu_open(core)) return plain(core);
  menu_redraw(core);
  if (core_has_failed(core)) return 0;
  return sc_retire(core, uint16_t(site + 3));
}

// A load from the game's cursor-position or width table at table + Y: an open menu gives the
// value of its row Y >> 1 instead, without a bus access.
int cursor_geometry(StaticCore* core, uint16_t site, CursorHook hook, Plain plain) {
  if (!menu_open(core)) return plain(core);
  const uint16_t value = hook(core, uint16_t(core->y >> 1), 0);
  if (core_has_failed(core)) return 0;
  return load_a16(core, value, uint16_t(site + 3));
}

// A store of A that moves a cursor: the menu-move cue when the word there changes, then the store.
int cue_on_new_value(StaticCore* core, uint32_t offset, Plain plain) {
  if (wram_word(core, offset) != core->a) {
    cue_request_menu(core);
    if (core_has_failed(core)) return 0;
  }
  return plain(core);
}

// The same with the store's address on the direct page.
int cue_on_new_dp_value(StaticCore* core, uint8_t dp, Plain plain) {
  return cue_on_new_value(core, sc_dp(core, dp), plain);
}

// A store of the cursor row: the menu-move cue always, then the store.
int cue_then_store(StaticCore* core, Plain plain) {
  cue_request_menu(core);
  if (core_has_failed(core)) return 0;
  return plain(core);
}

// A confirmed choice: the accept cue, then the game's instruction.
int accept_then(StaticCore* core, Plain plain) {
  cue_request_accept(core);
  if (core_has_failed(core)) return 0;
  return plain(core);
}

}  // namespace

// 0F:91A0 M0X0 STZ $5A, the game's menu entry: the store, the cues' install, then the edition
// menu opens and puts its cursor row into $5A.
int bank0f_site_91A0(StaticCore* core) {
  if (!bus_write16(core, sc_dp(core, game_ram::kMenuCursor), 0)) return 0;
  if (!cue_install(core) || core_has_failed(core)) return 0;
  if (!menu_enter(core) || core_has_failed(core)) return 0;
  return sc_retire(core, 0x91A2);
}

// 0F:91AA, 0F:9223 M0X0 JSR $9F93 and 0F:9251 M0X0 JSR $9F88: the game's menu drawing.
int bank0f_site_91AA(StaticCore* core) { return drawing_call(core, 0x91AA, plain_0F_91AA_M0X0); }
int bank0f_site_9223(StaticCore* core) { return drawing_call(core, 0x9223, plain_0F_9223_M0X0); }
int bank0f_site_9251(StaticCore* core) { return drawing_call(core, 0x9251, plain_0F_9251_M0X0); }

// 0F:91B0, 0F:9200 M0X0 LDA $A717,Y and 0F:91B5, 0F:9205 M0X0 LDA $A721,Y: the cursor
// highlight's position and width.
int bank0f_site_91B0(StaticCore* core) {
  return cursor_geometry(core, 0x91B0, menu_cursor_position, plain_0F_91B0_M0X0);
}
int bank0f_site_91B5(StaticCore* core) {
  return cursor_geometry(core, 0x91B5, menu_cursor_width, plain_0F_91B5_M0X0);
}
int bank0f_site_9200(StaticCore* core) {
  return cursor_geometry(core, 0x9200, menu_cursor_position, plain_0F_9200_M0X0);
}
int bank0f_site_9205(StaticCore* core) {
  return cursor_geometry(core, 0x9205, menu_cursor_width, plain_0F_9205_M0X0);
}

// 0F:91D6 M0X0 LDA $0A: a due redraw of the open menu comes before the joypad word is read.
int bank0f_site_91D6(StaticCore* core) {
  menu_redraw_if_needed(core);
  if (core_has_failed(core)) return 0;
  return plain_0F_91D6_M0X0(core);
}

// 0F:91D8 M0X0 AND #$FFF0: the edition menu takes the joypad word first. 3 leaves the menu loop
// at 926D, 1 waits at the loop's head 91D0, 2 hands the new cursor to the game's store at 91FC;
// anything else is the game's own button handling.
int bank0f_site_91D8(StaticCore* core) {
  uint16_t value = 0;
  const int r = menu_input(core, core->a, &value);
  if (core_has_failed(core)) return 0;
  switch (r) {
    case 3: return sc_retire(core, 0x926D);
    case 1: return sc_retire(core, 0x91D0);
    case 2: return load_a16(core, value, 0x91FC);
    default: return plain_0F_91D8_M0X0(core);
  }
}

// 0F:91FC M0X0 STA $5A, the game's cursor row: the store, then the change cue of the game's own
// menus (an edition menu requests its cues itself).
int bank0f_site_91FC(StaticCore* core) {
  if (!bus_write16(core, sc_dp(core, game_ram::kMenuCursor), core->a)) return 0;
  if (!menu_open(core)) {
    cue_request_on_change(core, uint8_t(core->a));
    if (core_has_failed(core)) return 0;
  }
  return sc_retire(core, 0x91FE);
}

// 0F:922F M0X0 LDA $0A: the timed SELECTED TRACKS screen reads no joypad and waits at 91D0.
int bank0f_site_922F(StaticCore* core) {
  if (menu_open(core) && core->edition_menu.menu_kind == kSelectedTracksMenu) return sc_retire(core, 0x91D0);
  return plain_0F_922F_M0X0(core);
}

// 0F:9239 M0X0 BRA $91D0: an open menu is redrawn on the next pass.
int bank0f_site_9239(StaticCore* core) {
  if (menu_open(core)) core->edition_menu.redraw = 1;
  return plain_0F_9239_M0X0(core);
}

// 0F:924C M0X0 STA $1F04, the number of players: a new value is a menu move.
int bank0f_site_924C(StaticCore* core) { return cue_on_new_value(core, game_ram::kPlayers, plain_0F_924C_M0X0); }

// 0F:9294 M0X0 RTS, the end of the game's menu routine: entered by a jump from a race exit, it
// goes on at 818E without touching the stack.
int bank0f_site_9294(StaticCore* core) {
  if (!core->edition_race.menu_return_request) return plain_0F_9294_M0X0(core);
  core->edition_race.menu_return_request = 0;
  return sc_retire(core, 0x818E);
}

// 0F:92B5 M0X0 LDA #$0007: with a password row chosen in the edition menu, its checkpoint becomes
// the game's item $5A and the entry screen starts at 933B.
int bank0f_site_92B5(StaticCore* core) {
  const EditionRaceState& race = core->edition_race;
  if (race.password_entry_state != 1) return plain_0F_92B5_M0X0(core);
  return store_menu_cursor(core, race.password_chosen_checkpoint, 0x933B);
}

// 0F:930A, 0F:96A1, 0F:9744, 0F:995F M0X0 STA $5A: the menu-move cue, then the store.
int bank0f_site_930A(StaticCore* core) { return cue_then_store(core, plain_0F_930A_M0X0); }
int bank0f_site_96A1(StaticCore* core) { return cue_then_store(core, plain_0F_96A1_M0X0); }
int bank0f_site_9744(StaticCore* core) { return cue_then_store(core, plain_0F_9744_M0X0); }
int bank0f_site_995F(StaticCore* core) { return cue_then_store(core, plain_0F_995F_M0X0); }

// 0F:9390 M0X0 JMP $92B5: a tested password goes back to the menu routine at 918B, where the
// edition menu opens again.
int bank0f_site_9390(StaticCore* core) {
  if (core->edition_race.password_entry_state != 2) return plain_0F_9390_M0X0(core);
  core->edition_race.password_entry_state = 0;
  return sc_retire(core, 0x918B);
}

// 0F:93DC M0X0 LDA $1F10: a chosen or cancelled password entry is checked by the edition, and the
// game's routine returns.
int bank0f_site_93DC(StaticCore* core) {
  const uint8_t state = core->edition_race.password_entry_state;
  if (state != 1 && state != 3) return plain_0F_93DC_M0X0(core);
  password_check(core);
  if (core_has_failed(core)) return 0;
  uint16_t pulled;
  if (!cpu_pull16(core, &pulled)) return 0;
  return sc_retire(core, uint16_t(pulled + 1));
}

// 0F:943D M0X0 LDA $81: B (bit 7 of the joypad word's high byte at $000B) cancels an entry
// started from the edition menu and leaves the entry screen at 9546.
int bank0f_site_943D(StaticCore* core) {
  EditionRaceState& race = core->edition_race;
  if (race.password_entry_state != 1 || !(core->wram[game_ram::kPad1 + 1] & 0x80)) return plain_0F_943D_M0X0(core);
  race.password_entry_state = 3;
  return sc_retire(core, 0x9546);
}

// 0F:9500 M0X0 STA $48, 0F:986C and 0F:9A7B M0X0 STA $5A: a new value is a menu move.
int bank0f_site_9500(StaticCore* core) {
  return cue_on_new_dp_value(core, game_ram::kPasswordCursor, plain_0F_9500_M0X0);
}
int bank0f_site_986C(StaticCore* core) { return cue_on_new_dp_value(core, game_ram::kMenuCursor, plain_0F_986C_M0X0); }
int bank0f_site_9A7B(StaticCore* core) { return cue_on_new_dp_value(core, game_ram::kMenuCursor, plain_0F_9A7B_M0X0); }

// 0F:9583 M1X0 STA $0068,Y, a password letter, and the seven calls of $9DC5 (M0X0): the accept
// cue, then the game's instruction.
int bank0f_site_9583(StaticCore* core) { return accept_then(core, plain_0F_9583_M1X0); }
int bank0f_site_9638(StaticCore* core) { return accept_then(core, plain_0F_9638_M0X0); }
int bank0f_site_96D5(StaticCore* core) { return accept_then(core, plain_0F_96D5_M0X0); }
int bank0f_site_976B(StaticCore* core) { return accept_then(core, plain_0F_976B_M0X0); }
int bank0f_site_97C7(StaticCore* core) { return accept_then(core, plain_0F_97C7_M0X0); }
int bank0f_site_98A1(StaticCore* core) { return accept_then(core, plain_0F_98A1_M0X0); }
int bank0f_site_99EC(StaticCore* core) { return accept_then(core, plain_0F_99EC_M0X0); }
int bank0f_site_9ACD(StaticCore* core) { return accept_then(core, plain_0F_9ACD_M0X0); }

// 0F:9EB5 M0X0 LDA $0A, the retry menu's joypad poll: while the RETRY/quit choice is on screen
// the edition reads the pads; a choice goes on at 9EBE, none back to the poll at 9EAF.
int bank0f_site_9EB5(StaticCore* core) {
  if (core->edition_race.retry_state != 2) return plain_0F_9EB5_M0X0(core);
  const int chosen = retry_menu_input(core);
  if (core_has_failed(core)) return 0;
  return sc_retire(core, chosen ? 0x9EBE : 0x9EAF);
}
