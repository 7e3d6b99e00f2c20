// The product's build of the surface: translated from the player's image when the build has one,
// otherwise fail-closed at every key.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "core/cpu.h"
#include "core/failure.h"
#include "core/step.h"
#include "core/surfaces.h"

namespace {

// A zeroed record at 7E:pc in native mode under the context, over `image`.
std::unique_ptr<StaticCore> at(std::vector<uint8_t>& image, uint16_t pc, bool m8, bool x8) {
  auto core = std::make_unique<StaticCore>();
  core->rom = image.data();
  core->e = 0;
  core->pb = 0x7E;
  core->db = 0x7E;
  core->pc = pc;
  core->s = 0x1FF0;
  core->p = uint8_t((m8 ? kFlagM : 0) | (x8 ? kFlagX : 0));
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

// A call from 00:84B7 with bit 15 of $53 and of $40 set: the entry, both choices, both skip paths
// and the exit, 7 + 16 + 2 + 15 + 2 instructions, back at 00:84BB with DB as it was.
TEST(ExecWramProduct, BothSkipPathsRunTheFrame) {
  ASSERT_EQ(image().size(), 524288u);
  auto core = at(image(), 0x2000, false, false);
  copy_program(core.get());
  core->db = 0x12;
  core->x = 0xABCD;
  core->y = 0x1234;
  // JSL $7E2000 at 00:84B7 pushed PB $00 and the address of its last byte, $84BA.
  core->wram[0x1FF0] = 0x00;
  core->wram[0x1FEF] = 0x84;
  core->wram[0x1FEE] = 0xBA;
  core->s = 0x1FED;
  core->wram[0x54] = 0x80;  // $53 = $8000
  core->wram[0x41] = 0x80;  // $40 = $8000
  core->wram[0xE9] = 0x00;  // $E9 = $0300: the pass-1 entry at $0300 + $011D
  core->wram[0xEA] = 0x03;
  core->wram[0x0104] = 0x56;  // the word at DB:$0104 (DB = $7E)
  core->wram[0x0105] = 0x78;
  int steps = 0;
  while (core->pb == 0x7E && steps < 100) {
    ASSERT_EQ(cpu_step(core.get()), 1) << core_last_error(core.get());
    ++steps;
  }
  EXPECT_EQ(steps, 42);
  EXPECT_EQ(core->instructions, 42u);
  EXPECT_EQ(core->pb, 0x00);
  EXPECT_EQ(core->pc, 0x84BB);
  EXPECT_EQ(core->s, 0x1FF0);
  EXPECT_EQ(core->db, 0x12);
  EXPECT_EQ(core->x >> 8, 0) << "SEP #$30 at the entry cleared the high bytes";
  EXPECT_EQ(core->y >> 8, 0);
  const uint16_t b4 = uint16_t(core->wram[0xB4] | core->wram[0xB5] << 8);
  EXPECT_EQ(b4, 0x0300 + 0x011D);
  EXPECT_EQ(core->wram[0xA0] | core->wram[0xA1] << 8, b4 - 3);
  const uint8_t pass1[] = {0x74, 0x56, 0x78}, pass2[] = {0x6C, 0x56, 0x78};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(core->wram[b4 + i], pass1[i]) << i;
    EXPECT_EQ(core->wram[b4 - 3 + i], pass2[i]) << i;
  }
  EXPECT_EQ(core->wram[0xB6] | core->wram[0xB7] << 8, 0xB511);
  EXPECT_EQ(core->wram[0xA2] | core->wram[0xA3] << 8, 0xB3FE);
}

// A changed compared byte fails at its instruction; a changed self-modified operand does not.
TEST(ExecWramProduct, ChangedBytesFailAtTheirInstruction) {
  auto core = at(image(), 0x2000, false, false);
  copy_program(core.get());
  core->wram[0x2001] ^= 0x01;
  EXPECT_EQ(wram_code_step(core.get()), 0);
  CoreFailureRecord f;
  core_get_failure(core.get(), &f);
  EXPECT_STREQ(f.reason, "Version 22 executable-WRAM instruction bytes changed outside the frozen epoch.");
  EXPECT_STREQ(f.location, "7E:2000");
  EXPECT_EQ(core->pc, 0x2000);

  auto twin = at(image(), 0x33B3, false, false);  // LDA # with its operand from 7E:33B4
  copy_program(twin.get());
  twin->wram[0x33B4] = 0x21;
  twin->wram[0x33B5] = 0x43;
  ASSERT_EQ(wram_code_step(twin.get()), 1) << core_last_error(twin.get());
  EXPECT_EQ(twin->a, 0x4321);
  EXPECT_EQ(twin->pc, 0x33B6);
}

// The bank-$7E rows of the cycle table.
TEST(ExecWramProduct, CycleTableRows) {
  const struct {
    uint16_t pc;
    bool m8;
    uint32_t cycles;
  } rows[] = {{0x200E, false, 4}, {0x2020, false, 7}, {0x287D, true, 6},
              {0x21B8, false, 7}, {0x2A38, false, 7}, {0x34AD, false, 6}};
  for (const auto& r : rows) EXPECT_EQ(cpu_instruction_cycles(at(image(), r.pc, r.m8, false).get()), r.cycles) << std::hex << r.pc;
  EXPECT_EQ(cpu_instruction_cycles(at(image(), 0x2001, false, false).get()), 0u) << "an operand byte";
  EXPECT_EQ(cpu_instruction_cycles(at(image(), 0x287D, false, false).get()), 0u) << "another context";
}
#else
// Without an image every key fails closed, the entry and the hook among them.
TEST(ExecWramProduct, EveryKeyFailsClosedWithoutAnImage) {
  static std::vector<uint8_t> blank(524288);
  const struct {
    uint16_t pc;
    bool m8, x8;
  } keys[] = {{0x2000, false, false}, {0x2002, true, true},  {0x2007, false, false},
              {0x20DD, true, false},  {0x2A38, false, false}, {0x34AD, false, false}};
  for (const auto& k : keys) {
    auto core = at(blank, k.pc, k.m8, k.x8);
    EXPECT_EQ(wram_code_step(core.get()), 0);
    CoreFailureRecord f;
    core_get_failure(core.get(), &f);
    EXPECT_STREQ(f.reason, "Unknown Version 22 executable-WRAM fixed context.");
    char location[16];
    std::snprintf(location, sizeof location, "7E:%04X", k.pc);
    EXPECT_STREQ(f.location, location);
    EXPECT_EQ(core->pc, k.pc);
    EXPECT_EQ(core->instructions, 0u);
  }
  EXPECT_EQ(cpu_instruction_cycles(at(blank, 0x2000, false, false).get()), 0u) << "no cycle table without an image";
}
#endif

}  // namespace
