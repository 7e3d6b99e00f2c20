// The product's build of the surface: translated from the player's image when the build has one,
// otherwise fail-closed at every key.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "core/cpu.h"
#include "core/failure.h"
#include "core/step.h"
#include "core/surfaces.h"

namespace {

// A zeroed record at 00:pc in native mode under the context, over a blank image.
std::unique_ptr<StaticCore> at(uint16_t pc, bool m8, bool x8) {
  // The record keeps only a raw pointer to the image, so the buffer is static and outlives each
  // core returned here.
  static std::vector<uint8_t> image(524288);
  auto core = std::make_unique<StaticCore>();
  core->rom = image.data();
  core->pc = pc;
  core->s = 0x1FF0;
  // The record is value-initialised, so e stays 0 and P's two width bits alone pick one of the
  // four native contexts.
  core->p = uint8_t((m8 ? kFlagM : 0) | (x8 ? kFlagX : 0));
  return core;
}

#ifdef VANTORIX_SURFACE_IMAGE
// It starts under M1X1 so that both bits have something to clear; REP #$30 is two bytes long,
// which takes pc from EC1A to EC1C.
TEST(LaterInterruptProduct, NmiEntryClearsMAndX) {
  auto core = at(0xEC1A, true, true);
  ASSERT_EQ(later_interrupt_step(core.get()), 1) << core_last_error(core.get());
  EXPECT_EQ(core->pc, 0xEC1C);
  EXPECT_EQ(core->p & (kFlagM | kFlagX), 0);
  EXPECT_EQ(core->instructions, 1u);
}

// B409 under M1X0 and B3FE under M0X0 lie in the manifest's two nocycles ranges. B462 is the first
// address past the M0X0 range B3FE-B461, so it guards the upper bound.
TEST(LaterInterruptProduct, CycleTableLeavesOutTheListedKeysOnly) {
  EXPECT_EQ(cpu_instruction_cycles(at(0xB409, true, false).get()), 0u);
  EXPECT_EQ(cpu_instruction_cycles(at(0xB3FE, false, false).get()), 0u);
  EXPECT_NE(cpu_instruction_cycles(at(0xEC5B, false, true).get()), 0u);
  EXPECT_NE(cpu_instruction_cycles(at(0xB462, false, false).get()), 0u);
}
#else
TEST(LaterInterruptProduct, EveryKeyFailsClosedWithoutAnImage) {
  const struct {
    uint16_t pc;
    bool m8, x8;
  } keys[] = {{0xEC1A, false, false}, {0xEC1A, false, true}, {0xEC1A, true, false}, {0xEC1A, true, true},
              {0xEC5B, true, true},   {0xB959, true, true},  {0xB756, false, false}, {0x8966, false, false}};
  // A refused step must leave pc and the instruction count alone, so the failure still names the
  // key that was asked for.
  for (const auto& k : keys) {
    auto core = at(k.pc, k.m8, k.x8);
    EXPECT_EQ(later_interrupt_step(core.get()), 0);
    CoreFailureRecord f;
    core_get_failure(core.get(), &f);
    EXPECT_STREQ(f.reason, "Unknown Version 22 later interrupt fixed context.");
    char location[16];
    std::snprintf(location, sizeof location, "00:%04X", k.pc);
    EXPECT_STREQ(f.location, location);
    EXPECT_EQ(core->pc, k.pc);
    EXPECT_EQ(core->instructions, 0u);
  }
  EXPECT_EQ(cpu_instruction_cycles(at(0xEC5B, false, true).get()), 0u) << "no cycle table without an image";
}
#endif

}  // namespace
