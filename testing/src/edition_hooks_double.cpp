/*
 * Records the calls that the code under test makes to the career music, standings, retry and lap
 * hooks, along with the processor state at the time of each call. A test resets the record, sets
 * the pick's result and song, runs the code and then reads the calls back in order. The pick is
 * the one hook here that also changes the core.
 */
#include "testing/edition_hooks_double.h"

#include "core/cpu.h"
#include "core/failure.h"
#include "edition/edition_state.h"
#include "edition/music_player.h"
#include "edition/overlay.h"
#include "edition/retry.h"

namespace {

EditionHooksDouble g_double;

uint16_t word(const StaticCore* core, uint32_t address) {
  return uint16_t(core->wram[address] | core->wram[address + 1] << 8);
}

void record(StaticCore* core, uint8_t hook, uint16_t value) {
  // Once the array is full, further calls raise the count without being stored.
  if (g_double.count < sizeof g_double.calls / sizeof g_double.calls[0])
    g_double.calls[g_double.count] = {hook,      value,    core->pc,
                                      core->s,   core->a,  core->instructions,
                                      word(core, 0x1F00), word(core, 0x1E56)};
  ++g_double.count;
}

}  // namespace

EditionHooksDouble& edition_hooks_double() { return g_double; }
void edition_hooks_double_reset() { g_double = EditionHooksDouble{1, 0, 0, {}}; }

int music_career_pick(StaticCore* core) {
  record(core, kHookMusicPick, 0);
  if (!g_double.pick_result) return core_fail(core, kPickFailure, "STATIC-MUSIC");
  // kNativeRaceSong is used as a byte offset from the start of the core.
  reinterpret_cast<uint8_t*>(core)[kNativeRaceSong] = g_double.pick_song;
  // Song numbers count from 1 and A receives them from 0: song 5 leaves 4 in A. Song 0 leaves A as
  // it was.
  if (g_double.pick_song) cpu_set_a16(core, uint16_t(g_double.pick_song - 1));
  return 1;
}

void overlay_standings_reset(StaticCore* core) { record(core, kHookStandingsReset, 0); }
void retry_save_standings(StaticCore* core) { record(core, kHookRetrySave, 0); }
void overlay_time_trial_set_laps(StaticCore* core, uint16_t laps) { record(core, kHookSetLaps, laps); }
