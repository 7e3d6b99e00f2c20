// Sound driver A as the game uploads it. The game's power-on code decompresses the driver into
// work RAM and hands it to the S-SMP boot loader through the APU ports; this runs that code,
// translated, on a core whose scheduler stays inactive, so the bus passes every port-0 write to
// the legacy IPL model, which collects the uploaded bytes in the core's audio-RAM image.
#pragma once
#include <cstddef>
#include <cstdint>

// One byte the uploaded driver must hold.
struct AramByte {
  uint16_t address;
  uint8_t value;
};

// What a finished upload must show, and how long it may take.
struct DriverUpload {
  uint16_t jump_address;   // the address the upload ends with
  const AramByte* telling;
  size_t telling_count;
  uint64_t step_budget;    // instructions from reset
};

// Driver A: entered at $0800, its first and last instructions in place, at most 50,000,000 steps.
extern const DriverUpload kDriverAUpload;

// Creates a core from the image (which the linked digest must accept), steps it from reset
// until the boot loader has received the jump command and checks the result against `want`.
// 1 with the 65,536 bytes of audio RAM in `aram`; else 0 with the reason in `msg` (0 without
// a message buffer).
int driver_upload_extract(const uint8_t* image, size_t size, const DriverUpload* want, uint8_t* aram, char* msg,
                          size_t cap);
