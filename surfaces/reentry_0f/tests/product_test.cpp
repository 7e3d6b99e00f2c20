// The product's build of the surface through the page routers: translated from the player's image
// when the build has one, otherwise fail-closed on every page.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "core/cpu.h"
#include "core/failure.h"
#include "core/step.h"
#include "core/surfaces.h"

namespace {

const uint16_t kPages[] = {0x8000, 0x8400, 0x8800, 0x8C00, 0x9000, 0x9400,
                           0x9800, 0x9C00, 0xA000, 0xA400, 0xB000, 0xB400};

// A zeroed record at 0F:pc in native mode (M0X0 unless `p` says otherwise) over a blank image.
std::unique_ptr<StaticCore> at(uint16_t pc, uint8_t p = 0) {
  static std::vector<uint8_t> image(524288);
  auto core = std::make_unique<StaticCore>();
  core->rom = image.data();
  core->pb = 0x0F;
  core->pc = pc;
  core->p = p;
  core->s = 0x01F0;
  return core;
}

void expect_failure(const StaticCore* core, const char* reason, uint16_t pc) {
  CoreFailureRecord f;
  core_get_failure(core, &f);
  EXPECT_STREQ(f.reason, reason);
  char location[16];
  std::snprintf(location, sizeof location, "0F:%04X", pc);
  EXPECT_STREQ(f.location, location);
  EXPECT_EQ(core->pc, pc);
  EXPECT_EQ(core->pb, 0x0F);
  EXPECT_EQ(core->s, 0x01F0);
  EXPECT_EQ(core->instructions, 0u);
}

#ifdef VANTORIX_SURFACE_IMAGE
TEST(Reentry0FProduct, MembershipAtTheEntryAndTheDualAddress) {
  EXPECT_EQ(reentry_has_context(0x000F806D), 1);
  EXPECT_EQ(reentry_has_context(0x060FA644), 1);
  EXPECT_EQ(reentry_has_context(0x000FA644), 1);
  EXPECT_EQ(reentry_has_context(0x040F806D), 0);
  EXPECT_EQ(reentry_has_context(0x0E0F806D), 0);
  EXPECT_EQ(reentry_has_context(0x000F806C), 0);
}

TEST(Reentry0FProduct, TheEntryKeyRunsOnTheReentryRoad) {
  auto core = at(0x806D);
  ASSERT_EQ(cpu_step(core.get()), 1) << core_last_error(core.get());
  EXPECT_EQ(core->instructions, 1u);
  EXPECT_EQ(core->surface_steps[kStepsReentry], 1u);
  EXPECT_EQ(core->surface_steps[kStepsRomWide], 0u);
}
#else
// No key of any context is a member, and each page's shard fails closed with the re-entry text.
TEST(Reentry0FProduct, EveryPageFailsClosedWithoutAnImage) {
  for (const uint16_t page : kPages) {
    int members = 0;
    for (uint32_t pc = page; pc < page + 0x400u; ++pc)
      for (uint32_t ctx = 0; ctx < 8; ++ctx) members += reentry_has_context(ctx << 25 | 0x0F0000 | pc);
    EXPECT_EQ(members, 0) << std::hex << page;
    for (const uint16_t pc : {page, uint16_t(page + 0x3FF)}) {
      auto core = at(pc);
      EXPECT_EQ(reentry_dispatch(core.get()), 0);
      expect_failure(core.get(), kReentryUnknownContext, pc);
    }
  }
}

// Through the instruction step a bank-0F key takes the ROM-wide road, which fails closed too.
TEST(Reentry0FProduct, TheStepReachesTheRomWideShardWithoutAnImage) {
  const struct {
    uint16_t pc;
    uint8_t p;
  } keys[] = {{0x806D, 0}, {0xA644, kFlagM | kFlagX}, {0x8154, kFlagM}};
  for (const auto& k : keys) {
    auto core = at(k.pc, k.p);
    EXPECT_EQ(cpu_step(core.get()), 0);
    EXPECT_EQ(core->surface_steps[kStepsRomWide], 1u);
    EXPECT_EQ(core->surface_steps[kStepsReentry], 0u);
    expect_failure(core.get(), kRomWideUnknownContext, k.pc);
  }
}
#endif

// 0F:A800-0F:AFFF has no shard on either surface.
TEST(Reentry0FProduct, TheGapFailsOnBothRoads) {
  auto stepped = at(0xA900);
  EXPECT_EQ(cpu_step(stepped.get()), 0);
  expect_failure(stepped.get(), "Address is outside the Version 22 ROM-wide generated static dispatch surface.", 0xA900);
  auto dispatched = at(0xA900);
  EXPECT_EQ(reentry_dispatch(dispatched.get()), 0);
  expect_failure(dispatched.get(), "Address is outside the Version 22 post-WRAM ROM re-entry static dispatch surface.",
                 0xA900);
}

}  // namespace
