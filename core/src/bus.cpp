// The game CPU's bus: routes every access by the fixed LoROM memory map.
#include "core/bus.h"

#include <cstdio>
#include <cstring>

#include "audio/apu_bridge.h"
#include "audio/apu_ipl.h"
#include "core/cpu_io.h"
#include "core/edition_calls.h"
#include "core/failure.h"
#include "core/ppu_ports.h"
#include "edition/edition_state.h"
#include "edition/game_code.h"
#include "edition/game_ram.h"

namespace {

// Image offsets wrap at 512 KB, so bank $10 reads the same bytes as bank $00.
constexpr uint32_t kRomMask = 0x7FFFF;
constexpr uint32_t kRacerNamesStart = 0x6C47B;
constexpr uint32_t kRacerNamesEnd = 0x6C512;

// Coverage diagnostics inside the record.
constexpr size_t kCoverageEnable = 0x60FB9;
constexpr size_t kTouchApuRead = 0x60FBA;
constexpr size_t kTouchApuWrite = 0x60FBB;
constexpr size_t kTouchDmaChannels = 0x60FBC;
constexpr size_t kTouchDmaRegisters = 0x60FBE;
constexpr size_t kTouchIoRead = 0x60FC0;
constexpr size_t kTouchIoWrite = 0x60FC4;
constexpr size_t kTouchPpuRead = 0x60FC8;
constexpr size_t kTouchPpuWrite = 0x60FD0;

inline int low_bank(uint8_t bank) { return (bank & 0x40) == 0; }  // $00-$3F, $80-$BF
inline int is_ppu_port(uint16_t offset) {
  return (offset >= 0x2100 && offset <= 0x213F) || (offset >= 0x2180 && offset <= 0x2183);
}
inline int is_apu_port(uint16_t offset) { return offset >= 0x2140 && offset <= 0x217F; }
inline int is_cpu_io(uint16_t offset) { return offset >= 0x4200 && offset <= 0x43FF; }


template <typename T>
void set_mask_bit(StaticCore* core, size_t field, unsigned bit) {
  // The field is known by its byte offset alone, so the mask is copied out and back instead of
  // being reached through a typed pointer. T(1) gives the shift the full width, which bit 63 of
  // the 64-bit PPU masks needs.
  T mask;
  std::memcpy(&mask, &core_byte_at(core, field), sizeof mask);
  mask = T(mask | (T(1) << bit));
  std::memcpy(&core_byte_at(core, field), &mask, sizeof mask);
}

// Marks one access in the masks, and does nothing while coverage is off. APU mirrors fold onto
// four ports, so $2145 sets bit 1. A DMA offset sets two bits, one for the channel and one for the
// register: $4325 gives channel 2 and register 5. Those two masks are shared by reads and writes.
// Offsets outside the four ranges, such as $2180, leave no mark.
void touch(StaticCore* core, uint16_t offset, size_t ppu_mask, size_t apu_mask, size_t io_mask) {
  if (!core || !core_byte_at(core, kCoverageEnable)) return;
  if (offset >= 0x2100 && offset <= 0x213F) {
    set_mask_bit<uint64_t>(core, ppu_mask, offset - 0x2100);
  } else if (is_apu_port(offset)) {
    set_mask_bit<uint8_t>(core, apu_mask, offset & 3);
  } else if (offset >= 0x4200 && offset <= 0x421F) {
    set_mask_bit<uint32_t>(core, io_mask, offset - 0x4200);
  } else if (offset >= 0x4300 && offset <= 0x437F) {
    set_mask_bit<uint8_t>(core, kTouchDmaChannels, (offset - 0x4300) >> 4);
    set_mask_bit<uint16_t>(core, kTouchDmaRegisters, offset & 0xF);
  }
}

// Image byte at the LoROM offset of bank:offset, after the edition's two substitutions.
uint8_t rom_read(StaticCore* core, uint8_t bank, uint16_t offset) {
  // Bit 7 of the bank is dropped and each bank supplies 32 KB, so $81:8000 and $01:8000 both give
  // image offset 0x8000.
  uint32_t rom = ((uint32_t(bank & 0x7F) << 15) | (offset & 0x7FFF)) & kRomMask;
  // The window depends on the instruction that is running, not just on the address read: the same
  // image byte reads unchanged from other code. Zero means that this pc has no window.
  const uint32_t first = rival_model_window(uint32_t(core->pb) << 16 | core->pc);
  if (first && core->wram[game_ram::kPlayers] == 0 && rom >= first &&
      rom < first + game_code::kRivalModelWindowBytes && !edition_time_trial_active(core))
    rom = rom - game_code::kRivalModelRowsBack + 16 * (core->wram[game_ram::kPlayer2Car] & 3);
  // Tested on the offset as the step above left it. Both ends are inclusive, so the index passed
  // on runs from 0 to 151.
  if (rom >= kRacerNamesStart && rom <= kRacerNamesEnd) return racer_name_rom_byte(rom - kRacerNamesStart);
  return core->rom[rom];
}

// Bit 0 is the top bit of the port's shift word, bit 1 is 0 and the upper six bits come from mdr;
// port 1 also forces bits 2-4 on. With mdr $40 and a set top bit, port 0 reads $41 and port 1
// reads $5D. The word shifts only while the latch is 0, so reads under a held latch repeat the
// first button.
uint8_t joypad_serial_read(StaticCore* core, uint16_t offset) {
  const unsigned port = offset & 1;
  uint8_t value = uint8_t((core->mdr & 0xFC) | (core->joypad_shift[port] >> 15));
  if (port == 1) value |= 0x1C;
  if (core->joypad_latch == 0) core->joypad_shift[port] = uint16_t(core->joypad_shift[port] << 1);
  ++core->joypad_serial_read_count;
  return value;
}

// Lets the access go on unless route v13 is set without v14; then the result of
// core_fail_if_legacy_timing decides, and 0 stops the access.
int retired_apu_guard(StaticCore* core) {
  if (core->retired_route_v13 && !core->retired_route_v14) return core_fail_if_legacy_timing(core);
  return 1;
}

int apu_read(StaticCore* core, uint32_t address, uint16_t offset, uint8_t* out) {
  const uint32_t port = offset & 3;
  ++core->apu_port_read_count;
  if (core->retired_route_v14)
    return core_fail(core,
                     "Version 14 post-$8068 static S-SMP read schedule is not yet joined; APUIO reads fail "
                     "closed rather than fabricating a response.",
                     nullptr);
  if (!retired_apu_guard(core)) return 0;
  // With the scheduler active, the port is read at the current master clock. Otherwise the answer
  // below comes from apu_port_read, which earlier accesses filled.
  if (core->sched.active) {
    uint8_t value = 0;
    if (!apu_port_read(core, core->sched.master_clock, port, &value)) return 0;
    core->apu_port_read[port] = value;
    *out = value;
    return 1;
  }
  // Stands in for the sound processor's ready signal, $AA and $BB, when the upload wait polls port
  // 0. From then on apu_echo makes apu_write return port 0 bytes to the reader. The last condition
  // keeps this from running again while the signal is already in place.
  if (core->apu_route && core->pb == (game_code::kSoundUploadWait >> 16) &&
      core->pc == (game_code::kSoundUploadWait & 0xFFFF) && port == 0 && core->apu_port_written[1] == 0x18 &&
      !(core->apu_port_read[0] == 0xAA && core->apu_port_read[1] == 0xBB)) {
    core->apu_port_read[0] = 0xAA;
    core->apu_port_read[1] = 0xBB;
    core->apu_echo = 1;
  }
  *out = core->apu_port_read[port];
  // The event is sent here because the failure returns before bus_read8_routed would send it.
  if (core->retired_route_v12 && offset == 0x2140 && core->instructions == 400772) {
    core_emit_bus_event(core, kEventBusRead, address, *out);
    return core_fail(core,
                     "Version 12 physically joined execution stopped at the first impossible historical IPL "
                     "acknowledgement: port 0 is still $AA; the old route expected an instantaneous $CC.",
                     "00:EBE7");
  }
  return 1;
}

// The byte is counted and stored before a route is chosen, so apu_port_written holds it even when
// the access then fails.
int apu_write(StaticCore* core, uint16_t offset, uint8_t value) {
  const uint32_t port = offset & 3;
  ++core->apu_port_write_count;
  core->apu_port_written[port] = value;
  if (core->retired_route_v14) return 1;
  if (!retired_apu_guard(core)) return 0;
  if (core->sched.active) return apu_port_write(core, core->sched.master_clock, port, value);
  if (core->apu_route && core->apu_echo) {
    // The game waits to read back what it wrote to port 0, so the byte becomes the next answer
    // there. Other ports are merely stored.
    if (port == 0) {
      core->apu_port_read[0] = value;
      ++core->apu_echo_count;
    }
    return 1;
  }
  if (port != 0) return 1;
  // In a word write to $2140 the low byte gets here before port 1 has its half. It is held until
  // bus_write16_routed has stored both.
  if (core->apu_word_write) {
    core->apu_port0_held = 1;
    core->apu_port0_held_value = value;
    return 1;
  }
  if (core->retired_route_v12) return 1;
  return apu_ipl_port0_write(core, value);
}

// Routes one read; `*mdr_kept` is set for the $4000-$43FF addresses that leave mdr alone.
int route_read(StaticCore* core, uint32_t address, uint8_t* out, int* mdr_kept) {
  const uint8_t bank = uint8_t(address >> 16);
  const uint16_t offset = uint16_t(address);
  const int32_t wram = bus_wram_index(address);
  *mdr_kept = 0;
  // Work RAM is settled first, so the tests below see only addresses for which bus_wram_index gave
  // a negative result.
  if (wram >= 0) {
    *out = core->wram[wram];
    return 1;
  }
  // Upper banks read the image in their lower half too: $40:0000 gives image offset 0.
  if (!low_bank(bank) || offset >= 0x8000) {
    *out = rom_read(core, bank, offset);
    return 1;
  }
  *mdr_kept = offset >= 0x4000 && offset <= 0x43FF;
  if (offset == 0x4016 || offset == 0x4017) {
    *out = joypad_serial_read(core, offset);
    return 1;
  }
  if (is_apu_port(offset)) {
    // Marked before the access, so a read that fails still shows in the coverage.
    bus_touch_read(core, offset);
    return apu_read(core, address, offset, out);
  }
  if (is_ppu_port(offset)) {
    ++core->ppu_port_read_count;
    return ppu_port_read(core, offset, out);
  }
  if (is_cpu_io(offset)) {
    ++core->cpu_io_read_count;
    bus_touch_read(core, offset);
    return cpu_io_read(core, offset, out);
  }
  // Everything left in $2000-$7FFF is the open-bus set.
  ++core->open_bus_read_count;
  *out = core->mdr;
  return 1;
}

}  // namespace

