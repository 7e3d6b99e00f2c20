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
struct Membership {
  ContextKey key;
  int member;
};

// Keys that the windows' descriptions place in or out of the shards.
const Membership kMembership[] = {
    {0x00018000, 1}, {0x04018000, 0}, {0x000180B8, 0}, {0x040180B8, 1}, {0x000183FF, 1}, {0x00018400, 0},
    {0x00018401, 0}, {0x00018402, 1}, {0x0001831C, 1}, {0x0401831C, 0}, {0x00018568, 1}, {0x04018568, 0},
    {0x000187FD, 1}, {0x00018800, 1}, {0x04018800, 0}, {0x0001880F, 0}, {0x00018A85, 1}, {0x00018A86, 1},
    {0x04018BF8, 1}, {0x04018C33, 1}, {0x00018FFE, 1}, {0x00019000, 0}, {0x00019001, 1}, {0x04019001, 0},
    {0x00019067, 0}, {0x000191DE, 1}, {0x000191DF, 0}, {0x0001921E, 0}, {0x0001921F, 1}, {0x00019697, 0},
    {0x000196A2, 0}, {0x000196A3, 1}, {0x00019800, 1}, {0x04019800, 0}, {0x00019816, 0}, {0x04019816, 1},
    {0x000199E3, 0}, {0x000199E4, 0}, {0x04019BFE, 1}, {0x00019C00, 1}, {0x00019FFE, 1}, {0x0001A000, 0},
    {0x0001A001, 1}, {0x0001A2B1, 1}, {0x0401A2B1, 0}, {0x0001A22A, 0}, {0x0001A22B, 0}, {0x0001A3FE, 1},
    {0x0001A400, 0}, {0x0001A401, 1}, {0x0001A5DA, 1}, {0x0001A5DB, 0}, {0x0001A800, 0}, {0x0E018000, 0},
    {0x02018000, 0}, {0x06019800, 0},
};

TEST(ReentryProduct, MembershipOfTheWindowsKeys) {
  for (const Membership& m : kMembership) EXPECT_EQ(reentry_has_context(m.key), m.member) << std::hex << m.key;
}

// The routine's entry and the first key of the page 01:9C00 are members, the operand bytes of
// the compare at 01:83FF are not.
TEST(ReentryProduct, TheEntryAndThePageStartsAreMembers) {
  EXPECT_EQ(reentry_has_context(0x00018000), 1);
  EXPECT_EQ(reentry_has_context(0x00019C00), 1);
  EXPECT_EQ(reentry_has_context(0x00018400), 0);
}
#else
// Each window's first key.
const ContextKey kFirstKeys[] = {0x00018000, 0x00018402, 0x00018800, 0x00018C00, 0x00019001,
                                 0x00019400, 0x00019800, 0x00019C00, 0x0001A001, 0x0001A401};

TEST(ReentryProduct, EveryPageFailsClosedWithoutAnImage) {
  for (ContextKey key : kFirstKeys) {
    EXPECT_EQ(reentry_has_context(key), 0);
    auto core = std::make_unique<StaticCore>();
    core->pb = 0x01;
    core->pc = uint16_t(key);
    core->s = 0x1FF0;
    EXPECT_EQ(reentry_dispatch(core.get()), 0);
    CoreFailureRecord f;
    core_get_failure(core.get(), &f);
    EXPECT_STREQ(f.reason, kReentryText);
    char location[16];
    std::snprintf(location, sizeof location, "01:%04X", uint16_t(key));
    EXPECT_STREQ(f.location, location);
    EXPECT_EQ(core->pc, uint16_t(key));
    EXPECT_EQ(core->instructions, 0u);
  }
}
#endif

}  // namespace
