// Picture-processor side of the B bus, $2100-$21FF: VRAM, OAM, CGRAM, scroll and mode-7
// latches, fixed colour and the work-RAM port. Neither routine reports through core_fail.
#pragma once
#include <cstdint>

#include "core/static_core.h"

// Answers one B-bus address; 0 for a null record or pointer or an address outside $2100-$21FF.
int ppu_port_read(StaticCore* core, uint16_t address, uint8_t* out);
// Stores the byte in bbus_registers and applies it; 0 for a null record or an address outside.
int ppu_port_write(StaticCore* core, uint16_t address, uint8_t value);
