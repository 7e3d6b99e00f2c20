// A freshly created core (power-on state, scheduler not yet started) with the recording
// doubles of the audio bridge and the edition cleared.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/failure.h"
#include "core/static_core.h"
#include "testing/audio_double.h"
#include "testing/edition_double.h"
#include "testing/test_core.h"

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
    test_core_.reset();
    audio_double_reset();
    edition_double_reset();
    test_core_ = std::make_unique<TestCore>();
    ASSERT_NE(test_core_->get(), nullptr) << test_core_->message();
    audio_double_reset();  // forget the reset's acquire
  }

  // The scheduler has started: APU accesses go to the bridge.
  void attach() {
    core()->sched.active = 1;
    core()->apu_route = 1;
  }

  void log_events(EventLog* log, uint32_t mask = kEventMaskBus) {
    core_set_event_hook(core(), &EventLog::hook, log, mask);
  }

  uint8_t& edition_byte(size_t offset) { return reinterpret_cast<uint8_t*>(core())[offset]; }
  // Byte of the core's image copy.
  uint8_t rom(uint32_t offset) const { return test_core_->get()->rom[offset]; }

  StaticCore* core() { return test_core_->get(); }

  std::unique_ptr<TestCore> test_core_;
};
