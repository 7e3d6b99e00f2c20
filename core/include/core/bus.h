// The game CPU's 24-bit bus: work RAM, cartridge image, ports, CPU I/O and open bus.
// Every routine returns 1 on success and 0 on failure (already recorded through core_fail,
// or a stop requested through the event hook).
#pragma once
#include <cstdint>

#include "core/failure.h"
#include "core/static_core.h"

// Work RAM's index of a 24-bit address (banks $7E-$7F, and $0000-$1FFF of banks with bit 6
// clear), or -1.
inline int32_t bus_wram_index(uint32_t address) {
  const uint32_t bank = address >> 16 & 0xFF, offset = address & 0xFFFF;
  if (bank == 0x7E || bank == 0x7F) return int32_t((bank & 1) << 16 | offset);
  if (!(bank & 0x40) && offset < 0x2000) return int32_t(offset);
  return -1;
}

// Every address but work RAM (and the whole of a null record or output).
int bus_read8_routed(StaticCore* core, uint32_t address, uint8_t* out);
int bus_write8_routed(StaticCore* core, uint32_t address, uint8_t value);

// Work RAM inline, the rest routed: one count, mdr, the byte and the bus event.
inline int bus_read8(StaticCore* core, uint32_t address, uint8_t* out) {
  address &= 0xFFFFFF;
  const int32_t wram = bus_wram_index(address);
  if (wram < 0 || !core || !out) return bus_read8_routed(core, address, out);
  ++core->bus_read_count;
  const uint8_t value = core->wram[wram];
  core->mdr = value;
  *out = value;
  return core_emit_bus_event(core, kEventBusRead, address, value);
}

// Low byte at the address, high byte at (offset + 1) & $FFFF in the same bank.
inline int bus_read16(StaticCore* core, uint32_t address, uint16_t* out) {
  if (!core || !out) return 0;
  const uint32_t bank = address & 0xFF0000;
  uint8_t lo, hi;
  if (!bus_read8(core, address, &lo)) return 0;
  if (!bus_read8(core, bank | ((address + 1) & 0xFFFF), &hi)) return 0;
  *out = uint16_t(lo | (hi << 8));
  return 1;
}

int bus_read24(StaticCore* core, uint32_t address, uint32_t* out);

// Work RAM inline (but for the player-count word $1F04-$1F05, which the edition may hold at 0),
// the rest routed.
inline int bus_write8(StaticCore* core, uint32_t address, uint8_t value) {
  address &= 0xFFFFFF;
  const int32_t wram = bus_wram_index(address);
  if (wram < 0 || (wram & ~1) == 0x1F04 || !core) return bus_write8_routed(core, address, value);
  ++core->bus_write_count;
  core->wram[wram] = value;
  core->mdr = value;
  return core_emit_bus_event(core, kEventBusWrite, address, value);
}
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
