// Legacy IPL model: follows the boot-ROM transfer protocol on APU port 0 from the CPU side and
// copies the uploaded bytes into the record's audio-RAM image, without running S-SMP code.
// Reached only from the bus's detached route.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// One write of `value` to APU port 0; the port 1-3 latches are already stored.
int apu_ipl_port0_write(StaticCore* core, uint8_t value);
// Starts a command: echo, block address from latches 2-3, block or jump by latch 1.
void apu_ipl_start_command(StaticCore* core, uint8_t value);
