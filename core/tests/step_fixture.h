// A StaticCore at power-on from the synthetic cartridge, with the fake surfaces and the step
// hooks' double cleared, and a recorder of the events the core raises.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/failure.h"
#include "core/static_core.h"
#include "testing/fake_surfaces.h"
#include "testing/step_hooks_double.h"
#include "testing/test_core.h"

struct EventRecorder {
  std::vector<CoreEvent> events;
  uint32_t stop_on_type = 0;  // the first event of this type requests a stop
  static int hook(void* user, const CoreEvent* event) {
    auto* self = static_cast<EventRecorder*>(user);
    self->events.push_back(*event);
    return self->stop_on_type != 0 && event->type == self->stop_on_type;
  }
  std::vector<CoreEvent> of_type(uint32_t type) const {
    std::vector<CoreEvent> out;
    for (const auto& e : events)
      if (e.type == type) out.push_back(e);
    return out;
  }
};

// A core created from the canonical synthetic cartridge; tests may patch its private image.
class CoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    test_core_.reset();  // the game's audio instance has one holder at a time
    test_core_.reset(new TestCore);
    ASSERT_NE(test_core_->get(), nullptr) << test_core_->message();
    fake_surfaces_reset();
    step_hooks_double_reset();
  }

  StaticCore* core() const { return test_core_->get(); }
  uint8_t* image() const { return core()->rom; }

  // Native mode at bank:pc with the given M and X; I clear.
  void native(uint8_t bank, uint16_t pc, uint32_t m = 0, uint32_t x = 0) {
    core()->e = 0;
    core()->p = uint8_t(m << 5 | x << 4);
    core()->pb = bank;
    core()->pc = pc;
  }

  void record(uint32_t mask = 0xFF) { core_set_event_hook(core(), &EventRecorder::hook, &events_, mask); }

  std::string last_error() const { return core()->last_error; }
  std::string location() const { return core()->failure.location; }

  std::unique_ptr<TestCore> test_core_;
  EventRecorder events_;
};
