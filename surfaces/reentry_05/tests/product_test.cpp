// The product's build of the surface through the page routers: translated from the player's
// image when the build has one, otherwise fail-closed on every page.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "core/cpu.h"
#include "core/failure.h"
#include "core/step.h"
#include "core/surfaces.h"

namespace {

#ifdef VANTORIX_SURFACE_IMAGE
// Asks the page routers which context keys belong to the re-entry windows, or, in a build without
// an image, checks that the windows refuse to run. VANTORIX_SURFACE_IMAGE selects one of the two
// halves at compile time, so a single binary holds only one set of tests. With an image, tables of
// keys go through the membership functions. Without one, a new core is placed at a key and run,
// then its failure record, PC and instruction count are read back.
struct Membership {
  ContextKey key;
  int member;
};

// The first and last key of each context of each window; one below the first and one above the
// last in the same context are not the window's keys.
struct Bounds {
  // The membership function of one page, not the router over all pages.
  int (*test)(ContextKey);
  ContextKey first, last;
};

// A key is the context number shifted left by 25, then bank and PC: 0x405D2F1 is 2 << 25 with
// 05:D2F1, context M1X0. A leading 6 stands for 3 << 25, context M1X1.
const Bounds kBounds[] = {
    {reentry_has_context_05_D000, 0x005D2E0, 0x005D3FF}, {reentry_has_context_05_D000, 0x405D2F1, 0x405D303},
    {reentry_has_context_05_D400, 0x005D400, 0x005D7FC}, {reentry_has_context_05_D400, 0x405D411, 0x405D6DD},
    {reentry_has_context_05_D800, 0x005D800, 0x005DBFE}, {reentry_has_context_05_D800, 0x405D840, 0x405DB80},
    {reentry_has_context_05_D800, 0x605DA88, 0x605DA93}, {reentry_has_context_05_DC00, 0x005DC01, 0x005DFFD},
    {reentry_has_context_05_DC00, 0x405DC8E, 0x405DF43}, {reentry_has_context_05_E000, 0x005E000, 0x005E3FE},
    {reentry_has_context_05_E000, 0x405E0A9, 0x405E3FC}, {reentry_has_context_05_E000, 0x605E2EE, 0x605E2F9},
    {reentry_has_context_05_E400, 0x005E401, 0x005E7FE}, {reentry_has_context_05_E400, 0x405E45E, 0x405E7EE},
    {reentry_has_context_05_E800, 0x005E801, 0x005EBFF}, {reentry_has_context_05_E800, 0x405E821, 0x405EB0D},
    {reentry_has_context_05_EC00, 0x005EC00, 0x005EFFA}, {reentry_has_context_05_EC00, 0x405ECA8, 0x405EFC8},
    {reentry_has_context_05_EC00, 0x605EE39, 0x605EE43}, {reentry_has_context_05_F000, 0x005F002, 0x005F3FE},
    {reentry_has_context_05_F000, 0x405F00B, 0x405F356}, {reentry_has_context_05_F000, 0x605F3D9, 0x605F3E4},
    {reentry_has_context_05_F400, 0x005F401, 0x005F7E7}, {reentry_has_context_05_F400, 0x405F46C, 0x405F5AA},
    {reentry_has_context_05_F400, 0x605F7A8, 0x605F7DA}, {reentry_has_context_07_8000, 0x0078000, 0x0078161},
    {reentry_has_context_07_8000, 0x407801D, 0x407815F},
};

TEST(Reentry05Product, TheFirstAndLastKeysOfEachContextBoundItsKeys) {
  for (const Bounds& b : kBounds) {
    EXPECT_EQ(b.test(b.first), 1) << std::hex << b.first;
    EXPECT_EQ(b.test(b.last), 1) << std::hex << b.last;
    // Asks the page and not the router, because the neighbouring address can be a key of the next
    // window: 05:D400 less one is 05:D3FF, the last key of 05:D000. The step changes the PC part
    // alone, so the context stays the same.
    EXPECT_EQ(b.test(b.first - 1), 0) << std::hex << b.first - 1;
    EXPECT_EQ(b.test(b.last + 1), 0) << std::hex << b.last + 1;
    EXPECT_EQ(reentry_has_context(b.first), 1) << std::hex << b.first;
  }
}

// Besides the edges of the windows, these rows vary the bits above the bank. 05:E821 is a key in
// contexts 0 and 2 but not in 1 or 3, and 0x105D400 sets bit 24, which is part of no context
// number, so it must not be masked away.
const Membership kMembership[] = {
    {0x005D2DF, 0}, {0x005D2E0, 1}, {0x005F7E7, 1}, {0x005F7E8, 0}, {0x005E821, 1}, {0x405E821, 1},
    {0x605E821, 0}, {0x205E821, 0}, {0x405D2E0, 0}, {0x4078000, 0}, {0xE05D400, 0}, {0x005D400, 1},
    {0x105D400, 0}, {0x1005D400, 0}, {0x0078162, 0}, {0x0005F800, 0},
};

TEST(Reentry05Product, MembershipOfTheWindowsKeys) {
  for (const Membership& m : kMembership) EXPECT_EQ(reentry_has_context(m.key), m.member) << std::hex << m.key;
  int members = 0;
  // Covers the rest of the window after its last key 07:8161: 670 addresses in five contexts each.
  for (uint32_t pc = 0x8162; pc <= 0x83FF; ++pc)
    for (uint32_t ctx : {0u, 1u, 2u, 3u, 7u}) members += reentry_has_context(ctx << 25 | 0x070000u | pc);
  EXPECT_EQ(members, 0) << "07:8162-07:83FF hold no key";
}
#else
constexpr char kReentryText[] = "Unknown Version 22 post-WRAM ROM re-entry context in shard.";
constexpr char kOutsideText[] = "Address is outside the Version 22 ROM-wide generated static dispatch surface.";

// The first key of each window.
const ContextKey kFirstKeys[] = {0x005D2E0, 0x005D400, 0x005D800, 0x005DC01, 0x005E000, 0x005E401,
                                 0x005E801, 0x005EC00, 0x005F002, 0x005F401, 0x0078000};

TEST(Reentry05Product, EveryPageFailsClosedWithoutAnImage) {
  for (ContextKey key : kFirstKeys) {
    SCOPED_TRACE(key);
    EXPECT_EQ(reentry_has_context(key), 0);
    auto core = std::make_unique<StaticCore>();
    // The keys of this list are all in context 0, so bank and PC are the only parts taken over
    // into the core.
    core->pb = uint8_t(key >> 16);
    core->pc = uint16_t(key);
    core->s = 0x1FF0;
    EXPECT_EQ(reentry_dispatch(core.get()), 0);
    CoreFailureRecord f;
    core_get_failure(core.get(), &f);
    EXPECT_STREQ(f.reason, kReentryText);
    char location[16];
    std::snprintf(location, sizeof location, "%02X:%04X", unsigned(key >> 16 & 0xFF), unsigned(key & 0xFFFF));
    EXPECT_STREQ(f.location, location);
    // A refused dispatch leaves the core where it was, with nothing counted as executed.
    EXPECT_EQ(core->pc, uint16_t(key));
    EXPECT_EQ(core->instructions, 0u);
  }
}

// Through the instruction step a bank-05 key is no re-entry key, and bank 05 has no ROM-wide page.
TEST(Reentry05Product, ABank05StepFailsOnTheRomWideSurface) {
  auto core = std::make_unique<StaticCore>();
  core->pb = 0x05;
  core->pc = 0xD2E0;
  core->s = 0x1FF0;
  // Enters through cpu_step() instead of reentry_dispatch(), which is why the same address 05:D2E0
  // gives a different failure text here than in the test above.
  EXPECT_EQ(cpu_step(core.get()), 0);
  CoreFailureRecord f;
  core_get_failure(core.get(), &f);
  EXPECT_STREQ(f.reason, kOutsideText);
  EXPECT_STREQ(f.location, "05:D2E0");
  EXPECT_EQ(core->instructions, 0u);
}
#endif

}  // namespace
