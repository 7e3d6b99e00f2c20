// The records of the edition doubles (testing/edition_double.h and the three headers beside it);
// the doubled routines are in one file per feature (*_double.cpp).
#include "testing/edition_double.h"

#include <cstring>

#include "core/failure.h"
#include "core/static_core.h"
#include "testing/bridge_edition_double.h"
#include "testing/edition_hooks_double.h"
#include "testing/step_hooks_double.h"

namespace {

// Has static storage, so it starts as zeros, the same state edition_double_reset() gives it.
EditionDouble g_edition;
// Untouched, every hook answers as its stand-in does.
EditionHooksDouble hooks_reset() {
  // Value-initialisation gives every answer 0 first; the assignments below list the hooks whose
  // untouched answer is not 0. The -1 for the password start is a marker:
  // password_start_over_race() takes a negative result as "use the word at 0x1F06 in work RAM".
  EditionHooksDouble d{};
  d.pick_result = 1;
  d.results[kHookRetryQualified] = 1;
  d.results[kHookRallyQualified] = 1;
  d.results[kHookPasswordCountry] = 1;
  d.results[kHookPasswordStartOver] = -1;
  d.results[kHookCueInstall] = 1;
  d.results[kHookMenuEnter] = 1;
  return d;
}
EditionHooksDouble g_hooks = hooks_reset();
constexpr StepHooksDouble kStepReset = {0, 0, 0xFFFFFFFF, 0, 0, 0, ""};
StepHooksDouble g_step = kStepReset;

// Reads a little-endian word: bytes 0x34, 0x12 give 0x1234. The address is not wrapped, so address
// + 1 must still lie inside work RAM.
uint16_t word(const StaticCore* core, uint32_t address) {
  return uint16_t(core->wram[address] | core->wram[address + 1] << 8);
}

}  // namespace

EditionDouble& edition_double() { return g_edition; }
// Clearing by bytes works only while the record holds plain data. A string or vector member would
// need the assignment used for the bridge record below.
void edition_double_reset() { std::memset(&g_edition, 0, sizeof g_edition); }
// A fixed pattern that a test can compute for itself: offsets 0, 1 and 2 give 0xA5, 0xA6 and 0xA3.
// Only the low byte of the product counts, so the pattern repeats every 256 offsets.
uint8_t edition_double_racer_byte(uint32_t offset) { return uint8_t(0xA5 ^ (offset * 3)); }

void edition_double_note_frame_call(char c) {
  // The last byte of the array is never written, so the log stays a terminated string. The count
  // goes on rising past the end, which lets a test notice calls that were not kept.
  if (g_edition.frame_call_count + 1 < sizeof g_edition.frame_calls) g_edition.frame_calls[g_edition.frame_call_count] = c;
  ++g_edition.frame_call_count;
}

BridgeEditionDouble& bridge_edition_double() {
  // Built on the first call, so it is ready whichever file asks for it first.
  static BridgeEditionDouble instance;
  return instance;
}
void bridge_edition_double_reset() { bridge_edition_double() = BridgeEditionDouble{}; }

const char* edition_hook_name(uint8_t hook) {
  // Indexed by hook number, so the order here must follow the kHook constants. A new hook needs
  // its name at the same position.
  static const char* const kNames[kHookCount] = {
      "none",
      "music_career_pick",
      "overlay_standings_reset",
      "retry_save_standings",
      "overlay_time_trial_set_laps",
      "music_on_menu_song",
      "retry_check_race_result",
      "retry_race_qualified",
      "retry_arm",
      "retry_apply",
      "rally_race_qualified",
      "rally_arm_retry",
      "rally_next_race",
      "rally_return_pending",
      "rally_note_race_end",
      "overlay_time_trial_finish",
      "overlay_time_trial_active",
      "password_show",
      "password_start_over_race",
      "password_country_end",
      "cue_install",
      "menu_enter",
      "menu_redraw",
      "menu_redraw_if_needed",
      "menu_cursor_position",
      "menu_cursor_width",
      "menu_input",
      "cue_request_on_change",
      "cue_request_menu",
      "cue_request_accept",
      "password_check",
      "retry_menu_input",
      "profile_bottom_view_hidden",
      "overlay_lap_complete",
  };
  // Entries left out of the table are null, and they answer "?" just as a number out of range
  // does.
  return hook < kHookCount && kNames[hook] ? kNames[hook] : "?";
}

EditionHooksDouble& edition_hooks_double() { return g_hooks; }

void edition_hooks_double_reset() { g_hooks = hooks_reset(); }

namespace {

void note_call(const StaticCore* core, uint8_t hook, uint16_t value, uint16_t second) {
  // Calls beyond the kept ones are counted but not stored, so count can exceed the number of valid
  // entries in calls.
  if (g_hooks.count < kHookCallsKept)
    g_hooks.calls[g_hooks.count] = {hook,    value,   second,  core->pc,           core->s,
                                    core->a, core->instructions, word(core, 0x1F00), word(core, 0x1E56)};
  ++g_hooks.count;
}

}  // namespace

// Takes a const core and therefore never fails it: the `failing` setting has no effect on hooks
// that are asked this way.
int edition_hooks_double_query(const StaticCore* core, uint8_t hook) {
  note_call(core, hook, 0, 0);
  return hook < kHookCount ? g_hooks.results[hook] : 0;
}

int edition_hooks_double_record(StaticCore* core, uint8_t hook, uint16_t value, uint16_t second) {
  note_call(core, hook, value, second);
  // The call is noted before this test, so a failing hook still shows up in the log. kHookNone
  // means that no hook is to fail. The configured result is returned even after a failure.
  if (hook != kHookNone && hook == g_hooks.failing)
    core_fail(core, edition_hooks_double_failure(hook).c_str(), kHookFailureLocation);
  return hook < kHookCount ? g_hooks.results[hook] : 0;
}

// Also public, so that a test can build the exact text to expect, for example "Edition hook double
// failed in retry_arm."
std::string edition_hooks_double_failure(uint8_t hook) {
  return std::string("Edition hook double failed in ") + edition_hook_name(hook) + ".";
}

StepHooksDouble& step_hooks_double() { return g_step; }
void step_hooks_double_reset() { g_step = kStepReset; }
