// AudioOutput: the process's one sound output, a looping ring buffer on the sound device into
// which the pump writes resampled stereo frames (two s16 samples, 4 bytes) at its own write
// position while the device plays the ring. Positions and sizes in the ring are bytes, queue
// figures frames. Everything runs on the UI thread.
//
// audio_output.cpp: open, close, pause, resume, flush, queue measures, writes, device list.
// audio_pump.cpp:   the pump from the game host and the per-frame submit pass.
// audio_drift.cpp:  the drift correction and its recovery.
// The device is reached through sound_device() (launcher/sound_device.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "launcher/audio_settings.h"
#include "launcher/resampler.h"
#include "launcher/sound_device.h"

struct GameHost;

constexpr uint32_t kAudioInputRate = 32040;
constexpr uint32_t kAudioQueueWindow = 60;

struct AudioStats {
  uint64_t frames_consumed;   // 0   host frames whose output was written
  uint64_t underruns;         // 8   empty-queue spells and overtaken write positions
  uint64_t write_failures;    // 16  failed writes, starts and recovery clears
  uint64_t recoveries;        // 24
  uint64_t dropped_frames;    // 32  always 0
  uint64_t device_reopens;    // 40  always 0
  uint32_t queued;            // 48  play position to write position, frames
  uint32_t safe;              // 52  device write position to write position, frames
  uint32_t peak_queued;       // 56
  uint32_t target;            // 60  queue target, frames
  float rate_ratio;           // 64  drift-correction factor
  float average_latency;      // 68  averaged queue, ms
  int32_t output_rate;        // 72
  uint32_t reserved;          // 76  always 0
};
static_assert(sizeof(AudioStats) == 80);
static_assert(offsetof(AudioStats, queued) == 48 && offsetof(AudioStats, rate_ratio) == 64);
static_assert(offsetof(AudioStats, output_rate) == 72);

// The settings the output keeps from the AudioSettings record it was opened with.
struct AudioCopiedSettings {
  int32_t volume_percent;
  int32_t latency_enabled;  // not read after the copy
  int32_t output_sample_rate;
  int32_t drift_correction_enabled;
  int32_t drift_tolerance_ms;
  int32_t max_rate_adjustment_ppm;
  int32_t averaging_frames;
  int32_t integral_correction_enabled;
  int32_t recovery_enabled;
  int32_t recovery_threshold_ms;
  int32_t realign_on_underrun;
  int32_t clear_on_pause;    // not read after the copy
};

struct AudioOutput {
  SoundHandle device;           // owned
  SoundHandle primary;          // owned; only sets the output format
  SoundHandle ring;             // owned version-8 buffer; present means open
  Resampler resampler;
  uint32_t ring_size;           // bytes, a multiple of 4
  uint32_t write_position;      // bytes
  uint32_t target;              // frames
  uint32_t queue_window[kAudioQueueWindow];
  uint32_t window_index;
  uint32_t window_fill;
  int32_t integral;             // -3600..3600
  uint32_t paused;
  uint32_t playing;
  uint32_t waiting;             // playback starts once half the target is queued
  AudioCopiedSettings settings;
  uint32_t fade_remaining;      // frames
  uint32_t fade_length;         // frames
  uint32_t queue_was_empty;     // counts each empty spell once
  double rate_factor;           // 1.0 when neutral
  char16_t device_name[kAudioDeviceNameSize];
  AudioStats stats;
};

// The enumeration callback's query: by description, by index, or counting (index -1, no text).
struct AudioDeviceQuery {
  int32_t wanted_index;
  int32_t current_index;
  int32_t entries_seen;
  const char16_t* wanted_description;
  char16_t* name;
  uint32_t name_capacity;
  uint8_t guid[16];
  int32_t has_guid;
  int32_t found;
};

// Zero-fills the record.
void audio_out_init(AudioOutput* out);
// Opens from `settings` (closing first); `window` owns the cooperative level (null: desktop).
// Leaves the output paused and waiting; with Enabled 0 succeeds closed. On failure `error`
// (capacity in units) gets the message and code and the record is zero-filled.
int audio_out_open(AudioOutput* out, const AudioSettings* settings, void* window, char16_t* error,
                   uint32_t capacity);
// Stops, releases ring, primary buffer and device, zero-fills the record.
void audio_out_close(AudioOutput* out);
int audio_out_is_open(const AudioOutput* out);
void audio_out_pause(AudioOutput* out);
void audio_out_resume(AudioOutput* out);
void audio_out_flush(AudioOutput* out);
// Frames from the play position to the write position; 0 without a ring or positions.
uint32_t audio_out_queued_frames(AudioOutput* out);
// Silences the whole ring and rewinds it; 1/0.
int audio_out_clear_ring(AudioOutput* out);
// Writes `count` stereo frames at the write position; 1/0.
int audio_out_write_frames(AudioOutput* out, const int16_t* frames, uint32_t count);
// Copies the statistics (zeros for a null output); nothing for a null destination.
void audio_out_get_stats(const AudioOutput* out, AudioStats* stats);
// "%s (DirectSound error 0x%08lX)" with `message` ("Audio error" when null), always terminated.
void audio_out_format_error(char16_t* text, uint32_t capacity, const char16_t* message, uint32_t code);
// Entries the device enumeration reports, the default-device entry included.
int32_t audio_out_device_count();
// 1 when entry `index` exists with a non-empty description, copied into `name`.
int audio_out_device_name(int32_t index, char16_t* name, uint32_t capacity);
// 1 when entry `index` is the system's default device (reported without a device identifier),
// which the device list shows as its own first item.
int audio_out_device_is_default(int32_t index);
// The enumeration callback over an AudioDeviceQuery; non-zero to go on.
int32_t audio_out_enum_callback(const uint8_t* guid, const char16_t* description, const char16_t* module,
                                void* query);

// Reads the device's play and write positions; 0 when they cannot be read.
int audio_out_positions(AudioOutput* out, uint32_t* play, uint32_t* device_write);
// An overtaken write position (1 to 10,000 bytes behind the device's write position around the
// ring) counts an underrun and, with RealignOnUnderrun, jumps to the device's write position.
void audio_out_check_underrun(AudioOutput* out, uint32_t device_write);
// Frames from `from` to the write position around the ring.
uint32_t audio_out_frames_ahead(const AudioOutput* out, uint32_t from);

// Moves the host's queued frames into the ring; with `submit` also measures, realigns and
// corrects. Null host: only the empty-queue watch; no ring: the frames are dropped.
void audio_out_pump(AudioOutput* out, GameHost* host, int submit);
// The pump with the submit pass, once per host frame.
void audio_out_submit(AudioOutput* out, GameHost* host);
// Measures the averaged queue against the target, adjusts the resampling ratio, recovers.
void audio_out_drift_correct(AudioOutput* out);
// Neutral drift state and a reset resampler at the output rate.
void audio_out_reset_averaging(AudioOutput* out);
