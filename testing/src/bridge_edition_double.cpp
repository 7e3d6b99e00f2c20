/*
 * Stands in for the three music engines and the cue update. The engine functions pass their
 * engine's index to shared helpers, which count calls and return results a test has set. Prepares
 * and releases go into one common log, so a test can check their order across the engines.
 */
#include "testing/bridge_edition_double.h"

#include "core/failure.h"
#include "edition/menu_cues.h"
#include "edition/music_engines.h"

namespace {

int prepare(BridgeEngine e, const char* name) {
  // Logged before the result is looked up, so a prepare set to fail still appears in the order.
  bridge_edition_double().log.push_back(name);
  return bridge_edition_double().engines[e].prepare_result;
}

int next_sample(BridgeEngine e, int16_t* left, int16_t* right) {
  EngineDouble& d = bridge_edition_double().engines[e];
  // Counts refused requests too; on a refusal `left` and `right` stay unwritten.
  ++d.samples;
  if (!d.sample_result) return 0;
  *left = d.left;
  *right = d.right;
  return 1;
}

void volume(BridgeEngine e, uint32_t percent) {
  EngineDouble& d = bridge_edition_double().engines[e];
  // Counted apart from the value, so setting the same volume twice still shows as two calls.
  ++d.volume_calls;
  d.volume = percent;
}

}  // namespace

BridgeEditionDouble& bridge_edition_double() {
  static BridgeEditionDouble instance;
  return instance;
}

void bridge_edition_double_reset() { bridge_edition_double() = BridgeEditionDouble{}; }

int trace_player_prepare_all() { return prepare(kTracePlayerEngine, "trace_player_prepare_all"); }
int vx2_prepare_all() { return prepare(kVx2Engine, "vx2_prepare_all"); }
int vx3_prepare_all() { return prepare(kVx3Engine, "vx3_prepare_all"); }

int trace_player_next_sample(int16_t* left, int16_t* right) { return next_sample(kTracePlayerEngine, left, right); }
int vx2_next_sample(int16_t* left, int16_t* right) { return next_sample(kVx2Engine, left, right); }
int vx3_next_sample(int16_t* left, int16_t* right) { return next_sample(kVx3Engine, left, right); }

void trace_player_volume(uint32_t percent) { volume(kTracePlayerEngine, percent); }
void vx2_volume(uint32_t percent) { volume(kVx2Engine, percent); }
void vx3_volume(uint32_t percent) { volume(kVx3Engine, percent); }

void trace_player_release() { bridge_edition_double().log.push_back("trace_player_release"); }
void vx2_release() { bridge_edition_double().log.push_back("vx2_release"); }
void vx3_release() { bridge_edition_double().log.push_back("vx3_release"); }

int cue_update(StaticCore* core, uint64_t master_clock) {
  BridgeEditionDouble& d = bridge_edition_double();
  ++d.cue_calls;
  d.cue_core = core;
  d.cue_clock = master_clock;
  // An empty failure text means success; otherwise the core fails with that text, after the call
  // was noted.
  return d.cue_failure.empty() ? 1 : core_fail(core, d.cue_failure.c_str(), "MOD-INSERT-AUDIO");
}
