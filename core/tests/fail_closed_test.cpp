// The surfaces the translator emits without an image: every key fails closed with its text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/failure.h"
#include "core/step.h"
#include "core/surfaces.h"

namespace {

struct Probe {
  std::unique_ptr<StaticCore> core{new StaticCore{}};
  std::string run(StepFunction fn) {
    // Each function gets a new record, so a failure left by the previous one cannot pass for its
    // own. The text is returned as a string copy, which stays valid when the record is replaced on
    // the next call.
    core.reset(new StaticCore{});
    EXPECT_EQ(fn(core.get()), 0);
    EXPECT_EQ(core->failed, 1);
    return core->last_error;
  }
};

TEST(FailClosedSurfaces, EveryStepFunctionFailsWithItsText) {
  Probe probe;
  int functions = 0;
// The list included below expands through these macros, one set of checks per entry. Pasting
// builds the key from the entry's own tokens: bank 05 and page D000 give 0x05 << 16 | 0xD000 =
// 0x05D000.
#define REENTRY_PAGE(bank, page)                                                           \
  EXPECT_EQ(probe.run(reentry_shard_##bank##_##page), kReentryUnknownContext) << #page;   \
  EXPECT_EQ(reentry_has_context_##bank##_##page(0x##bank << 16 | 0x##page), 0);          \
  EXPECT_EQ(reentry_shard_##bank##_##page(nullptr), 0);                                   \
  ++functions;
#define ROM_WIDE_PAGE(bank, page)                                                          \
  EXPECT_EQ(probe.run(rom_wide_shard_##bank##_##page), kRomWideUnknownContext) << #page;  \
  EXPECT_EQ(rom_wide_has_context_##bank##_##page(0x##bank << 16 | 0x##page), 0);         \
  ++functions;
#define SURFACE_STEP(name, text)          \
  EXPECT_EQ(probe.run(name), text);       \
  ++functions;
#define SURFACE_MEMBERSHIP(name) EXPECT_EQ(name(0x0E7E290A), 0) << #name;
#include "core/surfaces.def"
  // The fixed total of 89 makes an entry added to or dropped from the list show up here.
  // Membership entries are checked but not counted.
  EXPECT_EQ(functions, 57 + 29 + 3);
  EXPECT_EQ(cpu_cycle_table()->count, 0u);
}

TEST(FailClosedSurfaces, PowerOnStepStopsAtTheFirstInstruction) {
  std::unique_ptr<StaticCore> core(new StaticCore{});
  core->e = 1;
  core->pc = 0x8000;
  core->p = 0x34;
  // With an empty cycle table the lookup finds nothing and gives 0.
  EXPECT_EQ(cpu_instruction_cycles(core.get()), 0u);
  EXPECT_EQ(cpu_step(core.get()), 0);
  EXPECT_STREQ(core->last_error, kRomWideUnknownContext);
  EXPECT_STREQ(core->failure.location, "00:8000");
  // The attempt is counted although the step failed.
  EXPECT_EQ(core->surface_steps[kStepsRomWide], 1u);
  // A wrapped re-entry page reaches its shard through the edition's stand-in entry.
  core.reset(new StaticCore{});
  core->pb = 0x05;
  core->pc = 0xD000;
  EXPECT_EQ(reentry_dispatch(core.get()), 0);
  EXPECT_STREQ(core->last_error, kReentryUnknownContext);
}

}  // namespace
