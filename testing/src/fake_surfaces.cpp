/*
 * Replaces the generated code surfaces with a small table of cases that a test fills in. Each
 * surface function named in core/surfaces.def is defined here by macro and passes through run(),
 * which notes the call, looks up the case for the core's current context key and runs its
 * function. Membership questions use the same table without running or counting anything. Adding a
 * case also rebuilds the cycle table that cpu_cycle_table() hands out. All of this is global
 * state, so a test starts with fake_surfaces_reset().
 */
#include "testing/fake_surfaces.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/failure.h"
#include "core/surfaces.h"

namespace {

struct Case {
  FakeSurface surface;
  ContextKey key;
  FakeCaseFn fn;
  // 0 means that the case gets no entry in the cycle table.
  uint8_t cycles;
};

Case g_cases[kFakeMaxCases];
uint32_t g_case_count;
// Backing store of g_cycle_table, which points into it; rebuilding rewrites the entries in place.
uint32_t g_cycle_entries[kFakeMaxCases];
CycleTable g_cycle_table;
uint32_t g_cycle_generation;
const char* g_last_call = "";
uint32_t g_calls[kFakeSurfaceCount];

// Orders by surface first and by key within a surface. find() and fake_case() must both search
// with this order, or lookups would miss cases that are present.
bool before(const Case& c, FakeSurface surface, ContextKey key) {
  return c.surface != surface ? c.surface < surface : c.key < key;
}

// Cases are kept sorted by surface and key.
const Case* find(FakeSurface surface, ContextKey key) {
  const Case* end = g_cases + g_case_count;
  // The 0 is a dummy value that lower_bound requires; the lambda compares with the captured
  // surface and key instead.
  const Case* c = std::lower_bound(static_cast<const Case*>(g_cases), end, 0, [&](const Case& x, int) { return before(x, surface, key); });
  return c != end && c->surface == surface && c->key == key ? c : nullptr;
}

// Called after each change to the cases, so the table never lags behind them.
void rebuild_cycle_table() {
  uint32_t count = 0;
  for (uint32_t i = 0; i < g_case_count; ++i)
    if (g_cases[i].cycles) g_cycle_entries[count++] = g_cases[i].key << 4 | g_cases[i].cycles;
  // Cases are ordered by surface first, so their keys do not come out in order when several
  // surfaces are in use. Each entry holds the key above the low four bits and the cycles in them:
  // key 0x12 with 3 cycles gives 0x123. Cycles must therefore stay below 16, or they would run
  // into the key.
  std::sort(g_cycle_entries, g_cycle_entries + count);
  // The entries keep their address across rebuilds, so the rising generation is what tells a
  // reader that the contents changed.
  g_cycle_table = {g_cycle_entries, count, ++g_cycle_generation};
}

// `page` is the shard's window, or kAnyPage for single-function surfaces.
constexpr uint32_t kAnyPage = 0xFFFFFFFF;

// The call is noted before the checks, so a call that ends in a failure still appears in
// fake_last_call() and fake_calls(). A null core returns 0 and leaves no trace.
int run(FakeSurface surface, const char* name, uint32_t page, StaticCore* core, const char* unknown) {
  if (!core) return 0;
  g_last_call = name;
  ++g_calls[surface];
  const ContextKey key = cpu_context_key(core);
  // A key outside the shard's window gets its own failure, which separates a wrong dispatch from a
  // missing case.
  if (page != kAnyPage && context_key_page(key) != page) return core_fail(core, kFakeWrongWindow, nullptr);
  const Case* c = find(surface, key);
  if (!c) return core_fail(core, unknown, nullptr);
  return c->fn(core);
}

int member(FakeSurface surface, uint32_t page, ContextKey key) {
  if (page != kAnyPage && context_key_page(key) != page) return 0;
  return find(surface, key) != nullptr;
}

// Maps a function outside the paged shards to its surface. A name that is not listed falls to
// kFakeWram, so a new single-function surface needs a line here.
FakeSurface single_surface(const char* name) {
  if (!std::strcmp(name, "later_interrupt_step")) return kFakeLater;
  if (!std::strcmp(name, "wram_epoch3_step") || !std::strcmp(name, "wram_epoch3_has_context")) return kFakeEpoch3;
  return kFakeWram;
}

}  // namespace

void fake_surfaces_reset() {
  // Dropping the count is enough, since entries at or past it are never read. The generation is
  // not reset; the rebuild below raises it again.
  g_case_count = 0;
  g_last_call = "";
  std::memset(g_calls, 0, sizeof g_calls);
  rebuild_cycle_table();
}

