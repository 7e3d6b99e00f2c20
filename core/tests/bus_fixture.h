// A zero-filled StaticCore over a patterned image, with the power-on values the bus and ports
// depend on, and the recording doubles cleared.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/failure.h"
#include "core/static_core.h"
#include "testing/apu_bridge_double.h"
#include "testing/edition_double.h"

// Image byte at offset i: distinct across neighbouring offsets and banks.
inline uint8_t rom_pattern(uint32_t i) { return uint8_t((i * 7) ^ (i >> 8) ^ (i >> 15) ^ 0x5A); }

// Collects the bus events a hook sees; optionally stops at the n-th one.
struct EventLog {
  std::vector<CoreEvent> events;
  size_t stop_at = 0;  // 1-based; 0 never
  static int hook(void* user, const CoreEvent* event) {
    auto* log = static_cast<EventLog*>(user);
    log->events.push_back(*event);
    return log->stop_at != 0 && log->events.size() == log->stop_at;
  }
};

class BusFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    rom_.resize(524288);
    for (uint32_t i = 0; i < rom_.size(); ++i) rom_[i] = rom_pattern(i);
    core_.reset(new StaticCore{});
    core_->rom = rom_.data();
    core_->vram_increment = 1;
    core_->force_blank = 1;
    core_->vtime = 0x01FF;
    core_->apu_port_read[0] = 0xAA;
    core_->apu_port_read[1] = 0xBB;
    edition_double_reset();
    apu_bridge_double_reset();
  }

  // The scheduler has started: APU accesses go to the bridge.
  void attach() {
    core_->sched.active = 1;
    core_->apu_route = 1;
  }

  void log_events(EventLog* log, uint32_t mask = kEventMaskBus) {
    core_set_event_hook(core_.get(), &EventLog::hook, log, mask);
  }

  uint8_t& edition_byte(size_t offset) { return reinterpret_cast<uint8_t*>(core_.get())[offset]; }

  StaticCore* core() { return core_.get(); }

  std::vector<uint8_t> rom_;
  std::unique_ptr<StaticCore> core_;
};
