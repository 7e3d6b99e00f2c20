// FakeSoundDevice: sound_device() of the audio tests (seam_sound_fake.cpp). The test lists the enumerated
// devices, sets the play and write cursors, reads back the ring's bytes, fails a chosen call
// with a chosen code and can mark the ring lost; the fake records what the output asked for.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "launcher/sound_device.h"

enum class SoundCall {
  Enumerate, CreateDevice, SetCooperativeLevel, CreatePrimary, CreateRing, SetFormat, QueryBuffer8,
  GetCurrentPosition, Lock, Unlock, Play, Stop, GetStatus, Restore, SetCurrentPosition, SetFrequency,
  SetVolume,
};

struct FakeSoundEntry {
  bool has_guid;
  uint8_t guid[16];
  std::u16string description;
};

struct FakeSoundDevice {
  std::vector<FakeSoundEntry> entries;
  std::map<SoundCall, uint32_t> fail;  // the code a call answers instead of success
  bool lost = false;                   // Lock answers a lost buffer until restored

  uint32_t play_cursor = 0;
  uint32_t write_cursor = 0;
  std::vector<uint8_t> ring;  // the ring's bytes; created at the requested size
  bool playing = false;

  // What the output asked for.
  bool device_created = false;
  bool used_guid = false;
  uint8_t guid[16] = {};
  void* window = nullptr;
  uint32_t cooperative_level = 0;
  SoundBufferRequest primary_request = {};
  SoundFormat primary_format = {};
  SoundBufferRequest ring_request = {};
  SoundFormat ring_format = {};
  uint32_t frequency = 0;
  int32_t volume = 1;
  uint32_t play_flags = 0;
  std::map<SoundCall, int> calls;      // count of each call
  std::vector<uint32_t> lock_offsets;  // offset of each Lock
  int live_handles = 0;                // created and not yet released

  // Reads `count` frames of the ring starting at byte `offset`, wrapping.
  std::vector<int16_t> frames_at(uint32_t offset, uint32_t count) const;
  // Fills the ring with one byte value.
  void fill_ring(uint8_t value);
};

// The fake, reset to one default-device entry and no ring.
FakeSoundDevice& fake_sound_device_reset();
// The fake's table of calls.
const SoundDeviceCalls* fake_sound_device_calls();
