// The race cartridge runs what its benchmarks claim: the race loop with the race flag and live
// rivals, code of bank 05 and of work RAM, the later NMI, seven HDMA channels, 64 overlay
// sprites and the race overlay, and eight voices with the echo; in the 60 FPS mode its loop runs
// more often than once a frame. Its fast paths leave what the general ones leave, at the frames'
// ends and at stops inside their frame waits, also with the frame wait at each edge of its fast
// path and with eight HDMA channels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apu_instance.h"
#include "core/digest.h"
#include "core/frame_run.h"
#include "core/scheduler.h"
#include "core/step_chain.h"
#include "edition/fps60.h"
#include "edition/game_ram.h"
#include "edition/overlay_sprites.h"
#include "race_rig.h"
#include "rival_runner/rival_runner_internal.h"

namespace {

TEST(RaceCartridge, RaceFrameRunsEveryPart) {
  RaceRig rig;
  char message[256];
  ASSERT_EQ(rig.start_race(0, message, sizeof message), 1) << message;
  StaticCore* core = rig.core;
  const SdspState& dsp = apu_instance_game()->sync.dsp;
  const uint64_t nmis = core->sched.nmi_completed, lines = core->hdma_line_steps, echo = dsp.aram_writes;
  const uint64_t reentry = core->surface_steps[kStepsReentry], wram = core->surface_steps[kStepsWram];
  const uint32_t runs = core->edition_rivals.rivals[0].motion_runs;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(rig.frame(message, sizeof message), 1) << message;
  EXPECT_EQ(core->sched.nmi_completed - nmis, 4u);
  EXPECT_EQ(core->hdma_line_steps - lines, 4u * 224);
  EXPECT_EQ(core->hdmaen, 0x7F);
  EXPECT_EQ(fps60_active(core), 0);
  EXPECT_EQ(core->edition_rivals.rivals[0].motion_runs - runs, 4u);
  EXPECT_EQ(core->edition_rivals.rivals[1].motion_runs - runs, 4u);
  EXPECT_EQ(live_sprite_count(core), kRaceOverlaySprites);
  EXPECT_GT(core->surface_steps[kStepsReentry] - reentry, 4u * 5000);
  EXPECT_GT(core->surface_steps[kStepsWram] - wram, 4u * 200);
  EXPECT_TRUE(core->edition_race.race_prepared);
  EXPECT_TRUE(core->edition_font.captured);
  EXPECT_GT(dsp.aram_writes, echo);
  for (int v = 0; v < 8; ++v) EXPECT_GT(dsp.voices[v].envelope, 0) << "voice " << v;
}

TEST(RaceCartridge, SixtyFpsRunsTheLoopMoreThanOnceAFrame) {
  RaceRig rig;
  char message[256];
  ASSERT_EQ(rig.start_race(1, message, sizeof message), 1) << message;
  StaticCore* core = rig.core;
  EXPECT_EQ(fps60_active(core), 1);
  const uint32_t runs = core->edition_rivals.rivals[0].motion_runs;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(rig.frame(message, sizeof message), 1) << message;
  EXPECT_GT(core->edition_rivals.rivals[0].motion_runs - runs, 4u);
}

// What the first frames of the race produce, with the 60 FPS mode off and on, stays as the
// general paths made it when it was pinned.
TEST(RaceCartridge, RaceFramesKeepTheirOutcome) {
  for (int fps60 = 0; fps60 < 2; ++fps60) {
    RaceRig rig;
    char message[256];
    ASSERT_EQ(rig.start_race(fps60, message, sizeof message), 1) << message;
    ASSERT_EQ(rig.frames(kRaceCheckedFrames, message, sizeof message), 1) << message;
    EXPECT_EQ(frame_outcome(rig.core), kRacePinnedOutcome[fps60]) << "60 FPS " << fps60;
  }
}

template <int kFill>
void* filled_alloc(size_t size) {
  void* p = std::malloc(size);
  if (p) std::memset(p, kFill, size);
  return p;
}

// The rivals' runs read nothing of their clone that the copy leaves out: with clones whose
// memory held zeros or ones before the copy, the race produces what the general paths did.
TEST(RaceCartridge, RivalRunsReadNothingTheirCopyLeavesOut) {
  for (RivalCloneAlloc alloc : {filled_alloc<0x00>, filled_alloc<0xFF>}) {
    rival_set_clone_allocator(alloc, std::free);
    RaceRig rig;
    char message[256];
    ASSERT_EQ(rig.start_race(1, message, sizeof message), 1) << message;
    ASSERT_EQ(rig.frames(kRaceCheckedFrames, message, sizeof message), 1) << message;
    EXPECT_EQ(frame_outcome(rig.core), kRacePinnedOutcome[1]);
  }
  rival_set_clone_allocator(nullptr, nullptr);
}

// A race run on: the 60 FPS mode asked for at its start (and the other mode after two frames
// with toggle, which the race takes at its next frame wait), the edge of the frame wait's fast
// path, and what shows that the edge was met.
struct RaceCase {
  const char* name;
  int fps60, toggle;
  uint8_t edge;
  int irqs;                // the edge serves IRQs
  uint32_t hdma_channels;  // per frame
};

// What the frames of a run leave: per frame the machine at stops inside its frame wait (where it
// has them), then the frame's digest, the S-DSP's output hash, the retired count, the digest
// of work RAM and that of the whole machine with its audio; and over the frames after the first
// (the edge in place) the IRQs served, HDMA channels set up, race clock steps (frame waits
// passed) and stops inside the wait.
struct RaceRun {
  std::vector<std::string> frames;
  uint64_t irqs = 0, hdma_channels = 0;
  uint32_t waits = 0, stops = 0;
};

constexpr int kComparedFrames = 6;

// Runs the frame on to its frame wait (its load or its branch) where the wait comes before the
// vertical blank, and through the wait in steps of kWaitStep instructions while it lasts, up to
// kWaitStops stops, before the NMI ends it: at each stop the retired count, the key, A, the data
// bus's value and the beam, and at the last the machine's digest. Each load of the wait leaves
// the data bus 0 (the flag's high byte), where the instructions before the wait and the lines'
// HDMA transfers leave other values. "" where the frame has no such stop.
constexpr uint64_t kWaitStep = 7;  // stops at the load and at the branch in turn
constexpr int kWaitStops = 64;

std::string stops_in_frame_wait(StaticCore* core) {
  constexpr ContextKey kWaitBranch = game_code::m0x0_key(game_code::kFrameWaitBranch);
  const auto in_wait = [core] {
    const ContextKey key = cpu_context_key(core);
    return key == kFrameWaitKey || key == kWaitBranch;
  };
  // Lines 221-239 hold the NMI and the frame's end, which no step may reach.
  const auto before_vblank = [core] { return core->sched.v < kVblankLine - 4 || core->sched.v >= kFrameEndLine; };
  const auto run = [core](uint64_t budget) {
    FrameRunResult result;
    return !core_run_frames_budget(core, 0, 0, 1, budget, &result) && !core->failed;
  };
  while (!in_wait()) {
    if (!before_vblank()) return "";
    if (!run(8)) return "failed or ended on the way to the wait";
  }
  std::string stops;
  for (int n = 0; n < kWaitStops && in_wait() && core->sched.v < kVblankLine - 4; ++n) {
    if (!run(kWaitStep)) return stops + "failed or ended in the wait";
    char stop[96];
    std::snprintf(stop, sizeof stop, "%llu %06X %04X %02X %u:%u; ", static_cast<unsigned long long>(core->instructions),
                  cpu_context_key(core), core->a, core->mdr, core->sched.v, core->sched.h);
    stops += stop;
  }
  return stops.empty() ? stops : stops + std::to_string(machine_digest(core));
}

RaceRun race_run(const RaceCase& c, int general_paths) {
  RaceRig rig;
  rig.general_paths = general_paths;
  char message[256];
  RaceRun run;
  if (!rig.start_race(c.fps60, message, sizeof message)) {
    ADD_FAILURE() << c.name << ": " << message;
    return run;
  }
  StaticCore* core = rig.core;
  core->wram[kRaceEdge] = c.edge;
  auto clock = [core] { return uint16_t(core->wram[game_ram::kRaceClock] | core->wram[game_ram::kRaceClock + 1] << 8); };
  uint64_t irqs = 0, setups = 0;
  uint16_t clock_at = 0;
  for (int i = 0; i < kComparedFrames; ++i) {
    if (i == 1) {  // the edge in place from the first wait on
      irqs = core->sched.irq_completed;
      setups = core->hdma_channel_setups;
      clock_at = clock();
    }
    if (c.toggle && i == 2) fps60_request(core, !c.fps60);
    const std::string stops = stops_in_frame_wait(core);
    run.frames.push_back(stops);
    run.stops += i > 0 && !stops.empty();
    if (!rig.frame(message, sizeof message)) {
      ADD_FAILURE() << c.name << ", frame " << i << ": " << message;
      return run;
    }
    char wram[65];
    sha256_hex(core->wram, sizeof core->wram, wram);
    run.frames.push_back(std::string(core->sched.frame_digest) + " " +
                         std::to_string(apu_instance_game()->sync.dsp.output_hash) + " " +
                         std::to_string(core->instructions) + " " + wram + " " + std::to_string(machine_digest(core)));
  }
  run.irqs = core->sched.irq_completed - irqs;
  run.hdma_channels = core->hdma_channel_setups - setups;
  run.waits = uint16_t(clock() - clock_at);
  return run;
}

// Where two runs' records first differ: the frame, the record (its stops in the wait or its end)
// and the first stop in it that differs; "" where they agree.
std::string first_difference(const std::vector<std::string>& fast, const std::vector<std::string>& general) {
  if (fast.size() != general.size())
    return std::to_string(fast.size()) + " records, the general paths' " + std::to_string(general.size());
  for (size_t i = 0; i < fast.size(); ++i) {
    const std::string &f = fast[i], &g = general[i];
    if (f == g) continue;
    size_t at = 0;  // where the first stop that differs begins
    for (size_t k = 0; k < f.size() && k < g.size() && f[k] == g[k]; ++k)
      if (f[k] == ';') at = k + 2;
    const auto stop = [at](const std::string& r) { return r.substr(at, r.find(';', at) - at); };
    return "frame " + std::to_string(i / 2) + (i % 2 ? ", its end" : ", its wait") + ": \"" + stop(f) +
           "\", the general paths' \"" + stop(g) + "\"";
  }
  return "";
}

// The step's, the bus's and the frame wait's fast paths leave every frame, sample and byte of
// the machine in the race, and every stop inside its frame waits (the data bus among it), as
// their general paths (an event hook installed) leave them: with the 60 FPS mode on, off and
// switched on at the frame wait, and with the frame wait at each edge of its fast path's
// preconditions: the flag's high byte alone, D putting the flag at the end of work RAM, across
// $1FFF/$2000 and onto the picture ports, IRQs and the joypad read switched on in the middle of
// a frame (the NMI late), and eight HDMA channels (no race display, so no 60 FPS steps). Without
// the 60 FPS mode every frame after the first stops in its wait.
TEST(RaceCartridge, FastPathsMatchTheGeneralPaths) {
  const RaceCase cases[] = {
      {"the race", 0, 0, kEdgeNone, 0, 7},
      {"60 FPS", 1, 0, kEdgeNone, 0, 7},
      {"60 FPS switched on at the frame wait", 0, 1, kEdgeNone, 0, 7},
      {"the flag's high byte alone", 0, 0, kEdgeFlagHighByte, 0, 7},
      {"the flag at the end of work RAM and across $1FFF/$2000", 0, 0, kEdgeWorkRamEnd, 0, 7},
      {"the flag on the picture ports", 0, 0, kEdgePicturePorts, 0, 7},
      {"IRQs switched on", 0, 0, kEdgeIrqs, 1, 7},
      {"the joypad read switched on, the NMI late", 0, 0, kEdgeJoypadRead, 1, 7},
      {"eight HDMA channels", 0, 0, kEdgeEightHdma, 0, 8},
      {"eight HDMA channels, 60 FPS asked for", 1, 0, kEdgeEightHdma, 0, 8},
  };
  for (const RaceCase& c : cases) {
    const RaceRun general = race_run(c, 1), fast = race_run(c, 0);
    EXPECT_EQ(first_difference(fast.frames, general.frames), "") << c.name;
    EXPECT_EQ(general.frames.size(), size_t(2 * kComparedFrames)) << c.name;
    EXPECT_GT(general.stops, 0u) << c.name;
    if (!c.fps60 && !c.toggle) {
      EXPECT_EQ(general.stops, uint32_t(kComparedFrames - 1)) << c.name;
    }
    EXPECT_GE(general.waits, uint32_t(kComparedFrames - 1)) << c.name;
    EXPECT_EQ(general.irqs > 0, c.irqs != 0) << c.name;
    EXPECT_EQ(general.hdma_channels, c.hdma_channels * (kComparedFrames - 1)) << c.name;
  }
}

}  // namespace
