// The sound device seam over DirectSound 8. Handles are the interface pointers: the device
// (IDirectSound8), the primary buffer (IDirectSoundBuffer) and the ring (IDirectSoundBuffer8).
#include "launcher/dsound_device.h"

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

#include <cstring>

// The wrappers below view wchar_t strings as char16_t, copy a GUID through a raw 16-byte array and
// swap DWORD with uint32_t. A platform where one of these sizes differs stops compiling here
// instead of passing garbage.
static_assert(sizeof(wchar_t) == sizeof(char16_t) && sizeof(GUID) == 16 && sizeof(DWORD) == 4);

namespace {

// Keeps the bits of the signed HRESULT, so E_FAIL arrives as 0x80004005 and a failure shows as a
// set top bit, not as a negative number.
uint32_t code(HRESULT hr) { return static_cast<uint32_t>(hr); }

IDirectSound8* device_of(SoundHandle h) { return static_cast<IDirectSound8*>(h); }
// The cast converts nothing: the handle must come from query_buffer8, since create_buffer hands
// out the older IDirectSoundBuffer.
IDirectSoundBuffer8* ring_of(SoundHandle h) { return static_cast<IDirectSoundBuffer8*>(h); }

// The zeroed structure leaves cbSize at 0, which says that no extra format bytes follow.
WAVEFORMATEX wave_format(const SoundFormat* f) {
  WAVEFORMATEX w = {};
  w.wFormatTag = f->format_tag;
  w.nChannels = f->channels;
  w.nSamplesPerSec = f->samples_per_second;
  w.nAvgBytesPerSec = f->bytes_per_second;
  w.nBlockAlign = f->block_align;
  w.wBitsPerSample = f->bits_per_sample;
  return w;
}

// Carries two values through the single context pointer of the enumeration. It can live on the
// stack of enumerate because DirectSound makes its callbacks before DirectSoundEnumerateW returns.
struct EnumContext {
  SoundEnumCallback callback;
  void* context;
};

BOOL CALLBACK enum_entry(LPGUID guid, LPCWSTR description, LPCWSTR module, LPVOID context) {
  const EnumContext* c = static_cast<const EnumContext*>(context);
  uint8_t bytes[16];
  // The primary driver's entry has no GUID and is passed on as null. The copied bytes die with
  // this call, so a receiver that wants to keep them must copy them.
  if (guid) std::memcpy(bytes, guid, sizeof bytes);
  return c->callback(guid ? bytes : nullptr, reinterpret_cast<const char16_t*>(description),
                     reinterpret_cast<const char16_t*>(module), c->context)
             ? TRUE
             : FALSE;
}

uint32_t enumerate(SoundEnumCallback callback, void* context) {
  EnumContext c = {callback, context};
  return code(DirectSoundEnumerateW(enum_entry, &c));
}

uint32_t create_device(const uint8_t* guid, SoundHandle* device) {
  GUID g;
  // Copied rather than cast, because a byte array need not be aligned for a GUID. A null guid
  // selects the default device.
  if (guid) std::memcpy(&g, guid, sizeof g);
  IDirectSound8* ds = nullptr;
  HRESULT hr = DirectSoundCreate8(guid ? &g : nullptr, &ds, nullptr);
  *device = SUCCEEDED(hr) ? ds : nullptr;
  return code(hr);
}

uint32_t set_cooperative_level(SoundHandle device, void* window, uint32_t level) {
  // DirectSound wants a window handle here, so the desktop window stands in when there is none.
  HWND owner = window ? static_cast<HWND>(window) : GetDesktopWindow();
  return code(device_of(device)->SetCooperativeLevel(owner, level));
}

uint32_t create_buffer(SoundHandle device, const SoundBufferRequest* request, SoundHandle* buffer) {
  WAVEFORMATEX format = {};
  if (request->format) format = wave_format(request->format);
  DSBUFFERDESC desc = {};
  desc.dwSize = sizeof desc;
  desc.dwFlags = request->flags;
  desc.dwBufferBytes = request->bytes;
  // A primary buffer must be requested without a format; its format is set afterwards through
  // set_format.
  desc.lpwfxFormat = request->format ? &format : nullptr;
  desc.guid3DAlgorithm = GUID_NULL;
  IDirectSoundBuffer* b = nullptr;
  HRESULT hr = device_of(device)->CreateSoundBuffer(&desc, &b, nullptr);
  *buffer = SUCCEEDED(hr) ? b : nullptr;
  return code(hr);
}

uint32_t set_format(SoundHandle primary, const SoundFormat* format) {
  WAVEFORMATEX w = wave_format(format);
  // The primary buffer is held as a plain IDirectSoundBuffer, so ring_of must not be used on it.
  return code(static_cast<IDirectSoundBuffer*>(primary)->SetFormat(&w));
}

uint32_t query_buffer8(SoundHandle buffer, SoundHandle* buffer8) {
  void* b8 = nullptr;
  // Success adds a reference: the old and the new handle then each need a release of their own.
  HRESULT hr = static_cast<IDirectSoundBuffer*>(buffer)->QueryInterface(IID_IDirectSoundBuffer8, &b8);
  *buffer8 = SUCCEEDED(hr) ? b8 : nullptr;
  return code(hr);
}

uint32_t get_current_position(SoundHandle buffer, uint32_t* play, uint32_t* write) {
  DWORD p = 0, w = 0;
  HRESULT hr = ring_of(buffer)->GetCurrentPosition(&p, &w);
  *play = p;
  *write = w;
  return code(hr);
}

// The ring wraps, so a region may come back in two parts. In a ring of 8000 bytes, locking 3000 at
// offset 7000 gives 1000 bytes in part1 and 2000 in part2; without a wrap part2 is null.
uint32_t lock(SoundHandle buffer, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
              uint32_t* bytes2, uint32_t flags) {
  // DWORD is unsigned long, a different type from uint32_t even at equal size, so the counts pass
  // through locals.
  DWORD n1 = 0, n2 = 0;
  *part1 = nullptr;
  *part2 = nullptr;
  HRESULT hr = ring_of(buffer)->Lock(offset, bytes, part1, &n1, part2, &n2, flags);
  *bytes1 = n1;
  *bytes2 = n2;
  return code(hr);
}

// Takes the pointers that lock returned, with the byte counts really written to each part.
uint32_t unlock(SoundHandle buffer, void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
  return code(ring_of(buffer)->Unlock(part1, bytes1, part2, bytes2));
}

uint32_t play(SoundHandle buffer, uint32_t reserved, uint32_t priority, uint32_t flags) {
  return code(ring_of(buffer)->Play(reserved, priority, flags));
}

uint32_t stop(SoundHandle buffer) { return code(ring_of(buffer)->Stop()); }

uint32_t get_status(SoundHandle buffer, uint32_t* status) {
  DWORD s = 0;
  HRESULT hr = ring_of(buffer)->GetStatus(&s);
  *status = s;
  return code(hr);
}

// Brings back the memory of a lost buffer but not its sound, which has to be written again.
uint32_t restore(SoundHandle buffer) { return code(ring_of(buffer)->Restore()); }

uint32_t set_current_position(SoundHandle buffer, uint32_t position) {
  return code(ring_of(buffer)->SetCurrentPosition(position));
}

uint32_t set_frequency(SoundHandle buffer, uint32_t frequency) {
  return code(ring_of(buffer)->SetFrequency(frequency));
}

uint32_t set_volume(SoundHandle buffer, int32_t volume) { return code(ring_of(buffer)->SetVolume(volume)); }

// Returns the remaining reference count, not a result code like the other calls.
uint32_t release(SoundHandle handle) { return static_cast<IUnknown*>(handle)->Release(); }

// The entries are matched by position, so they must follow the member order of SoundDeviceCalls.
// Swapping two with the same signature, such as stop and restore, would still compile.
constexpr SoundDeviceCalls kDirectSound = {
    enumerate, create_device, set_cooperative_level, create_buffer, set_format, query_buffer8,
    get_current_position, lock, unlock, play, stop, get_status, restore, set_current_position,
    set_frequency, set_volume, release,
};

}  // namespace

const SoundDeviceCalls* dsound_device_calls() { return &kDirectSound; }
