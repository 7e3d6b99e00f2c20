// AudioSettings: the section Audio of settings.ini, one record per process.
//
// Offset Size  field (s32 unless said)        default  kept on load
//      0    4  enabled                         1        0/1
//      4    4  volume_percent                  50       0..100
//      8    4  latency_enabled                 0        0/1
//     12    4  latency_ms                      0        0..40
//     16    4  output_sample_rate              48000    32040, 44100, 48000 or 96000
//     20    4  resampler_mode                  0        0 cubic Hermite, 1 linear, 2 nearest
//     24    4  safety_buffer_ms                90       0..100
//     28    4  ring_buffer_ms                  250      50..1000 (saved only)
//     32    4  drift_correction_enabled        1        0/1
//     36    4  drift_tolerance_ms              3        0..20
//     40    4  max_rate_adjustment_ppm         2500     0..10000
//     44    4  averaging_frames                60       1..60
//     48    4  integral_correction_enabled     1        0/1
//     52    4  recovery_enabled                1        0/1
//     56    4  recovery_threshold_ms           50       10..500
//     60    4  realign_on_underrun             1        0/1
//     64    4  clear_on_pause                  0        0/1 (saved only)
//     68    4  resume_fade_ms                  0        0..100
//     72  256  device_name: char16_t[128]      empty    at most 127 units, always terminated;
//                                                       empty means the default device
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kAudioDeviceNameSize = 128;

struct AudioSettings {
  int32_t enabled;
  int32_t volume_percent;
  int32_t latency_enabled;
  int32_t latency_ms;
  int32_t output_sample_rate;
  int32_t resampler_mode;
  int32_t safety_buffer_ms;
  int32_t ring_buffer_ms;
  int32_t drift_correction_enabled;
  int32_t drift_tolerance_ms;
  int32_t max_rate_adjustment_ppm;
  int32_t averaging_frames;
  int32_t integral_correction_enabled;
  int32_t recovery_enabled;
  int32_t recovery_threshold_ms;
  int32_t realign_on_underrun;
  int32_t clear_on_pause;
  int32_t resume_fade_ms;
  char16_t device_name[kAudioDeviceNameSize];
};
static_assert(sizeof(AudioSettings) == 328);
static_assert(offsetof(AudioSettings, output_sample_rate) == 16);
static_assert(offsetof(AudioSettings, averaging_frames) == 44);
static_assert(offsetof(AudioSettings, resume_fade_ms) == 68);
static_assert(offsetof(AudioSettings, device_name) == 72);

// Every field to its default (empty device name). Nothing for a null record.
void settings_audio_defaults(AudioSettings* settings);

// Defaults, then the section Audio of the file brought into range (a number beyond 32 bits is
// clamped like any other). A null or empty path leaves the defaults; a missing key keeps its
// default.
void settings_audio_load(AudioSettings* settings, const char16_t* path);

// Writes the nineteen keys in table order (flags "1"/"0", the device name as text, empty
// included) in the held text of the file; 1 when every key was written, 0 for a null record or
// path.
int settings_audio_write(const AudioSettings* settings, const char16_t* path);
// The same, then the file (profile_flush); 1 when the file on disk holds them all.
int settings_audio_save(const AudioSettings* settings, const char16_t* path);

// Writes one integer key of section Audio as "%d". 1 on success.
int settings_audio_write_int(const char16_t* key, int32_t value, const char16_t* path);
