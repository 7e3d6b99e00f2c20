// The program's sound goes through DirectSound 8.
#include "launcher/dsound_device.h"

const SoundDeviceCalls* sound_device() { return dsound_device_calls(); }
