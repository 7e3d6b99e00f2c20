// Doubles of the race overlay's, the rally's, the retry's and the passwords' routines that the
// core and the surface cases call.
#include "edition/overlay.h"
#include "edition/passwords.h"
#include "edition/rally.h"
#include "edition/retry.h"
#include "testing/edition_double.h"
#include "testing/edition_hooks_double.h"

void overlay_draw_line(StaticCore* core, uint32_t line) {
  EditionDouble& d = edition_double();
  ++d.overlay_lines;
  d.last_overlay_line = line;
  // Marks the first pixel of the line, so a test can see in the frame which lines the overlay
  // reached. Colour 0 means draw nothing and leaves the frame as it was.
  if (d.overlay_colour) frame_set_pixel(core, line * kFrameWidth, d.overlay_colour);
}

// Always answers that the line is not cleared and records nothing.
int overlay_line_cleared(const StaticCore*, uint32_t) { return 0; }

// Each adds one letter to the frame call string, which shows the order of the two against each
// other and against the pad filter's 'p'.
void overlay_split_track(StaticCore*) { edition_double_note_frame_call('s'); }
void overlay_standings_track(StaticCore*) { edition_double_note_frame_call('t'); }

// From here on the doubles go through the shared hook log. Those that return a value answer with
// the result set for their hook; a value of 0 is logged where the routine has no argument to note.
void overlay_standings_reset(StaticCore* core) { edition_hooks_double_record(core, kHookStandingsReset, 0); }
void retry_save_standings(StaticCore* core) { edition_hooks_double_record(core, kHookRetrySave, 0); }
void overlay_time_trial_set_laps(StaticCore* core, uint16_t laps) {
  edition_hooks_double_record(core, kHookSetLaps, laps);
}

int retry_check_race_result(StaticCore* core) { return edition_hooks_double_record(core, kHookRetryCheckResult, 0); }
int retry_race_qualified(StaticCore* core) { return edition_hooks_double_record(core, kHookRetryQualified, 0); }
void retry_arm(StaticCore* core) { edition_hooks_double_record(core, kHookRetryArm, 0); }
// The result is an int cut to 16 bits, so a configured -1 arrives as 0xFFFF.
uint16_t retry_apply(StaticCore* core) { return uint16_t(edition_hooks_double_record(core, kHookRetryApply, 0)); }

// Answers 1 after a reset, as retry_race_qualified() does; a test that wants a lost race must set
// the result to 0.
int rally_race_qualified(StaticCore* core) { return edition_hooks_double_record(core, kHookRallyQualified, 0); }
void rally_arm_retry(StaticCore* core) { edition_hooks_double_record(core, kHookRallyArmRetry, 0); }
int rally_next_race(StaticCore* core) { return edition_hooks_double_record(core, kHookRallyNextRace, 0); }
int rally_return_pending(StaticCore* core) { return edition_hooks_double_record(core, kHookRallyReturn, 0); }
void rally_note_race_end(StaticCore* core) { edition_hooks_double_record(core, kHookRallyRaceEnd, 0); }

int overlay_time_trial_finish(StaticCore* core) { return edition_hooks_double_record(core, kHookTrialFinish, 0); }
int overlay_time_trial_active(StaticCore* core) { return edition_hooks_double_record(core, kHookTrialActive, 0); }

int password_show(StaticCore* core) { return edition_hooks_double_record(core, kHookPasswordShow, 0); }
int password_country_end(StaticCore* core) { return edition_hooks_double_record(core, kHookPasswordCountry, 0); }
uint16_t password_start_over_race(StaticCore* core) {
  const int r = edition_hooks_double_record(core, kHookPasswordStartOver, 0);
  // A result of 0 or more is the answer itself. A negative one, the state after a reset, returns
  // the little-endian word at 0x1F06: bytes 0x05, 0x00 give 5. So 0 can still be configured as a
  // real answer.
  return r >= 0 ? uint16_t(r) : uint16_t(core->wram[0x1F06] | core->wram[0x1F07] << 8);
}

void password_check(StaticCore* core) { edition_hooks_double_record(core, kHookPasswordCheck, 0); }
// Answers 0 until a test sets a result, since hooks_reset() gives this hook no other value.
int retry_menu_input(StaticCore* core) { return edition_hooks_double_record(core, kHookRetryMenuInput, 0); }
