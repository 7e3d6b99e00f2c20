// Instruction step, event bracket, page routers and the cycle table lookup.
#include "core/step.h"

#include <cassert>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "core/edition_calls.h"
#include "core/failure.h"
#include "step_dispatch.h"

using step_detail::kFps60PageCases;
using step_detail::kPageSlots;
using step_detail::kReentryCases;

namespace {

constexpr uint32_t kEpoch3EntryA = game_code::kEpoch3Entries[0] & 0xFFFF;
constexpr uint32_t kEpoch3EntryB = game_code::kEpoch3Entries[1] & 0xFFFF;
static_assert(std::size(game_code::kEpoch3Entries) == 2);
constexpr uint8_t kOpStaAbsY = 0x99;

uint32_t pb_pc(const StaticCore* core) { return uint32_t(core->pb) << 16 | core->pc; }

// 1 when PB, PC, E or P differ from `value`, `e` and `p` (so the context key may have moved).
int moved_since(const StaticCore* core, uint32_t value, uint8_t e, uint8_t p) {
  return pb_pc(core) != value || core->e != e || core->p != p;
}

// The event bracket around `fn`. `direct`, when given, is the function that `fn` would choose
// for the current key: it is called instead while PB, PC, E and P have not moved before the
// instruction (so neither has the key).
[[gnu::always_inline]] inline int bracket(StaticCore* core, StepFunction fn, StepFunction direct = nullptr) {
  if (core->failed || core->stop_requested) return 0;
  const uint32_t value = pb_pc(core);
  const uint8_t e = core->e, p = core->p;
  if (core->event_hook) {
    core_emit_event(core, kEventBeforeInstruction, value, 0, 1);
    if (core->stop_requested) return 0;
  }
  rival_step_hook(core, value);
  if (core->failed) return 0;  // the hook's failure stops the step before the instruction
  const int moved = moved_since(core, value, e, p);
  const StepFunction run = direct && !moved ? direct : fn;
  if (!run(core)) return 0;
  if (core->event_hook) core_emit_event(core, kEventAfterInstruction, value, 0, 1);
  return 1;
}

// The routers' pages, indexed by page number: the re-entry page's membership test and the
// function reentry_dispatch calls for it, the shard's cases on a key (apart for the 60 FPS
// pages, whose entries come first at the keys they act on), and the ROM-wide shard.
struct ReentryRoute {
  int (*has_context)(ContextKey key);
  StepFunction run;
};
constexpr ReentryRoute kReentryRoutes[] = {
    {nullptr, nullptr},
#define REENTRY_PAGE(bank, page) {reentry_has_context_##bank##_##page, reentry_shard_##bank##_##page},
#define REENTRY_PAGE_FPS60(bank, page) {reentry_has_context_##bank##_##page, fps60_reentry_hook_##bank##_##page},
#include "core/surfaces.def"
};
constexpr StepFunction kRomWideShards[] = {
    nullptr,
#define ROM_WIDE_PAGE(bank, page) rom_wide_shard_##bank##_##page,
#include "core/surfaces.def"
};
constexpr int (*kRomWideMembers[])(ContextKey) = {
    nullptr,
#define ROM_WIDE_PAGE(bank, page) rom_wide_has_context_##bank##_##page,
#include "core/surfaces.def"
};
static_assert(std::size(kRomWideMembers) == std::size(kRomWideShards));

static_assert([] {
  for (uint32_t page = surface_page(0x7E, 0); page <= surface_page(0x7E, 0xFFFF); ++page)
    if (kPageSlots.reentry[page]) return false;
  return true;
}());
static_assert(sizeof kReentryRoutes / sizeof kReentryRoutes[0] < 256 && sizeof kRomWideShards / sizeof kRomWideShards[0] < 256);
static_assert(std::size(kReentryCases) == std::size(kReentryRoutes) && std::size(kFps60PageCases) == std::size(kReentryRoutes));

template <typename T>
T load(const StaticCore* core, size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(core) + offset, sizeof value);
  return value;
}
template <typename T>
void store(StaticCore* core, size_t offset, T value) {
  std::memcpy(reinterpret_cast<uint8_t*>(core) + offset, &value, sizeof value);
}
template <typename T>
void bump(StaticCore* core, size_t offset) {
  store<T>(core, offset, T(load<T>(core, offset) + 1));
}

// Sets bit `index` of the bitmap at `offset`; 1 when it was clear.
int mark_first(StaticCore* core, size_t offset, uint32_t index) {
  uint8_t& byte = core_byte_at(core, offset + index / 8);
  const uint8_t bit = uint8_t(1u << (index % 8));
  if (byte & bit) return 0;
  byte |= bit;
  return 1;
}

uint16_t wram_word(const StaticCore* core, uint32_t address) {
  return uint16_t(core->wram[address] | core->wram[address + 1] << 8);
}

// The game patches the operand of its STA abs,Y at the two epoch-3 entries; $FFFF is unpatched.
int epoch3_entry(const StaticCore* core) {
  for (uint32_t entry : {kEpoch3EntryA, kEpoch3EntryB})
    if (core->pc == entry && core->wram[entry] == kOpStaAbsY && wram_word(core, entry + 1) != 0xFFFF) return 1;
  return 0;
}

