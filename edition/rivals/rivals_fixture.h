// A core for the extra rivals' tests: a 20-car table with the two rivals' cars away from the
// player-physics records, a track, the slot-1 model bytes, tiles and palettes in the image, and
// the double of the native runner reset.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/static_core.h"
#include "edition/overlay_sprites.h"
#include "edition/rivals.h"
#include "rival_runner_double.h"
#include "testing/edition_double.h"
#include "testing/edition_fixture.h"

namespace rival_test {

constexpr uint32_t kRecord = 18;
constexpr uint16_t kTrackLength = 0x1000;
constexpr uint16_t kSlot1Choice = 0x0103;  // player 2's own choice: model 3 (and a high byte)

// Car number of the record with index i: i, but cars 2 and 3 swapped with 6 and 9, so that
// the rivals (at records 6 and 9) have a computer car in front of them.
constexpr uint8_t car_of_record(uint32_t i) { return i == 2 ? 6 : i == 6 ? 2 : i == 3 ? 9 : i == 9 ? 3 : uint8_t(i); }
constexpr uint32_t offset_of_car(uint8_t car) {
  return kRecord * (car == 2 ? 6 : car == 6 ? 2 : car == 3 ? 9 : car == 9 ? 3 : car);
}
inline uint32_t field(uint32_t offset, uint32_t f) { return 0x0212 + offset + f; }

struct RivalTest : ::testing::Test {
  EditionFixture core;

  void SetUp() override {
    rival_runner_double_reset();
    edition_double_reset();
    ASSERT_TRUE(core.ok()) << core.message();
    core.set_wram16(0x0200, kTrackLength);
    core.set_wram16(0x0204, 0);
    core.set_wram16(0x0206, kRecord);
    core.set_wram16(0x1E56, 3);
    core.set_wram8(0x1F8F, 2);
    core.set_wram16(0x1FAC, kSlot1Choice);
    for (uint32_t i = 0; i < 20; ++i) {
      const uint32_t o = kRecord * i;
      core.set_wram8(field(o, 0), uint8_t(0xE0 | car_of_record(i)));
      core.set_wram16(field(o, 2), uint16_t(0x0100 * i));
      core.set_wram16(field(o, 7), uint16_t(0x0100 + 0x40 * i));
      core.set_wram8(field(o, 9), 1);
      core.set_wram16(field(o, 10), 0x0400);
    }
    for (uint32_t k = 0; k < 8; ++k) core.set_rom8(0x17DB + k, uint8_t(0x50 + k));
    for (uint32_t b = 0; b < 4 * 3936; ++b) core.set_rom8(0x20000 + b, uint8_t(b * 7 + b / 3936));
    for (uint32_t c = 0; c < 5 * 16; ++c) {
      core.set_rom8(0x412DA + 2 * c, uint8_t(c + 1));
      core.set_rom8(0x412DA + 2 * c + 1, uint8_t(c >> 2));
    }
  }

  void hook(uint32_t pc) const { rival_step_hook(core.get(), pc); }
  RivalState& state() const { return core->edition_rivals; }
  RivalRecord& rival(uint8_t car) const { return core->edition_rivals.rivals[car - 2]; }
  void set_enabled(int on) const { core->edition_rivals.disabled = on ? 0 : 1; }
  // The race set-up and the first rivals' loop, as the first pass of 05:E3CB does them.
  void start_race() const { hook(0x05E3CB); }

  uint16_t car_word(uint8_t car, uint32_t f) const { return core.wram16(field(offset_of_car(car), f)); }
  uint8_t car_byte(uint8_t car, uint32_t f) const { return core.wram8(field(offset_of_car(car), f)); }
  void set_car_word(uint8_t car, uint32_t f, uint16_t v) const { core.set_wram16(field(offset_of_car(car), f), v); }
  void set_car_byte(uint8_t car, uint32_t f, uint8_t v) const { core.set_wram8(field(offset_of_car(car), f), v); }
};

}  // namespace rival_test
