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
    // A fatal failure in the base set-up only leaves that function, so it has to be tested before
    // the core is used.
    if (HasFatalFailure()) return;
    start_race();
    core.set_wram16(0x00CC, kBuffer);
    // Clip window: x from -32 up to but not including 256, and y below 150 in the second routine.
    // The first routine has its own fixed limit of 104.
    core.set_wram16(0x00F9, uint16_t(-32));
    core.set_wram16(0x00F7, 256);
    core.set_wram16(0x004E, 150);
    core.set_wram16(0x1B76, kFrame);
    // The car's screen position; piece offsets in the tests are relative to (100, 50).
    core.set_wram16(0x1B88, 100);
    core.set_wram16(0x1B8A, 50);
    // Depth word 8 gives (8 >> 2) x 2048 = 4096 for the first piece.
    core.set_wram16(0x1B92, 8);
    // Offsets 6 and 4 are the bias and tile-base indices that metasprite() writes.
    core.set_wram16(0x1C08 + 6, kBias);
    core.set_wram16(0x1B9C + 4, kBase);
    // Starts view 0's list, so every test begins with an empty slot keyed by kBuffer.
    hook(0x018000);
  }
  void rom16(uint32_t at, uint16_t v) const {
    core.set_rom8(at, uint8_t(v));
    core.set_rom8(at + 1, uint8_t(v >> 8));
  }
  // One group (tile-base index 4) of size-16 and size-8 pieces as the metasprite of `frame`.
  void metasprite(uint16_t frame, const std::vector<Piece>& big, const std::vector<Piece>& small) const {
    // Words are laid out just as the native walk reads them; both piece counts are written even
    // when a list is empty, since the walk always expects two.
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
    // A marker value: if PC still holds it afterwards, the hook did not skip the game's routine.
    core->pc = 0x1234;
    hook(pc);
  }
  const SpriteListSlot& slot() const {
    for (const SpriteListSlot& s : state().cached_lists)
      if (s.key == kBuffer) return s;
    // With no slot for kBuffer the first one is returned, so a test that changes the buffer word
    // should look at cached_lists directly.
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
  // 31 x (63 - 36) / 31 = 27 at colour 9, and 31 x 11 / 31 = 11 at colour 13.
  EXPECT_EQ(s.palettes[4][9], 27);
  EXPECT_EQ(s.palettes[4][13], 11);
  EXPECT_EQ(s.palettes[5][8], 0x03E0);
  EXPECT_EQ(s.palettes[5][10], 23 << 5);
  EXPECT_EQ(s.palettes[9][12], (15 << 10) | (15 << 5));  // 0x7FE0 times 15 / 31
  EXPECT_EQ(s.palettes[20][8], 0x5AD6);
  EXPECT_EQ(s.palettes[21][8], 0x02FF);
  // Colour 14 lies outside the shaded range and comes from the shared palette: 0x4135A + 2 x 14 =
  // 0x41376.
  EXPECT_EQ(s.palettes[21][14], uint16_t(core->rom[0x41376] | core->rom[0x41377] << 8));
}


