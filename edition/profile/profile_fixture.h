// A core with the four control presets placed in its image, and records and set-ups to feed it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "edition/profile.h"
#include "host/player_files.h"
#include "testing/edition_fixture.h"

constexpr uint32_t kPlayer1Setup = 0x1F76;
constexpr uint32_t kPlayer2Setup = 0x1F93;

inline std::string bytes_of(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }

// A set-up with the given first control word, name and car.
inline PlayerSetupBlock setup(uint16_t first, const char* name, uint8_t car) {
  PlayerSetupBlock b = {};
  for (uint16_t i = 0; i < 8; ++i) b.controls[i] = static_cast<uint16_t>(first + i);
  std::memcpy(b.name, name, 8);
  b.car = car;
  return b;
}

// The host's default record with another version and option byte, sealed.
inline PlayerProfileRecord record(uint32_t version, uint8_t options) {
  PlayerProfileRecord r;
  player_settings_default(&r);
  r.version = version;
  r.options = options;
  r.hash = player_record_hash(&r);
  return r;
}

struct ProfileTest : ::testing::Test {
  EditionFixture core;

  void SetUp() override {
    ASSERT_TRUE(core.ok()) << core.message();
    core.set_rom(kControlPresetsRom, control_presets, sizeof control_presets);
  }

  // The game's set-up of player 0 or 1 in work RAM (the car in the word 25 bytes on).
  void place_player(uint32_t player, const PlayerSetupBlock& b) const {
    const uint32_t base = player ? kPlayer2Setup : kPlayer1Setup;
    core.set_wram(base, &b, 24);
    core.set_wram16(base + 25, static_cast<uint16_t>(b.car | b.zero << 8));
  }
  PlayerSetupBlock game_player(uint32_t player) const {
    const uint32_t base = player ? kPlayer2Setup : kPlayer1Setup;
    PlayerSetupBlock b = {};
    std::memcpy(&b, &core->wram[base], 24);
    b.car = core.wram8(base + 25);
    b.zero = core.wram8(base + 26);
    return b;
  }

  int read(const PlayerProfileRecord& r) const {
    return profile_record_read(core.get(), reinterpret_cast<const uint8_t*>(&r), sizeof r);
  }
  PlayerProfileRecord written() const {
    PlayerProfileRecord r = {};
    EXPECT_EQ(profile_record_write(core.get(), reinterpret_cast<uint8_t*>(&r), sizeof r), 1);
    return r;
  }
  std::vector<uint8_t> snapshot() const { return std::vector<uint8_t>(core.bytes(), core.bytes() + sizeof(StaticCore)); }
};
