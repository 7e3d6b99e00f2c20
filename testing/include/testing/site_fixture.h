// A core on the test cartridge for the surfaces' site tests: each step runs through cpu_step, the
// edition's hooks answer from the recording double, and every bus access is recorded through the
// event hook, which can refuse the n-th one.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/failure.h"
#include "core/step.h"
#include "testing/audio_double.h"
#include "testing/edition_hooks_double.h"
#include "testing/test_core.h"

enum Ctx { E, M0X0, M0X1, M1X0, M1X1 };

// A bus access as the event hook reports it; writes carry their byte, reads carry theirs only
// where the fixture records read data.
struct Access {
  bool write;
  uint32_t address;
  uint8_t data;
  bool operator==(const Access&) const = default;
};

inline void PrintTo(const Access& a, std::ostream* os) {
  char text[32];
  std::snprintf(text, sizeof text, a.write ? "W %06X=%02X" : "R %06X", a.address, a.data);
  *os << text;
}

class SiteFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(core_.get(), nullptr) << core_.message();
    edition_hooks_double_reset();
    core_set_event_hook(core(), &SiteFixture::hook, this, kEventMaskBus);
  }

  StaticCore* core() { return core_.get(); }

  // PB:PC under a context, with S $01F0, D 0 and the given data bank.
  void enter(uint8_t pb, uint16_t pc, Ctx ctx, uint8_t db) {
    core()->pb = pb;
    core()->pc = pc;
    core()->db = db;
    core()->d = 0;
    core()->s = 0x01F0;
    core()->e = ctx == E;
    const bool m8 = ctx == E || ctx == M1X0 || ctx == M1X1, x8 = ctx == E || ctx == M0X1 || ctx == M1X1;
    core()->p = uint8_t((core()->p & ~0x30) | (m8 ? 0x20 : 0) | (x8 ? 0x10 : 0));
  }

  // One step; the event hook's stop request is cleared first.
  int step() {
    core()->stop_requested = 0;
    return cpu_step(core());
  }

  void set16(uint32_t address, uint16_t v) {
    core()->wram[address] = uint8_t(v);
    core()->wram[address + 1] = uint8_t(v >> 8);
  }
  uint16_t wram16(uint32_t address) { return uint16_t(core()->wram[address] | core()->wram[address + 1] << 8); }

  std::vector<Access> take() {
    std::vector<Access> a;
    a.swap(accesses_);
    return a;
  }
  // The n-th bus access from now (1-based) asks the core to stop, which refuses that access.
  void refuse_at(size_t n) { refuse_at_ = accesses_.size() + n; }

  std::string failure() {
    CoreFailureRecord f;
    core_get_failure(core(), &f);
    return f.present ? std::string(f.reason) + " at " + f.location : std::string();
  }

  static int hook(void* user, const CoreEvent* event) {
    auto* self = static_cast<SiteFixture*>(user);
    if (event->type != kEventBusRead && event->type != kEventBusWrite) return 0;
    const bool write = event->type == kEventBusWrite;
    const uint8_t data = write || self->record_read_data_ ? uint8_t(event->data) : uint8_t(0);
    self->accesses_.push_back({write, event->value, data});
    self->places_.push_back(uint32_t(self->core()->pb) << 16 | self->core()->pc);
    return self->accesses_.size() == self->refuse_at_ ? 1 : 0;
  }

  FreshAudioDouble fresh_;
  TestCore core_;
  std::vector<Access> accesses_;
  std::vector<uint32_t> places_;  // PB:PC at each access
  size_t refuse_at_ = 0;
  bool record_read_data_ = false;
};
