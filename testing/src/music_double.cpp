// Doubles of the music player's and the cues' routines that the core, the APU bridge, the surface
// cases and the rally and retry call.
#include "core/cpu.h"
#include "core/failure.h"
#include "edition/edition_state.h"
#include "edition/menu_cues.h"
#include "edition/music_player.h"
#include "testing/bridge_edition_double.h"
#include "testing/edition_double.h"
#include "testing/edition_hooks_double.h"

uint16_t music_pad_filter(StaticCore*, uint16_t pad) {
  // Shares one string with the 's' and 't' of the overlay's tracking doubles, so a test can check
  // the order of the calls within a frame.
  edition_double_note_frame_call('p');
  // Clears the consumed buttons: pad 0x00F0 with 0x0030 consumed returns 0x00C0.
  return static_cast<uint16_t>(pad & ~edition_double().pad_consumed);
}

void cue_mark_race_display(StaticCore*) { ++edition_double().race_display_calls; }

int cue_update(StaticCore* core, uint64_t master_clock) {
  BridgeEditionDouble& d = bridge_edition_double();
  // The call, core and clock are recorded before the answer, so they can be read after a failure
  // too.
  ++d.cue_calls;
  d.cue_core = core;
  d.cue_clock = master_clock;
  // An empty failure text means success; any other text fails the core with it.
  return d.cue_failure.empty() ? 1 : core_fail(core, d.cue_failure.c_str(), "MOD-INSERT-AUDIO");
}

int music_career_pick(StaticCore* core) {
  EditionHooksDouble& d = edition_hooks_double();
  // Recorded first, so the entry holds A as it was before the pick changes it.
  edition_hooks_double_record(core, kHookMusicPick, 0);
  if (!d.pick_result) return core_fail(core, kPickFailure, "STATIC-MUSIC");
  core->edition_menu.native_race_song = d.pick_song;
  // A gets the song counted from 0, so song 3 gives 2; with song 0, A is untouched.
  if (d.pick_song) cpu_set_a16(core, uint16_t(d.pick_song - 1));
  return 1;
}

void music_on_menu_song(StaticCore* core) { edition_hooks_double_record(core, kHookMenuSong, 0); }

void music_rally_shuffle(StaticCore*) { ++edition_double().rally_shuffle_calls; }
int cue_install(StaticCore* core) { return edition_hooks_double_record(core, kHookCueInstall, 0); }
// Noted in two records: the counter serves tests that use EditionDouble alone, the log those that
// check the order among hooks.
void cue_request_menu(StaticCore* core) {
  ++edition_double().menu_cue_calls;
  edition_hooks_double_record(core, kHookCueMenu, 0);
}
void cue_request_on_change(StaticCore* core, uint8_t value) {
  edition_hooks_double_record(core, kHookCueOnChange, value);
}
void cue_request_accept(StaticCore* core) { edition_hooks_double_record(core, kHookCueAccept, 0); }
// Leaves no trace, so a test cannot tell from the records whether it was called.
void cue_request_finish(StaticCore*) {}
