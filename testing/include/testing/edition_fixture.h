// A core for the edition's tests: created from the synthetic cartridge with the audio double,
// with setters for what the edition reads (work RAM, the core's private image copy, where
// tests place presets, names and tables, the CPU registers and the joypad words). Without an
// accepted image no core is created and no edition code runs; a test checks ok() first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/static_core.h"

class EditionFixture {
 public:
  EditionFixture();  // resets the audio double, then creates the core
  ~EditionFixture();
  EditionFixture(const EditionFixture&) = delete;
  EditionFixture& operator=(const EditionFixture&) = delete;

  int ok() const { return core_ != nullptr; }
  const std::string& message() const { return message_; }
  StaticCore* get() const { return core_; }
  StaticCore* operator->() const { return core_; }
  // The record as bytes.
  uint8_t* bytes() const { return reinterpret_cast<uint8_t*>(core_); }

  // WRAM byte and little-endian word at $address (7E:0000-7F:FFFF as 0-$1FFFF).
  void set_wram8(uint32_t address, uint8_t value) const;
  void set_wram16(uint32_t address, uint16_t value) const;
  void set_wram(uint32_t address, const void* data, size_t size) const;
  uint8_t wram8(uint32_t address) const;
  uint16_t wram16(uint32_t address) const;

  // Bytes of the private image copy, by ROM file offset.
  void set_rom8(uint32_t offset, uint8_t value) const;
  void set_rom(uint32_t offset, const void* data, size_t size) const;

  void set_d(uint16_t d) const;
  void set_x(uint16_t x) const;
  void set_y(uint16_t y) const;
  void set_pc(uint8_t bank, uint16_t pc) const;
  // Joypad words 1 and 2, as given by the host and as latched by the automatic read.
  void set_joypads(uint16_t pad1, uint16_t pad2) const;

 private:
  StaticCore* core_ = nullptr;
  std::string message_;
};
