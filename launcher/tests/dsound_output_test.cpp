// The audio output over the program's DirectSound seam, on the test machine's null device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/audio_output.h"
#include "launcher/audio_settings.h"

namespace {

// Drives one AudioOutput through device listing, opening, writing, playing, pausing, flushing and
// closing. Each test gets fresh default settings and an initialized but unopened output, so a test
// that plays must open it first. Checks compare the output's own bookkeeping with the play status
// that status() reads from the ring itself. TearDown closes again even after a test has closed, so
// closing twice must be harmless.
class DirectSoundOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_audio_defaults(&settings);
    audio_out_init(out.get());
  }
  void TearDown() override {
    audio_out_close(out.get());
  }
  uint32_t status() {
    uint32_t s = 0;
    EXPECT_EQ(sound_device()->get_status(out->ring, &s), kSoundOk);
    return s;
  }

  AudioSettings settings{};
  std::unique_ptr<AudioOutput> out = std::make_unique<AudioOutput>();
};

TEST_F(DirectSoundOutputTest, ListsTheDevices) {
  int32_t count = audio_out_device_count();
  ASSERT_GE(count, 1);
  char16_t name[128];
  EXPECT_EQ(audio_out_device_name(0, name, 128), 1);
  EXPECT_NE(name[0], 0);
  // Valid indexes end at count - 1, so count itself is the first one that must be refused.
  EXPECT_EQ(audio_out_device_name(count, name, 128), 0);
}

TEST_F(DirectSoundOutputTest, OpensWritesPlaysPausesFlushesAndCloses) {
  char16_t error[256];
  ASSERT_EQ(audio_out_open(out.get(), &settings, nullptr, error, 256), 1)
      << std::string(error, error + std::char_traits<char16_t>::length(error));
  ASSERT_TRUE(audio_out_is_open(out.get()));
  EXPECT_EQ(out->ring_size, 65536u);
  EXPECT_EQ(std::u16string(out->device_name), u"Default Windows audio device");
  EXPECT_EQ(status() & kSoundStatusPlaying, 0u);

  std::vector<int16_t> tone(2 * 2400);
  // A ramp from -14400 to 14100 that repeats every 96 samples, which is 48 stereo frames.
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>((i % 96) * 300 - 14400);
  ASSERT_EQ(audio_out_write_frames(out.get(), tone.data(), 2400), 1);
  // 2400 frames of two 16-bit samples are 2400 * 4 = 9600 bytes, well short of the 65536-byte
  // ring, so the position has not wrapped.
  EXPECT_EQ(out->write_position, 9600u);
  EXPECT_GE(audio_out_queued_frames(out.get()), 2160u);

  audio_out_resume(out.get());
  EXPECT_EQ(out->playing, 1u);
  EXPECT_EQ(out->stats.write_failures, 0u);
  EXPECT_NE(status() & kSoundStatusPlaying, 0u);

  audio_out_pause(out.get());
  EXPECT_EQ(out->paused, 1u);
  EXPECT_EQ(status() & kSoundStatusPlaying, 0u);

  audio_out_flush(out.get());
  EXPECT_EQ(out->write_position, 0u);
  EXPECT_EQ(out->waiting, 1u);
  EXPECT_EQ(audio_out_queued_frames(out.get()), 0u);

  audio_out_close(out.get());
  EXPECT_FALSE(audio_out_is_open(out.get()));
}

TEST_F(DirectSoundOutputTest, OpensADeviceChosenByDescription) {
  int32_t count = audio_out_device_count();
  if (count < 2) GTEST_SKIP() << "only the default entry";
  char16_t name[128];
  ASSERT_EQ(audio_out_device_name(count - 1, name, 128), 1);
  // Copies all 128 units, not just up to the terminator, so settings.device_name needs room for
  // that many.
  std::char_traits<char16_t>::copy(settings.device_name, name, 128);
  char16_t error[256];
  ASSERT_EQ(audio_out_open(out.get(), &settings, nullptr, error, 256), 1);
  EXPECT_EQ(std::u16string(out->device_name), std::u16string(name));
}

}  // namespace