// Answers from the address alone and touches no state. The gaps in the ranges are the PPU, APU,
// joypad and CPU I/O ports; offsets below $2000 or from $8000 up give 0.
int bus_is_open_bus(uint8_t bank, uint16_t offset) {
  if (!low_bank(bank)) return 0;
  return (offset >= 0x2000 && offset <= 0x20FF) || (offset >= 0x2184 && offset <= 0x3FFF) ||
         (offset >= 0x4000 && offset <= 0x4015) || (offset >= 0x4018 && offset <= 0x41FF) ||
         (offset >= 0x4400 && offset <= 0x7FFF);
}

void bus_touch_read(StaticCore* core, uint16_t offset) {
  touch(core, offset, kTouchPpuRead, kTouchApuRead, kTouchIoRead);
}

void bus_touch_write(StaticCore* core, uint16_t offset) {
  touch(core, offset, kTouchPpuWrite, kTouchApuWrite, kTouchIoWrite);
}

// Returns the byte actually stored, which callers must use in place of their own: both kPlayers
// bytes are forced to 0 while edition_center_screen holds. The index wraps at kWramSize.
uint8_t bus_wram_store(StaticCore* core, uint32_t index, uint8_t value) {
  index &= kWramSize - 1;
  if ((index == game_ram::kPlayers || index == game_ram::kPlayers + 1) && edition_center_screen(core)) value = 0;
  core->wram[index] = value;
  return value;
}

