// An AudioOutput over the fake sound device, with the default AudioSettings.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "fake_sound_device.h"
#include "launcher/audio_output.h"
#include "launcher/audio_settings.h"

class AudioOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dev = &fake_sound_device_reset();
    settings_audio_defaults(&settings);
    audio_out_init(out.get());
  }
  void TearDown() override {
    audio_out_close(out.get());
    EXPECT_EQ(dev->live_handles, 0) << "every device and buffer released";
  }

  // Opens with `settings`; fails the test when the open fails.
  void open() {
    char16_t error[256];
    ASSERT_EQ(audio_out_open(out.get(), &settings, nullptr, error, 256), 1);
    ASSERT_EQ(error[0], 0);
  }
  // Places the device's play cursor so that `frames` are queued before the write position,
  // and the device's write cursor `safe` frames before it.
  void set_queue(uint32_t frames, uint32_t safe = 0) {
    uint32_t size = out->ring_size;
    dev->play_cursor = (out->write_position + size - frames * 4 % size) % size;
    dev->write_cursor = (out->write_position + size - safe * 4 % size) % size;
  }
  // Opens, queues `frames` and resumes into the playing state.
  void open_playing(uint32_t frames) {
    open();
    set_queue(frames);
    audio_out_resume(out.get());
    ASSERT_EQ(out->playing, 1u);
  }

  FakeSoundDevice* dev = nullptr;
  AudioSettings settings{};
  std::unique_ptr<AudioOutput> out = std::make_unique<AudioOutput>();
};
