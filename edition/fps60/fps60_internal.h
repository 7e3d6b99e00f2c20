// What the 60 FPS mode's files share: the tests of when the scaling applies, the scaling
// patterns, and the helpers of the shard entries.
//
// Files: fps60_flags.cpp (the flags, the request and the switch), fps60_scaling.cpp (the block,
// the patterns and the routines the rivals' native code calls), fps60_entries_00.cpp and
// fps60_entries_05.cpp (the shard entries of banks 00 and 05). The flags and the entries sit
// apart from the scaling routines so that a test linking the doubles of the one group never
// pulls in the other.
#pragma once
#include <cstdint>

#include "core/static_core.h"
#include "edition/game_ram.h"

namespace fps60 {

constexpr uint32_t kNoCar = 20;  // fps60_computer_car_slot: not a computer car

inline uint16_t wram16(const StaticCore* core, uint32_t address) {
  return uint16_t(core->wram[address] | core->wram[address + 1] << 8);
}
inline void set_wram16(StaticCore* core, uint32_t address, uint16_t value) {
  core->wram[address] = uint8_t(value);
  core->wram[address + 1] = uint8_t(value >> 8);
}

// The race screen: the mode is active, the race display is on and no edition menu is open.
inline int in_race(const StaticCore* core) {
  return core->fps60_active && core->hdmaen == 0x7F && !core->edition_menu.menu_open;
}
// The game's frames per loop.
inline uint32_t step(const StaticCore* core) { return wram16(core, game_ram::kLoopFrames); }
inline int step_valid(const StaticCore* core) { return step(core) - 1 < 255; }
// Every scaling applies: the race screen and a step of 1-255.
inline int applies(const StaticCore* core) { return in_race(core) && step_valid(core); }

// The patterns on a remainder slot (any stored value is taken mod 3 first; products in 64 bits).
uint32_t scale_unsigned(uint32_t* slot, uint32_t value, uint32_t step);
int32_t scale_signed(uint32_t* slot, int32_t value, uint32_t step);

// Retires the instruction the caller performed: PC = next (same bank), count + 1; returns 1.
inline int retire(StaticCore* core, uint16_t next) {
  core->pc = next;
  ++core->instructions;
  return 1;
}

// The scaled DEC of the word at bank-00 `address` on `slot`: read, subtract (step + slot) / 3,
// write back high byte first, N and Z, PC = next. 0 after a bus failure (the slot advanced).
int scaled_decrement_at(StaticCore* core, uint16_t address, uint32_t* slot, uint16_t next);

}  // namespace fps60

// The scaled decrements of 00:87F1 (slot 0), 00:B3CA (1) and 00:B3EE (2); 0 without doing
// anything when the scaling does not apply or the slot is 3 or more.
int fps60_scaled_decrement(StaticCore* core, uint16_t address, uint32_t slot, uint16_t next);
// A = the unsigned-scaled A on remainder index 0-3, with its statistics.
void fps60_scale_a(StaticCore* core, uint32_t index);
// Car number 0-19 of the computer car whose car-table record lies at `offset`, or 20 when the
// offset is not one (360 or more, not a multiple of 18, the slot-0 or slot-1 car, a rival, or a
// car number of 20 or more).
uint32_t fps60_computer_car_slot(const StaticCore* core, uint32_t offset);
// Kind 1-3 of the car being run: the car number of the record at game_ram::kSlot1Offset, or 1.
uint32_t fps60_car_kind(const StaticCore* core);
