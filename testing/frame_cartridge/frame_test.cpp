// The frame cartridge runs what its benchmark claims: the main loop, one NMI and a full set of
// HDMA line steps per frame, a busy picture, and eight sounding voices with the echo (or none).
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "apu_instance.h"
#include "core/failure.h"
#include "core/frame_run.h"
#include "core/step_chain.h"
#include "frame_rig.h"

namespace {

struct Counts {
  uint64_t nmis, hdma_lines, echo_writes, key_ons;
};

Counts counts(const StaticCore* core) {
  const SdspState& dsp = apu_instance_game()->sync.dsp;
  return {core->sched.nmi_completed, core->hdma_line_steps, dsp.aram_writes, dsp.key_ons};
}

TEST(FrameCartridge, BusyFrameRunsEveryPart) {
  FrameRig rig;
  char message[256];
  ASSERT_EQ(rig.start(1, message, sizeof message), 1) << message;
  const Counts before = counts(rig.core);
  const uint64_t instructions = rig.core->instructions;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(rig.frame(message, sizeof message), 1) << message;
  const Counts after = counts(rig.core);
  EXPECT_EQ(after.nmis - before.nmis, 4u);
  EXPECT_EQ(after.hdma_lines - before.hdma_lines, 4u * 224);
  EXPECT_GT(rig.core->instructions - instructions, 4u * 8000);
  EXPECT_GT(after.echo_writes, before.echo_writes);
  EXPECT_EQ(after.key_ons, 8u);
  const SdspState& dsp = apu_instance_game()->sync.dsp;
  for (int v = 0; v < 8; ++v) EXPECT_GT(dsp.voices[v].envelope, 0) << "voice " << v;
  EXPECT_EQ(dsp.unknown_frames, 0u);
  std::set<uint16_t> colours;
  for (size_t i = 0; i < sizeof rig.core->frame_buffer; i += 2)
    colours.insert(uint16_t(rig.core->frame_buffer[i] | rig.core->frame_buffer[i + 1] << 8));
  EXPECT_GT(colours.size(), 200u);
}

TEST(FrameCartridge, IdleAudioKeysNoVoice) {
  FrameRig rig;
  char message[256];
  ASSERT_EQ(rig.start(0, message, sizeof message), 1) << message;
  for (int i = 0; i < 2; ++i) ASSERT_EQ(rig.frame(message, sizeof message), 1) << message;
  const SdspState& dsp = apu_instance_game()->sync.dsp;
  EXPECT_EQ(dsp.key_ons, 0u);
  EXPECT_EQ(dsp.aram_writes, 0u);
  for (int v = 0; v < 8; ++v) EXPECT_EQ(dsp.voices[v].started, 0) << "voice " << v;
}

int quiet_hook(void*, const CoreEvent*) { return 0; }

struct Variant {
  const char* name;
  int sound;
  uint32_t hook_mask;  // 0xFFFFFFFF: no hook
  int race_flag;
  uint64_t whole, random;  // the pinned digests
};

// A chained instruction: what sched_chain_next answers after the running instruction (4 cycles,
// at H 100 of a line whose stop the chain takes to be 200), what it charges and whether the
// stretch ended, on the frame cartridge's core.
struct ChainRow {
  const char* name;
  void (*change)(StaticCore* core, StepChain* chain);  // before the call
  uint32_t how;
  int answer;      // 0 goes on, 1 nothing charged, 2 charged
  uint32_t clocks;  // the master clock's advance
  int ended;
};

class ChainNext : public ::testing::TestWithParam<ChainRow> {};

TEST_P(ChainNext, ChargesAndAsksWhatTheFrameLoopWould) {
  const ChainRow& row = GetParam();
  FrameRig rig;
  char message[256];
  ASSERT_EQ(rig.start(0, message, sizeof message), 1) << message;
  StaticCore* core = rig.core;
  core->e = 0;
  core->p = 0;
  core->pb = 0x01;
  core->pc = 0x9000;  // the next instruction's pc, which the case stored
  core->sched.h = 100;
  core->dma_clock_total = 55;
  core->instructions = 10;
  core->hdmaen = 0;
  core->fps60_active = 0;
  core->edition_rivals.race_flag = 0;
  core->edition_rivals.live_list.count = 0;
  core->h_copy = 100;
  StepChain chain{20, core->sched.frame_counter, 55, 200, 4, 0, core->nmitimen, 0};
  row.change(core, &chain);
  const uint64_t clock = core->sched.master_clock, cycles = core->sched.cpu_cycles, steps = core->surface_steps[kStepsReentry];
  EXPECT_EQ(sched_chain_next(core, &chain, 0x00019000u, 5, row.how), row.answer);
  const int charged = row.answer != 1;
  EXPECT_EQ(core->sched.master_clock, clock + row.clocks);
  EXPECT_EQ(core->master_clock_copy, core->sched.master_clock);
  EXPECT_EQ(core->h_copy, core->sched.h);
  EXPECT_EQ(core->sched.cpu_cycles, cycles + (charged ? 4 : 0));
  EXPECT_EQ(core->surface_steps[kStepsReentry], steps + (charged ? 1 : 0));
  EXPECT_EQ(chain.ran, charged ? 1u : 0u);
  EXPECT_EQ(chain.cycles, row.answer == 0 ? 5u : 4u);
  EXPECT_EQ(chain.ended, row.ended);
  EXPECT_EQ(chain.dma, core->dma_clock_total);
  if (row.answer != 1 && !row.ended) {
    EXPECT_GT(chain.stop, core->sched.h);  // the stop ahead, looked for again after a general advance
  }
  core->failed = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ChainNext,
    ::testing::Values(
        ChainRow{"GoesOn", [](StaticCore*, StepChain*) {}, 0, 0, 32, 0},
        ChainRow{"Failed", [](StaticCore* c, StepChain*) { c->failed = 1; }, 0, 1, 0, 0},
        // H IRQs on: the general advance, after which the stretch is no longer quiet.
        ChainRow{"HIrqOn", [](StaticCore* c, StepChain*) { c->nmitimen |= 0x10; }, 0, 2, 32, 1},
        // DMA time after the instruction's own, and the stretch goes on.
        ChainRow{"DmaTime", [](StaticCore* c, StepChain*) { c->dma_clock_total += 8; }, 0, 0, 40, 0},
        // The stop reached: the general advance, the stop looked for again, and on.
        ChainRow{"ReachesTheStop", [](StaticCore*, StepChain* ch) { ch->stop = 120; }, 0, 0, 32, 0},
        ChainRow{"Limit", [](StaticCore* c, StepChain*) { c->instructions = 20; }, 0, 2, 32, 0},
        ChainRow{"OtherContext", [](StaticCore* c, StepChain*) { c->p = kFlagM; }, 0, 2, 32, 0},
        ChainRow{"OtherBank", [](StaticCore* c, StepChain*) { c->pb = 0x02; }, 0, 2, 32, 0},
        ChainRow{"Stops", [](StaticCore*, StepChain*) {}, kChainNextStops, 2, 32, 0},
        ChainRow{"Fps60Charges",
                 [](StaticCore* c, StepChain*) {
                   c->fps60_active = 1;
                   c->hdmaen = 0x7F;
                 },
                 kChainNextFps60, 2, 32, 0},
        ChainRow{"Fps60Off", [](StaticCore* c, StepChain*) { c->hdmaen = 0x7F; }, kChainNextFps60, 0, 32, 0},
        ChainRow{"RivalsTwoPlayers",
                 [](StaticCore* c, StepChain*) {
                   c->edition_rivals.race_flag = 1;
                   c->wram[0x1F04] = 1;  // the rivals' hook acts at every pc
                 },
                 0, 2, 32, 0},
        ChainRow{"RivalsOnePlayer", [](StaticCore* c, StepChain*) { c->edition_rivals.race_flag = 1; }, 0, 0, 32, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The frame cartridge's digests after four whole frames and after thirty runs of pseudo-random
// instruction budgets, pinned for each variant of the paths its frames take: audio sounding or
// idle (the S-DSP's quiet frames), the step without an event hook (its fast path) or with one of
// each mask (the general path, which must leave the same machine), and the race flag set (the
// rivals' hook no longer idle). A speed-up that changes any byte of the machine fails here.
class FrameDigests : public ::testing::TestWithParam<Variant> {};

TEST_P(FrameDigests, ArePinned) {
  const Variant& v = GetParam();
  FrameRig rig;
  char message[256];
  ASSERT_EQ(rig.start(v.sound, message, sizeof message), 1) << message;
  if (v.hook_mask != 0xFFFFFFFFu) core_set_event_hook(rig.core, quiet_hook, nullptr, v.hook_mask);
  rig.core->edition_rivals.race_flag = static_cast<uint8_t>(v.race_flag);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(rig.frame(message, sizeof message), 1) << message;
  const uint64_t whole = machine_digest(rig.core);
  uint32_t x = 0x5EEDF00Du;
  for (int i = 0; i < 30; ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    FrameRunResult r;
    core_run_frames_budget(rig.core, 0, 0, 1, 1 + x % 4000, &r);
    ASSERT_FALSE(rig.core->failed) << rig.core->last_error;
  }
  const uint64_t random = machine_digest(rig.core);
  EXPECT_EQ(whole, v.whole) << std::hex << "whole frames: 0x" << whole;
  EXPECT_EQ(random, v.random) << std::hex << "random budgets: 0x" << random;
}

constexpr uint64_t kSoundWhole = 0x29ABBF0298E10091ull, kSoundRandom = 0x336994F5BBDA7DBFull;
constexpr uint64_t kIdleWhole = 0xD03C94BE778B9E91ull, kIdleRandom = 0x117894342174C1B7ull;
constexpr uint64_t kRaceWhole = 0x0DC013E8916478ACull, kRaceRandom = 0x9857035B6E463FB6ull;

INSTANTIATE_TEST_SUITE_P(
    Variants, FrameDigests,
    ::testing::Values(Variant{"Sound", 1, 0xFFFFFFFFu, 0, kSoundWhole, kSoundRandom},
                      Variant{"SoundHookMaskNone", 1, 0, 0, kSoundWhole, kSoundRandom},
                      Variant{"SoundHookInstructions", 1, kEventMaskInstruction, 0, kSoundWhole, kSoundRandom},
                      Variant{"SoundHookBus", 1, kEventMaskBus, 0, kSoundWhole, kSoundRandom},
                      Variant{"SoundHookEverything", 1, 0x1F, 0, kSoundWhole, kSoundRandom},
                      Variant{"Idle", 0, 0xFFFFFFFFu, 0, kIdleWhole, kIdleRandom},
                      Variant{"IdleHookEverything", 0, 0x1F, 0, kIdleWhole, kIdleRandom},
                      Variant{"SoundRaceFlag", 1, 0xFFFFFFFFu, 1, kRaceWhole, kRaceRandom}),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

}  // namespace
