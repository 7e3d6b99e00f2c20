// Declarations of the generated surfaces (listed in core/surfaces.def) and the cycle table.
//
// A step function takes the record, performs the one instruction of the current ContextKey and
// returns 1, or 0 after a failure (a null record gives 0; a key outside its set fails through
// core_fail with the surface's text and no location). A membership test answers 1 exactly for
// the keys its shard holds and touches no state.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/cpu.h"
#include "core/static_core.h"
#include "core/step_chain.h"

typedef int (*StepFunction)(StaticCore* core);

// Unknown-context texts of the page surfaces.
inline constexpr const char kRomWideUnknownContext[] =
    "Unknown Version 22 ROM-wide fixed W65C816 context in generated shard.";
inline constexpr const char kReentryUnknownContext[] = "Unknown Version 22 post-WRAM ROM re-entry context in shard.";
// The byte-check text of the work-RAM surfaces: an instruction's bytes differ from its case's.
inline constexpr const char kWramBytesChanged[] =
    "Version 22 executable-WRAM instruction bytes changed outside the frozen epoch.";

// A re-entry shard's cases for a key the caller has already formed (reentry_cases_BB_PPPP):
// the case's result, or kNoCase, with nothing done, for a key that has no case. Given a chain
// (the frame loop's), a case may run its successors of the same page as well (step_chain.h);
// given routed_step(), a key without a case is routed as the instruction step routes it.
typedef int (*KeyedCases)(StaticCore* core, ContextKey key, StepChain* chain);
inline constexpr int kNoCase = -0x7FFFFFFF - 1;

// The routed step's answer for a key that its page's cases do not hold: the membership test picks
// the re-entry shard (which fails) or the ROM-wide one (core/src/step.cpp).
int step_routed_no_case(StaticCore* core, ContextKey key);

// What a shard's cases answer for a key they do not hold, given `chain`.
inline int sc_no_case(StaticCore* core, ContextKey key, StepChain* chain) {
  return chain == routed_step() ? step_routed_no_case(core, key) : kNoCase;
}

#define REENTRY_PAGE(bank, page)                                           \
  int reentry_shard_##bank##_##page(StaticCore* core);                    \
  int reentry_cases_##bank##_##page(StaticCore* core, ContextKey key, StepChain* chain); \
  int reentry_has_context_##bank##_##page(ContextKey key);
#define ROM_WIDE_PAGE(bank, page)                      \
  int rom_wide_shard_##bank##_##page(StaticCore* core); \
  int rom_wide_has_context_##bank##_##page(ContextKey key);
#define SURFACE_STEP(name, text) int name(StaticCore* core);
#define SURFACE_MEMBERSHIP(name) int name(ContextKey key);
#include "core/surfaces.def"

// Page number of an address: PB << 6 | PC >> 10, also bits 10-23 of its ContextKey.
constexpr uint32_t surface_page(uint32_t bank, uint32_t address) { return (bank & 0xFF) << 6 | (address & 0xFFFF) >> 10; }
constexpr uint32_t context_key_page(ContextKey key) { return (key >> 10) & 0x3FFF; }

// The per-key cycle table, emitted with the surfaces: entries sorted ascending, each one
// key << 4 | cycles (2-8). Without translated surfaces it is empty. A table whose entries
// change in place (the test fakes) counts the changes in `generation`.
struct CycleTable {
  const uint32_t* entries;
  uint32_t count;
  uint32_t generation = 0;
};
const CycleTable* cpu_cycle_table();

// The cycles of `key` in `table`, 0 when it has no entry: the answer of a binary search over
// the entries, read from a direct index by context and 1 KB page that is built on first
// use and again when the table changes. Tables must not change while another thread steps.
uint32_t cycle_table_lookup(const CycleTable* table, ContextKey key);
// The binary search itself.
uint32_t cycle_table_search(const CycleTable* table, ContextKey key);

// How many times the direct index was built (counted by each build).
extern std::atomic<uint32_t> g_cycle_index_builds;

// cycle_table_lookup for a run of keys: the index's row of the last key's page and context,
// kept while the keys stay on it, the table keeps its entries, count and generation and the
// index is not built again.
struct CycleRow {
  uint32_t slot = 0xFFFFFFFFu;  // key >> 10 of the row's keys
  const uint32_t* entries = nullptr;
  uint32_t count = 0, generation = 0, builds = 0;
  const uint8_t* row = nullptr;  // null: no key of the page has an entry

  uint32_t lookup(const CycleTable* t, ContextKey key) {
    if ((key >> 10) != slot || !t || t->entries != entries || t->count != count ||
        t->generation != generation || g_cycle_index_builds.load(std::memory_order_relaxed) != builds) [[unlikely]]
      refresh(t, key);
    return row ? row[key & 1023] : 0;
  }
  void refresh(const CycleTable* t, ContextKey key);
};
