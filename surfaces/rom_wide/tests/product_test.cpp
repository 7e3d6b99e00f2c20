// The product's build of the surface through the page router: translated from the player's image
// when the build has one, otherwise fail-closed on every page.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "core/cpu.h"
#include "core/failure.h"
#include "core/step.h"

namespace {

struct Page {
  uint8_t bank;
  uint16_t address;
};

const Page kPages[] = {{0x00, 0x8000}, {0x00, 0x8400}, {0x00, 0xA400}, {0x00, 0xA800}, {0x00, 0xAC00},
                       {0x00, 0xB400}, {0x00, 0xBC00}, {0x00, 0xC000}, {0x00, 0xC400}, {0x00, 0xC800},
                       {0x00, 0xCC00}, {0x00, 0xD800}, {0x00, 0xE000}, {0x00, 0xE400}, {0x00, 0xE800},
                       {0x00, 0xEC00}, {0x07, 0x8000}};

// A zeroed record at the power-on state.
std::unique_ptr<StaticCore> power_on() {
  auto core = std::make_unique<StaticCore>();
  core->pc = 0x8000;
  core->s = 0x01FF;
  core->p = 0x34 | kFlagD;
  core->e = 1;
  return core;
}

#ifdef VANTORIX_SURFACE_IMAGE
TEST(RomWideProduct, PowerOnKeyPerformsTheGamesCld) {
  auto core = power_on();
  ASSERT_EQ(rom_wide_dispatch(core.get()), 1) << core_last_error(core.get());
  EXPECT_EQ(core->pc, 0x8001);
  EXPECT_EQ(core->p & kFlagD, 0);
  EXPECT_EQ(core->instructions, 1u);
}
#else
TEST(RomWideProduct, EveryPageFailsClosedWithoutAnImage) {
  for (const Page& page : kPages) {
    auto core = power_on();
    core->pb = page.bank;
    core->pc = page.address;
    EXPECT_EQ(rom_wide_dispatch(core.get()), 0);
    CoreFailureRecord f;
    core_get_failure(core.get(), &f);
    EXPECT_STREQ(f.reason, kRomWideUnknownContext);
    char location[16];
    std::snprintf(location, sizeof location, "%02X:%04X", page.bank, page.address);
    EXPECT_STREQ(f.location, location);
    EXPECT_EQ(core->instructions, 0u);
  }
}
#endif

}  // namespace
