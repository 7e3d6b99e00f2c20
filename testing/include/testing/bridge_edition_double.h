// Recording double of the edition calls that the APU bridge makes: the three music engines and
// the menu-cue step (the edition doubles, see edition_double.h); reset it in every test.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/static_core.h"

enum BridgeEngine : uint32_t { kTracePlayerEngine, kVx2Engine, kVx3Engine, kBridgeEngineCount };

struct EngineDouble {
  int prepare_result = 1;
  int sample_result = 1;           // 0: next_sample fails
  int16_t left = 0;                // the sample every next_sample answers
  int16_t right = 0;
  uint32_t samples = 0;            // next_sample calls
  uint32_t volume_calls = 0;
  uint32_t volume = 0xFFFFFFFF;    // last percent given
};

struct BridgeEditionDouble {
  EngineDouble engines[kBridgeEngineCount];
  // "trace_player_prepare_all", "vx2_release", ... in call order (sample and volume calls are
  // only counted).
  std::vector<std::string> log;

  // cue_update: with a non-empty failure text it reports it through core_fail and returns 0.
  std::string cue_failure;
  uint32_t cue_calls = 0;
  StaticCore* cue_core = nullptr;
  uint64_t cue_clock = 0;
};

BridgeEditionDouble& bridge_edition_double();
void bridge_edition_double_reset();
