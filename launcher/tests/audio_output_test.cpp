/*
 * Runs the audio output against a fake sound device, from opening through writing and state
 * changes to closing. The fixture supplies the output record, its settings and the device; a test
 * plants cursor positions, a lost buffer or an error code for a chosen call, then checks both the
 * record and what the device saw. Ring positions are bytes and queues are frames, at 4 bytes a
 * stereo frame. Settings are changed before the open that should use them.
 */
#include <cstring>
#include <string>
#include <vector>

#include "audio_output_fixture.h"

namespace {

// Makes a string of the pointer, so that comparisons look at the characters and not at addresses.
std::u16string text(const char16_t* s) { return s; }

// Interleaved stereo samples that count up by one, so a shifted or swapped sample shows. Long
// ramps wrap past 32,767 into negative values.
std::vector<int16_t> ramp(uint32_t frames, int16_t start) {
  std::vector<int16_t> v(2 * frames);
  for (uint32_t i = 0; i < 2 * frames; ++i) v[i] = static_cast<int16_t>(start + i);
  return v;
}

struct SizingCase {
  int32_t rate, latency_enabled, latency_ms, safety_ms;
  uint32_t target, ring_size;
};

// The target is the safety buffer plus, when enabled, the latency: 96,000 Hz with 40 + 100 ms
// gives 13,440 frames. The ring doubles once the target fills more than half of 65,536 bytes: 85
// ms at 96,000 Hz is 32,640 bytes and fits, 86 ms is 33,024 and does not.
TEST_F(AudioOutputTest, TargetAndRingSizeFollowTheRateAndLatency) {
  const SizingCase cases[] = {
      {48000, 0, 0, 90, 4320, 65536},      {96000, 1, 40, 100, 13440, 131072},
      {96000, 0, 40, 100, 9600, 131072},   {96000, 0, 0, 86, 8256, 131072},
      {96000, 0, 0, 85, 8160, 65536},      {44100, 0, 0, 100, 4410, 65536},
      {32040, 0, 0, 0, 0, 65536},
  };
  for (const SizingCase& c : cases) {
    settings.output_sample_rate = c.rate;
    settings.latency_enabled = c.latency_enabled;
    settings.latency_ms = c.latency_ms;
    settings.safety_buffer_ms = c.safety_ms;
    open();
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(out->target, c.target);
    EXPECT_EQ(out->ring_size, c.ring_size);
    EXPECT_EQ(dev->ring_request.bytes, c.ring_size);
    EXPECT_EQ(out->stats.target, c.target);
    EXPECT_EQ(out->stats.output_rate, c.rate);
  }
}

TEST_F(AudioOutputTest, OpenSetsUpTheDeviceAndLeavesTheOutputWaiting) {
  settings.resume_fade_ms = 10;
  int owner = 0;
  // Old text, to show that a successful open empties the error buffer.
  char16_t error[64] = u"stale";
  ASSERT_EQ(audio_out_open(out.get(), &settings, &owner, error, 64), 1);
  EXPECT_EQ(error[0], 0);
  EXPECT_TRUE(dev->device_created);
  EXPECT_FALSE(dev->used_guid);
  EXPECT_EQ(dev->window, &owner);
  EXPECT_EQ(dev->cooperative_level, 2u);
  EXPECT_EQ(dev->primary_request.flags, 0x81u);
  // DirectSound takes a primary buffer without a size or format in its request; the format is set
  // by a separate call afterwards.
  EXPECT_EQ(dev->primary_request.bytes, 0u);
  EXPECT_EQ(dev->primary_request.format, nullptr);
  EXPECT_EQ(dev->primary_format.format_tag, 1);
  EXPECT_EQ(dev->primary_format.channels, 2);
  EXPECT_EQ(dev->primary_format.samples_per_second, 48000u);
  EXPECT_EQ(dev->primary_format.bytes_per_second, 192000u);
  EXPECT_EQ(dev->primary_format.block_align, 4);
  EXPECT_EQ(dev->primary_format.bits_per_sample, 16);
  EXPECT_EQ(dev->ring_request.flags, 0x181A8u);
  EXPECT_EQ(std::memcmp(&dev->ring_format, &dev->primary_format, sizeof(SoundFormat)), 0);
  EXPECT_EQ(dev->volume, 0);
  EXPECT_EQ(dev->frequency, 48000u);
  EXPECT_EQ(dev->ring, std::vector<uint8_t>(65536, 0)) << "the ring starts silent";
  EXPECT_EQ(dev->calls[SoundCall::SetCurrentPosition], 1);

  EXPECT_TRUE(audio_out_is_open(out.get()));
  EXPECT_EQ(out->paused, 1u);
  EXPECT_EQ(out->waiting, 1u);
  EXPECT_EQ(out->playing, 0u);
  EXPECT_EQ(out->write_position, 0u);
  // 10 ms at 48,000 Hz, loaded in full at opening so that the first start fades in.
  EXPECT_EQ(out->fade_length, 480u);
  EXPECT_EQ(out->fade_remaining, 480u);
  EXPECT_EQ(out->rate_factor, 1.0);
  EXPECT_EQ(out->stats.rate_ratio, 1.0f);
  // Input frames taken per output frame: 32,040 / 48,000.
  EXPECT_DOUBLE_EQ(out->resampler.step, 0.6675);
  EXPECT_EQ(text(out->device_name), u"Default Windows audio device");
}

TEST_F(AudioOutputTest, DisabledOpenSucceedsClosedWithZeroStatistics) {
  settings.enabled = 0;
  open();
  EXPECT_FALSE(audio_out_is_open(out.get()));
  EXPECT_FALSE(dev->device_created);
  AudioStats stats;
  // Filled with ones first, so the zeros checked below must come from the call.
  std::memset(&stats, 0xFF, sizeof stats);
  audio_out_get_stats(out.get(), &stats);
  EXPECT_EQ(stats.frames_consumed, 0u);
  EXPECT_EQ(stats.output_rate, 0);
  EXPECT_EQ(stats.rate_ratio, 0.0f);
  audio_out_get_stats(nullptr, &stats);
  EXPECT_EQ(stats.target, 0u);
  audio_out_get_stats(out.get(), nullptr);
}

struct OpenFailureCase {
  SoundCall call;
  uint32_t code;
  const char16_t* text;
};

// The opening steps report the device's own code, but the four calls used to clear the ring share
// one message and the general code 0x80004005, whatever code the device gave.
TEST_F(AudioOutputTest, EachFailingStepReportsItsMessageAndLeavesTheRecordEmpty) {
  const OpenFailureCase cases[] = {
      {SoundCall::CreateDevice, 0x88780078, u"Unable to open the selected audio device (DirectSound error 0x88780078)"},
      {SoundCall::SetCooperativeLevel, 0x80070057, u"Unable to configure the audio device (DirectSound error 0x80070057)"},
      {SoundCall::CreatePrimary, 0x8878000A, u"Unable to create the primary audio buffer (DirectSound error 0x8878000A)"},
      {SoundCall::SetFormat, 0x88780032, u"Unable to set the selected stereo output rate (DirectSound error 0x88780032)"},
      {SoundCall::CreateRing, 0x8007000E, u"Unable to create the playback ring buffer (DirectSound error 0x8007000E)"},
      {SoundCall::QueryBuffer8, 0x80004002, u"Unable to initialize DirectSound 8 playback (DirectSound error 0x80004002)"},
      {SoundCall::GetStatus, 0x88780096, u"Unable to clear the playback ring buffer (DirectSound error 0x80004005)"},
      {SoundCall::Lock, 0x88780096, u"Unable to clear the playback ring buffer (DirectSound error 0x80004005)"},
      {SoundCall::Unlock, 0x88780001, u"Unable to clear the playback ring buffer (DirectSound error 0x80004005)"},
      {SoundCall::SetCurrentPosition, 0x88780001, u"Unable to clear the playback ring buffer (DirectSound error 0x80004005)"},
  };
  for (const OpenFailureCase& c : cases) {
    // Without a fresh device, the failure planted for an earlier step would stop the open before
    // it reached this one.
    fake_sound_device_reset();
    dev->fail[c.call] = c.code;
    char16_t error[256];
    EXPECT_EQ(audio_out_open(out.get(), &settings, nullptr, error, 256), 0);
    EXPECT_EQ(text(error), c.text);
    EXPECT_EQ(dev->live_handles, 0) << "released after a failing step";
    // Compared byte by byte, so a failed open must leave the whole record zero, not only its
    // handles.
    std::vector<uint8_t> zeros(sizeof(AudioOutput), 0);
    EXPECT_EQ(std::memcmp(out.get(), zeros.data(), sizeof(AudioOutput)), 0) << "zero-filled record";
  }
}

// Both calls fail in the same open, which still has to succeed: neither is needed for playback to
// be set up.
TEST_F(AudioOutputTest, VolumeAndFrequencyFailuresDoNotStopTheOpen) {
  dev->fail[SoundCall::SetVolume] = kSoundErrorFail;
  dev->fail[SoundCall::SetFrequency] = kSoundErrorFail;
  open();
  EXPECT_TRUE(audio_out_is_open(out.get()));
}

// Null settings fail and empty the old text; a null record fails even without a text buffer to
// write to.
TEST_F(AudioOutputTest, OpenWithoutRecordOrOutputFailsWithoutText) {
  char16_t error[16] = u"old";
  EXPECT_EQ(audio_out_open(out.get(), nullptr, nullptr, error, 16), 0);
  EXPECT_EQ(error[0], 0);
  EXPECT_EQ(audio_out_open(nullptr, &settings, nullptr, nullptr, 0), 0);
}

TEST_F(AudioOutputTest, DeviceIsChosenByItsExactDescription) {
  dev->entries.push_back({true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, u"Speakers"});
  std::u16string long_name(130, u'x');
  // 131 units, more than the 127 and a terminator that the settings can hold.
  dev->entries.push_back({true, {7}, long_name + u"!"});

  // Nine units: the eight letters and the terminator, which ends the name whatever the field held
  // before.
  std::memcpy(settings.device_name, u"Speakers", 9 * sizeof(char16_t));
  open();
  EXPECT_TRUE(dev->used_guid);
  EXPECT_EQ(dev->guid[0], 1);
  EXPECT_EQ(dev->guid[15], 16);
  EXPECT_EQ(text(out->device_name), u"Speakers");

  std::memcpy(settings.device_name, u"speakers", 9 * sizeof(char16_t));
  open();
  EXPECT_FALSE(dev->used_guid) << "case-sensitive: the default device";
  EXPECT_EQ(text(out->device_name), u"Default Windows audio device");

  // A match by name is told from the fallback only by the device name kept in the record, as
  // neither passes a GUID.
  std::memcpy(settings.device_name, u"Primary Sound Driver", 21 * sizeof(char16_t));
  open();
  EXPECT_FALSE(dev->used_guid) << "the first entry has no GUID";
  EXPECT_EQ(text(out->device_name), u"Primary Sound Driver");

  // A description longer than DeviceName holds matches on the units it holds.
  std::fill(settings.device_name, settings.device_name + 127, u'x');
  settings.device_name[127] = 0;
  open();
  EXPECT_TRUE(dev->used_guid);
  EXPECT_EQ(dev->guid[0], 7);
  EXPECT_EQ(text(out->device_name), std::u16string(127, u'x'));
}

TEST_F(AudioOutputTest, DeviceListCountsAndNamesTheEntries) {
  dev->entries.push_back({true, {1}, u"Speakers"});
  dev->entries.push_back({true, {2}, u""});
  // The entry that is there from the start plus the two added here; an entry with an empty
  // description is counted even though its name cannot be fetched.
  EXPECT_EQ(audio_out_device_count(), 3);
  char16_t name[16] = u"old";
  EXPECT_EQ(audio_out_device_name(1, name, 16), 1);
  EXPECT_EQ(text(name), u"Speakers");
  // A capacity of 5 leaves four letters and the terminator.
  EXPECT_EQ(audio_out_device_name(0, name, 5), 1);
  EXPECT_EQ(text(name), u"Prim") << "cut to the capacity";
  EXPECT_EQ(audio_out_device_name(2, name, 16), 0) << "an empty description";
  EXPECT_EQ(audio_out_device_name(3, name, 16), 0);
  // A failed lookup leaves empty text, not the name fetched before.
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(audio_out_device_name(1, nullptr, 16), 0);
  EXPECT_EQ(audio_out_device_name(1, name, 0), 0);
  // Returning 0 tells DirectSound to end the enumeration; without a context there is nowhere to
  // put an entry.
  EXPECT_EQ(audio_out_enum_callback(nullptr, u"x", u"y", nullptr), 0);
  // Entry 0 comes without a device identifier: the system's default device.
  EXPECT_EQ(audio_out_device_is_default(0), 1);
  EXPECT_EQ(audio_out_device_is_default(1), 0);
  EXPECT_EQ(audio_out_device_is_default(3), 0) << "no such entry";
}

TEST(AudioOutputErrorText, Format) {
  char16_t buf[64];
  // A null message falls back to a general one, and the code is still appended.
  audio_out_format_error(buf, 64, nullptr, 0x80004005);
  EXPECT_EQ(text(buf), u"Audio error (DirectSound error 0x80004005)");
  audio_out_format_error(buf, 6, u"Unable", 1);
  EXPECT_EQ(text(buf), u"Unabl");
  // A marker, to show that a capacity of 0 leaves the buffer untouched.
  buf[0] = u'k';
  audio_out_format_error(buf, 0, u"Unable", 1);
  EXPECT_EQ(buf[0], u'k');
  audio_out_format_error(nullptr, 10, u"Unable", 1);
  // Longer than the 384 units the text is built in, yet the output buffer has room for all 500, so
  // the cut at 383 comes from the inner buffer; the error code is lost with it.
  std::u16string huge(500, u'm');
  char16_t big[512];
  audio_out_format_error(big, 512, huge.c_str(), 1);
  EXPECT_EQ(text(big), std::u16string(383, u'm')) << "built in 384 units";
}

// The three positions are byte offsets in the ring; queued and safe are frames.
struct QueueCase {
  const char* name;
  uint32_t write_position, play, device_write, queued, safe;
};

// Queued frames run from the play cursor to the write position, safe frames from the device's
// write cursor. In the wrapped case, 400 + 65,536 - 65,136 = 800 bytes, or 200 frames. Equal
// positions mean an empty queue, not a full ring.
TEST_F(AudioOutputTest, QueuedAndSafeFramesAroundTheRing) {
  open();
  const QueueCase cases[] = {
      {"plain", 8000, 4000, 6000, 1000, 500},
      {"write position wrapped", 400, 65136, 0, 200, 100},
      {"empty", 1200, 1200, 1200, 0, 0},
  };
  for (const QueueCase& c : cases) {
    out->write_position = c.write_position;
    dev->play_cursor = c.play;
    dev->write_cursor = c.device_write;
    EXPECT_EQ(audio_out_queued_frames(out.get()), c.queued) << c.name;
    EXPECT_EQ(audio_out_frames_ahead(out.get(), c.device_write), c.safe) << c.name;
  }
  // A position that cannot be read counts as an empty queue.
  dev->fail[SoundCall::GetCurrentPosition] = kSoundErrorFail;
  EXPECT_EQ(audio_out_queued_frames(out.get()), 0u);
}

struct UnderrunCase {
  const char* name;
  uint32_t write_position, device_write;
  int32_t realign;
  uint64_t underruns;
  uint32_t write_after;
};

// On a ring, behind and far ahead look alike, so only a distance of 4 to 10,000 bytes counts as an
// underrun. In the "ahead" case the device is 63,536 bytes on when measured around the ring, which
// is beyond that limit. Realigning moves the write position to the device's cursor; without it the
// underrun is only counted.
TEST_F(AudioOutputTest, UnderrunCheckMeasuresAroundTheRing) {
  open();
  const UnderrunCase cases[] = {
      {"4 bytes behind", 1000, 1004, 1, 1, 1004},
      {"4 bytes behind, no realign", 1000, 1004, 0, 1, 1000},
      {"10,000 bytes behind", 1000, 11000, 1, 1, 11000},
      {"10,004 bytes behind", 1000, 11004, 1, 0, 1000},
      {"2,536 behind across the end", 65536 - 2000, 536, 1, 1, 536},
      {"level", 3000, 3000, 1, 0, 3000},
      {"ahead", 5000, 3000, 1, 0, 5000},
  };
  for (const UnderrunCase& c : cases) {
    out->stats.underruns = 0;
    // Set in the record's own settings because the output is already open.
    out->settings.realign_on_underrun = c.realign;
    out->write_position = c.write_position;
    audio_out_check_underrun(out.get(), c.device_write);
    EXPECT_EQ(out->stats.underruns, c.underruns) << c.name;
    EXPECT_EQ(out->write_position, c.write_after) << c.name;
  }
}

TEST_F(AudioOutputTest, WriteChecksForUnderrunFirst) {
  open();
  out->write_position = 1000;
  dev->write_cursor = 1004;
  // The position moves from 1,000 to 1,004 before the lock, and two frames of 4 bytes then bring
  // it to 1,012.
  ASSERT_EQ(audio_out_write_frames(out.get(), ramp(2, 1).data(), 2), 1);
  EXPECT_EQ(out->stats.underruns, 1u);
  EXPECT_EQ(dev->lock_offsets.back(), 1004u);
  EXPECT_EQ(out->write_position, 1012u);

  dev->fail[SoundCall::GetCurrentPosition] = kSoundErrorFail;
  // The device's cursor at 1,004 would be 1,008 bytes on from here around the ring, an underrun if
  // the position could be read.
  out->write_position = 65532;
  ASSERT_EQ(audio_out_write_frames(out.get(), ramp(1, 1).data(), 1), 1);
  EXPECT_EQ(out->stats.underruns, 1u) << "no positions: no check";
  EXPECT_EQ(dev->lock_offsets.back(), 65532u);
}

// Sixteen bytes from 8 before the end: two frames go to the end, two to the start, and the
// position comes out at 8. The frame after them must stay silent.
TEST_F(AudioOutputTest, WriteSplitsOverTheRingsEnd) {
  open();
  out->write_position = 65536 - 8;
  // Far enough around the ring that the underrun check does not move the write position first.
  dev->write_cursor = 30000;
  auto frames = ramp(4, 100);
  ASSERT_EQ(audio_out_write_frames(out.get(), frames.data(), 4), 1);
  EXPECT_EQ(dev->frames_at(65536 - 8, 4), frames);
  EXPECT_EQ(out->write_position, 8u);
  EXPECT_EQ(dev->frames_at(8, 1), std::vector<int16_t>({0, 0}));
}

TEST_F(AudioOutputTest, WriteRefusesEmptyAndOversizedBatches) {
  open();
  // Opening locks the ring to clear it, so the count starts afresh to show that refused batches
  // never reach the device.
  dev->calls.clear();
  // One frame more than the 16,384 that fill the ring of 65,536 bytes.
  auto frames = ramp(16385, 0);
  EXPECT_EQ(audio_out_write_frames(out.get(), frames.data(), 0), 0);
  EXPECT_EQ(audio_out_write_frames(out.get(), frames.data(), 16385), 0);
  EXPECT_EQ(audio_out_write_frames(out.get(), nullptr, 4), 0);
  EXPECT_EQ(dev->calls[SoundCall::Lock], 0);
  EXPECT_EQ(audio_out_write_frames(out.get(), frames.data(), 16384), 1);
  EXPECT_EQ(out->write_position, 0u) << "a full ring's worth comes back around";
}

// A lost buffer costs one restore and a second lock, and the samples still arrive. When the
// restore fails, the write fails and the position stays at the 12 bytes of the first batch.
TEST_F(AudioOutputTest, LostBufferIsRestoredAndLockedAgain) {
  open();
  dev->calls.clear();
  dev->lost = true;
  auto frames = ramp(3, 7);
  ASSERT_EQ(audio_out_write_frames(out.get(), frames.data(), 3), 1);
  EXPECT_EQ(dev->calls[SoundCall::Lock], 2);
  EXPECT_EQ(dev->calls[SoundCall::Restore], 1);
  EXPECT_EQ(dev->frames_at(0, 3), frames);

  dev->lost = true;
  dev->fail[SoundCall::Restore] = kSoundErrorBufferLost;
  EXPECT_EQ(audio_out_write_frames(out.get(), frames.data(), 3), 0);
  EXPECT_EQ(out->write_position, 12u);
}

TEST_F(AudioOutputTest, FailedLockOrUnlockLeavesTheWritePosition) {
  open();
  auto frames = ramp(3, 7);
  dev->fail[SoundCall::Lock] = kSoundErrorFail;
  EXPECT_EQ(audio_out_write_frames(out.get(), frames.data(), 3), 0);
  // The failing lock must go first, or the write would never get as far as the unlock.
  dev->fail.clear();
  dev->fail[SoundCall::Unlock] = kSoundErrorFail;
  EXPECT_EQ(audio_out_write_frames(out.get(), frames.data(), 3), 0);
  EXPECT_EQ(out->write_position, 0u);
}

TEST_F(AudioOutputTest, ClearRingSilencesRewindsAndRestores) {
  open();
  dev->fill_ring(0x55);
  out->write_position = 400;
  dev->play_cursor = 300;
  dev->lost = true;
  ASSERT_EQ(audio_out_clear_ring(out.get()), 1);
  EXPECT_EQ(dev->ring, std::vector<uint8_t>(65536, 0));
  EXPECT_EQ(out->write_position, 0u);
  EXPECT_EQ(dev->play_cursor, 0u);
  EXPECT_FALSE(dev->lost);

  // The position is reset only once every step has succeeded, so a failed rewind leaves it at 400.
  out->write_position = 400;
  dev->fail[SoundCall::SetCurrentPosition] = kSoundErrorFail;
  EXPECT_EQ(audio_out_clear_ring(out.get()), 0);
  EXPECT_EQ(out->write_position, 400u);
}

// The defaulted comparison checks all three flags at once, so a state that is only partly right
// fails.
struct Flags {
  uint32_t paused, waiting, playing;
  bool operator==(const Flags&) const = default;
};
Flags flags_of(const AudioOutput* out) { return {out->paused, out->waiting, out->playing}; }

// Playback starts from half the target: 4,320 / 2 = 2,160 frames, tried from both sides of the
// limit. Resume acts only on a paused output, hence the pause before the second try.
TEST_F(AudioOutputTest, StateTable) {
  EXPECT_EQ(flags_of(out.get()), (Flags{0, 0, 0})) << "closed";
  open();
  EXPECT_EQ(flags_of(out.get()), (Flags{1, 1, 0})) << "opened";
  set_queue(2159);
  audio_out_resume(out.get());
  EXPECT_EQ(flags_of(out.get()), (Flags{0, 1, 0})) << "waiting to start below half the target";
  EXPECT_FALSE(dev->playing);

  audio_out_pause(out.get());
  set_queue(2160);
  audio_out_resume(out.get());
  EXPECT_EQ(flags_of(out.get()), (Flags{0, 0, 1})) << "playing from half the target";
  EXPECT_TRUE(dev->playing);
  EXPECT_EQ(dev->play_flags, kSoundPlayLooping);

  int plays = dev->calls[SoundCall::Play];
  audio_out_resume(out.get());
  EXPECT_EQ(dev->calls[SoundCall::Play], plays) << "resume while not paused does nothing";

  audio_out_pause(out.get());
  EXPECT_EQ(flags_of(out.get()), (Flags{1, 0, 0})) << "paused after playing";
  int stops = dev->calls[SoundCall::Stop];
  audio_out_pause(out.get());
  EXPECT_EQ(dev->calls[SoundCall::Stop], stops) << "the second pause does nothing";

  audio_out_close(out.get());
  EXPECT_EQ(flags_of(out.get()), (Flags{0, 0, 0})) << "closed";
  EXPECT_FALSE(dev->playing);
}

// Half of a zero target is zero, so even an empty queue is enough to start.
TEST_F(AudioOutputTest, TargetZeroStartsAtTheFirstResume) {
  settings.safety_buffer_ms = 0;
  open();
  set_queue(0);
  audio_out_resume(out.get());
  EXPECT_EQ(flags_of(out.get()), (Flags{0, 0, 1}));
}

TEST_F(AudioOutputTest, FailingStartsAndStops) {
  settings.resume_fade_ms = 10;
  open();
  // A partly used fade, to show that resume reloads it even when the start then fails.
  out->fade_remaining = 3;
  set_queue(3000);
  dev->fail[SoundCall::Play] = kSoundErrorBufferLost;
  audio_out_resume(out.get());
  EXPECT_EQ(flags_of(out.get()), (Flags{0, 1, 0})) << "a failed start keeps waiting";
  EXPECT_EQ(out->stats.write_failures, 1u);
  EXPECT_EQ(out->fade_remaining, 480u) << "every resume restarts the fade";

  dev->fail.clear();
  // Resume does nothing unless paused, so trying the start again needs a pause first.
  audio_out_pause(out.get());
  audio_out_resume(out.get());
  EXPECT_EQ(flags_of(out.get()), (Flags{0, 0, 1})) << "a start that succeeds clears waiting";

  dev->fail[SoundCall::Stop] = kSoundErrorFail;
  // Had the flags changed although the device could not be stopped, the record would call a
  // running device paused.
  audio_out_pause(out.get());
  EXPECT_EQ(flags_of(out.get()), (Flags{0, 0, 1})) << "a failing stop leaves pause without effect";
}

TEST_F(AudioOutputTest, FlushStopsClearsAndWaitsKeepingPause) {
  open_playing(3000);
  // Leftovers of a running output, including the drift window, integral and factor, all of which a
  // flush must discard.
  out->write_position = 12000;
  out->queue_was_empty = 1;
  out->stats.queued = 3000;
  out->window_fill = 5;
  out->integral = -7;
  out->rate_factor = 0.999;
  dev->fill_ring(0x11);
  audio_out_flush(out.get());
  EXPECT_EQ(flags_of(out.get()), (Flags{0, 1, 0}));
  EXPECT_FALSE(dev->playing);
  EXPECT_EQ(dev->ring, std::vector<uint8_t>(65536, 0));
  EXPECT_EQ(out->write_position, 0u);
  EXPECT_EQ(out->queue_was_empty, 0u);
  EXPECT_EQ(out->stats.queued, 0u);
  EXPECT_EQ(out->window_fill, 0u);
  EXPECT_EQ(out->integral, 0);
  EXPECT_EQ(out->rate_factor, 1.0);

  // A flush must not resume a paused output.
  audio_out_pause(out.get());
  audio_out_flush(out.get());
  EXPECT_EQ(out->paused, 1u);
}

TEST_F(AudioOutputTest, WithoutARingNothingHappens) {
  audio_out_pause(out.get());
  audio_out_resume(out.get());
  audio_out_flush(out.get());
  EXPECT_EQ(audio_out_clear_ring(out.get()), 0);
  EXPECT_EQ(audio_out_write_frames(out.get(), ramp(1, 0).data(), 1), 0);
  EXPECT_EQ(audio_out_queued_frames(out.get()), 0u);
  EXPECT_EQ(flags_of(out.get()), (Flags{0, 0, 0}));
  // With no ring open, none of the calls above may reach the device.
  EXPECT_TRUE(dev->calls.empty());
  audio_out_pause(nullptr);
  audio_out_resume(nullptr);
  audio_out_flush(nullptr);
  audio_out_close(nullptr);
  EXPECT_EQ(audio_out_is_open(nullptr), 0);
}

TEST_F(AudioOutputTest, CloseReleasesInOrderAndZeroFills) {
  // Closed while playing, so the close has to stop the device as well as release its handles.
  open_playing(3000);
  audio_out_close(out.get());
  EXPECT_EQ(dev->live_handles, 0);
  EXPECT_FALSE(dev->playing);
  std::vector<uint8_t> zeros(sizeof(AudioOutput), 0);
  EXPECT_EQ(std::memcmp(out.get(), zeros.data(), sizeof(AudioOutput)), 0);
}

}  // namespace