// The bank-$7E epoch state the step runs in: entered now when an epoch-3 entry is about to run.
uint8_t wram_epoch_state_now(const StaticCore* core) {
  const uint8_t state = core->sched.wram_epoch_state;
  return core->sched.active && state == kWramEpochNormal && epoch3_entry(core) ? kWramEpoch3Entered : state;
}

// The ROM-wide shard of `page`, or the router where the page has none.
StepFunction rom_wide_run(uint32_t page) {
  const StepFunction shard = kRomWideShards[kPageSlots.rom_wide[page]];
  return shard ? shard : rom_wide_dispatch;
}

// The word of D, PC, P, E, PB and DB.
uint64_t register_word(const StaticCore* core) { return load<uint64_t>(core, offsetof(StaticCore, d)); }
static_assert(offsetof(StaticCore, d) == 0x10 && offsetof(StaticCore, pc) == 0x12 && offsetof(StaticCore, p) == 0x14 &&
              offsetof(StaticCore, e) == 0x15 && offsetof(StaticCore, pb) == 0x16 && offsetof(StaticCore, db) == 0x17);

// One dispatch after the rivals' hook moved PB, PC, E or P or failed the core: the membership
// of the key it was given picks the counter and the router.
[[gnu::noinline]] int after_move(StaticCore* core, ContextKey key) {
  const int member = kReentryRoutes[kPageSlots.reentry[context_key_page(key)]].has_context(key);
  ++core->surface_steps[member ? kStepsReentry : kStepsRomWide];
  if (core->failed) return 0;
  if (!(member ? reentry_dispatch(core) : rom_wide_dispatch(core))) return 0;
  if (core->event_hook) core_emit_event(core, kEventAfterInstruction, key & 0xFFFFFFu, 0, 1);
  return 1;
}

}  // namespace

namespace step_detail {

void record_coverage(StaticCore* core) {
  bump<uint64_t>(core, kCoverageSteps);
  if (core->pb == 0x7E) {
    if (mark_first(core, kCoverageWramBitmap, core->pc)) bump<int32_t>(core, kCoverageNewWram);
    return;
  }
  const uint32_t bank = core->pb & 0x7F;
  if (bank > 0x0F || core->pc < 0x8000) return;
  bump<uint64_t>(core, kCoverageBankSteps + 8 * bank);
  if (mark_first(core, kCoverageRomBitmap, (bank << 15) + core->pc - 0x8000)) {
    bump<int32_t>(core, kCoverageBankNew + 4 * bank);
    bump<int32_t>(core, kCoverageNewTotal);
  }
}

int step_wram(StaticCore* core) {
  ++core->surface_steps[kStepsWram];
  const ContextKey key = cpu_context_key(core);
  uint8_t& state = core->sched.wram_epoch_state;
  state = wram_epoch_state_now(core);
  if (state == kWramEpoch3Entered) {
    if (wram_epoch3_has_context(key)) return cpu_step_run(core, wram_epoch3_step);
    state = kWramEpochNormal;
  } else if (state == kWramEpoch3Required) {
    if (wram_epoch3_has_context(key)) return cpu_step_run(core, wram_epoch3_step);
    if (core->failed || core->stop_requested) return 0;
    return core_fail(core, "Version 23 executable-WRAM epoch 3 left its generated fixed context surface.", nullptr);
  }
  // The bracket without the rivals' hook and the moved test while the hook is idle and nothing
  // else of the bracket applies.
  if (!core->event_hook && !core->failed && !core->stop_requested && rival_step_hook_idle(core, pb_pc(core)))
    return wram_code_step(core);
  return bracket(core, wram_code_step);
}

// One dispatch where the shard's switch had no case for `key` and nothing else was done: the
// membership test picks the re-entry shard (which fails) or the ROM-wide one.
int no_case(StaticCore* core, ContextKey key) {
  const uint32_t page = context_key_page(key);
  const ReentryRoute& route = kReentryRoutes[kPageSlots.reentry[page]];
  int done;
  if (route.has_context(key)) {
    ++core->surface_steps[kStepsReentry];
    done = route.run(core);
  } else {
    ++core->surface_steps[kStepsRomWide];
    done = rom_wide_run(page)(core);
  }
  if (!done) return 0;
  if (core->event_hook) core_emit_event(core, kEventAfterInstruction, key & 0xFFFFFFu, 0, 1);
  return 1;
}

// One dispatch with the rivals' hook called: the bracket's work with the membership test folded
// into the shard's switch on `key`. The membership is asked only where the switch has no case or
// the rivals' hook moved PB, PC, E or P or failed the core; the step counters end as the general
// path leaves them (nothing reads them in between). The moved test compares the whole register
// word: a change of D or DB alone (which the hook does not make) would take the membership
// route, which runs the same case.
int one_dispatch(StaticCore* core, ContextKey key, KeyedCases cases) {
  const uint64_t before = register_word(core);
  rival_step_hook(core, key & 0xFFFFFFu);
  if (core->failed || register_word(core) != before) return after_move(core, key);
  const int done = cases(core, key, nullptr);
  if (done == kNoCase) return no_case(core, key);
  ++core->surface_steps[kStepsReentry];
  if (!done) return 0;
  if (core->event_hook) core_emit_event(core, kEventAfterInstruction, key & 0xFFFFFFu, 0, 1);
  return 1;
}

// The step on a key outside bank $7E where one dispatch does not apply: the membership test and
// the bracket.
int step_routed(StaticCore* core, ContextKey key) {
  const uint32_t page = context_key_page(key);
  const ReentryRoute& route = kReentryRoutes[kPageSlots.reentry[page]];
  if (route.has_context && route.has_context(key)) {
    ++core->surface_steps[kStepsReentry];
    return bracket(core, reentry_dispatch, route.run);
  }
  ++core->surface_steps[kStepsRomWide];
  return bracket(core, rom_wide_dispatch, kRomWideShards[kPageSlots.rom_wide[page]]);
}

}  // namespace step_detail