// mdr is updated after routing because joypad and open-bus reads need its old value. A failed
// route leaves mdr and `*out` unchanged and sends no event from here, though the read has been
// counted. The event's own result is returned, so a read can still fail after `*out` is written.
int bus_read8_routed(StaticCore* core, uint32_t address, uint8_t* out) {
  if (!core || !out) return 0;
  address &= 0xFFFFFF;
  ++core->bus_read_count;
  uint8_t value = 0;
  int mdr_kept = 0;
  if (!route_read(core, address, &value, &mdr_kept)) return 0;
  if (!mdr_kept) core->mdr = value;
  *out = value;
  return core_emit_bus_event(core, kEventBusRead, address, value);
}

// Gives 0 to $FFFF, or -1 on failure, which no word can equal. The low byte is read first, and the
// high byte wraps inside the bank: $12:FFFF is followed by $12:0000.
int32_t bus_read16_value(StaticCore* core, uint32_t address) {
  if (!core) return -1;
  const uint32_t bank = address & 0xFF0000;
  uint8_t lo, hi;
  if (!bus_read8(core, address, &lo)) return -1;
  if (!bus_read8(core, bank | ((address + 1) & 0xFFFF), &hi)) return -1;
  return lo | hi << 8;
}

int bus_read16_routed(StaticCore* core, uint32_t address, uint16_t* out) {
  if (!core || !out) return 0;
  const int32_t value = bus_read16_value(core, address);
  if (value < 0) return 0;
  *out = uint16_t(value);
  return 1;
}

