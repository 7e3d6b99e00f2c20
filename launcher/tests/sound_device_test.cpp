// The sound path of the harness: DirectSound opens on the test machine's null device and
// accepts a looping secondary buffer.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

// Opens the default DirectSound device, fills a quarter-second stereo buffer with silence and
// checks that it reports itself playing once looped. The ASSERTs stop the test before a null
// interface could be used, and the buffer is released before the device that created it.
TEST(SoundHarness, DirectSoundOpensAndPlaysASecondaryBuffer) {
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
  ASSERT_NE(ds, nullptr);
  EXPECT_EQ(ds->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY), DS_OK);

  WAVEFORMATEX fmt = {};
  fmt.wFormatTag = WAVE_FORMAT_PCM;
  fmt.nChannels = 2;
  fmt.nSamplesPerSec = 48000;
  fmt.wBitsPerSample = 16;
  fmt.nBlockAlign = 4;
  // Two channels of two bytes make a 4-byte frame, so this is 192,000 bytes a second and the
  // buffer takes 48,000, or 12,000 frames.
  fmt.nAvgBytesPerSec = 48000 * 4;
  DSBUFFERDESC desc = {};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2;
  desc.dwBufferBytes = fmt.nAvgBytesPerSec / 4;
  desc.lpwfxFormat = &fmt;
  IDirectSoundBuffer* buffer = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);

  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  ASSERT_EQ(buffer->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0), DS_OK);
  ZeroMemory(p1, n1);
  buffer->Unlock(p1, n1, p2, n2);
  EXPECT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  DWORD status = 0;
  EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
  EXPECT_TRUE(status & DSBSTATUS_PLAYING);
  buffer->Stop();
  buffer->Release();
  ds->Release();
}
