// The DirectSound 8 table of the sound device seam.
#pragma once
#include "launcher/sound_device.h"

// The table over DirectSoundEnumerateW, DirectSoundCreate8 and the device and buffer
// interfaces.
const SoundDeviceCalls* dsound_device_calls();
