// The computer cars' overlay sprites: palettes and tiles, the native drawing from the game's
// metasprites into the cached lists, the lists' slots and the OAM substitution.
#include <vector>

#include "rivals_fixture.h"

namespace rival_test {
namespace {

constexpr uint16_t kBuffer = 0x0C00;  // the game's OAM buffer of view 0
constexpr uint16_t kFrame = 0x0010;   // the drawn frame
constexpr uint16_t kMetasprite = 0x0100;
constexpr uint16_t kBias = 0x0020, kBase = 0x0300;

struct Piece {
  int16_t dx, dy;
  uint16_t attribute;
};

struct CarSprites : RivalTest {
  void SetUp() override {
    RivalTest::SetUp();
    if (HasFatalFailure()) return;
    start_race();
    core.set_wram16(0x00CC, kBuffer);
    core.set_wram16(0x00F9, uint16_t(-32));
    core.set_wram16(0x00F7, 256);
    core.set_wram16(0x004E, 150);
    core.set_wram16(0x1B76, kFrame);
    core.set_wram16(0x1B88, 100);
    core.set_wram16(0x1B8A, 50);
    core.set_wram16(0x1B92, 8);
    core.set_wram16(0x1C08 + 6, kBias);
    core.set_wram16(0x1B9C + 4, kBase);
    hook(0x018000);
  }
  void rom16(uint32_t at, uint16_t v) const {
    core.set_rom8(at, uint8_t(v));
    core.set_rom8(at + 1, uint8_t(v >> 8));
  }
  // One group (tile-base index 4) of size-16 and size-8 pieces as the metasprite of `frame`.
  void metasprite(uint16_t frame, const std::vector<Piece>& big, const std::vector<Piece>& small) const {
    rom16(0xAE15 + frame, kMetasprite);
    uint32_t at = 0xB245 + kMetasprite;
    rom16(at, 6);
    rom16(at + 2, 1);
    rom16(at + 4, 4);
    at += 6;
    for (const auto* list : {&big, &small}) {
      rom16(at, uint16_t(list->size()));
      at += 2;
      for (const Piece& p : *list) {
        rom16(at, uint16_t(p.dx));
        rom16(at + 2, uint16_t(p.dy));
        rom16(at + 4, p.attribute);
        at += 6;
      }
    }
  }
  // Car `car` drawn by the first (or second) car routine of view 0 with frame word `w`.
  void draw(uint8_t car, uint16_t w = 0x0200, uint32_t pc = 0x018A87) const {
    state().car_drawn = car;
    core.set_wram16(0x1B86, w);
    core->pc = 0x1234;
    hook(pc);
  }
  const SpriteListSlot& slot() const {
    for (const SpriteListSlot& s : state().cached_lists)
      if (s.key == kBuffer) return s;
    return state().cached_lists[0];
  }
};

TEST_F(CarSprites, PalettesAreTheModelsAndShadesOfTheBaseColours) {
  const RivalState& s = state();
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(0, std::memcmp(s.palettes[k], core->rom + 0x412DA + 32 * k, 32)) << k;
    EXPECT_EQ(0, std::memcmp(s.sprite_tiles[k], core->rom + 0x20000 + 3936 * k, 3936)) << k;
  }
  const uint16_t computer0 = uint16_t(core->rom[0x4135A] | core->rom[0x4135B] << 8);
  EXPECT_EQ(s.palettes[4][0], computer0);
  EXPECT_EQ(s.palettes[4][8], 0x001F);
  EXPECT_EQ(s.palettes[4][9], 27);
  EXPECT_EQ(s.palettes[4][13], 11);
  EXPECT_EQ(s.palettes[5][8], 0x03E0);
  EXPECT_EQ(s.palettes[5][10], 23 << 5);
  EXPECT_EQ(s.palettes[9][12], (15 << 10) | (15 << 5));  // 0x7FE0 times 15 / 31
  EXPECT_EQ(s.palettes[20][8], 0x5AD6);
  EXPECT_EQ(s.palettes[21][8], 0x02FF);
  EXPECT_EQ(s.palettes[21][14], uint16_t(core->rom[0x41376] | core->rom[0x41377] << 8));
}

}  // namespace
}  // namespace rival_test
