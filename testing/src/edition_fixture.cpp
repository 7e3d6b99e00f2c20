/*
 * Builds a core from the synthetic cartridge for one test and gives the test direct access to its
 * work RAM, ROM, registers and joypads. The constructor creates the core and the destructor
 * destroys it, so pointers into it must not outlive the fixture. Setters write straight into the
 * core's fields, without going through the bus. They are const because they change the core behind
 * the pointer and not the fixture itself; they need a core that was created.
 */
#include "testing/edition_fixture.h"

#include <cstring>

#include "core/static_core_api.h"
#include "testing/audio_double.h"
#include "testing/synthetic_cartridge.h"

namespace {
constexpr uint32_t kRomSize = 524288;
}

EditionFixture::EditionFixture() {
  audio_double_reset();
  const auto image = synthetic_cartridge();
  char msg[256] = "";
  // The buffer starts empty, so message_ stays empty unless creation writes a text into it.
  static_core_create(&core_, image.data(), image.size(), msg, sizeof msg);
  message_ = msg;
}

EditionFixture::~EditionFixture() { static_core_destroy(core_); }

// Addresses wrap at the size of work RAM. The word and block accesses go through here byte by
// byte, so they wrap as well.
void EditionFixture::set_wram8(uint32_t address, uint8_t value) const { core_->wram[address % kWramSize] = value; }

void EditionFixture::set_wram16(uint32_t address, uint16_t value) const {
  set_wram8(address, static_cast<uint8_t>(value));
  set_wram8(address + 1, static_cast<uint8_t>(value >> 8));
}

void EditionFixture::set_wram(uint32_t address, const void* data, size_t size) const {
  for (size_t i = 0; i < size; ++i) set_wram8(static_cast<uint32_t>(address + i), static_cast<const uint8_t*>(data)[i]);
}

uint8_t EditionFixture::wram8(uint32_t address) const { return core_->wram[address % kWramSize]; }

uint16_t EditionFixture::wram16(uint32_t address) const {
  return static_cast<uint16_t>(wram8(address) | wram8(address + 1) << 8);
}

// Offsets wrap at 512 KiB: 524290 lands on byte 2.
void EditionFixture::set_rom8(uint32_t offset, uint8_t value) const { core_->rom[offset % kRomSize] = value; }

void EditionFixture::set_rom(uint32_t offset, const void* data, size_t size) const {
  for (size_t i = 0; i < size; ++i) set_rom8(static_cast<uint32_t>(offset + i), static_cast<const uint8_t*>(data)[i]);
}

void EditionFixture::set_d(uint16_t d) const { core_->d = d; }
void EditionFixture::set_x(uint16_t x) const { core_->x = x; }
void EditionFixture::set_y(uint16_t y) const { core_->y = y; }

void EditionFixture::set_pc(uint8_t bank, uint16_t pc) const {
  core_->pb = bank;
  core_->pc = pc;
}

void EditionFixture::set_joypads(uint16_t pad1, uint16_t pad2) const {
  // Sets the current and the latched word together, so both agree whichever one the code under
  // test reads.
  core_->joypad_words[0] = core_->joypad_latched[0] = pad1;
  core_->joypad_words[1] = core_->joypad_latched[1] = pad2;
}
