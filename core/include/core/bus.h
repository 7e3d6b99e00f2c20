// The game CPU's 24-bit bus: work RAM, cartridge image, ports, CPU I/O and open bus.
// Every routine returns 1 on success and 0 on failure (already recorded through core_fail,
// or a stop requested through the event hook).
#pragma once
#include <cstdint>

#include "core/static_core.h"

int bus_read8(StaticCore* core, uint32_t address, uint8_t* out);
// Low byte at the address, high byte at (offset + 1) & $FFFF in the same bank.
int bus_read16(StaticCore* core, uint32_t address, uint16_t* out);
int bus_read24(StaticCore* core, uint32_t address, uint32_t* out);
int bus_write8(StaticCore* core, uint32_t address, uint8_t value);
int bus_write16(StaticCore* core, uint32_t address, uint16_t value);
// High byte at offset + 1 first, then the low byte (read-modify-write write-back order).
int bus_write16_high_first(StaticCore* core, uint32_t address, uint16_t value);
// 1 for the open-bus addresses of banks with bit 6 clear.
int bus_is_open_bus(uint8_t bank, uint16_t offset);
// Register touch masks of the coverage diagnostics; nothing unless they are enabled.
void bus_touch_read(StaticCore* core, uint16_t offset);
void bus_touch_write(StaticCore* core, uint16_t offset);
// The one place work RAM is stored (index 0-$1FFFF): the CPU, DMA and the $2180 port all come
// here. Returns the byte stored, which is 0 for $1F04/$1F05 while CenterScreen is in force.
uint8_t bus_wram_store(StaticCore* core, uint32_t index, uint8_t value);
