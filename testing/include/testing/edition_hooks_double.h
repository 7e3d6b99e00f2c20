// Recording double of the edition hooks that the hand-written surface cases call:
// music_career_pick, overlay_standings_reset, retry_save_standings and
// overlay_time_trial_set_laps. One process-wide record; reset it in every test.
#pragma once
#include <cstdint>

constexpr uint8_t kHookMusicPick = 1;
constexpr uint8_t kHookStandingsReset = 2;
constexpr uint8_t kHookRetrySave = 3;
constexpr uint8_t kHookSetLaps = 4;

// One call with the state the hook saw.
struct EditionHookCall {
  uint8_t hook;
  uint16_t value;  // the lap count handed over (kHookSetLaps)
  uint16_t pc;
  uint16_t s;
  uint16_t a;
  uint64_t instructions;
  uint16_t word_1f00;  // work-RAM words $1F00 and $1E56
  uint16_t word_1e56;
};

struct EditionHooksDouble {
  // music_career_pick: 0 fails the core as the music player does; 1 picks `pick_song`: 5, 4, 3
  // or 2 (the game's own: stored as the native race song, A = song - 1) or 0 (imported: 0
  // stored, A kept).
  int pick_result;
  uint8_t pick_song;
  uint32_t count;
  EditionHookCall calls[8];
};

constexpr const char kPickFailure[] = "Imported music transaction failed.";

EditionHooksDouble& edition_hooks_double();
// No calls; the pick succeeds with imported music.
void edition_hooks_double_reset();