using namespace step_detail;

int step_routed_no_case(StaticCore* core, ContextKey key) {
  assert(core->surface_steps[kStepsReentry] != 0);  // the step counted the case's call
  --core->surface_steps[kStepsReentry];
  return no_case(core, key);
}

int cpu_step_key(StaticCore* core, ContextKey key) { return step_key(core, key); }

int cpu_step(StaticCore* core) {
  if (!core) return 0;
  return step_key(core, cpu_context_key(core));
}

int cpu_step_run(StaticCore* core, StepFunction fn) {
  if (!core || !fn) return 0;
  return bracket(core, fn);
}

int cpu_set_pc(StaticCore* core, uint32_t target) {
  if (!core) return 0;
  const uint32_t value = pb_pc(core);
  core_emit_event(core, kEventBeforeInstruction, value, 0, 1);
  if (core->stop_requested) return 0;
  ++core->instructions;
  core->pb = uint8_t(target >> 16);
  core->pc = uint16_t(target);
  core_emit_event(core, kEventAfterInstruction, value, 0, 1);
  return 1;
}

#define PAGE_CASE(bank, page) case surface_page(0x##bank, 0x##page)

int reentry_has_context(ContextKey key) {
  switch (context_key_page(key)) {
#define REENTRY_PAGE(bank, page) \
  PAGE_CASE(bank, page) : return reentry_has_context_##bank##_##page(key);
#include "core/surfaces.def"
    default: return 0;
  }
}

namespace {

// step_wram's choice for `key`: the epoch-3 surface for its keys in state 1 (entered now when an
// epoch-3 entry is about to run) and in state 2, where no other key runs; else the
// executable-WRAM surface.
int wram_serves(const StaticCore* core, ContextKey key) {
  const uint8_t state = wram_epoch_state_now(core);
  if ((state == kWramEpoch3Entered || state == kWramEpoch3Required) && wram_epoch3_has_context(key)) return 1;
  return state != kWramEpoch3Required && wram_code_has_context(key);
}

}  // namespace

int cpu_step_serves(const StaticCore* core) {
  if (!core) return 0;
  const ContextKey key = cpu_context_key(core);
  if (core->pb == 0x7E) return wram_serves(core, key);
  const uint32_t page = context_key_page(key);
  const ReentryRoute& route = kReentryRoutes[kPageSlots.reentry[page]];
  if (route.has_context && route.has_context(key)) return 1;
  const auto member = kRomWideMembers[kPageSlots.rom_wide[page]];
  return member && member(key);
}

// The page's slot picks its function. A keyed page (a 60 FPS one at a key its entry does not
// act on) runs its cases on the key at once, and its shard, which fails with its own text, only
// where they have no case.
int reentry_dispatch(StaticCore* core) {
  if (!core) return 0;
  const ContextKey key = cpu_context_key(core);
  const uint8_t slot = kPageSlots.reentry[context_key_page(key)];
  KeyedCases cases = kReentryCases[slot];
  if (!cases && !fps60_entry_key(key)) cases = kFps60PageCases[slot];
  if (cases) {
    const int done = cases(core, key, nullptr);
    if (done != kNoCase) [[likely]] return done;
  }
  if (const StepFunction run = kReentryRoutes[slot].run) return run(core);
  return core_fail(core, "Address is outside the Version 22 post-WRAM ROM re-entry static dispatch surface.", nullptr);
}

int rom_wide_dispatch(StaticCore* core) {
  if (!core) return 0;
  switch (surface_page(core->pb, core->pc)) {
#define ROM_WIDE_PAGE(bank, page) \
  PAGE_CASE(bank, page) : return rom_wide_shard_##bank##_##page(core);
#include "core/surfaces.def"
    default:
      return core_fail(core, "Address is outside the Version 22 ROM-wide generated static dispatch surface.", nullptr);
  }
}

#undef PAGE_CASE

uint32_t cpu_instruction_cycles(StaticCore* core) {
  if (!core) return 0;
  return cycle_table_lookup(cpu_cycle_table(), cpu_context_key(core));
}
