// The instruction step's one dispatch, inline for cpu_step and the frame loop: the page slots,
// the re-entry pages' keyed cases and the step on a key.
#pragma once
#include <cstdint>

#include "core/edition_calls.h"
#include "core/failure.h"
#include "core/step.h"
#include "core/surfaces.h"

namespace step_detail {

// The shards' cases on a key, by re-entry slot (apart for the 60 FPS pages, whose entries come
// first at the keys they act on).
inline constexpr KeyedCases kReentryCases[] = {
    nullptr,
#define REENTRY_PAGE(bank, page) reentry_cases_##bank##_##page,
#define REENTRY_PAGE_FPS60(bank, page) nullptr,
#include "core/surfaces.def"
};
inline constexpr KeyedCases kFps60PageCases[] = {
    nullptr,
#define REENTRY_PAGE(bank, page) nullptr,
#define REENTRY_PAGE_FPS60(bank, page) reentry_cases_##bank##_##page,
#include "core/surfaces.def"
};

// Each page's slot in the re-entry and ROM-wide tables, 0 for none.
constexpr uint32_t kPages = 1u << 14;
struct PageSlots {
  uint8_t reentry[kPages] = {};
  uint8_t rom_wide[kPages] = {};
  constexpr PageSlots() {
    uint8_t n = 0;
#define REENTRY_PAGE(bank, page) reentry[surface_page(0x##bank, 0x##page)] = ++n;
#include "core/surfaces.def"
    n = 0;
#define ROM_WIDE_PAGE(bank, page) rom_wide[surface_page(0x##bank, 0x##page)] = ++n;
#include "core/surfaces.def"
  }
};
inline constexpr PageSlots kPageSlots;

// The step's other roads (step.cpp).
void record_coverage(StaticCore* core);
int step_wram(StaticCore* core);
int no_case(StaticCore* core, ContextKey key);
int one_dispatch(StaticCore* core, ContextKey key, KeyedCases cases);
int step_routed(StaticCore* core, ContextKey key);

// cpu_step_key: one dispatch on a re-entry page with keyed cases (on a 60 FPS page, at a key its
// entry does not act on) while no event hook is installed and the core is neither failed nor
// stopping, else the general path. While the rivals' hook is idle (it would change nothing) one
// dispatch needs neither the hook's call nor the moved test: the shard's cases run at once on
// `key` (PB << 16 | PC is its low 24 bits).
[[gnu::always_inline]] inline int step_key(StaticCore* core, ContextKey key) {
  if (core_byte_at(core, kCoverageEnable)) [[unlikely]] record_coverage(core);
  const uint8_t bank = core->pb;
  const uint8_t slot = kPageSlots.reentry[context_key_page(key)];
  KeyedCases cases = kReentryCases[slot];
  if (!cases) [[unlikely]] {
    // Work RAM has no re-entry page.
    if (bank == 0x7E) return step_wram(core);
    // A 60 FPS page: its entry would run the shard at once for a key it does not act on.
    cases = kFps60PageCases[slot];
    if (!cases || fps60_entry_key(key)) return step_routed(core, key);
  }
  if (core->event_hook || core->failed || core->stop_requested) return step_routed(core, key);
  if (!rival_step_hook_idle(core, key & 0xFFFFFFu)) return one_dispatch(core, key, cases);
  // The step ends in the case's call: the counter as the general path leaves it (a key without a
  // case takes it back, step_routed_no_case), and no event hook to call after it (nothing a step
  // does installs one).
  ++core->surface_steps[kStepsReentry];
  return cases(core, key, routed_step());
}

// step_key where the caller knows that coverage is off and no event hook, failure or stop is
// present (nothing a step does changes the first three; a failure the caller checks after each
// step).
[[gnu::always_inline]] inline int step_key_quiet(StaticCore* core, ContextKey key) {
  const uint8_t slot = kPageSlots.reentry[context_key_page(key)];
  const KeyedCases cases = kReentryCases[slot];
  if (!cases) [[unlikely]]
    return core->pb == 0x7E ? step_wram(core) : step_key(core, key);
  if (!rival_step_hook_idle(core, key & 0xFFFFFFu)) [[unlikely]] return one_dispatch(core, key, cases);
  const int done = cases(core, key, nullptr);
  if (done == kNoCase) [[unlikely]] return no_case(core, key);
  ++core->surface_steps[kStepsReentry];
  return done;
}

}  // namespace step_detail