void fake_case(FakeSurface surface, ContextKey key, FakeCaseFn fn, uint8_t cycles) {
  // Tested before the search for an equal key, so a full table stops the program even when the
  // call would just replace a case.
  if (g_case_count == kFakeMaxCases) {
    std::fprintf(stderr, "fake_case: more than %u cases\n", kFakeMaxCases);
    std::abort();
  }
  Case* end = g_cases + g_case_count;
  Case* at = std::lower_bound(g_cases, end, 0, [&](const Case& x, int) { return before(x, surface, key); });
  // The same surface and key again replaces the earlier case, so a test can override one case out
  // of a range.
  if (at != end && at->surface == surface && at->key == key) {
    *at = {surface, key, fn, cycles};
  } else {
    // Shifts the later cases up by one, starting from the back, which keeps the array sorted.
    std::move_backward(at, end, end + 1);
    *at = {surface, key, fn, cycles};
    ++g_case_count;
  }
  rebuild_cycle_table();
}

// Covers `count` consecutive keys starting at `key`; each one takes a slot of its own in the
// table.
void fake_case_range(FakeSurface surface, ContextKey key, uint32_t count, FakeCaseFn fn, uint8_t cycles) {
  for (uint32_t i = 0; i < count; ++i) fake_case(surface, key + i, fn, cycles);
}

const char* fake_last_call() { return g_last_call; }
uint32_t fake_calls(FakeSurface surface) { return surface < kFakeSurfaceCount ? g_calls[surface] : 0; }

// The common end of the fake instructions: sets the next PC, counts the instruction and reports
// success.
int fake_retire(StaticCore* core, uint16_t next) {
  core->pc = next;
  ++core->instructions;
  return 1;
}
// The cast wraps within the bank: from 0xFFFF the next PC is 0x0000.
int fake_nop1(StaticCore* core) { return fake_retire(core, uint16_t(core->pc + 1)); }
int fake_nop2(StaticCore* core) { return fake_retire(core, uint16_t(core->pc + 2)); }
int fake_spin(StaticCore* core) { return fake_retire(core, core->pc); }
int fake_rti(StaticCore* core) {
  uint8_t p, low, high, bank;
  // Pulls in the order of a native-mode RTI: status, PC low, PC high, bank. P, PB and PC are
  // assigned after all four pulls have succeeded, so a failed pull leaves them unchanged.
  if (!cpu_pull8(core, &p) || !cpu_pull8(core, &low) || !cpu_pull8(core, &high) || !cpu_pull8(core, &bank)) return 0;
  core->p = p;
  core->pb = bank;
  return fake_retire(core, uint16_t(low | high << 8));
}

// These macros must be defined before core/surfaces.def is included, which expands them once per
// entry. The `cases` form enters the shard only when the key has a case; otherwise it hands the
// chain to sc_no_case() and no call is counted.
#define REENTRY_PAGE(bank, page)                                                                    \
  int reentry_shard_##bank##_##page(StaticCore* core) {                                            \
    return run(kFakeReentry, "reentry_shard_" #bank "_" #page, surface_page(0x##bank, 0x##page), core, \
               kReentryUnknownContext);                                                            \
  }                                                                                                 \
  int reentry_cases_##bank##_##page(StaticCore* core, ContextKey key, StepChain* chain) {          \
    return member(kFakeReentry, surface_page(0x##bank, 0x##page), key) ? reentry_shard_##bank##_##page(core) \
                                                                       : sc_no_case(core, key, chain); \
  }                                                                                                 \
  int reentry_has_context_##bank##_##page(ContextKey key) {                                        \
    return member(kFakeReentry, surface_page(0x##bank, 0x##page), key);                          \
  }
#define ROM_WIDE_PAGE(bank, page)                                                                     \
  int rom_wide_shard_##bank##_##page(StaticCore* core) {                                             \
    return run(kFakeRomWide, "rom_wide_shard_" #bank "_" #page, surface_page(0x##bank, 0x##page), core, \
               kRomWideUnknownContext);                                                              \
  }                                                                                                   \
  int rom_wide_has_context_##bank##_##page(ContextKey key) {                                         \
    return member(kFakeRomWide, surface_page(0x##bank, 0x##page), key);                             \
  }
#define SURFACE_STEP(name, text) \
  int name(StaticCore* core) { return run(single_surface(#name), #name, kAnyPage, core, text); }
#define SURFACE_MEMBERSHIP(name) \
  int name(ContextKey key) { return member(single_surface(#name), kAnyPage, key); }
#include "core/surfaces.def"

const CycleTable* cpu_cycle_table() { return &g_cycle_table; }