// Each byte wraps inside the bank, and `*out` is written only once all three have been read. Bytes
// $00, $80, $7E give $7E8000.
int bus_read24(StaticCore* core, uint32_t address, uint32_t* out) {
  if (!core || !out) return 0;
  const uint32_t bank = address & 0xFF0000;
  uint8_t b[3];
  for (uint32_t i = 0; i < 3; ++i)
    if (!bus_read8(core, bank | ((address + i) & 0xFFFF), &b[i])) return 0;
  *out = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16);
  return 1;
}

int bus_write8_routed(StaticCore* core, uint32_t address, uint8_t value) {
  if (!core) return 0;
  address &= 0xFFFFFF;
  const uint8_t bank = uint8_t(address >> 16);
  const uint16_t offset = uint16_t(address);
  ++core->bus_write_count;
  const int32_t wram = bus_wram_index(address);
  if (wram >= 0) {
    // The stored byte replaces the argument, so mdr and the event below report what memory now
    // holds.
    value = bus_wram_store(core, uint32_t(wram), value);
  } else if (!low_bank(bank) || offset >= 0x8000) {
    // A write to the image area is a failure, not ignored; mdr keeps its old value and no write
    // event is sent from here.
    char text[192];
    std::snprintf(text, sizeof text, "Unsupported Version 03 bus write to %02X:%04X.", bank, offset);
    return core_fail(core, text, nullptr);
  } else if (offset == 0x4016) {
    // Writing 1 reloads both shift words from the current buttons; writing 0 lets each serial read
    // move on by one bit.
    core->joypad_latch = value & 1;
    if (core->joypad_latch) {
      core->joypad_shift[0] = core->joypad_words[0];
      core->joypad_shift[1] = core->joypad_words[1];
    }
  } else if (offset == 0x4017) {
    // no effect beyond mdr and the event
  } else if (is_apu_port(offset)) {
    bus_touch_write(core, offset);
    if (!apu_write(core, offset, value)) return 0;
  } else if (is_ppu_port(offset)) {
    ++core->ppu_port_write_count;
    if (!ppu_port_write(core, offset, value)) return 0;
  } else if (is_cpu_io(offset)) {
    ++core->cpu_io_write_count;
    bus_touch_write(core, offset);
    if (!cpu_io_write(core, offset, value)) return 0;
  } else {
    // Nothing is stored, but the byte still reaches mdr, where a later open-bus read finds it.
    ++core->open_bus_write_count;
  }
  core->mdr = value;
  return core_emit_bus_event(core, kEventBusWrite, address, value);
}

// Writes low byte, then high, wrapping inside the bank. A word at $2140 needs more care, since the
// boot loader acts on port 0 and must find port 1 already written. For $01CC, $CC is held, $01
// goes to port 1, and then $CC is handed over.
int bus_write16_routed(StaticCore* core, uint32_t address, uint16_t value) {
  if (!core) return 0;
  const uint32_t bank = address & 0xFF0000;
  const int port0_word = low_bank(uint8_t(bank >> 16)) && (address & 0xFFFF) == 0x2140;
  if (port0_word) {
    core->apu_word_write = 1;
    core->apu_port0_held = 0;
  }
  if (!bus_write8(core, address, uint8_t(value)) ||
      !bus_write8(core, bank | ((address + 1) & 0xFFFF), uint8_t(value >> 8))) {
    // The flags must not outlive the word, or a later single write to port 0 would be held and not
    // delivered.
    if (port0_word) {
      core->apu_word_write = 0;
      core->apu_port0_held = 0;
    }
    return 0;
  }
  if (!port0_word) return 1;
  // Copied before the flags are cleared. It is 0 when apu_write dealt with port 0 itself, as with
  // an active scheduler or the echo.
  const int held = core->apu_port0_held;
  core->apu_word_write = 0;
  core->apu_port0_held = 0;
  if (held && !core->retired_route_v12 && !core->retired_route_v13 && !core->retired_route_v14)
    return apu_ipl_port0_write(core, core->apu_port0_held_value);
  return 1;
}

// With the high byte first, port 1 is stored before port 0 is written, so a word at $2140 needs no
// holding. mdr ends with the low byte.
int bus_write16_high_first_routed(StaticCore* core, uint32_t address, uint16_t value) {
  if (!core) return 0;
  const uint32_t bank = address & 0xFF0000;
  if (!bus_write8(core, bank | ((address + 1) & 0xFFFF), uint8_t(value >> 8))) return 0;
  return bus_write8(core, address, uint8_t(value));
}
