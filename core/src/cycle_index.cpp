// The cycle table's direct index: context and 1 KB page, then one byte per address of the pages
// that hold entries.
#include <atomic>
#include <mutex>
#include <vector>

#include "core/surfaces.h"

namespace {

constexpr uint32_t kPageBytes = 1024;
constexpr uint32_t kPageSlots = 8u << 14;  // E, M, X and the page number of a key

// Bits 25-27 of a key above its page number.
inline uint32_t page_slot(ContextKey key) { return (key >> 11 & 0x1C000) | (key >> 10 & 0x3FFF); }

struct CycleIndex {
  const CycleTable* table = nullptr;
  const uint32_t* entries = nullptr;
  uint32_t count = 0;
  uint32_t generation = 0;
  std::vector<uint16_t> pages;   // page_slot -> 1 + page number in `cycles`, 0 for none
  std::vector<uint8_t> cycles;   // kPageBytes per page that holds entries

  bool matches(const CycleTable* t) const {
    return t == table && t->entries == entries && t->count == count && t->generation == generation;
  }

  void build(const CycleTable* t) {
    table = t;
    entries = t->entries;
    count = t->count;
    generation = t->generation;
    pages.assign(kPageSlots, 0);
    cycles.clear();
    for (uint32_t i = 0; i < count; ++i) {
      const ContextKey key = entries[i] >> 4;
      uint16_t& page = pages[page_slot(key)];
      if (!page) {
        cycles.resize(cycles.size() + kPageBytes, 0);
        page = uint16_t(cycles.size() / kPageBytes);
      }
      // Where a key is listed twice the search decides which entry answers.
      cycles[(page - 1u) * kPageBytes + (key & 1023)] = uint8_t(cycle_table_search(t, key));
    }
  }

  const uint8_t* row(ContextKey key) const {
    const uint32_t page = pages[page_slot(key)];
    return page ? &cycles[(page - 1) * kPageBytes] : nullptr;
  }
  uint32_t find(ContextKey key) const {
    const uint8_t* r = row(key);
    return r ? r[key & 1023] : 0;
  }
};

CycleIndex g_index;
std::atomic<bool> g_ready{false};
std::mutex g_build;

}  // namespace

std::atomic<uint32_t> g_cycle_index_builds{0};

uint32_t cycle_table_search(const CycleTable* table, ContextKey key) {
  if (!table || !table->entries) return 0;
  uint32_t low = 0;
  uint32_t high = table->count;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    const uint32_t entry_key = table->entries[mid] >> 4;
    if (entry_key == key) return table->entries[mid] & 0xF;
    if (entry_key < key) low = mid + 1;
    else high = mid;
  }
  return 0;
}

namespace {

// Builds the index for `table` (once, or again after the table changed).
[[gnu::noinline, gnu::cold]] void rebuild(const CycleTable* table) {
  std::lock_guard<std::mutex> lock(g_build);
  if (g_ready.load(std::memory_order_relaxed) && g_index.matches(table)) return;
  g_ready.store(false, std::memory_order_relaxed);
  g_index.build(table);
  g_cycle_index_builds.fetch_add(1, std::memory_order_relaxed);
  g_ready.store(true, std::memory_order_release);
}

}  // namespace

// Bits a key of a context never has: 28-31, and 24 (between the bank and the M, X and E bits),
// which the index's page slot does not keep.
constexpr ContextKey kNoContextBits = 0xF1000000u;

uint32_t cycle_table_lookup(const CycleTable* table, ContextKey key) {
  if (!table || !table->entries || (key & kNoContextBits)) return 0;
  if (!g_ready.load(std::memory_order_acquire) || !g_index.matches(table)) rebuild(table);
  return g_index.find(key);
}

void CycleRow::refresh(const CycleTable* t, ContextKey key) {
  slot = key >> 10;
  row = nullptr;
  if (t) entries = t->entries, count = t->count, generation = t->generation;
  if (!t || !t->entries || key >> 28) {
    builds = g_cycle_index_builds.load(std::memory_order_relaxed);
    return;
  }
  if (!g_ready.load(std::memory_order_acquire) || !g_index.matches(t)) rebuild(t);
  builds = g_cycle_index_builds.load(std::memory_order_relaxed);
  row = g_index.row(key);
}

