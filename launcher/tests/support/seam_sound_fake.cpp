// Tests that link this reach the fake sound device through the audio output's seam.
#include "fake_sound_device.h"

const SoundDeviceCalls* sound_device() { return fake_sound_device_calls(); }
