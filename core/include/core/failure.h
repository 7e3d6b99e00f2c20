// Failure and event reporting of the running core.
//
// core_fail is the one failure routine: it records the failure, sets the failed flag that stops
// all further stepping, raises event 7 and returns 0, so callers return its result. The event
// hook is optional; every place that raises an event does so whether a hook is installed or not.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/static_core.h"

// 48 bytes, built anew for each event and handed to the hook.
struct CoreEvent {
  uint32_t type;            // 0  1-7
  uint32_t value;           // 4
  uint64_t instructions;    // 8  retired-instruction count
  uint64_t master_clock;    // 16
  uint64_t master_clock2;   // 24 master clock again
  uint64_t cpu_cycles;      // 32 total CPU cycles charged
  uint8_t data;             // 40 data byte of a bus access, else 0
  uint8_t flag;             // 41 1
  uint8_t zero[6];          // 42
};
static_assert(sizeof(CoreEvent) == 48);
static_assert(offsetof(CoreEvent, master_clock) == 16 && offsetof(CoreEvent, cpu_cycles) == 32);
static_assert(offsetof(CoreEvent, data) == 40 && offsetof(CoreEvent, flag) == 41);

// Event types and the mask bits that admit them.
constexpr uint32_t kEventReset = 1;
constexpr uint32_t kEventBeforeInstruction = 2;
constexpr uint32_t kEventAfterInstruction = 3;
constexpr uint32_t kEventBusRead = 4;
constexpr uint32_t kEventBusWrite = 5;
constexpr uint32_t kEventFrameEnd = 6;
constexpr uint32_t kEventFailure = 7;

constexpr uint32_t kEventMaskReset = 0x01;
constexpr uint32_t kEventMaskInstruction = 0x02;  // types 2 and 3
constexpr uint32_t kEventMaskBus = 0x04;          // types 4 and 5
constexpr uint32_t kEventMaskFrameEnd = 0x08;
constexpr uint32_t kEventMaskFailure = 0x10;

// Records a failure (a null location means "%02X:%04X" of PB:PC); always returns 0.
int core_fail(StaticCore* core, const char* reason, const char* location);

// Raises one event; `flag` goes to offset 41 (every caller passes 1).
void core_emit_event(StaticCore* core, uint32_t type, uint32_t value, uint8_t data, uint8_t flag);

// Raises event 4 or 5; 1, or 0 when a stop has been requested (also an older request).
// Inline: every bus access ends here, and without a hook there is nothing to raise.
inline int core_emit_bus_event(StaticCore* core, uint32_t type, uint32_t address, uint8_t data) {
  if (!core) return 0;
  if (core->event_hook) core_emit_event(core, type, address & 0xFFFFFF, data, 1);
  return core->stop_requested ? 0 : 1;
}

// Installs (or with a null hook removes) the event hook, its user pointer and mask.
void core_set_event_hook(StaticCore* core, CoreEventHook hook, void* user, uint32_t mask);

// 1 without a record or when the failed flag is set.
int core_has_failed(const StaticCore* core);

// Zero-fills `out` and copies the failure record when the core is given.
void core_get_failure(const StaticCore* core, CoreFailureRecord* out);

// The last error text, or "No Vantorix static core instance." without a record.
const char* core_last_error(const StaticCore* core);

// Bounded copy, always terminated; a null text copies as empty; nothing for a null buffer or 0.
void core_copy_text(char* buffer, size_t capacity, const char* text);

// Retired timing mode guards: 1 when the retired flag is clear, else the failure's 0.
int core_fail_if_legacy_timing(StaticCore* core);
int fail_if_dma_timing_capture(StaticCore* core);

// Offsets of the retired route flags inside the bus route bookkeeping.
constexpr size_t kRetiredRouteV12 = 0x60A7F;
constexpr size_t kRetiredRouteV13 = 0x60A83;  // the legacy timing flag
constexpr size_t kRetiredRouteV14 = 0x60B28;

inline uint8_t& core_byte_at(StaticCore* core, size_t offset) { return reinterpret_cast<uint8_t*>(core)[offset]; }
