/*
 * Implements the table of sound calls over one file-wide FakeSoundDevice, so that a test and the
 * code it drives work on the same state. Except for release, the calls go through answer(), which
 * counts them and looks up a failure set by the test. Handles are told apart by address:
 * create_buffer gives a first ring handle, and query_buffer8 exchanges it for the one that lock
 * accepts. fake_sound_device_reset() puts the state back to its start between tests.
 */
#include "fake_sound_device.h"

#include <cstring>

namespace {

FakeSoundDevice fake;
// Handles are the addresses of these tags.
char device_tag, primary_tag, first_tag, ring_tag;

// The call is counted even when it is set to fail. The entry in `fail` is not used up, so the call
// keeps failing until the test erases the entry or resets the fake.
uint32_t answer(SoundCall call) {
  ++fake.calls[call];
  auto it = fake.fail.find(call);
  return it == fake.fail.end() ? kSoundOk : it->second;
}

uint32_t enumerate(SoundEnumCallback callback, void* context) {
  uint32_t code = answer(SoundCall::Enumerate);
  if (sound_failed(code)) return code;
  for (const FakeSoundEntry& e : fake.entries) {
    // A callback that returns false ends the listing early, and the result is still kSoundOk.
    if (!callback(e.has_guid ? e.guid : nullptr, e.description.c_str(), u"fake.dll", context)) break;
  }
  return kSoundOk;
}

uint32_t create_device(const uint8_t* guid, SoundHandle* device) {
  *device = nullptr;
  uint32_t code = answer(SoundCall::CreateDevice);
  if (sound_failed(code)) return code;
  fake.device_created = true;
  // A null guid leaves the bytes in fake.guid as they were, so used_guid tells whether they belong
  // to this device.
  fake.used_guid = guid != nullptr;
  if (guid) std::memcpy(fake.guid, guid, sizeof fake.guid);
  ++fake.live_handles;
  *device = &device_tag;
  return kSoundOk;
}

// Window and level are recorded before the answer, so a test sees them even when the call fails.
uint32_t set_cooperative_level(SoundHandle, void* window, uint32_t level) {
  fake.window = window;
  fake.cooperative_level = level;
  return answer(SoundCall::SetCooperativeLevel);
}

uint32_t create_buffer(SoundHandle device, const SoundBufferRequest* request, SoundHandle* buffer) {
  *buffer = nullptr;
  bool primary = (request->flags & kSoundBufferPrimary) != 0;
  // The primary flag decides which call is counted and which failure applies, so a test can fail
  // the ring while the primary buffer still succeeds.
  uint32_t code = answer(primary ? SoundCall::CreatePrimary : SoundCall::CreateRing);
  if (device != &device_tag) return kSoundErrorFail;
  if (sound_failed(code)) return code;
  if (primary) {
    fake.primary_request = *request;
    *buffer = &primary_tag;
  } else {
    fake.ring_request = *request;
    if (request->format) fake.ring_format = *request->format;
    // Filled with 0xAA, so bytes that nobody wrote differ from zeros written as silence.
    fake.ring.assign(request->bytes, 0xAA);
    *buffer = &first_tag;
  }
  ++fake.live_handles;
  return kSoundOk;
}

uint32_t set_format(SoundHandle, const SoundFormat* format) {
  fake.primary_format = *format;
  return answer(SoundCall::SetFormat);
}

uint32_t query_buffer8(SoundHandle buffer, SoundHandle* buffer8) {
  *buffer8 = nullptr;
  uint32_t code = answer(SoundCall::QueryBuffer8);
  // The new handle is live in addition to the first one, so both need a release before
  // live_handles returns to zero.
  if (buffer != &first_tag) return kSoundErrorFail;
  if (sound_failed(code)) return code;
  ++fake.live_handles;
  *buffer8 = &ring_tag;
  return kSoundOk;
}

// Playing does not advance the cursors; they stay where the test or set_current_position put them.
uint32_t get_current_position(SoundHandle, uint32_t* play, uint32_t* write) {
  uint32_t code = answer(SoundCall::GetCurrentPosition);
  if (sound_failed(code)) return code;
  *play = fake.play_cursor;
  *write = fake.write_cursor;
  return kSoundOk;
}

uint32_t lock(SoundHandle buffer, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
              uint32_t* bytes2, uint32_t flags) {
  // Recorded as asked, before any failure and before the entire-buffer flag turns the offset into
  // 0.
  fake.lock_offsets.push_back(offset);
  uint32_t code = answer(SoundCall::Lock);
  if (sound_failed(code)) return code;
  if (fake.lost) return kSoundErrorBufferLost;
  uint32_t size = static_cast<uint32_t>(fake.ring.size());
  if (buffer != &ring_tag) return kSoundErrorFail;
  if (flags & kSoundLockEntireBuffer) {
    offset = 0;
    bytes = size;
  }
  if (offset >= size || bytes > size) return kSoundErrorFail;
  // A region that runs past the end is split. In a ring of 1000 bytes, offset 900 with 300 bytes
  // gives 100 bytes at 900 and 200 at the start; a region that fits gets a null second part of 0
  // bytes.
  uint32_t first = bytes < size - offset ? bytes : size - offset;
  *part1 = fake.ring.data() + offset;
  *bytes1 = first;
  *part2 = first < bytes ? fake.ring.data() : nullptr;
  *bytes2 = bytes - first;
  return kSoundOk;
}

uint32_t unlock(SoundHandle, void*, uint32_t, void*, uint32_t) { return answer(SoundCall::Unlock); }

uint32_t play(SoundHandle, uint32_t, uint32_t, uint32_t flags) {
  uint32_t code = answer(SoundCall::Play);
  if (sound_failed(code)) return code;
  fake.playing = true;
  fake.play_flags = flags;
  return kSoundOk;
}

uint32_t stop(SoundHandle) {
  uint32_t code = answer(SoundCall::Stop);
  if (!sound_failed(code)) fake.playing = false;
  return code;
}

uint32_t get_status(SoundHandle, uint32_t* status) {
  uint32_t code = answer(SoundCall::GetStatus);
  if (sound_failed(code)) return code;
  *status = (fake.playing ? kSoundStatusPlaying : 0) | (fake.lost ? kSoundStatusBufferLost : 0);
  return kSoundOk;
}

// Only the lost mark is cleared; the ring keeps its bytes and the playing state is unchanged.
uint32_t restore(SoundHandle) {
  uint32_t code = answer(SoundCall::Restore);
  if (!sound_failed(code)) fake.lost = false;
  return code;
}

uint32_t set_current_position(SoundHandle, uint32_t position) {
  uint32_t code = answer(SoundCall::SetCurrentPosition);
  if (!sound_failed(code)) fake.play_cursor = fake.write_cursor = position;
  return code;
}

uint32_t set_frequency(SoundHandle, uint32_t frequency) {
  fake.frequency = frequency;
  return answer(SoundCall::SetFrequency);
}

uint32_t set_volume(SoundHandle, int32_t volume) {
  fake.volume = volume;
  return answer(SoundCall::SetVolume);
}

// Returns the handles left on the whole fake, not a count for the handle passed in, and is neither
// counted nor able to fail.
uint32_t release(SoundHandle) { return static_cast<uint32_t>(--fake.live_handles); }

constexpr SoundDeviceCalls kFakeCalls = {
    enumerate, create_device, set_cooperative_level, create_buffer, set_format, query_buffer8,
    get_current_position, lock, unlock, play, stop, get_status, restore, set_current_position,
    set_frequency, set_volume, release,
};

}  // namespace

std::vector<int16_t> FakeSoundDevice::frames_at(uint32_t offset, uint32_t count) const {
  std::vector<int16_t> out(2 * count);
  // A frame is two 16-bit samples, so 4 bytes. In a ring of 1000 bytes, offset 996 with 2 frames
  // reads bytes 996 to 999, then 0 to 3. The ring must not be empty when count is above zero, as
  // the modulo would divide by zero.
  for (uint32_t i = 0; i < 4 * count; ++i) {
    reinterpret_cast<uint8_t*>(out.data())[i] = ring[(offset + i) % ring.size()];
  }
  return out;
}

void FakeSoundDevice::fill_ring(uint8_t value) { std::memset(ring.data(), value, ring.size()); }

FakeSoundDevice& fake_sound_device_reset() {
  // Assigns to the same object, so references from an earlier reset stay valid and show the new
  // state.
  fake = FakeSoundDevice{};
  fake.entries.push_back({false, {}, u"Primary Sound Driver"});
  return fake;
}

const SoundDeviceCalls* fake_sound_device_calls() { return &kFakeCalls; }
