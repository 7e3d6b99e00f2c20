// The pump fed by a game host from the synthetic cartridge whose sample ring the test fills.
#include <vector>

#include "audio_output_fixture.h"
#include "core/audio_ring.h"
#include "host/game_host.h"
#include "testing/fake_surfaces.h"
#include "testing/synthetic_cartridge.h"

namespace {

// Feeds the pump with frames pushed into the host core's sample ring, then reads back the fake
// device's calls and ring contents and the output's own counters. Tests that need other settings
// change them before open(), and most pumps pass the host that push() filled. Positions and
// cursors are byte offsets into the device ring at four bytes a frame, while the statistics count
// frames. The host is created after the base fixture is up and destroyed before that fixture goes
// down.
class AudioPumpTest : public AudioOutputTest {
 protected:
  void SetUp() override {
    AudioOutputTest::SetUp();
    fake_surfaces_reset();
    const auto image = synthetic_cartridge();
    char reason[256] = "";
    ASSERT_EQ(host_create(&host, image.data(), image.size(), reason, sizeof reason), 1) << reason;
  }
  void TearDown() override {
    host_destroy(host);
    AudioOutputTest::TearDown();
  }
  // Takes interleaved pairs, two samples to a frame. The i + 1 bound drops an odd last sample and
  // makes an empty vector push nothing.
  void push(const std::vector<int16_t>& frames) {
    for (size_t i = 0; i + 1 < frames.size(); i += 2) audio_ring_push(host->core, frames[i], frames[i + 1]);
  }
  void push_level(uint32_t count, int16_t level) { push(std::vector<int16_t>(2 * count, level)); }