TEST_F(CarSprites, AComputerCarIsDrawnFromItsMetaspriteWithItsOwnPalette) {
  metasprite(kFrame + 0x0200, {{-8, -8, 0x7801}}, {{4, 2, 0x8000}});
  draw(5);
  EXPECT_EQ(core->pc, 0x8C5A);
  const SpriteListSlot& l = slot();
  ASSERT_EQ(l.count, 2);
  EXPECT_EQ(l.view_counts[0], 2);
  EXPECT_EQ(state().sprite_records[5], 2u);
  const OverlaySpriteRecord& a = l.records[0];
  // 100 - 8 = 92 across; 50 - 8 = 42 down, plus the 4 that every record's y gets.
  EXPECT_EQ(a.x, 92);
  EXPECT_EQ(a.y, 46);
  EXPECT_EQ(a.depth, 4096u);
  EXPECT_EQ(a.tile, 0x121);  // 0x20 + 0x300 + 0x7801, nine bits
  EXPECT_EQ(a.size, 16);
  EXPECT_EQ(a.tile_bank, 0xFF);
  EXPECT_EQ(a.palette, 5);
  EXPECT_EQ(a.priority, 3);
  EXPECT_EQ(a.hflip, 1);
  EXPECT_EQ(a.vflip, 0);
  // The sum 0x7B21 has 0xA00 in bits 9-11, at least 0x800; the second piece's 0x8320 has only
  // 0x200 there.
  EXPECT_EQ(a.colour_math, 1);
  EXPECT_EQ(a.car, 5);
  const OverlaySpriteRecord& b = l.records[1];
  EXPECT_EQ(b.x, 104);
  EXPECT_EQ(b.y, 56);
  EXPECT_EQ(b.depth, 4097u);
  EXPECT_EQ(b.tile, 0x120);
  EXPECT_EQ(b.size, 8);
  EXPECT_EQ(b.priority, 0);
  EXPECT_EQ(b.hflip, 0);
  EXPECT_EQ(b.vflip, 1);
  EXPECT_EQ(b.colour_math, 0);
  // The next car of the list lies behind what the list already holds.
  draw(5);
  ASSERT_EQ(slot().count, 4);
  EXPECT_EQ(slot().records[2].depth, 4096u + 2);
}

TEST_F(CarSprites, RivalsUseTheirModelsTilesAndPaletteAndTheFrameOffsetsLowByte) {
  // Only the low byte 0x10 of the frame word 0x0210 is added to the frame base for a rival.
  metasprite(kFrame + 0x10, {{0, 0, 0x0001}}, {});
  state().models[3] = 0xFF;  // a model byte from a snapshot selects block 3
  draw(2, 0x0210);
  draw(3, 0x0210, 0x018C5C);
  EXPECT_EQ(core->pc, 0x8E31);
  ASSERT_EQ(slot().count, 2);
  EXPECT_EQ(slot().records[0].tile, 0x21);  // seven bits
  EXPECT_EQ(slot().records[0].tile_bank, 1);
  EXPECT_EQ(slot().records[0].palette, 1);
  EXPECT_EQ(slot().records[1].tile_bank, 3);
  EXPECT_EQ(slot().records[1].palette, 3);
  EXPECT_EQ(slot().records[1].car, 3);
}

TEST_F(CarSprites, WithTheRivalsOffCars2And3AreDrawnFromVramWithPalettes20And21) {
  set_enabled(0);
  // With the rivals off the whole frame word counts, so the metasprite sits 0x200 further on than
  // in the rivals' test.
  metasprite(kFrame + 0x0210, {{0, 0, 0x0001}}, {});
  draw(2, 0x0210);
  draw(3, 0x0210);
  ASSERT_EQ(slot().count, 2);
  EXPECT_EQ(slot().records[0].tile, 0x321 & 0x1FF);
  EXPECT_EQ(slot().records[0].tile_bank, 0xFF);
  EXPECT_EQ(slot().records[0].palette, 20);
  EXPECT_EQ(slot().records[1].palette, 21);
}

TEST_F(CarSprites, PiecesOutsideTheClipAreNotMade) {
  struct Case {
    int16_t x, y;
    uint8_t size;
    uint32_t pc;
    int made;
  };
  // Each pair holds the last position drawn and the first one clipped, for the top, left, right
  // and the lower limits of both routines.
  const Case cases[] = {
      {0, -15, 16, 0x018A87, 1},  {0, -16, 16, 0x018A87, 0}, {0, -7, 8, 0x018A87, 1},
      {0, -8, 8, 0x018A87, 0},    {-32, 0, 8, 0x018A87, 1},  {-33, 0, 8, 0x018A87, 0},
      {255, 0, 8, 0x018A87, 1},   {256, 0, 8, 0x018A87, 0},  {0, 103, 8, 0x018A87, 1},
      {0, 104, 8, 0x018A87, 0},   {0, 149, 8, 0x018C5C, 1},  {0, 150, 8, 0x018C5C, 0},
  };
  for (const Case& c : cases) {
    // Takes the car's screen position off again so that the piece lands exactly on the case's x
    // and y.
    const Piece p = {int16_t(c.x - 100), int16_t(c.y - 50), 0};
    if (c.size == 16) metasprite(kFrame + 0x0200, {p}, {});
    else metasprite(kFrame + 0x0200, {}, {p});
    // Empties the list, so the count belongs to this case alone.
    hook(0x018000);
    draw(7, 0x0200, c.pc);
    EXPECT_EQ(slot().count, c.made) << c.x << "," << c.y << " size " << int(c.size);
  }
}

