// Recording double of the edition hooks that the hand-written surface cases call (the edition
// doubles, see edition_double.h): an ordered log of the calls with their argument and the state
// each hook saw, a scripted answer per hook, and a switch that makes one named hook record a
// failure through core_fail. One process-wide record; reset it in every test.
//
// A hook added here needs its enumerator, its name in edition_hook_name and its double in the
// feature's *_double.cpp, which calls edition_hooks_double_record.
#pragma once
#include <cstdint>
#include <string>

#include "core/static_core.h"

enum EditionHook : uint8_t {
  kHookNone,
  // Banks 00 and 07.
  kHookMusicPick,        // music_career_pick
  kHookStandingsReset,   // overlay_standings_reset
  kHookRetrySave,        // retry_save_standings
  kHookSetLaps,          // overlay_time_trial_set_laps (value: the lap count)
  // Bank 0F: menu music, race results, retry, rally, passwords and time trial.
  kHookMenuSong,          // music_on_menu_song
  kHookRetryCheckResult,  // retry_check_race_result
  kHookRetryQualified,    // retry_race_qualified
  kHookRetryArm,          // retry_arm
  kHookRetryApply,        // retry_apply
  kHookRallyQualified,    // rally_race_qualified
  kHookRallyArmRetry,     // rally_arm_retry
  kHookRallyNextRace,     // rally_next_race
  kHookRallyReturn,       // rally_return_pending
  kHookRallyRaceEnd,      // rally_note_race_end
  kHookTrialFinish,       // overlay_time_trial_finish
  kHookTrialActive,       // overlay_time_trial_active
  kHookPasswordShow,      // password_show
  kHookPasswordStartOver, // password_start_over_race (-1: the game's word $1F06)
  kHookPasswordCountry,   // password_country_end
  // Bank 0F: menus, menu cues, password entry and retry menu.
  kHookCueInstall,        // cue_install
  kHookMenuEnter,         // menu_enter (writes `menu_row` to the direct-page word $5A)
  kHookMenuRedraw,        // menu_redraw
  kHookMenuRedrawIfDue,   // menu_redraw_if_needed
  kHookCursorPosition,    // menu_cursor_position (value: the row, second: the fallback)
  kHookCursorWidth,       // menu_cursor_width (value: the row, second: the fallback)
  kHookMenuInput,         // menu_input (value: the pad word; hands out `menu_value`)
  kHookCueOnChange,       // cue_request_on_change (value: the byte)
  kHookCueMenu,           // cue_request_menu
  kHookCueAccept,         // cue_request_accept
  kHookPasswordCheck,     // password_check
  kHookRetryMenuInput,    // retry_menu_input
  // Banks 00 and 01: the second-view skips.
  kHookBottomViewHidden,  // profile_bottom_view_hidden (also asked by the picture and the race overlay)
  // Bank 05: the lap counter.
  kHookLapComplete,       // overlay_lap_complete (value: the lap, second: the work-RAM word $1E76)
  kHookCount
};

// The routine's name ("retry_apply"), "none" for kHookNone, "?" for a value that is no hook.
const char* edition_hook_name(uint8_t hook);

// One call with the state the hook saw.
struct EditionHookCall {
  uint8_t hook;
  uint16_t value;   // the argument handed over (see EditionHook), else 0
  uint16_t second;  // the second argument (the cursor hooks' fallback), else 0
  uint16_t pc;
  uint16_t s;
  uint16_t a;
  uint64_t instructions;
  uint16_t word_1f00;  // work-RAM words $1F00 and $1E56
  uint16_t word_1e56;
};

constexpr uint32_t kHookCallsKept = 16;

struct EditionHooksDouble {
  // music_career_pick: 0 fails the core as the music player does; 1 picks `pick_song`: 5, 4, 3
  // or 2 (the game's own: stored as the native race song, A = song - 1) or 0 (imported: 0
  // stored, A kept).
  int pick_result;
  uint8_t pick_song;
  // menu_enter writes menu_row to the bank-0 word (D + $5A) with bus_write16 after noting its
  // call; menu_input hands out menu_value (after writing 0 first).
  uint16_t menu_row;
  uint16_t menu_value;
  // The answer of each hook that has one, by EditionHook; reset to the stand-ins' answers.
  int results[kHookCount];
  // This hook records edition_hooks_double_failure(hook) through core_fail (location
  // kHookFailureLocation) when it is called, then answers as scripted; kHookNone: none fails.
  uint8_t failing;
  uint32_t count;  // every call, also beyond the ones kept
  EditionHookCall calls[kHookCallsKept];
};

constexpr const char kPickFailure[] = "Imported music transaction failed.";
constexpr const char kHookFailureLocation[] = "EDITION-DOUBLE";

EditionHooksDouble& edition_hooks_double();
// No calls, no failing hook; the pick succeeds with imported music; every other hook answers as
// its stand-in does (the race counts as qualified, the country end passes, nothing else is due).
void edition_hooks_double_reset();
// Notes one call with the state the hook sees, fails the core when the hook is the failing one,
// and returns the hook's scripted answer (used by the doubles).
int edition_hooks_double_record(StaticCore* core, uint8_t hook, uint16_t value, uint16_t second = 0);
// The same for a query that sees the core read-only and cannot fail it: notes the call and
// returns the scripted answer.
int edition_hooks_double_query(const StaticCore* core, uint8_t hook);
// The failure text of the failing hook: "Edition hook double failed in retry_apply."
std::string edition_hooks_double_failure(uint8_t hook);
