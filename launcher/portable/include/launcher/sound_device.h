// SoundDeviceCalls: the DirectSound 8 calls the audio output makes, as one table of plain
// functions over opaque handles. Each call gives the platform's 32-bit result code (0 success,
// top bit set failure).
#pragma once
#include <cstdint>

typedef void* SoundHandle;  // a device or a buffer; released with `release`

constexpr uint32_t kSoundOk = 0;
constexpr uint32_t kSoundErrorFail = 0x80004005;        // E_FAIL
constexpr uint32_t kSoundErrorBufferLost = 0x88780096;  // DSERR_BUFFERLOST

constexpr uint32_t kSoundCooperativePriority = 2;       // DSSCL_PRIORITY
constexpr uint32_t kSoundBufferPrimary = 0x1;           // DSBCAPS_PRIMARYBUFFER
constexpr uint32_t kSoundBufferLocSoftware = 0x8;       // DSBCAPS_LOCSOFTWARE
constexpr uint32_t kSoundBufferCtrlFrequency = 0x20;    // DSBCAPS_CTRLFREQUENCY
constexpr uint32_t kSoundBufferCtrlVolume = 0x80;       // DSBCAPS_CTRLVOLUME
constexpr uint32_t kSoundBufferCtrlPositionNotify = 0x100;  // DSBCAPS_CTRLPOSITIONNOTIFY
constexpr uint32_t kSoundBufferGlobalFocus = 0x8000;    // DSBCAPS_GLOBALFOCUS
constexpr uint32_t kSoundBufferGetCurrentPosition2 = 0x10000;  // DSBCAPS_GETCURRENTPOSITION2
constexpr uint32_t kSoundLockEntireBuffer = 0x2;        // DSBLOCK_ENTIREBUFFER
constexpr uint32_t kSoundPlayLooping = 0x1;             // DSBPLAY_LOOPING
constexpr uint32_t kSoundStatusPlaying = 0x1;           // DSBSTATUS_PLAYING
constexpr uint32_t kSoundStatusBufferLost = 0x2;        // DSBSTATUS_BUFFERLOST
constexpr uint16_t kSoundFormatPcm = 1;                 // WAVE_FORMAT_PCM

inline bool sound_failed(uint32_t code) { return (code & 0x80000000u) != 0; }

// The PCM format of a buffer.
struct SoundFormat {
  uint16_t format_tag;
  uint16_t channels;
  uint32_t samples_per_second;
  uint32_t bytes_per_second;
  uint16_t block_align;
  uint16_t bits_per_sample;
};

// A buffer to create: flags, size in bytes (0 for the primary buffer), format or null.
struct SoundBufferRequest {
  uint32_t flags;
  uint32_t bytes;
  const SoundFormat* format;
};

// One enumerated device: its 16-byte GUID (null for the default-device entry), description and
// module name (either may be null). Returns non-zero to go on with the enumeration.
typedef int32_t (*SoundEnumCallback)(const uint8_t* guid, const char16_t* description, const char16_t* module,
                                     void* context);

struct SoundDeviceCalls {
  uint32_t (*enumerate)(SoundEnumCallback callback, void* context);
  // guid: 16 bytes, or null for the default device.
  uint32_t (*create_device)(const uint8_t* guid, SoundHandle* device);
  // window: the owner; null means the desktop window.
  uint32_t (*set_cooperative_level)(SoundHandle device, void* window, uint32_t level);
  uint32_t (*create_buffer)(SoundHandle device, const SoundBufferRequest* request, SoundHandle* buffer);
  uint32_t (*set_format)(SoundHandle primary, const SoundFormat* format);
  // The version-8 interface of a new buffer (a new handle; the first stays owned by the caller).
  uint32_t (*query_buffer8)(SoundHandle buffer, SoundHandle* buffer8);
  uint32_t (*get_current_position)(SoundHandle buffer, uint32_t* play, uint32_t* write);
  uint32_t (*lock)(SoundHandle buffer, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                   void** part2, uint32_t* bytes2, uint32_t flags);
  uint32_t (*unlock)(SoundHandle buffer, void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);
  uint32_t (*play)(SoundHandle buffer, uint32_t reserved, uint32_t priority, uint32_t flags);
  uint32_t (*stop)(SoundHandle buffer);
  uint32_t (*get_status)(SoundHandle buffer, uint32_t* status);
  uint32_t (*restore)(SoundHandle buffer);
  uint32_t (*set_current_position)(SoundHandle buffer, uint32_t position);
  uint32_t (*set_frequency)(SoundHandle buffer, uint32_t frequency);
  uint32_t (*set_volume)(SoundHandle buffer, int32_t volume);
  // Drops one reference of a device or buffer; the references left.
  uint32_t (*release)(SoundHandle handle);
};

// Link-time seam: the table the audio output uses, never null. The program and the Wine tests
// link the DirectSound table (launcher_seams); native tests link a fake.
const SoundDeviceCalls* sound_device();
