/*
 * Starts a synthetic game, saves it, then loads files over it and runs whatever a load accepts.
 * The constructor keeps two baselines, the file's bytes and a raw copy of the core's record: a
 * refused load is compared with the record, and an accepted one is followed by the core's run, the
 * engines' runs and a restore from both. That restore lets one game serve many inputs, each from
 * the same state. A finding aborts the process, so nothing is restored after one.
 */
#include "snapshot_fuzz_game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/audio_snapshot.h"
#include "audio/smp_aot.h"
#include "core/frame_run.h"
#include "core/scheduler.h"
#include "core/snapshot.h"
#include "edition/fps60.h"
#include "edition/music_engines.h"
#include "race_rig.h"
#include "testing/fuzz_input.h"

namespace {

// The frame run after each accepted load (from a file saved at a frame end it passes the next
// NMI, every line and the audio catch-up), with far more instructions than a frame can take
// (each advances the clock by 2 or more).
constexpr uint32_t kFrames = 1;
// At 2 clocks or more each, these instructions cover at least 800,000 clocks, over twice a frame
// of 262 lines of 1,364 clocks.
constexpr uint64_t kFrameBudget = 400000;

struct EngineInstance {
  const char* name;
  size_t (*size)();
  int (*capture)(uint8_t*, size_t);
  int (*advance)(uint64_t, char*, size_t);
};
const EngineInstance kEngineInstances[] = {
    {"player", smp_aot_snapshot_size_v9, smp_aot_snapshot_capture_player, smp_aot_advance_to_player},
    {"vx2", smp_aot_snapshot_size_v4, smp_aot_snapshot_capture_vx2, smp_aot_advance_to_vx2},
    {"vx3", smp_aot_snapshot_size_v4, smp_aot_snapshot_capture_vx3, smp_aot_advance_to_vx3},
};

const uint8_t* bytes(const StaticCore* core) { return reinterpret_cast<const uint8_t*>(core); }

}  // namespace

// The order fixes the offsets, which are sums of the sizes before. Swapping vx2 and vx3 would keep
// the offsets but load each state into the other's instance.
const FuzzAudioSection kFuzzAudioSections[4] = {
    {smp_aot_snapshot_size_v9, smp_aot_snapshot_capture_game, smp_aot_snapshot_restore_game},
    {vx2_state_size, vx2_state_save, vx2_state_load},
    {vx2_state_size, vx3_state_save, vx3_state_load},
    {trace_player_state_size, trace_player_state_save, trace_player_state_load},
};

void fuzz_finding(const char* what, const char* text) {
  std::fprintf(stderr, "snapshot fuzz: %s (%s)\n", what, text);
  std::abort();
}

FuzzGame::FuzzGame(FuzzCartridge cartridge) : path_(fuzz_scratch_path("snapshot.scsnap")) {
  char msg[256] = "";
  int ok;
  if (cartridge == FuzzCartridge::kRace) {
    auto race = std::make_unique<RaceRig>();
    ok = race->start_race(1, msg, sizeof msg);
    rig_ = std::move(race);
  } else {
    rig_ = std::make_unique<FrameRig>();
    ok = rig_->start(1, msg, sizeof msg);
    if (ok) fps60_request(core(), 1);
    ok = ok && rig_->frames(2, msg, sizeof msg);
  }
  if (!ok) fuzz_finding("the fuzz target's game does not run", msg);
  if (!snapshot_save(core(), path_.c_str(), msg, sizeof msg)) fuzz_finding("the game cannot be saved", msg);
  saved_ = fuzz_read_file(path_);
  record_.assign(bytes(core()), bytes(core()) + sizeof(StaticCore));
  // Proves that the unedited file is accepted; put_back then gives the first input the same
  // starting bytes as later ones.
  if (!snapshot_load(core(), path_.c_str(), msg, sizeof msg)) fuzz_finding("the saved game does not load", msg);
  put_back();
}

int FuzzGame::load_and_run(const std::vector<uint8_t>& file) {
  if (!fuzz_write_file(path_, file.data(), file.size())) return 0;
  char msg[256] = "";
  if (!snapshot_load(core(), path_.c_str(), msg, sizeof msg)) {
    if (!msg[0]) fuzz_finding("a load was refused without a text", "");
    if (std::memcmp(core(), record_.data(), record_.size()) != 0) fuzz_finding("a refused load changed the game", msg);
    return 0;
  }
  run_core();
  run_engines();
  put_back();
  return 1;
}

void FuzzGame::run_core() {
  StaticCore* c = core();
  if (c->failed) return;
  FrameRunResult r;
  if (core_run_frames_budget(c, 0, 0, kFrames, kFrameBudget, &r)) return;
  // A run that returns 0 without failing the core has spent its budget.
  if (!c->failed) fuzz_finding("the frames neither ended nor failed", r.error);
  if (!c->last_error[0]) fuzz_finding("the core failed without a text", r.error);
  if (std::strncmp(c->last_error, kFrameLoopStalled, sizeof kFrameLoopStalled - 1) == 0)
    fuzz_finding("an accepted snapshot stalls the frame loop", c->last_error);
}

void FuzzGame::run_engines() {
  static std::vector<uint8_t> image;
  for (const EngineInstance& e : kEngineInstances) {
    image.resize(e.size());
    if (!e.capture(image.data(), image.size())) continue;
    char msg[256] = "";
    // Each target is the instance's own captured clock plus one long frame, because a loaded file
    // can set the clocks apart. Failing is allowed, but only with a text.
    if (!e.advance(audio_snapshot_master_clock(image.data()) + kLongFrameClocks, msg, sizeof msg) && !msg[0])
      fuzz_finding("an instance failed without a text", e.name);
  }
}

void FuzzGame::put_back() {
  std::memcpy(static_cast<void*>(core()), record_.data(), record_.size());
  // The audio sections follow the header and the record in the file.
  size_t at = sizeof(SnapshotHeader) + sizeof(StaticCore);
  for (const FuzzAudioSection& s : kFuzzAudioSections) {
    char msg[256] = "";
    if (!s.load(saved_.data() + at, s.size(), msg, sizeof msg)) fuzz_finding("a saved section no longer loads", msg);
    at += s.size();
  }
}