  GameHost* host = nullptr;
};

TEST_F(AudioPumpTest, PassThroughWritesTheScaledSamples) {
  settings.output_sample_rate = 32040;
  open();
  audio_out_resume(out.get());
  std::vector<int16_t> in;
  for (int i = 0; i < 100; ++i) {
    in.push_back(static_cast<int16_t>(i * 301));
    in.push_back(static_cast<int16_t>(-i * 7 - 1));
  }
  push(in);
  audio_out_pump(out.get(), host, 0);
  EXPECT_EQ(host_audio_frames_available(host), 0u);
  std::vector<int16_t> expected;
  // Integer scaling truncates toward zero: for i = 2 the second sample is -15, and -15 * 50 / 100
  // gives -7, not -8.
  for (int16_t s : in) expected.push_back(static_cast<int16_t>(s * 50 / 100));
  EXPECT_EQ(dev->frames_at(0, 100), expected);
  EXPECT_EQ(out->stats.frames_consumed, 100u);
  // The output runs at the source's own 32040 Hz, so 100 frames in are 100 frames out, and 100 * 4
  // bytes make 400.
  EXPECT_EQ(out->write_position, 400u);
  EXPECT_EQ(out->stats.queued, 100u);
  EXPECT_EQ(out->stats.peak_queued, 100u);
}

TEST_F(AudioPumpTest, OneHostReadIsOneWrite) {
  open();
  push_level(4096, 1000);
  // Forgets what open() recorded, so the Lock count belongs to the pump alone.
  dev->calls.clear();
  audio_out_pump(out.get(), host, 0);
  EXPECT_EQ(dev->calls[SoundCall::Lock], 1);
  EXPECT_EQ(out->stats.frames_consumed, 4096u);
  uint32_t produced = out->write_position / 4;
  // 32040 / 48000 = 0.6675 source frames go into one output frame, so 4096 frames become about
  // 6136. The tolerance of 2 leaves room at the batch edges.
  EXPECT_NEAR(produced, 4096 / 0.6675, 2);
}

TEST_F(AudioPumpTest, VolumeZeroWritesSilence) {
  settings.volume_percent = 0;
  open();
  // A nonzero pattern shows that silence is really written; a pump that skipped the write would
  // leave 0x55 behind.
  dev->fill_ring(0x55);
  push_level(500, 30000);
  audio_out_pump(out.get(), host, 0);
  ASSERT_GT(out->write_position, 0u);
  EXPECT_EQ(dev->frames_at(0, out->write_position / 4), std::vector<int16_t>(out->write_position / 2, 0));
}

TEST_F(AudioPumpTest, ResumeFadeRisesLinearlyFromSilence) {
  settings.volume_percent = 100;
  settings.resume_fade_ms = 10;
  settings.resampler_mode = 2;
  open();
  EXPECT_EQ(out->fade_length, 480u);
  audio_out_resume(out.get());
  // 400 source frames give about 599 at 48000 Hz, enough for the 480 fade frames and the 500 read
  // back.
  push_level(400, 20000);
  audio_out_pump(out.get(), host, 0);
  std::vector<int16_t> ring = dev->frames_at(0, 500);
  EXPECT_EQ(ring[0], 0) << "the first frame is silent";
  EXPECT_EQ(ring[2 * 240], 10000) << "half the volume after 240 frames";
  EXPECT_EQ(ring[2 * 240 + 1], 10000);
  // An exact ramp would give 20000 * 479 / 480 = 19958. The expected value comes from a gain cut
  // to whole percent: 100 * 479 / 480 is 99, and 99% of 20000 is 19800.
  EXPECT_EQ(ring[2 * 479], 19800);
  EXPECT_EQ(ring[2 * 480], 20000) << "full volume once the fade is over";
  EXPECT_EQ(out->fade_remaining, 0u);
}

TEST_F(AudioPumpTest, PlaybackStartsAtHalfTheTarget) {
  open();
  out->write_position = 2160 * 4;
  audio_out_pump(out.get(), host, 0);
  EXPECT_EQ(dev->calls[SoundCall::Play], 0) << "no start while paused";

  audio_out_pause(out.get());
  out->write_position = 0;
  audio_out_resume(out.get());
  ASSERT_EQ(out->waiting, 1u);
  // One frame below the threshold keeps waiting and 2160 itself starts, so the limit is inclusive.
  out->write_position = 2159 * 4;
  audio_out_pump(out.get(), host, 0);
  EXPECT_EQ(out->playing, 0u);
  out->write_position = 2160 * 4;
  audio_out_pump(out.get(), host, 0);
  EXPECT_EQ(out->playing, 1u);
  EXPECT_EQ(out->waiting, 0u);
  EXPECT_TRUE(dev->playing);
  EXPECT_EQ(dev->play_flags, kSoundPlayLooping);
}

TEST_F(AudioPumpTest, FailedStartIsTriedAgainByTheNextPump) {
  open();
  audio_out_resume(out.get());
  // 3000 frames are past the 2160 needed, so the failing Play is all that holds the start back.
  // The waiting flag must survive the failure, as it is what makes the next pump try again.
  out->write_position = 3000 * 4;
  dev->fail[SoundCall::Play] = kSoundErrorFail;
  audio_out_pump(out.get(), host, 0);
  EXPECT_EQ(out->stats.write_failures, 1u);
  EXPECT_EQ(out->waiting, 1u);
  dev->fail.clear();
  audio_out_pump(out.get(), host, 0);
  EXPECT_EQ(out->playing, 1u);
  EXPECT_EQ(out->waiting, 0u);
}

TEST_F(AudioPumpTest, SubmitPassRealignsMeasuresAndCorrects) {
  open_playing(3000);
  dev->play_cursor = 200;
  dev->write_cursor = 1004;
  // The writer stands 4 bytes behind the device's write cursor, which is an underrun. Realigned to
  // 1004, it has (1004 - 200) / 4 = 201 frames queued and none beyond the write cursor.
  out->write_position = 1000;
  dev->frequency = 0;
  audio_out_pump(out.get(), host, 0);
  EXPECT_EQ(out->stats.underruns, 0u) << "the plain pump does not check without a write";
  EXPECT_EQ(out->window_fill, 0u);
  audio_out_submit(out.get(), host);
  EXPECT_EQ(out->stats.underruns, 1u);
  EXPECT_EQ(out->write_position, 1004u);
  EXPECT_EQ(out->stats.queued, 201u);
  EXPECT_EQ(out->stats.safe, 0u);
  EXPECT_EQ(out->stats.peak_queued, 201u);
  EXPECT_EQ(out->window_fill, 1u);
  EXPECT_EQ(dev->frequency, 48000u);
}

TEST_F(AudioPumpTest, EmptyQueueSpellCountsOnce) {
  open_playing(3000);
  set_queue(0);
  audio_out_pump(out.get(), nullptr, 0);
  audio_out_pump(out.get(), nullptr, 0);
  EXPECT_EQ(out->stats.underruns, 1u);
  set_queue(10);
  audio_out_pump(out.get(), nullptr, 0);
  set_queue(0);
  audio_out_pump(out.get(), nullptr, 0);
  EXPECT_EQ(out->stats.underruns, 2u);
  audio_out_pause(out.get());
  // With the flag cleared by hand an empty queue would count as a new spell, so the unchanged 2 is
  // due to the pause.
  out->queue_was_empty = 0;
  audio_out_pump(out.get(), nullptr, 0);
  EXPECT_EQ(out->stats.underruns, 2u) << "not while paused";
}

TEST_F(AudioPumpTest, WithoutARingTheFramesAreDropped) {
  // There is no open() here. The host is drained all the same, but the frames do not count as
  // consumed.
  push_level(300, 5);
  audio_out_pump(out.get(), host, 1);
  EXPECT_EQ(host_audio_frames_available(host), 0u);
  EXPECT_EQ(out->stats.frames_consumed, 0u);
  push_level(300, 5);
  audio_out_pump(nullptr, host, 1);
  EXPECT_EQ(host_audio_frames_available(host), 0u);
  EXPECT_TRUE(dev->calls.empty());
}

TEST_F(AudioPumpTest, FailedAndEmptyBatchesCountAsWriteFailures) {
  open();
  dev->fail[SoundCall::Lock] = kSoundErrorFail;
  push_level(100, 5);
  audio_out_pump(out.get(), host, 0);
  EXPECT_EQ(out->stats.write_failures, 1u);
  EXPECT_EQ(out->stats.frames_consumed, 0u);

  dev->fail.clear();
  out->resampler.step = 1.5;
  // The next output position, 1.2, already lies past a batch of one frame, so nothing comes out of
  // it.
  out->resampler.phase = 1.2;
  push_level(1, 5);
  audio_out_pump(out.get(), host, 0);
  EXPECT_EQ(out->stats.write_failures, 2u) << "a batch without output";
  EXPECT_EQ(out->stats.frames_consumed, 0u);
}

}  // namespace
