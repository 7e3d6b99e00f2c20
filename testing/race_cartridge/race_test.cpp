// The race cartridge runs what its benchmarks claim: the race loop with the race flag and live
// rivals, code of bank 05 and of work RAM, the later NMI, seven HDMA channels, 64 overlay
// sprites and the race overlay, and eight voices with the echo; in the 60 FPS mode its loop runs
// more often than once a frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apu_instance.h"
#include "core/digest.h"
#include "edition/fps60.h"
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
  const uint64_t reentry = core->surface_steps[1], wram = core->surface_steps[2];
  const uint32_t runs = core->edition_rivals.rivals[0].motion_runs;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(rig.frame(message, sizeof message), 1) << message;
  EXPECT_EQ(core->sched.nmi_completed - nmis, 4u);
  EXPECT_EQ(core->hdma_line_steps - lines, 4u * 224);
  EXPECT_EQ(core->hdmaen, 0x7F);
  EXPECT_EQ(fps60_active(core), 0);
  EXPECT_EQ(core->edition_rivals.rivals[0].motion_runs - runs, 4u);
  EXPECT_EQ(core->edition_rivals.rivals[1].motion_runs - runs, 4u);
  EXPECT_EQ(live_sprite_count(core), kRaceOverlaySprites);
  EXPECT_GT(core->surface_steps[1] - reentry, 4u * 5000);
  EXPECT_GT(core->surface_steps[2] - wram, 4u * 200);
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

// Per frame: the frame's digest, the S-DSP's output hash, the retired count, the digest of work
// RAM and that of the whole machine with its audio. With `toggle` the other 60 FPS mode is asked for after two
// frames, which the race takes at its next frame wait.
std::vector<std::string> race_outcomes(int fps60, int toggle, int general_paths) {
  RaceRig rig;
  rig.general_paths = general_paths;
  char message[256];
  std::vector<std::string> out;
  if (!rig.start_race(fps60, message, sizeof message)) return {message};
  for (int i = 0; i < 6; ++i) {
    if (toggle && i == 2) fps60_request(rig.core, !fps60);
    if (!rig.frame(message, sizeof message)) return {message};
    char wram[65];
    sha256_hex(rig.core->wram, sizeof rig.core->wram, wram);
    out.push_back(std::string(rig.core->sched.frame_digest) + " " +
                  std::to_string(apu_instance_game()->sync.dsp.output_hash) + " " +
                  std::to_string(rig.core->instructions) + " " + wram + " " + std::to_string(machine_digest(rig.core)));
  }
  return out;
}

// The step's, the bus's and the frame wait's fast paths leave every frame, sample and byte of
// the machine in the race as their general paths (an event hook installed) leave them, also
// where the 60 FPS mode is switched on at the frame wait.
TEST(RaceCartridge, FastPathsMatchTheGeneralPaths) {
  struct Run {
    int fps60, toggle;
  };
  for (const Run& run : {Run{0, 0}, Run{1, 0}, Run{0, 1}})
    EXPECT_EQ(race_outcomes(run.fps60, run.toggle, 0), race_outcomes(run.fps60, run.toggle, 1))
        << "60 FPS " << run.fps60 << ", switched " << run.toggle;
}

}  // namespace