TEST_F(CarSprites, The257thPieceIsDroppedAndCounted) {
  metasprite(kFrame + 0x0200, {}, std::vector<Piece>(257, Piece{0, 0, 0}));
  draw(9);
  EXPECT_EQ(slot().count, 256);
  EXPECT_EQ(state().pieces_dropped, 1u);
  EXPECT_EQ(state().sprite_records[9], 256u);
  draw(9);
  // The list was not restarted and is still full, so all 257 pieces of the second draw are
  // dropped: 1 + 257 = 258.
  EXPECT_EQ(state().pieces_dropped, 258u);
}

TEST_F(CarSprites, AFifthBufferTakesTheSlotAfterTheLastOneTaken) {
  const RivalState& s = state();
  EXPECT_EQ(s.last_slot, 1);  // kBuffer took slot 1 at the first start
  // These take slots 2, 3 and then 0, as the slot number wraps after 3.
  const uint16_t keys[] = {0x0D00, 0x0E00, 0x0F00};
  for (uint16_t key : keys) {
    core.set_wram16(0x00CC, key);
    hook(0x018000);
  }
  EXPECT_EQ(s.cached_lists[2].key, 0x0D00);
  EXPECT_EQ(s.cached_lists[3].key, 0x0E00);
  EXPECT_EQ(s.cached_lists[0].key, 0x0F00);
  // A known buffer is found again in slot 3: its start count rises and last_slot stays at 0.
  core.set_wram16(0x00CC, 0x0E00);
  hook(0x018000);
  EXPECT_EQ(s.cached_lists[3].starts, 2u);
  EXPECT_EQ(s.last_slot, 0);
  // The fifth key goes to slot 1 and pushes out kBuffer, the first buffer seen.
  core.set_wram16(0x00CC, 0x1000);
  hook(0x018000);
  EXPECT_EQ(s.cached_lists[1].key, 0x1000);
  EXPECT_EQ(s.last_slot, 1);
}

TEST_F(CarSprites, AStartEmptiesTheSlot) {
  metasprite(kFrame + 0x0200, {{0, 0, 0}}, {});
  draw(5);
  ASSERT_EQ(slot().count, 1);
  hook(0x018000);
  EXPECT_EQ(slot().count, 0);
  EXPECT_EQ(slot().view_counts[0], 0);
  // One start from SetUp and one from this test.
  EXPECT_EQ(slot().starts, 2u);
}

TEST_F(CarSprites, TheOamDmaOfABufferMakesItsListLive) {
  metasprite(kFrame + 0x0200, {{0, 0, 0x0001}}, {{8, 0, 0x0002}});
  draw(5);
  rival_oam_substitute(core.get(), kBuffer);
  ASSERT_EQ(live_sprite_count(core.get()), 2u);
  EXPECT_EQ(0, std::memcmp(&state().live_list, &slot(), sizeof(SpriteListSlot)));
  rival_oam_substitute(core.get(), 0x0D00);
  EXPECT_EQ(live_sprite_count(core.get()), 0u);
  // Fills the live list again, so that the 0 below can only come from the changed race word.
  rival_oam_substitute(core.get(), kBuffer);
  core.set_wram16(0x1F04, 1);
  rival_oam_substitute(core.get(), kBuffer);
  EXPECT_EQ(live_sprite_count(core.get()), 0u);
  core.set_wram16(0x1F04, 0);
  state().race_flag = 0;
  // The live list is already empty, but the slot still holds two records that this call would copy
  // if the race flag were set.
  rival_oam_substitute(core.get(), kBuffer);
  EXPECT_EQ(live_sprite_count(core.get()), 0u);
}

