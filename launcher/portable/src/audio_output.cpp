// AudioOutput: opening and closing the device, the ring's states, queue measures, writes,
// error texts and the device list.
#include "launcher/audio_output.h"

#include <cstdio>
#include <cstring>

#include "launcher/audio_settings.h"
#include "launcher/text16.h"

namespace {

// One stereo frame is two 16-bit samples, 2 * 2 = 4 bytes. Ring positions are bytes and queue
// measures are frames, so this is the factor between them.
constexpr uint32_t kFrameBytes = 4;
// How far past the write position the device's write cursor may be and still count as having
// overtaken it. A larger distance around the ring is read as the normal case, where the queue is
// still ahead of the device.
constexpr uint32_t kUnderrunWindowBytes = 10000;
constexpr uint32_t kRingFlags = kSoundBufferGetCurrentPosition2 | kSoundBufferGlobalFocus |
                                kSoundBufferCtrlPositionNotify | kSoundBufferCtrlVolume |
                                kSoundBufferCtrlFrequency | kSoundBufferLocSoftware;
// Compilation stops if a flag constant or the combination above changes the value.
static_assert(kRingFlags == 0x181A8);
constexpr uint32_t kErrorTextUnits = 384;
constexpr char16_t kDefaultDeviceName[] = u"Default Windows audio device";

// Equal texts, compared on at most the units a DeviceName holds.
bool same_device_name(const char16_t* a, const char16_t* b) {
  // At most kAudioDeviceNameSize - 1 units are compared, the last place being for the terminator.
  // A longer description therefore still matches a setting that holds its cut-off start.
  for (uint32_t i = 0; i + 1 < kAudioDeviceNameSize; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Queue target in output frames: (latency when enabled + safety buffer) ms at the output rate.
uint32_t queue_target(const AudioSettings* s) {
  // The sum and the product are formed in 64 bits, so neither can overflow before the clamp. With
  // latency off, a 90 ms safety buffer at 48000 Hz gives 90 * 48000 / 1000 = 4320 frames.
  int64_t ms = static_cast<int64_t>(s->latency_enabled ? s->latency_ms : 0) + s->safety_buffer_ms;
  int64_t frames = ms * s->output_sample_rate / 1000;
  return frames < 0 ? 0 : (frames > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(frames));
}

// Twice the target in bytes: at least 64 KiB, else up to the next 64 KiB; a multiple of 4.
uint32_t ring_size_for(uint32_t target) {
  // Twice the frames at 4 bytes each. A target of 4320 gives 34560 and is raised to 65536; a
  // target of 12480 gives 99840 and is rounded up to 131072.
  uint32_t size = target * 8u;
  if (size < 65536u) {
    size = 65536u;
  } else if (size <= 268369920u) {
    size = (size + 65535u) & ~65535u;
  }
  if (size < 4u) size = 4u;
  // 268435455 is the largest buffer size DirectSound accepts. The mask below then brings it down
  // to 268435452, so that the ring holds whole frames.
  if (size > 268435455u) size = 268435455u;
  return size & ~3u;
}

// The output keeps its own copy; values that would overrun the queue window or the sample
// range are brought into range.
void copy_settings(AudioOutput* out, const AudioSettings* s) {
  AudioCopiedSettings* c = &out->settings;
  c->volume_percent = clamp(s->volume_percent, 0, 100);
  c->latency_enabled = s->latency_enabled;
  c->output_sample_rate = s->output_sample_rate;
  c->drift_correction_enabled = s->drift_correction_enabled;
  c->drift_tolerance_ms = s->drift_tolerance_ms;
  c->max_rate_adjustment_ppm = s->max_rate_adjustment_ppm;
  c->averaging_frames = clamp(s->averaging_frames, 1, static_cast<int32_t>(kAudioQueueWindow));
  c->integral_correction_enabled = s->integral_correction_enabled;
  c->recovery_enabled = s->recovery_enabled;
  c->recovery_threshold_ms = s->recovery_threshold_ms;
  c->realign_on_underrun = s->realign_on_underrun;
  c->clear_on_pause = s->clear_on_pause;
  // Milliseconds become output frames: 20 ms at 48000 Hz is 960. The pump counts this many frames
  // down while it raises the gain from zero to the set volume.
  int64_t fade = static_cast<int64_t>(s->output_sample_rate) * s->resume_fade_ms / 1000;
  out->fade_length = fade < 0 ? 0 : (fade > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(fade));
}

void release(SoundHandle* handle) {
  // Null handles are skipped and the handle is cleared afterwards, so releasing twice does nothing
  // the second time.
  if (*handle) sound_device()->release(*handle);
  *handle = nullptr;
}

// A call that succeeded must also have handed out its handle.
uint32_t created(uint32_t code, const SoundHandle* handle) {
  // The handle comes in by pointer because callers make the device call inside the argument list;
  // it is read only here, after that call has filled it.
  return sound_failed(code) ? code : (*handle ? code : kSoundErrorFail);
}

// The failing step of an open: its message and the device's code.
struct OpenFailure {
  const char16_t* message;
  uint32_t code;
};

// Steps 5-14 of an open; a null message on success.
OpenFailure open_device(AudioOutput* out, const AudioSettings* s, void* window) {
  const SoundDeviceCalls* dev = sound_device();
  text16_copy(out->device_name, kAudioDeviceNameSize, kDefaultDeviceName);
  AudioDeviceQuery query = {};
  if (s->device_name[0]) {
    // The index plays no part while a wanted description is set, because the callback then
    // compares texts only.
    query.wanted_index = -1;
    query.wanted_description = s->device_name;
    dev->enumerate(audio_out_enum_callback, &query);
    // A saved device that is no longer present leaves the default name in place and the GUID below
    // null.
    if (query.found) text16_copy(out->device_name, kAudioDeviceNameSize, s->device_name);
  }
  // DirectSound opens its default device for a null GUID, so a missing device falls back to that
  // one instead of failing the open.
  const uint8_t* guid = query.found && query.has_guid ? query.guid : nullptr;

  uint32_t code = created(dev->create_device(guid, &out->device), &out->device);
  if (sound_failed(code)) return {u"Unable to open the selected audio device", code};
  // DirectSound lets a program set the primary buffer's format only at priority level or above, so
  // this must come before set_format.
  code = dev->set_cooperative_level(out->device, window, kSoundCooperativePriority);
  if (sound_failed(code)) return {u"Unable to configure the audio device", code};

  // DirectSound requires a size of 0 and no format when a primary buffer is created; the format
  // follows in its own call.
  SoundBufferRequest primary = {kSoundBufferPrimary | kSoundBufferCtrlVolume, 0, nullptr};
  code = created(dev->create_buffer(out->device, &primary, &out->primary), &out->primary);
  if (sound_failed(code)) return {u"Unable to create the primary audio buffer", code};
  uint32_t rate = static_cast<uint32_t>(s->output_sample_rate);
  SoundFormat format = {kSoundFormatPcm, 2, rate, rate * kFrameBytes, kFrameBytes, 16};
  code = dev->set_format(out->primary, &format);
  if (sound_failed(code)) return {u"Unable to set the selected stereo output rate", code};

  out->target = queue_target(s);
  out->ring_size = ring_size_for(out->target);
  SoundBufferRequest ring = {kRingFlags, out->ring_size, &format};
  // Only a stepping stone to the DirectSound 8 interface. It is released on both outcomes of the
  // query, and out->ring is the handle that stays. Handles already stored in `out` are left for
  // audio_out_open to release on failure.
  SoundHandle first = nullptr;
  code = created(dev->create_buffer(out->device, &ring, &first), &first);
  if (sound_failed(code)) {
    release(&first);
    return {u"Unable to create the playback ring buffer", code};
  }
  code = created(dev->query_buffer8(first, &out->ring), &out->ring);
  release(&first);
  if (sound_failed(code)) return {u"Unable to initialize DirectSound 8 playback", code};

  // Zero means no attenuation in DirectSound. The user's volume is applied to the samples in the
  // pump instead.
  dev->set_volume(out->ring, 0);
  dev->set_frequency(out->ring, rate);
  // Fills the ring with silence and puts the play cursor and the write position at 0 before
  // anything can be played.
  if (!audio_out_clear_ring(out)) return {u"Unable to clear the playback ring buffer", kSoundErrorFail};
  return {nullptr, kSoundOk};
}

}  // namespace

// Fresh memory must pass through here before the first open, because audio_out_open starts with
// audio_out_close, which stops and releases every handle it finds set. Calling it on an open
// output would lose the handles without releasing them.
void audio_out_init(AudioOutput* out) {
  if (out) std::memset(out, 0, sizeof *out);
}

int audio_out_open(AudioOutput* out, const AudioSettings* settings, void* window, char16_t* error,
                   uint32_t capacity) {
  if (error && capacity > 0) error[0] = 0;
  if (!out || !settings) return 0;
  // Closing wipes the whole structure, so it has to come before the settings are copied in.
  audio_out_close(out);
  copy_settings(out, settings);
  // Disabled audio counts as success, but there is no ring; audio_out_is_open tells the two
  // results apart.
  if (!settings->enabled) return 1;

  OpenFailure failure = open_device(out, settings, window);
  if (failure.message) {
    audio_out_format_error(error, capacity, failure.message, failure.code);
    // Releases whatever the completed steps had created and clears the copied settings too.
    audio_out_close(out);
    return 0;
  }
  out->write_position = 0;
  double rate = out->settings.output_sample_rate;
  resampler_set_ratio(&out->resampler, kAudioInputRate, rate);
  resampler_set_mode(&out->resampler, static_cast<uint32_t>(settings->resampler_mode));
  resampler_reset(&out->resampler);
  // Opening does not start the sound. audio_out_resume must clear the pause, and with too little
  // queued the pump then starts playback once half the target is reached, 2160 frames for a target
  // of 4320.
  out->paused = 1;
  out->waiting = 1;
  out->rate_factor = 1.0;
  out->fade_remaining = out->fade_length;
  out->stats.target = out->target;
  out->stats.output_rate = out->settings.output_sample_rate;
  out->stats.rate_ratio = 1.0f;
  return 1;
}

void audio_out_close(AudioOutput* out) {
  if (!out) return;
  // The ring is stopped first, then the handles go in the reverse order of their creation.
  if (out->ring) sound_device()->stop(out->ring);
  release(&out->ring);
  release(&out->primary);
  release(&out->device);
  std::memset(out, 0, sizeof *out);
}

int audio_out_is_open(const AudioOutput* out) { return out && out->ring ? 1 : 0; }

void audio_out_pause(AudioOutput* out) {
  if (!out || !out->ring || out->paused) return;
  // A failed stop leaves both flags as they were, since the ring may still be playing. A
  // successful one keeps the queued data, which audio_out_resume measures again.
  if (sound_failed(sound_device()->stop(out->ring))) return;
  out->paused = 1;
  out->playing = 0;
}

// A failed start leaves the output waiting, so the next pump tries again.
void audio_out_resume(AudioOutput* out) {
  if (!out || !out->ring || !out->paused) return;
  out->paused = 0;
  uint32_t queued = audio_out_queued_frames(out);
  out->fade_remaining = out->fade_length;
  // Starting with less than half the target would soon run dry, so the start is left to the pump,
  // which checks the same limit after each drain.
  if (queued < out->target / 2) {
    out->waiting = 1;
    return;
  }
  if (sound_failed(sound_device()->play(out->ring, 0, 0, kSoundPlayLooping))) {
    ++out->stats.write_failures;
    out->waiting = 1;
    return;
  }
  out->playing = 1;
  out->waiting = 0;
}

void audio_out_flush(AudioOutput* out) {
  if (!out || !out->ring) return;
  // Stopped before clearing, so playback cannot go on through a ring that is being emptied. The
  // pause state is untouched; unless paused, the pump restarts playback after refilling to half
  // the target.
  sound_device()->stop(out->ring);
  out->playing = 0;
  audio_out_clear_ring(out);
  out->waiting = 1;
  out->queue_was_empty = 0;
  audio_out_reset_averaging(out);
  out->stats.queued = 0;
}

int audio_out_positions(AudioOutput* out, uint32_t* play, uint32_t* device_write) {
  *play = 0;
  *device_write = 0;
  // Both result pointers must be valid, as they are zeroed before this check. Every failure leaves
  // both positions at 0.
  if (!out || !out->ring) return 0;
  if (sound_failed(sound_device()->get_current_position(out->ring, play, device_write))) {
    *play = 0;
    *device_write = 0;
    return 0;
  }
  return 1;
}

// Distance in frames from a byte position forward to the write position, around the ring's end. In
// a ring of 65536 with the write position at 1000, a start of 65000 gives 1536 bytes, or 384
// frames. Equal positions count as empty.
uint32_t audio_out_frames_ahead(const AudioOutput* out, uint32_t from) {
  uint32_t w = out->write_position;
  return (w >= from ? w - from : w + out->ring_size - from) / kFrameBytes;
}

// Returns 0 both for an empty queue and when the device gives no positions.
uint32_t audio_out_queued_frames(AudioOutput* out) {
  uint32_t play, device_write;
  if (!audio_out_positions(out, &play, &device_write)) return 0;
  return audio_out_frames_ahead(out, play);
}

// "Behind" is measured around the ring, so an overtaking across the ring's end is seen too.
void audio_out_check_underrun(AudioOutput* out, uint32_t device_write) {
  if (out->ring_size == 0) return;
  // With a ring of 65536 and the write position at 65000, a device cursor at 500 is 1036 bytes
  // behind and counts as an underrun. A cursor at 60000 gives 60536, outside the window, which
  // means data is still queued.
  uint32_t behind = (device_write % out->ring_size + out->ring_size - out->write_position) % out->ring_size;
  if (behind < 1 || behind > kUnderrunWindowBytes) return;
  ++out->stats.underruns;
  // Moves the next write to the device's write cursor, the first place DirectSound allows new
  // data. Without this setting the write position stays where it is and only the counter changes.
  if (out->settings.realign_on_underrun) out->write_position = device_write % out->ring_size;
}

int audio_out_clear_ring(AudioOutput* out) {
  if (!out || !out->ring) return 0;
  const SoundDeviceCalls* dev = sound_device();
  uint32_t status = 0;
  if (sound_failed(dev->get_status(out->ring, &status))) return 0;
  // A lost buffer has no memory to lock until it has been restored.
  if ((status & kSoundStatusBufferLost) && sound_failed(dev->restore(out->ring))) return 0;
  void* p1 = nullptr;
  void* p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  if (sound_failed(dev->lock(out->ring, 0, out->ring_size, &p1, &n1, &p2, &n2, kSoundLockEntireBuffer))) return 0;
  if (p1) std::memset(p1, 0, n1);
  if (p2) std::memset(p2, 0, n2);
  if (sound_failed(dev->unlock(out->ring, p1, n1, p2, n2))) return 0;
  if (sound_failed(dev->set_current_position(out->ring, 0))) return 0;
  // Must match the play cursor just set to 0, or the queue measures would count silence as queued
  // sound.
  out->write_position = 0;
  return 1;
}

int audio_out_write_frames(AudioOutput* out, const int16_t* frames, uint32_t count) {
  if (!out || !out->ring || !frames || count == 0) return 0;
  uint32_t bytes = count * kFrameBytes;
  // The division catches counts whose byte size wrapped in the line above. A block larger than the
  // ring is refused whole, not cut.
  if (count > UINT32_MAX / kFrameBytes || bytes > out->ring_size) return 0;
  const SoundDeviceCalls* dev = sound_device();
  uint32_t play, device_write;
  // Comes before the lock because a realignment moves the write position that the lock uses.
  if (audio_out_positions(out, &play, &device_write)) audio_out_check_underrun(out, device_write);

  void* p1 = nullptr;
  void* p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  uint32_t code = dev->lock(out->ring, out->write_position, bytes, &p1, &n1, &p2, &n2, 0);
  // One restore and one more try; a second failure drops the block and leaves the write position
  // alone.
  if (code == kSoundErrorBufferLost) {
    uint32_t status = 0;
    if (sound_failed(dev->get_status(out->ring, &status))) return 0;
    if ((status & kSoundStatusBufferLost) && sound_failed(dev->restore(out->ring))) return 0;
    code = dev->lock(out->ring, out->write_position, bytes, &p1, &n1, &p2, &n2, 0);
  }
  if (sound_failed(code)) return 0;
  const uint8_t* src = reinterpret_cast<const uint8_t*>(frames);
  // A span crossing the ring's end comes back in two parts. Writing 1000 bytes at 65000 in a ring
  // of 65536 puts 536 bytes in the first and 464 in the second, and the write position becomes
  // 464. The minimums keep the copies within both the source and the locked parts.
  uint32_t first = n1 < bytes ? n1 : bytes;
  if (p1) std::memcpy(p1, src, first);
  uint32_t second = n2 < bytes - first ? n2 : bytes - first;
  if (p2) std::memcpy(p2, src + first, second);
  if (sound_failed(dev->unlock(out->ring, p1, n1, p2, n2))) return 0;
  out->write_position = (out->write_position + bytes) % out->ring_size;
  return 1;
}

void audio_out_get_stats(const AudioOutput* out, AudioStats* stats) {
  if (!stats) return;
  if (out) {
    *stats = out->stats;
  } else {
    std::memset(stats, 0, sizeof *stats);
  }
}

void audio_out_format_error(char16_t* text, uint32_t capacity, const char16_t* message, uint32_t code) {
  if (!text || capacity == 0) return;
  // The text is always 31 characters, as the code prints as eight hex digits, so both 40-unit
  // buffers hold it with its terminator.
  char narrow[40];
  std::snprintf(narrow, sizeof narrow, " (DirectSound error 0x%08lX)", static_cast<unsigned long>(code));
  char16_t suffix[40];
  size_t n = 0;
  for (; narrow[n]; ++n) suffix[n] = static_cast<char16_t>(narrow[n]);
  suffix[n] = 0;
  char16_t full[kErrorTextUnits];
  text16_copy(full, kErrorTextUnits, message ? message : u"Audio error");
  text16_append(full, kErrorTextUnits, suffix);
  text16_copy(text, capacity, full);
}

int32_t audio_out_enum_callback(const uint8_t* guid, const char16_t* description, const char16_t* module,
                                void* query) {
  AudioDeviceQuery* q = static_cast<AudioDeviceQuery*>(query);
  if (!q) return 0;
  // Counts each entry offered, matched or not; audio_out_device_count depends on that. Returning 1
  // asks DirectSound for the next entry and 0 ends the enumeration.
  ++q->entries_seen;
  if (q->found) {
    ++q->current_index;
    return 1;
  }
  // A wanted description takes precedence over the index, and an entry without a description
  // cannot match it.
  bool wanted = q->wanted_description ? description && same_device_name(description, q->wanted_description)
                                      : q->current_index == q->wanted_index;
  if (!wanted) {
    ++q->current_index;
    return 1;
  }
  text16_copy(q->name, q->name_capacity, description);
  // DirectSound lists its default device without a GUID, so has_guid staying 0 is what
  // audio_out_device_is_default looks for.
  if (guid) {
    std::memcpy(q->guid, guid, sizeof q->guid);
    q->has_guid = 1;
  } else {
    std::memset(q->guid, 0, sizeof q->guid);
    q->has_guid = 0;
  }
  q->found = 1;
  if (q->wanted_description || q->name) return 0;
  ++q->current_index;
  return 1;
}

int32_t audio_out_device_count() {
  AudioDeviceQuery query = {};
  // The index counts up from 0, so -1 matches nothing and the enumeration runs through to the end.
  query.wanted_index = -1;
  sound_device()->enumerate(audio_out_enum_callback, &query);
  return query.entries_seen;
}

int audio_out_device_is_default(int32_t index) {
  AudioDeviceQuery query = {};
  query.wanted_index = index;
  sound_device()->enumerate(audio_out_enum_callback, &query);
  return query.found && !query.has_guid ? 1 : 0;
}

int audio_out_device_name(int32_t index, char16_t* name, uint32_t capacity) {
  if (!name || capacity == 0) return 0;
  name[0] = 0;
  AudioDeviceQuery query = {};
  query.wanted_index = index;
  query.name = name;
  query.name_capacity = capacity;
  sound_device()->enumerate(audio_out_enum_callback, &query);
  // An index past the end, or a matching entry with an empty description, returns 0 with an empty
  // name.
  return query.found && name[0] ? 1 : 0;
}
