// AudioSettings over settings files in a temporary folder: defaults, ranges, the latency rule,
// the device name and the save.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/audio_settings.h"
#include "settings_fixture.h"

namespace {

// Writes settings text to a file, loads it into a record and compares that record with the
// defaults plus the expected change; the save tests go the other way and read the keys back from
// the file. Most comparisons are over raw bytes, so they also depend on the record's layout and on
// the loader filling all of it. Ranges are applied on load and not on save.
class AudioSettingsTest : public SettingsFileTest {
 protected:
  AudioSettings load(const std::u16string& text) {
    // A profile still open from the previous case could otherwise answer in place of the newly
    // seeded text.
    profile_close_all();
    seed(kPath, text);
    AudioSettings s;
    // Any byte the loader leaves alone stays 0xCD and fails the comparison, the unused end of the
    // device name included.
    std::memset(&s, 0xCD, sizeof s);
    settings_audio_load(&s, path());
    return s;
  }
};

AudioSettings defaults() {
  AudioSettings s;
  settings_audio_defaults(&s);
  return s;
}

// Compares every byte, also those after the name's terminator. Two records with equal names but
// different leftovers behind them are not the same here.
bool same_record(const AudioSettings& a, const AudioSettings& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The first eighteen keys stand in the order of the record's int32_t fields, with the name last.
// The save test compares the whole sequence, so a key added or moved in the save must change here
// too.
const char16_t* const kKeyOrder[] = {
    u"Enabled",          u"VolumePercent",    u"LatencyEnabled",         u"LatencyMs",
    u"OutputSampleRate", u"ResamplerMode",    u"SafetyBufferMs",         u"RingBufferMs",
    u"DriftCorrectionEnabled", u"DriftToleranceMs", u"MaxRateAdjustmentPpm", u"AveragingFrames",
    u"IntegralCorrectionEnabled", u"RecoveryEnabled", u"RecoveryThresholdMs", u"RealignOnUnderrun",
    u"ClearOnPause",     u"ResumeFadeMs",     u"DeviceName"};

TEST_F(AudioSettingsTest, AFileWithoutTheSectionGivesExactlyTheDefaults) {
  // Laid over the start of the record, this fixes the layout as well as the values: eighteen
  // int32_t in a row, in this order.
  const int32_t fields[18] = {1, 50, 0, 0, 48000, 0, 90, 250, 1, 3, 2500, 60, 1, 1, 50, 1, 0, 0};
  const AudioSettings d = defaults();
  EXPECT_EQ(std::memcmp(&d, fields, sizeof fields), 0);
  EXPECT_EQ(d.device_name[0], 0);
  // The same key in another section must not be picked up.
  EXPECT_TRUE(same_record(load(u"[General]\nVolumePercent=10\n"), d));
  EXPECT_TRUE(same_record(load(u""), d));
  AudioSettings s;
  std::memset(&s, 0xCD, sizeof s);
  // A null path is treated like a missing section. The calls with a null record below only have to
  // return.
  settings_audio_load(&s, nullptr);
  EXPECT_TRUE(same_record(s, d));
  settings_audio_load(nullptr, path());
  settings_audio_defaults(nullptr);
}

TEST_F(AudioSettingsTest, ValuesAreBroughtIntoRange) {
  // Three rules meet in this table. A number is clamped to the nearer end of its range. An
  // unlisted sample rate falls back to 48000, not to its nearest neighbour, so 22050 does not
  // become 32040. A flag becomes 1 for any nonzero number, negative ones included. Clamping must
  // precede narrowing to 32 bits: -4294967246 would wrap to 50, a valid volume, instead of giving
  // 0.
  struct Case {
    const char16_t* line;
    int32_t AudioSettings::*field;
    int32_t value;
  } cases[] = {
      {u"OutputSampleRate=22050", &AudioSettings::output_sample_rate, 48000},
      {u"OutputSampleRate=32040", &AudioSettings::output_sample_rate, 32040},
      {u"OutputSampleRate=44100", &AudioSettings::output_sample_rate, 44100},
      {u"OutputSampleRate=96000", &AudioSettings::output_sample_rate, 96000},
      {u"OutputSampleRate=0", &AudioSettings::output_sample_rate, 48000},
      {u"ResamplerMode=7", &AudioSettings::resampler_mode, 2},
      {u"ResamplerMode=-1", &AudioSettings::resampler_mode, 0},
      {u"ResamplerMode=1", &AudioSettings::resampler_mode, 1},
      {u"AveragingFrames=0", &AudioSettings::averaging_frames, 1},
      {u"AveragingFrames=61", &AudioSettings::averaging_frames, 60},
      {u"RecoveryThresholdMs=5", &AudioSettings::recovery_threshold_ms, 10},
      {u"RecoveryThresholdMs=501", &AudioSettings::recovery_threshold_ms, 500},
      {u"VolumePercent=150", &AudioSettings::volume_percent, 100},
      {u"VolumePercent=4294967296", &AudioSettings::volume_percent, 100},  // 2^32: clamped, not wrapped to 0
      {u"VolumePercent=99999999999999999999", &AudioSettings::volume_percent, 100},
      {u"VolumePercent=-4294967246", &AudioSettings::volume_percent, 0},
      {u"VolumePercent=-3", &AudioSettings::volume_percent, 0},
      {u"VolumePercent=0", &AudioSettings::volume_percent, 0},
      {u"SafetyBufferMs=101", &AudioSettings::safety_buffer_ms, 100},
      {u"RingBufferMs=49", &AudioSettings::ring_buffer_ms, 50},
      {u"RingBufferMs=1001", &AudioSettings::ring_buffer_ms, 1000},
      {u"DriftToleranceMs=21", &AudioSettings::drift_tolerance_ms, 20},
      {u"MaxRateAdjustmentPpm=10001", &AudioSettings::max_rate_adjustment_ppm, 10000},
      {u"MaxRateAdjustmentPpm=-1", &AudioSettings::max_rate_adjustment_ppm, 0},
      {u"ResumeFadeMs=101", &AudioSettings::resume_fade_ms, 100},
      {u"Enabled=5", &AudioSettings::enabled, 1},
      {u"Enabled=0", &AudioSettings::enabled, 0},
      {u"DriftCorrectionEnabled=-2", &AudioSettings::drift_correction_enabled, 1},
      {u"IntegralCorrectionEnabled=0", &AudioSettings::integral_correction_enabled, 0},
      {u"RecoveryEnabled=3", &AudioSettings::recovery_enabled, 1},
      {u"RealignOnUnderrun=0", &AudioSettings::realign_on_underrun, 0},
      {u"ClearOnPause=4", &AudioSettings::clear_on_pause, 1},
  };
  for (const Case& c : cases) {
    const AudioSettings got = load(u"[Audio]\n" + std::u16string(c.line));
    AudioSettings want = defaults();
    // The pointer to member changes one field of the defaults, and the whole record is compared,
    // so a line that disturbed another field would fail too.
    want.*c.field = c.value;
    EXPECT_TRUE(same_record(got, want)) << narrow(c.line);
  }
}

TEST_F(AudioSettingsTest, LatencyCountsOnlyWithItsEnabledKey) {
  // What counts is whether LatencyEnabled has a value, not whether it is on. Missing or empty, it
  // leaves LatencyMs unread at 0. With "0" or even "on" the flag is 0 but the 25 is still taken,
  // and clamped as usual.
  struct Case {
    const char16_t* ini;
    int32_t enabled, ms;
  } cases[] = {
      {u"LatencyMs=25", 0, 0},
      {u"LatencyEnabled=1\nLatencyMs=25", 1, 25},
      {u"LatencyEnabled=0\nLatencyMs=25", 0, 25},
      {u"LatencyEnabled=4\nLatencyMs=41", 1, 40},
      {u"LatencyEnabled=1\nLatencyMs=-5", 1, 0},
      {u"LatencyEnabled=1", 1, 0},
      {u"LatencyEnabled=\nLatencyMs=25", 0, 0},
      {u"LatencyEnabled=on\nLatencyMs=25", 0, 25},
  };
  for (const Case& c : cases) {
    const AudioSettings got = load(u"[Audio]\n" + std::u16string(c.ini));
    EXPECT_EQ(got.latency_enabled, c.enabled) << narrow(c.ini);
    EXPECT_EQ(got.latency_ms, c.ms) << narrow(c.ini);
  }
}

TEST_F(AudioSettingsTest, DeviceNameIsCutTo127Units) {
  const std::u16string long_name = u"Speakers " + std::u16string(121, u'x');  // 130 units
  const AudioSettings got = load(u"[Audio]\nDeviceName=" + long_name);
  // Of the 130 units the last three are dropped, and the text still ends in a terminator.
  EXPECT_EQ(std::u16string(got.device_name), long_name.substr(0, 127));
  EXPECT_EQ(load(u"[Audio]\nDeviceName=").device_name[0], 0);
  EXPECT_EQ(std::u16string(load(u"[Audio]\nDeviceName=Lautsprecher (Kopfhörer)").device_name),
            u"Lautsprecher (Kopfhörer)");
}

TEST_F(AudioSettingsTest, SaveWritesTheNineteenKeysInOrder) {
  AudioSettings s = defaults();
  s.enabled = 5;  // flags are written as "1" or "0", nothing is clamped on save
  s.clear_on_pause = 0;
  // Out of range on purpose: the file gets 150, and only a later load would bring it down to 100.
  s.volume_percent = 150;
  ASSERT_EQ(settings_audio_save(&s, path()), 1);
  std::vector<std::u16string> want;
  for (const char16_t* key : kKeyOrder) want.push_back(u"Audio/" + std::u16string(key));
  EXPECT_EQ(keys(kPath), want);
  EXPECT_EQ(value(kPath, u"Audio", u"Enabled"), u"1");
  EXPECT_EQ(value(kPath, u"Audio", u"ClearOnPause"), u"0");
  EXPECT_EQ(value(kPath, u"Audio", u"VolumePercent"), u"150");
  EXPECT_EQ(value(kPath, u"Audio", u"OutputSampleRate"), u"48000");
  EXPECT_EQ(value(kPath, u"Audio", u"DeviceName"), u"");  // the key stays, empty
}

TEST_F(AudioSettingsTest, SaveReportsAFailedWrite) {
  const AudioSettings s = defaults();
  // The fault is armed for one replace. The failed save must leave no file and must not count as
  // done, or the second save would have nothing to write.
  file_faults_arm(kFileFaultReplace, 1);
  EXPECT_EQ(settings_audio_save(&s, path()), 0);
  EXPECT_FALSE(exists(kPath));
  EXPECT_EQ(settings_audio_save(&s, path()), 1) << "the next save writes it";
  EXPECT_EQ(keys(kPath).size(), 19u);
  EXPECT_EQ(settings_audio_save(nullptr, path()), 0);
  EXPECT_EQ(settings_audio_save(&s, u""), 0);
}

TEST_F(AudioSettingsTest, WriteIntFormatsDecimal) {
  // The lowest value is spelled as a subtraction because 2147483648 does not fit an int, and the
  // list needs one common type.
  for (int32_t v : {0, -7, 48000, 2147483647, -2147483647 - 1}) {
    ASSERT_EQ(settings_audio_write_int(u"LatencyMs", v, path()), 1);
    // The flush brings the value into the file before value() looks there.
    ASSERT_EQ(profile_flush(path()), 1);
    EXPECT_EQ(value(kPath, u"Audio", u"LatencyMs"), widen(std::to_string(v)));
  }
}

TEST_F(AudioSettingsTest, SaveThenLoadGivesTheSameRecord) {
  AudioSettings s = defaults();
  // Each number differs from its default and lies within its range, so a field lost on the way
  // shows up and clamping changes nothing.
  const int32_t fields[18] = {0, 73, 1, 12, 96000, 2, 40, 500, 0, 7, 9999, 12, 0, 0, 499, 0, 1, 35};
  std::memcpy(&s, fields, sizeof fields);
  // The last character lies outside the basic plane and takes two UTF-16 units. The copy below
  // includes the terminator.
  const std::u16string name = u"Haut-parleurs (Périphérique \u97F3\u58F0) \U0001F3A7";
  std::memcpy(s.device_name, name.c_str(), (name.size() + 1) * sizeof(char16_t));
  ASSERT_EQ(settings_audio_save(&s, path()), 1);
  AudioSettings back;
  settings_audio_load(&back, path());
  EXPECT_TRUE(same_record(back, s));

  const AudioSettings d = defaults();
  // Saving over the existing file has to replace every value, and the long name with an empty one.
  ASSERT_EQ(settings_audio_save(&d, path()), 1);
  settings_audio_load(&back, path());
  EXPECT_TRUE(same_record(back, d));
}

}  // namespace
