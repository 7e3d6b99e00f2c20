/*
 * Records failures in the core and passes events to the host's hook. core_fail fills the failure
 * record and the last error text, then emits a failure event through the same path as other
 * events: core_emit_event builds it and deliver filters it by hook, mask and re-entry. A non-zero
 * answer from the hook sets stop_requested, which is not cleared here. core_fail returns 0, so
 * callers can fail and return in one statement.
 */
#include "core/failure.h"

#include <cstdio>
#include <cstring>

namespace {

void build_event(const StaticCore* core, CoreEvent* event, uint32_t type, uint32_t value, uint8_t data,
                 uint8_t flag) {
  std::memset(event, 0, sizeof *event);
  event->type = type;
  event->value = value;
  event->instructions = core->instructions;
  // The scheduler's clock counts while it is active; otherwise the copy in the core is used.
  const uint64_t clock = core->sched.active ? core->sched.master_clock : core->master_clock_copy;
  event->master_clock = clock;
  event->master_clock2 = clock;
  event->cpu_cycles = core->sched.cpu_cycles;
  event->data = data;
  event->flag = flag;
}

uint32_t mask_bit(uint32_t type) {
  switch (type) {
    case kEventReset: return kEventMaskReset;
    case kEventBeforeInstruction:
    case kEventAfterInstruction: return kEventMaskInstruction;
    case kEventBusRead:
    case kEventBusWrite: return kEventMaskBus;
    case kEventFrameEnd: return kEventMaskFrameEnd;
    case kEventFailure: return kEventMaskFailure;
    // A type with no mask bit is never delivered, whatever mask the host set.
    default: return 0;
  }
}

void deliver(StaticCore* core, const CoreEvent* event) {
  // An event raised from inside the hook is dropped, not queued, which prevents recursion.
  if (!core->event_hook || core->inside_hook || !(core->event_mask & mask_bit(event->type))) return;
  ++core->events_delivered;
  core->inside_hook = 1;
  if (core->event_hook(core->event_user, event)) core->stop_requested = 1;
  core->inside_hook = 0;
}

uint32_t pb_pc(const StaticCore* core) { return (uint32_t(core->pb) << 16) | core->pc; }

}  // namespace

// Cuts the text to fit and always terminates it: "frame" into 4 bytes gives "fra". Null text gives
// an empty string.
void core_copy_text(char* buffer, size_t capacity, const char* text) {
  if (!buffer || capacity == 0) return;
  size_t n = 0;
  if (text)
    while (n + 1 < capacity && text[n]) ++n;
  // memmove allows the text to overlap the buffer, as when the last error is passed back in as the
  // reason.
  if (n) std::memmove(buffer, text, n);
  buffer[n] = '\0';
}

int core_fail(StaticCore* core, const char* reason, const char* location) {
  if (!core) return 0;
  char where[16];
  if (!location) {
    std::snprintf(where, sizeof where, "%02X:%04X", core->pb, core->pc);
    location = where;
  }
  // All failure fields are set before the event goes out, so the hook can read them. A later
  // failure overwrites an earlier one.
  core->failed = 1;
  core->failure.present = 1;
  core->failure.instruction_count = core->instructions + core->smp_instructions;
  core_copy_text(core->failure.location, sizeof core->failure.location, location);
  core_copy_text(core->failure.reason, sizeof core->failure.reason, reason);
  core_copy_text(core->last_error, sizeof core->last_error, reason);
  core_emit_event(core, kEventFailure, pb_pc(core), 0, 1);
  return 0;
}

void core_emit_event(StaticCore* core, uint32_t type, uint32_t value, uint8_t data, uint8_t flag) {
  if (!core || !core->event_hook) return;
  CoreEvent event;
  build_event(core, &event, type, value, data, flag);
  deliver(core, &event);
}

void core_set_event_hook(StaticCore* core, CoreEventHook hook, void* user, uint32_t mask) {
  if (!core) return;
  core->event_hook = hook;
  core->event_user = user;
  core->event_mask = mask;
}

// A null core counts as failed.
int core_has_failed(const StaticCore* core) { return !core || core->failed ? 1 : 0; }

void core_get_failure(const StaticCore* core, CoreFailureRecord* out) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  if (core) std::memcpy(out, &core->failure, sizeof *out);
}

// The pointer refers to the core's own buffer, so its text changes with the next failure.
const char* core_last_error(const StaticCore* core) {
  return core ? core->last_error : "No Vantorix static core instance.";
}

int core_fail_if_legacy_timing(StaticCore* core) {
  if (!core) return 0;
  if (core_byte_at(core, kRetiredRouteV13))
    return core_fail(core, "Version 13 timing mode is unavailable in the Version 26 current-runtime build.", nullptr);
  return 1;
}

// Returns 1 when capture is off and the caller may go on, and 0 once a failure is recorded.
int fail_if_dma_timing_capture(StaticCore* core) {
  if (!core) return 0;
  if (core->dma_timing_capture)
    return core_fail(core, "Version 15/16 DMA timing capture is unavailable in the current-runtime build.", nullptr);
  return 1;
}
