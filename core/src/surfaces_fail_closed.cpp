// The generated surfaces in their fail-closed form, for builds without a translated image:
// every step function fails with its surface's unknown-context text, every membership test
// answers 0, and the cycle table is empty.
#include "core/failure.h"
#include "core/surfaces.h"

#define REENTRY_PAGE(bank, page)                                                                 \
  int reentry_shard_##bank##_##page(StaticCore* core) {                                         \
    return core ? core_fail(core, kReentryUnknownContext, nullptr) : 0;                         \
  }                                                                                              \
  int reentry_has_context_##bank##_##page(ContextKey) { return 0; }
#define ROM_WIDE_PAGE(bank, page) \
  int rom_wide_shard_##bank##_##page(StaticCore* core) { return core ? core_fail(core, kRomWideUnknownContext, nullptr) : 0; }
#define SURFACE_STEP(name, text) \
  int name(StaticCore* core) { return core ? core_fail(core, text, nullptr) : 0; }
#define SURFACE_MEMBERSHIP(name) \
  int name(ContextKey) { return 0; }
#include "core/surfaces.def"

const CycleTable* cpu_cycle_table() {
  static const CycleTable empty{nullptr, 0};
  return &empty;
}
