// The product's build of the surface through the page router: translated from the player's image
// when the build has one, otherwise fail-closed on every page.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "core/cpu.h"
#include "core/failure.h"
#include "core/step.h"

namespace {

const uint16_t kPages[] = {0x8000, 0x8400, 0x8800, 0x8C00, 0x9000, 0x9400,
                           0x9800, 0x9C00, 0xA000, 0xA400, 0xB000, 0xB400};

// A zeroed record at 0F:pc in native mode under M0X0, as the long call at 00:8126 leaves it, over
// a blank image.
std::unique_ptr<StaticCore> at(uint16_t pc) {
  static std::vector<uint8_t> image(524288);
  auto core = std::make_unique<StaticCore>();
  core->rom = image.data();
  core->pb = 0x0F;
  core->pc = pc;
  core->s = 0x01F0;
  return core;
}

#ifdef VANTORIX_SURFACE_IMAGE
TEST(RomWide0FProduct, EntryKeyRuns) {
  auto core = at(0x806D);
  ASSERT_EQ(rom_wide_dispatch(core.get()), 1) << core_last_error(core.get());
  EXPECT_EQ(core->instructions, 1u);
}
#else
// Each special site's key, under its own context, fails closed as every other key does: no hook is
// reached without an image.
TEST(RomWide0FProduct, EverySiteFailsClosedWithoutAnImage) {
  const struct {
    uint16_t pc;
    bool m8;
  } sites[] = {{0x8154, true},  {0x8400, false}, {0x8416, false}, {0x84A7, false}, {0x84AC, false},
               {0x85F2, false}, {0x8635, false}, {0x864D, false}, {0x8669, false}, {0x867D, false},
               {0x8750, false}, {0x888A, true},  {0x8B7B, false}, {0x91A0, false}, {0x91D8, false},
               {0x9294, false}, {0x93DC, false}, {0x9500, false}, {0x9583, true},  {0x9EB5, false}};
  for (const auto& site : sites) {
    auto core = at(site.pc);
    if (site.m8) core->p |= kFlagM;
    core->edition_menu.tt_active = 1;
    core->edition_menu.menu_open = 1;
    core->edition_race.menu_return_request = 1;
    core->edition_race.retry_state = 2;
    EXPECT_EQ(rom_wide_dispatch(core.get()), 0);
    CoreFailureRecord f;
    core_get_failure(core.get(), &f);
    EXPECT_STREQ(f.reason, kRomWideUnknownContext);
    char location[16];
    std::snprintf(location, sizeof location, "0F:%04X", site.pc);
    EXPECT_STREQ(f.location, location);
    EXPECT_EQ(core->pc, site.pc);
    EXPECT_EQ(core->s, 0x01F0);
    EXPECT_EQ(core->instructions, 0u);
  }
}

TEST(RomWide0FProduct, EveryPageFailsClosedWithoutAnImage) {
  for (const uint16_t page : kPages)
    for (const uint16_t pc : {page, uint16_t(page + 0x3FF)}) {
      auto core = at(pc);
      EXPECT_EQ(rom_wide_dispatch(core.get()), 0);
      CoreFailureRecord f;
      core_get_failure(core.get(), &f);
      EXPECT_STREQ(f.reason, kRomWideUnknownContext);
      char location[16];
      std::snprintf(location, sizeof location, "0F:%04X", pc);
      EXPECT_STREQ(f.location, location);
      EXPECT_EQ(core->pc, pc);
      EXPECT_EQ(core->instructions, 0u);
    }
}
#endif

}  // namespace