TEST_F(CarSprites, OnlyComputerCarsOnTheTrackWithAFrameInRangeAreDrawn) {
  metasprite(kFrame + 0x0200, {{0, 0, 0}}, {});
  // The rival in the pits uses offset 0, the low byte of 0x0200; giving that frame a visible piece
  // means an empty list is due to the pits.
  metasprite(kFrame, {{0, 0, 0}}, {});
  struct Case {
    const char* what;
    uint8_t car;
    uint16_t w;
    int moves;
  };
  rival(3).in_pits = 1;
  // The frame words just miss each limit: 0x1FF is below 0x200, 0x400 is above 0x3FF, and 0x250
  // has the low byte 0x50.
  for (const Case& c : {Case{"car 0", 0, 0x0200, 0}, Case{"car 1", 1, 0x0200, 0}, Case{"car 20", 20, 0x0200, 0},
                        Case{"car 31", 31, 0x0200, 0}, Case{"frame word 0x1FF", 5, 0x01FF, 0},
                        Case{"frame word 0x400", 5, 0x0400, 0}, Case{"frame word 0x250", 5, 0x0250, 0},
                        Case{"rival in the pits", 3, 0x0200, 1}}) {
    draw(c.car, c.w);
    EXPECT_EQ(core->pc, c.moves ? 0x8C5A : 0x1234) << c.what;
  }
  EXPECT_EQ(slot().count, 0);
  for (uint32_t car = 0; car < 20; ++car) EXPECT_EQ(state().sprite_records[car], 0u) << car;
  // A frame beyond the pointer table draws nothing.
  core.set_wram16(0x1B76, 0x0230);
  // 0x0230 + 0x0200 = 0x430 is the first offset past the table; PC still moves on although nothing
  // is drawn.
  draw(5);
  EXPECT_EQ(core->pc, 0x8C5A);
  EXPECT_EQ(slot().count, 0);
  // View 1 is never drawn.
  core.set_wram16(0x1B76, kFrame);
  draw(5, 0x0200, 0x018E33);
  EXPECT_EQ(core->pc, 0x9006);
  EXPECT_EQ(slot().count, 0);
}

TEST_F(CarSprites, TheMetaspriteWalkStopsAtTheImagesEnd) {
  constexpr uint32_t kImage = 524288;
  // The highest even pointer starts the walk at 0xB245 + 0xFFFE = 0x1B243. One count covers at
  // most 65,535 x 6 = 393,210 bytes, too few to reach the end from there, so a second group is
  // needed.
  constexpr uint16_t p = 0xFFFE;
  rom16(0xAE15 + kFrame + 0x0200, p);
  uint32_t at = 0xB245 + p;
  rom16(at, 6);
  rom16(at + 2, 2);
  at += 4;
  // Group 1: 65,535 clipped pieces.
  rom16(at, 4);
  rom16(at + 2, 0xFFFF);
  at += 4;
  for (uint32_t k = 0; k < 0xFFFF; ++k, at += 6) {
    // 0x8000 plus the screen x of 100 is still far left of -32, so these pieces are read but never
    // listed.
    rom16(at, 0x8000);
    rom16(at + 2, 0);
    rom16(at + 4, 0);
  }
  rom16(at, 0);
  at += 2;
  // Group 2: one piece more than the image holds, the last whole one visible.
  rom16(at, 4);
  // The group's header takes 4 bytes, and 6-byte pieces fill the rest: 19,893 bytes hold 3,315
  // whole ones with 3 bytes left over.
  const uint32_t fit = (kImage - (at + 4)) / 6;
  rom16(at + 2, uint16_t(fit + 1));
  at += 4;
  for (uint32_t k = 0; k < fit; ++k, at += 6) {
    rom16(at, k + 1 == fit ? 0 : 0x8000);
    rom16(at + 2, 0);
    rom16(at + 4, 0);
  }
  // The leftover bytes are zeroed, so the cut-off piece would land at (100, 50) and be visible if
  // the walk used it; a count of 1 shows that it does not.
  for (; at < kImage; ++at) core.set_rom8(at, 0);
  draw(5);
  EXPECT_EQ(core->pc, 0x8C5A);
  EXPECT_EQ(slot().count, 1);
  EXPECT_EQ(slot().records[0].x, 100);
}
}  // namespace
}  // namespace rival_test
