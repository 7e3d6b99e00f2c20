// The frame cartridge runs what its benchmark claims: the main loop, one NMI and a full set of
// HDMA line steps per frame, a busy picture, and eight sounding voices with the echo (or none).
#include <gtest/gtest.h>

#include <set>

#include "apu_instance.h"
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

}  // namespace
