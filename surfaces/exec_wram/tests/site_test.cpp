// The hand-written case at 7E:2007 on the site cartridge, through cpu_step: the edition's answer
// first, then either the skip to 7E:200B or the game's load with its byte check.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "core/cpu.h"
#include "core/failure.h"
#include "core/step.h"
#include "testing/edition_double.h"
#include "testing/edition_hooks_double.h"

namespace {

const char kChanged[] = "Version 22 executable-WRAM instruction bytes changed outside the frozen epoch.";

int count_bus(void* user, const CoreEvent* event) {
  if (event->type == kEventBusRead || event->type == kEventBusWrite) ++*static_cast<int*>(user);
  return 0;
}

class Choice : public ::testing::Test {
 protected:
  void SetUp() override {
    edition_double_reset();
    edition_hooks_double_reset();
    std::ifstream in(EXEC_WRAM_SITES_IMAGE, std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(image.size(), 524288u);
    // 09:899A-09:A599 to 7E:2000-7E:3BFF, as the game's block move copies them.
    for (uint32_t i = 0; i < 0x1C00; ++i) core->wram[0x2000 + i] = image[0x4899A + i];
    core->pb = 0x7E;
    core->pc = 0x2007;
    core->p = kFlagN | kFlagC;
    core->a = 0x1234;
    core->s = 0x1FF0;
    core->instructions = 50;
    core->wram[0x53] = 0x05;
    core->wram[0x54] = 0x00;
    core_set_event_hook(core.get(), count_bus, &bus, kEventMaskBus);
  }

  std::unique_ptr<StaticCore> core = std::make_unique<StaticCore>();
  int bus = 0;
};

// Hidden: one retired instruction to 7E:200B; the changed bytes are not looked at, nothing is
// read and A and P are kept.
TEST_F(Choice, HiddenBottomViewGoesStraightToTheSkipPath) {
  edition_hooks_double().results[kHookBottomViewHidden] = 1;
  core->wram[0x2007] = 0xEA;
  core->wram[0x2008] = 0xEA;
  ASSERT_EQ(cpu_step(core.get()), 1) << core->failure.reason;
  EXPECT_EQ(core->pc, 0x200B);
  EXPECT_EQ(core->pb, 0x7E);
  EXPECT_EQ(core->instructions, 51u);
  EXPECT_EQ(core->a, 0x1234);
  EXPECT_EQ(core->p, kFlagN | kFlagC);
  EXPECT_EQ(bus, 0);
  EXPECT_FALSE(core->failed);
}

TEST_F(Choice, ShownBottomViewLoadsTheWordAndStopsAtTheBranch) {
  ASSERT_EQ(cpu_step(core.get()), 1) << core->failure.reason;
  EXPECT_EQ(core->a, 0x0005);
  EXPECT_EQ(core->p, kFlagC);
  EXPECT_EQ(core->pc, 0x2009);
  EXPECT_EQ(core->instructions, 51u);
  EXPECT_EQ(bus, 2);
  // The branch: bit 15 clear goes on to the pass.
  ASSERT_EQ(cpu_step(core.get()), 1) << core->failure.reason;
  EXPECT_EQ(core->pc, 0x200E);
}

TEST_F(Choice, ShownBottomViewChecksTheBytes) {
  for (uint16_t changed : {uint16_t(0x2007), uint16_t(0x2008)}) {
    SetUp();
    core->wram[changed] ^= 0x80;
    EXPECT_EQ(cpu_step(core.get()), 0);
    EXPECT_STREQ(core->failure.reason, kChanged);
    EXPECT_STREQ(core->failure.location, "7E:2007");
    EXPECT_EQ(core->a, 0x1234);
    EXPECT_EQ(core->pc, 0x2007);
    EXPECT_EQ(core->instructions, 50u);
    EXPECT_EQ(bus, 0);
  }
}

}  // namespace
