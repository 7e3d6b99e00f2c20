// Doubles of the music engines' routines that the APU bridge calls.
#include "edition/music_engines.h"
#include "testing/bridge_edition_double.h"

namespace {

// The three engines share one log, so a test can check the order in which they are prepared and
// released, not just that it happened.
int prepare(BridgeEngine e, const char* name) {
  bridge_edition_double().log.push_back(name);
  return bridge_edition_double().engines[e].prepare_result;
}

int next_sample(BridgeEngine e, int16_t* left, int16_t* right) {
  EngineDouble& d = bridge_edition_double().engines[e];
  // Counted before the result is looked at, so refused requests count too.
  ++d.samples;
  // On refusal the caller's left and right keep their old values.
  if (!d.sample_result) return 0;
  *left = d.left;
  *right = d.right;
  return 1;
}

// Keeps the last percentage and the number of calls, which tells a repeated setting of the same
// volume from a single one.
void volume(BridgeEngine e, uint32_t percent) {
  EngineDouble& d = bridge_edition_double().engines[e];
  ++d.volume_calls;
  d.volume = percent;
}

}  // namespace

// Each engine's routines differ in the engine index and the logged name alone; the answers come
// from that engine's own record.
int trace_player_prepare_all() { return prepare(kTracePlayerEngine, "trace_player_prepare_all"); }
int vx2_prepare_all() { return prepare(kVx2Engine, "vx2_prepare_all"); }
int vx3_prepare_all() { return prepare(kVx3Engine, "vx3_prepare_all"); }

int trace_player_next_sample(int16_t* left, int16_t* right) { return next_sample(kTracePlayerEngine, left, right); }
int vx2_next_sample(int16_t* left, int16_t* right) { return next_sample(kVx2Engine, left, right); }
int vx3_next_sample(int16_t* left, int16_t* right) { return next_sample(kVx3Engine, left, right); }

void trace_player_volume(uint32_t percent) { volume(kTracePlayerEngine, percent); }
void vx2_volume(uint32_t percent) { volume(kVx2Engine, percent); }
void vx3_volume(uint32_t percent) { volume(kVx3Engine, percent); }

// Releasing leaves the engine's settings and counters alone, so they can still be read afterwards.
void trace_player_release() { bridge_edition_double().log.push_back("trace_player_release"); }
void vx2_release() { bridge_edition_double().log.push_back("vx2_release"); }
void vx3_release() { bridge_edition_double().log.push_back("vx3_release"); }
