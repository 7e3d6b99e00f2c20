/*
 * Fills, reads and writes AudioSettings from one table that gives each integer setting its key,
 * member, default and limits. Loading starts from the defaults, reads the keys over them and then
 * brings every value into range, so a missing or odd entry still ends as a usable setting. Writing
 * walks the same table, and saving adds a flush of the profile. The device name is text and is
 * handled beside the table.
 */
#include "launcher/audio_settings.h"

#include <cstring>

#include "launcher/profile_store.h"

namespace {

constexpr char16_t kAudio[] = u"Audio";

// The kind picks the rule in in_range, and settings_audio_write also uses it to store flags as the
// texts 0 and 1.
enum FieldKind : uint8_t { kFlag, kRange, kRate };

struct AudioField {
  const char16_t* key;
  int32_t AudioSettings::*field;
  int32_t fallback;
  FieldKind kind;
  // Used for kRange only; flags and rates have rules of their own.
  int32_t low, high;
};

// The integer keys in file order; LatencyEnabled and LatencyMs are read by their own rule.
const AudioField kFields[] = {
    {u"Enabled", &AudioSettings::enabled, 1, kFlag, 0, 1},
    {u"VolumePercent", &AudioSettings::volume_percent, 50, kRange, 0, 100},
    {u"LatencyEnabled", &AudioSettings::latency_enabled, 0, kFlag, 0, 1},
    {u"LatencyMs", &AudioSettings::latency_ms, 0, kRange, 0, 40},
    {u"OutputSampleRate", &AudioSettings::output_sample_rate, 48000, kRate, 0, 0},
    {u"ResamplerMode", &AudioSettings::resampler_mode, 0, kRange, 0, 2},
    {u"SafetyBufferMs", &AudioSettings::safety_buffer_ms, 90, kRange, 0, 100},
    {u"RingBufferMs", &AudioSettings::ring_buffer_ms, 250, kRange, 50, 1000},
    {u"DriftCorrectionEnabled", &AudioSettings::drift_correction_enabled, 1, kFlag, 0, 1},
    {u"DriftToleranceMs", &AudioSettings::drift_tolerance_ms, 3, kRange, 0, 20},
    {u"MaxRateAdjustmentPpm", &AudioSettings::max_rate_adjustment_ppm, 2500, kRange, 0, 10000},
    {u"AveragingFrames", &AudioSettings::averaging_frames, 60, kRange, 1, 60},
    {u"IntegralCorrectionEnabled", &AudioSettings::integral_correction_enabled, 1, kFlag, 0, 1},
    {u"RecoveryEnabled", &AudioSettings::recovery_enabled, 1, kFlag, 0, 1},
    {u"RecoveryThresholdMs", &AudioSettings::recovery_threshold_ms, 50, kRange, 10, 500},
    {u"RealignOnUnderrun", &AudioSettings::realign_on_underrun, 1, kFlag, 0, 1},
    {u"ClearOnPause", &AudioSettings::clear_on_pause, 0, kFlag, 0, 1},
    {u"ResumeFadeMs", &AudioSettings::resume_fade_ms, 0, kRange, 0, 100},
};
constexpr char16_t kDeviceNameKey[] = u"DeviceName";

int32_t in_range(const AudioField& f, int32_t value) {
  switch (f.kind) {
    case kFlag:
      return value != 0 ? 1 : 0;
    case kRate:
      // An unlisted rate becomes 48000 rather than the nearest one, so 22050 also gives 48000.
      return value == 32040 || value == 44100 || value == 48000 || value == 96000 ? value : 48000;
    case kRange:
      break;
  }
  return value < f.low ? f.low : value > f.high ? f.high : value;
}

// LatencyEnabled only counts when its key holds text; without it LatencyMs is not read.
void load_latency(AudioSettings& s, const char16_t* path) {
  char16_t text[16];
  // Reading the key as text with an empty fallback tells a missing or blank key from one that
  // holds 0.
  profile_read_string(kAudio, u"LatencyEnabled", u"", text, 16, path);
  if (!text[0]) {
    s.latency_enabled = 0;
    s.latency_ms = 0;
    return;
  }
  s.latency_enabled = profile_read_int(kAudio, u"LatencyEnabled", 0, path) != 0 ? 1 : 0;
  s.latency_ms = profile_read_int(kAudio, u"LatencyMs", 0, path);
}

}  // namespace

void settings_audio_defaults(AudioSettings* settings) {
  if (!settings) return;
  // Also empties the device name, which has no row in the table.
  std::memset(settings, 0, sizeof *settings);
  for (const AudioField& f : kFields) settings->*f.field = f.fallback;
}

void settings_audio_load(AudioSettings* settings, const char16_t* path) {
  if (!settings) return;
  settings_audio_defaults(settings);
  if (!path || !path[0]) return;
  AudioSettings& s = *settings;
  for (const AudioField& f : kFields) {
    // This row reads both latency members, and the LatencyMs row is skipped so that it cannot
    // bring back a value the rule has set to 0.
    if (f.field == &AudioSettings::latency_enabled) {
      load_latency(s, path);
    } else if (f.field != &AudioSettings::latency_ms) {
      s.*f.field = profile_read_int(kAudio, f.key, s.*f.field, path);
    }
  }
  // A separate pass after reading, so the latency values pass through it as well: a LatencyMs of
  // 75 becomes 40.
  for (const AudioField& f : kFields) s.*f.field = in_range(f, s.*f.field);
  profile_read_string(kAudio, kDeviceNameKey, u"", s.device_name, kAudioDeviceNameSize, path);
}

int settings_audio_write(const AudioSettings* settings, const char16_t* path) {
  if (!settings || !path || !path[0]) return 0;
  int ok = 1;
  // A failed key makes the result 0, but the remaining keys are still written.
  for (const AudioField& f : kFields) {
    const int32_t value = settings->*f.field;
    if (f.kind == kFlag) {
      ok &= profile_write_string(kAudio, f.key, value != 0 ? u"1" : u"0", path);
    } else {
      ok &= settings_audio_write_int(f.key, value, path);
    }
  }
  char16_t name[kAudioDeviceNameSize];
  // Works on a copy because the settings are const and their name may fill the array without a
  // terminator.
  std::memcpy(name, settings->device_name, sizeof name);
  name[kAudioDeviceNameSize - 1] = 0;
  ok &= profile_write_string(kAudio, kDeviceNameKey, name, path);
  return ok;
}

int settings_audio_save(const AudioSettings* settings, const char16_t* path) {
  // The flush runs only when every key was written.
  return settings_audio_write(settings, path) && profile_flush(path);
}

int settings_audio_write_int(const char16_t* key, int32_t value, const char16_t* path) {
  return profile_write_int(kAudio, key, value, path);
}
