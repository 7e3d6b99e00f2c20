// An event hook that records what it is given and can act from inside its own call.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/failure.h"

struct HookLog {
  StaticCore* core = nullptr;
  std::vector<CoreEvent> events;
  uint32_t stop_on_type = 0;   // return 1 for this event type
  uint32_t fail_on_type = 0;   // core_fail from inside the hook for this type
  int emit_inside = 0;         // raise an event and read the bus from inside the hook

  static int hook(void* user, const CoreEvent* event) {
    auto* log = static_cast<HookLog*>(user);
    log->events.push_back(*event);
    if (log->emit_inside) {
      core_emit_event(log->core, kEventReset, 1, 0, 1);
      uint8_t byte = 0;
      bus_read8(log->core, 0x7E0000, &byte);
    }
    if (log->fail_on_type == event->type) core_fail(log->core, "hook failure", "HOOK");
    return log->stop_on_type == event->type ? 1 : 0;
  }

  void install(StaticCore* target, uint32_t mask) {
    core = target;
    core_set_event_hook(target, &HookLog::hook, this, mask);
  }
};

