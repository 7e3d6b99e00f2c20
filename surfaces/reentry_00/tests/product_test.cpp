// The product's build of the surface through the page routers: translated from the player's
// image when the build has one, otherwise fail-closed on every page.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "core/cpu.h"
#include "core/failure.h"
#include "core/step.h"

namespace {

constexpr char kReentryText[] = "Unknown Version 22 post-WRAM ROM re-entry context in shard.";

#ifdef VANTORIX_SURFACE_IMAGE
// The page 00:EC00 is the wait loop: six M0X0 keys and nothing else in any context.
TEST(ReentryProduct, TheWaitLoopPageHoldsExactlyItsSixKeys) {
  const uint16_t loop[] = {0xEC0E, 0xEC10, 0xEC13, 0xEC15, 0xEC17, 0xEC19};
  int members = 0;
  for (uint32_t pc = 0xEC00; pc <= 0xEFFF; ++pc)
    for (uint32_t ctx : {0u, 1u, 2u, 3u, 7u}) {
      bool listed = false;
      for (uint16_t a : loop) listed = listed || (ctx == 0 && a == pc);
      EXPECT_EQ(reentry_has_context(ctx << 25 | pc), listed ? 1 : 0) << std::hex << (ctx << 25 | pc);
      members += reentry_has_context(ctx << 25 | pc);
    }
  EXPECT_EQ(members, 6);
  EXPECT_EQ(reentry_has_context(0x0000EC0D), 0) << "a key of the ROM-wide surface only";
  EXPECT_EQ(reentry_has_context(0x0400EC0E), 0);
}

struct Membership {
  ContextKey key;
  int member;
};

// Keys that the windows' descriptions place in or out of the shards.
const Membership kMembership[] = {
    {0x0000D913, 1}, {0x0400D913, 0}, {0x0400D940, 1}, {0x0000D940, 0}, {0x0000D912, 0}, {0x0000DBFF, 1},
    {0x0000DC00, 0}, {0x0000DC01, 0}, {0x0000DC02, 1}, {0x0000DDE3, 1}, {0x0000E20C, 0}, {0x0000E20D, 1},
    {0x0400E20D, 0}, {0x0000E3FE, 1}, {0x0000E3FF, 0}, {0x0000E400, 0}, {0x0000E401, 1}, {0x0400E401, 0},
    {0x0000E51D, 0}, {0x0400E51D, 1}, {0x0000E7FE, 1}, {0x0000E800, 0}, {0x0000E801, 1}, {0x0000EA8E, 1},
    {0x0400EA8E, 1}, {0x0000EBB5, 0}, {0x0400EBB5, 1}, {0x0000EBB8, 0}, {0x0400EBB6, 0}, {0x0E00D913, 0},
};

// The page 00:8000 begins at 00:812A; the power-on code before it runs on the ROM-wide surface.
const Membership kTracedMembership[] = {
    {0x0000812A, 1}, {0x00008129, 0}, {0x0400812A, 0}, {0x0E008000, 0}, {0x0000800B, 0}, {0x060083FE, 1},
    {0x06008400, 1}, {0x00008488, 1}, {0x0000A223, 1}, {0x0400A223, 1}, {0x0000ABDD, 1}, {0x0400ABDD, 1},
    {0x0000A174, 0}, {0x0000A175, 1}, {0x0000AC00, 0}, {0x0000AFFF, 1}, {0x00008C00, 0}, {0x0000B800, 0},
    // The windows from 00:B000: the skip target 00:D003, the divisor byte under M1X0, the data.
    {0x0000B002, 1}, {0x0000B000, 0}, {0x0000B3CA, 1}, {0x0400B3CA, 0}, {0x0400C121, 1}, {0x0000C121, 0},
    {0x0600C184, 1}, {0x0000C184, 0}, {0x0000CF33, 1}, {0x0000CC90, 0}, {0x0000D003, 1}, {0x0400D1C0, 1},
    {0x0000D1C0, 0}, {0x0000D3FF, 1}, {0x0000D400, 0}, {0x0000D402, 1}, {0x0000D665, 1}, {0x0000D666, 0},
};

TEST(ReentryProduct, MembershipOfTheTracedWindowsKeys) {
  for (const Membership& m : kTracedMembership)
    EXPECT_EQ(reentry_has_context(m.key), m.member) << std::hex << m.key;
}

TEST(ReentryProduct, MembershipOfTheWindowsKeys) {
  for (const Membership& m : kMembership) EXPECT_EQ(reentry_has_context(m.key), m.member) << std::hex << m.key;
}
#else
// Each window's first key.
const ContextKey kFirstKeys[] = {0x0000812A, 0x06008400, 0x00008801, 0x000090CC, 0x00009401, 0x0000A175,
                                 0x0000A558, 0x0000A89A, 0x0000AC01, 0x0000B002, 0x0000B631, 0x0000BF14,
                                 0x0000C002, 0x0000C400, 0x0000C801, 0x0000CC00, 0x0000D000, 0x0000D402,
                                 0x0000D913, 0x0000DC02, 0x0000E20D, 0x0000E401, 0x0000E801, 0x0000EC0E};

TEST(ReentryProduct, EveryPageFailsClosedWithoutAnImage) {
  for (ContextKey key : kFirstKeys) {
    EXPECT_EQ(reentry_has_context(key), 0);
    auto core = std::make_unique<StaticCore>();
    core->pc = uint16_t(key);
    core->s = 0x1FF0;
    EXPECT_EQ(reentry_dispatch(core.get()), 0);
    CoreFailureRecord f;
    core_get_failure(core.get(), &f);
    EXPECT_STREQ(f.reason, kReentryText);
    char location[16];
    std::snprintf(location, sizeof location, "00:%04X", uint16_t(key));
    EXPECT_STREQ(f.location, location);
    EXPECT_EQ(core->pc, uint16_t(key));
    EXPECT_EQ(core->instructions, 0u);
  }
}
#endif

}  // namespace
