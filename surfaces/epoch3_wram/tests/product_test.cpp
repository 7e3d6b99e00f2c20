// The product's build of the surface: translated from the player's image when the build has one,
// otherwise a step function that fails closed at every key and a membership test that answers 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "core/cpu.h"
#include "core/failure.h"
#include "core/step.h"
#include "core/surfaces.h"

namespace {

struct Row {
  ContextKey key;
  int member;  // with an image
};

// The membership rows: the entry and its other context, its operand byte, the gap, both ends of
// each context's keys, emulation mode, X = 1 and other banks.
const Row kRows[] = {{0x007E290Au, 1}, {0x047E290Au, 0}, {0x007E290Bu, 0}, {0x007E2920u, 0}, {0x007E29EFu, 1},
                     {0x047E2B34u, 1}, {0x007E2B34u, 0}, {0x007E2B32u, 1}, {0x047E2B32u, 0}, {0x007E34ADu, 1},
                     {0x007E34AEu, 0}, {0x047E3430u, 1}, {0x0E7E290Au, 0}, {0x027E290Au, 0}, {0x007F290Au, 0},
                     {0x0000290Au, 0}};

// A zeroed record at 7E:pc in native mode, M from the key.
std::unique_ptr<StaticCore> at(std::vector<uint8_t>& image, ContextKey key) {
  auto core = std::make_unique<StaticCore>();
  core->rom = image.data();
  core->pb = 0x7E;
  core->db = 0x7E;
  core->pc = uint16_t(key);
  core->s = 0x1FF0;
  core->p = (key >> 26) & 1 ? kFlagM : 0;
  return core;
}

#ifdef VANTORIX_SURFACE_IMAGE
std::vector<uint8_t>& image() {
  static std::vector<uint8_t> bytes = [] {
    std::ifstream in(VANTORIX_SURFACE_IMAGE, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

// The game's block move at 00:BF50: 09:899A-09:A599 to 7E:2000-7E:3BFF.
void copy_program(StaticCore* core) {
  for (uint32_t i = 0; i < 0x1C00; ++i) core->wram[0x2000 + i] = image()[0x4899A + i];
}

TEST(Epoch3WramProduct, MembershipRows) {
  for (const Row& r : kRows) EXPECT_EQ(wram_epoch3_has_context(r.key), r.member) << std::hex << r.key;
  for (uint32_t high : {0x01000000u, 0x10000000u, 0x80000000u})
    EXPECT_EQ(wram_epoch3_has_context(0x007E290Au | high), 0) << std::hex << high;
}

// Every bank-$7E key of both contexts: 1,427 members, each with the executable-WRAM surface's case;
// from the same random state both surfaces leave the same record.
TEST(Epoch3WramProduct, EveryMemberRunsAsOnTheExecutableWramSurface) {
  std::mt19937 random(37);
  int members[2] = {};
  for (uint32_t m = 0; m < 2; ++m)
    for (uint32_t pc = 0; pc <= 0xFFFF; ++pc) {
      const ContextKey key = m << 26 | 0x7E0000u | pc;
      if (!wram_epoch3_has_context(key)) continue;
      ++members[m];
      auto one = at(image(), key);
      copy_program(one.get());
      one->a = uint16_t(random());
      one->x = uint16_t(random());
      one->y = uint16_t(random());
      one->d = uint16_t(random() & 0x00FF);
      one->p = uint8_t((random() & ~0x30u) | (m ? kFlagM : 0));
      for (uint32_t i = 0; i < 0x2000; ++i) one->wram[i] = uint8_t(random());
      auto two = std::make_unique<StaticCore>(*one);
      const int r1 = wram_epoch3_step(one.get());
      const int r2 = wram_code_step(two.get());
      EXPECT_EQ(r1, r2) << std::hex << key;
      EXPECT_STREQ(one->failure.reason, two->failure.reason) << std::hex << key;
      EXPECT_EQ(std::memcmp(one.get(), two.get(), sizeof(StaticCore)), 0) << std::hex << key;
    }
  EXPECT_EQ(members[0], 1282);
  EXPECT_EQ(members[1], 145);
}

// The NOP and the LDA # of the frame: a changed byte fails at the opcode, the copied bytes pass.
TEST(Epoch3WramProduct, ByteChecks) {
  auto nop = at(image(), 0x007E2D37u);
  copy_program(nop.get());
  ASSERT_EQ(wram_epoch3_step(nop.get()), 1) << core_last_error(nop.get());
  EXPECT_EQ(nop->pc, 0x2D38);
  EXPECT_EQ(nop->instructions, 1u);
  auto load = at(image(), 0x007E2914u);
  copy_program(load.get());
  load->wram[0x2916] = 0x00;
  EXPECT_EQ(wram_epoch3_step(load.get()), 0);
  EXPECT_STREQ(load->failure.reason, "Version 22 executable-WRAM instruction bytes changed outside the frozen epoch.");
  EXPECT_STREQ(load->failure.location, "7E:2914");
  EXPECT_EQ(load->pc, 0x2914);
}
#else
// Without an image no key is a member, so cpu_step never enters the epoch, and the step function
// fails closed at every key with the unknown-context text.
TEST(Epoch3WramProduct, FailClosedWithoutAnImage) {
  static std::vector<uint8_t> blank(524288);
  for (const Row& r : kRows) {
    EXPECT_EQ(wram_epoch3_has_context(r.key), 0) << std::hex << r.key;
    auto core = at(blank, r.key);
    EXPECT_EQ(wram_epoch3_step(core.get()), 0);
    CoreFailureRecord f;
    core_get_failure(core.get(), &f);
    EXPECT_STREQ(f.reason, "Unknown Version 22 executable-WRAM fixed context.");
    char location[16];
    std::snprintf(location, sizeof location, "7E:%04X", r.key & 0xFFFFu);
    EXPECT_STREQ(f.location, location);
    EXPECT_EQ(core->instructions, 0u);
  }
  EXPECT_EQ(wram_epoch3_step(nullptr), 0);
}
#endif

}  // namespace
