// The game CPU's 24-bit bus: work RAM, cartridge image, ports, CPU I/O and open bus.
// Every routine returns 1 on success and 0 on failure (already recorded through core_fail,
// or a stop requested through the event hook).
#pragma once
#include <cstdint>
#include <cstring>

#include "core/failure.h"
#include "core/static_core.h"
#include "edition/game_ram.h"

// Work RAM's index of a 24-bit address (banks $7E-$7F, and $0000-$1FFF of banks with bit 6
// clear), or -1.
inline int32_t bus_wram_index(uint32_t address) {
  const uint32_t bank = address >> 16 & 0xFF, offset = address & 0xFFFF;
  if (bank == 0x7E || bank == 0x7F) return int32_t((bank & 1) << 16 | offset);
  if (!(bank & 0x40) && offset < 0x2000) return int32_t(offset);
  return -1;
}

// Work RAM's index of the first byte of a word whose two bytes lie at that index and the next
// (banks $7E-$7F but for offset $FFFF, $0000-$1FFE of banks with bit 6 clear), or -1.
inline int32_t bus_wram_word_index(uint32_t address) {
  const uint32_t bank = address >> 16 & 0xFF, offset = address & 0xFFFF;
  if (!(bank & 0x40)) return offset < 0x1FFF ? int32_t(offset) : -1;
  if ((bank & 0xFE) == 0x7E && offset != 0xFFFF) return int32_t((bank & 1) << 16 | offset);
  return -1;
}

// 1 while no event hook is installed and no stop is requested: a work-RAM access then has no
// effect beyond its count, mdr and the bytes.
inline int bus_quiet(const StaticCore* core) { return !core->event_hook && !core->stop_requested; }

// Every access: one count, mdr (but for the $4000-$43FF reads that leave it), the byte and the
// bus event (and the whole of a null record or output fails).
int bus_read8_routed(StaticCore* core, uint32_t address, uint8_t* out);
int bus_write8_routed(StaticCore* core, uint32_t address, uint8_t value);
// Two byte reads: low byte at the address, high byte at (offset + 1) & $FFFF in the same bank.
int bus_read16_routed(StaticCore* core, uint32_t address, uint16_t* out);
// The routed word read as a value, so that callers keep no output in memory: -1 where it
// answers 0 (the output is then left alone).
int32_t bus_read16_value(StaticCore* core, uint32_t address);

// Work RAM on a quiet bus inline, the rest routed.
inline int bus_read8(StaticCore* core, uint32_t address, uint8_t* out) {
  const int32_t wram = bus_wram_index(address & 0xFFFFFF);
  if (wram < 0 || !core || !out || !bus_quiet(core)) return bus_read8_routed(core, address, out);
  ++core->bus_read_count;
  const uint8_t value = core->wram[wram];
  core->mdr = value;
  *out = value;
  return 1;
}

// Low byte at the address, high byte at (offset + 1) & $FFFF in the same bank. A word inside
// work RAM on a quiet bus is read in one go, with the counts and mdr of the two byte reads.
inline int bus_read16(StaticCore* core, uint32_t address, uint16_t* out) {
  if (!core || !out) return 0;
  const int32_t word = bus_wram_word_index(address);
  if (word >= 0 && bus_quiet(core)) {
    core->bus_read_count += 2;
    uint16_t value;
    std::memcpy(&value, &core->wram[word], sizeof value);  // little-endian, as the record is
    core->mdr = uint8_t(value >> 8);
    *out = value;
    return 1;
  }
  const int32_t value = bus_read16_value(core, address);
  if (value < 0) return 0;
  *out = uint16_t(value);
  return 1;
}

int bus_read24(StaticCore* core, uint32_t address, uint32_t* out);

// Work RAM on a quiet bus inline (but for the player-count word game_ram::kPlayers, which the
// edition may hold at 0), the rest routed.
inline int bus_write8(StaticCore* core, uint32_t address, uint8_t value) {
  const int32_t wram = bus_wram_index(address & 0xFFFFFF);
  if (wram < 0 || uint32_t(wram & ~1) == game_ram::kPlayers || !core || !bus_quiet(core))
    return bus_write8_routed(core, address, value);
  ++core->bus_write_count;
  core->wram[wram] = value;
  core->mdr = value;
  return 1;
}

// Every word write but the quiet work-RAM ones below (and a null record).
int bus_write16_routed(StaticCore* core, uint32_t address, uint16_t value);
int bus_write16_high_first_routed(StaticCore* core, uint32_t address, uint16_t value);

// A word of work RAM that touches no byte of the player-count word game_ram::kPlayers on a
// quiet bus: both bytes, with the counts of the two byte writes and mdr of the last (the low
// byte when the high one goes first). 0 when the word must be routed.
inline int bus_write16_quiet(StaticCore* core, uint32_t address, uint16_t value, int high_first) {
  const int32_t word = bus_wram_word_index(address);
  if (word < 0 || uint32_t(word) - (game_ram::kPlayers - 1) <= 2 || !bus_quiet(core)) return 0;
  core->bus_write_count += 2;
  std::memcpy(&core->wram[word], &value, sizeof value);  // little-endian, as the record is
  core->mdr = high_first ? uint8_t(value) : uint8_t(value >> 8);
  return 1;
}

// Low byte at the address, then the high byte at (offset + 1) & $FFFF in the same bank; a word
// to $2140 is one port-0 write of the APU's IPL model.
inline int bus_write16(StaticCore* core, uint32_t address, uint16_t value) {
  if (core && bus_write16_quiet(core, address, value, 0)) return 1;
  return bus_write16_routed(core, address, value);
}

// High byte at offset + 1 first, then the low byte (read-modify-write write-back order).
inline int bus_write16_high_first(StaticCore* core, uint32_t address, uint16_t value) {
  if (core && bus_write16_quiet(core, address, value, 1)) return 1;
  return bus_write16_high_first_routed(core, address, value);
}

// 1 for the open-bus addresses of banks with bit 6 clear.
int bus_is_open_bus(uint8_t bank, uint16_t offset);
// Register touch masks of the coverage diagnostics; nothing unless they are enabled.
void bus_touch_read(StaticCore* core, uint16_t offset);
void bus_touch_write(StaticCore* core, uint16_t offset);
// The one place work RAM is stored (index 0-$1FFFF): the CPU, DMA and the $2180 port all come
// here. Returns the byte stored, which is 0 for the player-count word's bytes while CenterScreen is in force.
uint8_t bus_wram_store(StaticCore* core, uint32_t index, uint8_t value);
