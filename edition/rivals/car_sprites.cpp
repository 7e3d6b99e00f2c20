// The computer cars drawn as overlay sprites: tiles and palettes, the hooks that follow the
// game's visible-car and sprite-slot lists, the cached sprite lists keyed by the game's OAM
// buffer, the native drawing from the game's metasprites and the OAM substitution.
#include <cstring>
#include <initializer_list>

#include "core/rom_verify.h"
#include "edition/game_code.h"
#include "edition/game_ram.h"
#include "edition/overlay_sprites.h"
#include "rivals_internal.h"

namespace rivals {

namespace {

constexpr uint32_t kTilesRom = 0x20000;
constexpr uint32_t kTileBlockBytes = 3936;
constexpr uint32_t kModelPalettesRom = 0x412DA;
// The shared palette follows the four model palettes of 32 bytes each: 0x412DA + 4 x 32 = 0x4135A.
constexpr uint32_t kComputerPaletteRom = 0x4135A;
constexpr uint32_t kFramePointers = 0xAE15;
constexpr uint32_t kMetasprites = 0xB245;
// The pointer table ends where the metasprites begin, 0xB245 - 0xAE15 = 0x430 bytes on, so a frame
// offset from here up would read metasprite data as a pointer.
constexpr uint16_t kFrameEnd = 0x430;
constexpr int kFirstRoutineLimit = 104;

// Base colours of overlay palettes 4-21.
constexpr uint16_t kBaseColours[kOverlayPalettes - 4] = {0x001F, 0x03E0, 0x7C00, 0x03FF, 0x7C1F, 0x7FE0,
                                                         0x021F, 0x7D0F, 0x401F, 0x43E0, 0x7E00, 0x7FFF,
                                                         0x0210, 0x421F, 0x03EF, 0x7DEF, 0x5AD6, 0x02FF};

uint16_t rom16(const StaticCore* core, uint32_t offset) {
  return uint16_t(core->rom[offset] | core->rom[offset + 1] << 8);
}

// Colour j (8-13) of a computer car's palette: each channel of the base times (63 - 4j) / 31.
uint16_t shade(uint16_t base, uint32_t j) {
  // The factor is 31 at j = 8, which keeps the base colour, and falls by 4 a step to 11 at j = 13.
  // A full channel of 31 becomes 27 at j = 9; the division rounds down.
  const uint32_t f = 63 - 4 * j;
  uint16_t out = 0;
  for (uint32_t shift = 0; shift < 15; shift += 5) out = uint16_t(out | (((base >> shift) & 31) * f / 31) << shift);
  return out;
}

// Words of the image read in order; a read past the image's end stops the walk for good.
struct RomWalk {
  const StaticCore* core;
  uint32_t at;
  int ok;
  uint16_t next() {
    // Both bytes of the word must lie inside the image. Once ok is 0 every read gives 0, so a
    // caller has to test ok before it uses what it read.
    if (!ok || at > kRomImageSize - 2) {
      ok = 0;
      return 0;
    }
    const uint16_t v = rom16(core, at);
    at += 2;
    return v;
  }
};

SpriteListSlot& slot_of_buffer(StaticCore* core, uint16_t key) {
  RivalState& s = core->edition_rivals;
  for (SpriteListSlot& slot : s.cached_lists)
    if (slot.key == key) return slot;
  // An unknown key takes the four slots over in turn. The slot keeps its old records and counts
  // until start_slot empties it.
  s.last_slot = uint8_t((s.last_slot + 1) & 3);
  SpriteListSlot& taken = s.cached_lists[s.last_slot];
  taken.key = key;
  return taken;
}

void start_slot(StaticCore* core, uint32_t buffer_word) {
  SpriteListSlot& slot = slot_of_buffer(core, wram16(core, buffer_word));
  ++slot.starts;
  slot.count = 0;
  slot.view_counts[0] = slot.view_counts[1] = 0;
}

// What every piece of car `car` shares.
struct CarLook {
  uint8_t car, rival, model;
};

void append_piece(RivalState& s, SpriteListSlot& slot, const CarLook& look, int16_t x, int16_t y, uint16_t t,
                  uint8_t size, uint32_t depth) {
  // The bound is not checked here: the caller must have made sure that a record is free.
  OverlaySpriteRecord& r = slot.records[slot.count++];
  r = OverlaySpriteRecord{};
  r.x = x;
  r.y = int16_t(y + 4);
  r.depth = depth;
  // A rival's tile number counts within its model's own tile block, so seven bits are kept; other
  // cars keep the nine-bit tile number of the attribute word.
  r.tile = uint16_t(t & (look.rival ? 0x7F : 0x1FF));
  r.size = size;
  r.tile_bank = look.rival ? look.model : 0xFF;
  // Palettes 0-3 belong to the models, so cars 2 and 3 drawn as ordinary computer cars move to 20
  // and 21, while cars 4-19 use the palette of their own number.
  r.palette = look.rival ? look.model : look.car < 4 ? uint8_t(look.car + 18) : look.car;
  r.priority = uint8_t((t >> 12) & 3);
  r.hflip = uint8_t(t >> 14 & 1);
  r.vflip = uint8_t(t >> 15);
  // Bits 9-11 are the sprite's palette number; on the SNES only sprite palettes 4-7 take part in
  // colour math, hence the comparison with 4 << 9.
  r.colour_math = (t & 0xE00) >= 0x800;
  r.car = look.car;
  ++slot.view_counts[0];
  ++s.sprite_records[look.car];
}

// View 0's sprites of computer car `car` (2-19) from its metasprite, frame offset `a`.
void car_sprites_build(StaticCore* core, uint8_t car, uint16_t a, int second) {
  RivalState& s = core->edition_rivals;
  SpriteListSlot& slot = slot_of_buffer(core, wram16(core, game_ram::kOamBuffer0));
  const uint16_t f = uint16_t(wram16(core, game_ram::kFrameBase) + a) & 0xFFFE;
  if (f >= kFrameEnd) return;
  const CarLook look = {car, uint8_t(car < 4 && rivals_enabled(core)), uint8_t(s.models[car & 3] & 3)};
  // The game's depth fills the high part and the place in the list the low part. A list holds far
  // fewer than 2,048 records, so the order within it never spills into the next depth step; depth
  // 8 with an empty list gives 4096.
  uint32_t depth = uint32_t(wram16(core, game_ram::kDepth) >> 2) * 2048 + slot.count;
  const uint16_t p = rom16(core, kFramePointers + f);
  // The words come in a fixed order: bias index, group count, then per group a tile-base index,
  // the count and pieces of size 16, and the count and pieces of size 8. Each piece is x, y and
  // attribute, and all three must be read even if it is clipped.
  RomWalk walk = {core, kMetasprites + p, 1};
  const uint16_t bias = wram16(core, game_ram::kSpriteBiases + walk.next());
  const uint16_t groups = walk.next();
  const int16_t left = int16_t(wram16(core, game_ram::kClipLeft)), right = int16_t(wram16(core, game_ram::kClipRight));
  const int limit = second ? int16_t(wram16(core, game_ram::kLowerClip)) : kFirstRoutineLimit;
  const uint16_t cx = wram16(core, game_ram::kScreenX), cy = wram16(core, game_ram::kScreenY);
  for (uint32_t g = 0; g < groups && walk.ok; ++g) {
    const uint16_t base = wram16(core, game_ram::kGroupBases + walk.next());
    for (uint8_t size : {uint8_t(16), uint8_t(8)}) {
      const uint16_t pieces = walk.next();
      for (uint32_t k = 0; k < pieces && walk.ok; ++k) {
        const int16_t x = int16_t(walk.next() + cx);
        const int16_t y = int16_t(walk.next() + cy);
        const uint16_t t = uint16_t(bias + base + walk.next());
        // A piece cut off by the image's end has zeros for its missing words and must not be
        // drawn.
        if (!walk.ok) return;
        // The left edge is inclusive, the right and lower ones exclusive. At the top a piece stays
        // while one row shows: size 16 passes at y = -15 and fails at -16.
        if (x < left || x >= right || y < 1 - size || y >= limit) continue;
        if (slot.count >= kSpriteListRecords || slot.view_counts[0] >= kSpriteListRecords) {
          ++s.pieces_dropped;
          continue;
        }
        append_piece(s, slot, look, x, y, t, size, depth++);
      }
    }
  }
}

// The four car routines of bank 01: computer cars 2-19 drawn natively, then PC past the routine.
void draw_car(StaticCore* core, uint32_t view, int second, uint16_t end) {
  RivalState& s = core->edition_rivals;
  const uint8_t car = s.car_drawn;
  const uint16_t w = wram16(core, game_ram::kFrame);
  // Leaving PC alone here keeps the game's own routine in charge of cars 0 and 1 and of frame
  // words out of range.
  if (car < 2 || car >= kCars || w < 0x200 || w > 0x3FF || (w & 0xFF) >= 0x50) return;
  const int rival = car < 4 && rivals_enabled(core);
  // A rival in the pits and all of view 1 get no sprites, yet PC still moves past the routine.
  // Rivals drop the frame word's high byte, so 0x0210 picks offset 0x10 for them and 0x210 for
  // other cars.
  if (view == 0 && !(rival && s.rivals[car - 2].in_pits)) car_sprites_build(core, car, rival ? w & 0xFF : w, second);
  core->pc = end;
}

void set_visible(StaticCore* core, uint32_t view) {
  // Y steps by 4 and X by 8 in the lists, so the limits 0x50 and 0xA0 both leave 20 entries.
  if (core->y < 0x50) core->edition_rivals.visible[view][core->y / 4] = car_number_at(core, core->x);
}
void set_sorted(StaticCore* core, uint32_t view) {
  RivalState& s = core->edition_rivals;
  if (core->x < 0xA0 && core->y < 0x50) s.sorted[view][core->x / 8] = s.visible[view][core->y / 4];
}
void clear_sorted(StaticCore* core, uint32_t view) {
  // A 0 here later reaches car_drawn, where draw_car ignores it.
  if (core->x < 0xA0) core->edition_rivals.sorted[view][core->x / 8] = 0;
}
void take_car(StaticCore* core, uint32_t view) {
  RivalState& s = core->edition_rivals;
  if (core->x < 0xA0) s.car_drawn = s.sorted[view][core->x / 8];
}

}  // namespace

void car_sprites_load(StaticCore* core) {
  RivalState& s = core->edition_rivals;
  for (uint32_t k = 0; k < 4; ++k) {
    std::memcpy(s.sprite_tiles[k], core->rom + kTilesRom + k * kTileBlockBytes, kTileBlockBytes);
    for (uint32_t j = 0; j < 16; ++j) s.palettes[k][j] = rom16(core, kModelPalettesRom + 32 * k + 2 * j);
  }
  // Only colours 8-13 differ between these palettes; the others come from the shared computer
  // palette.
  for (uint32_t n = 4; n < kOverlayPalettes; ++n)
    for (uint32_t j = 0; j < 16; ++j)
      s.palettes[n][j] = j >= 8 && j <= 13 ? shade(kBaseColours[n - 4], j) : rom16(core, kComputerPaletteRom + 2 * j);
}

// A car number travels from visible to sorted to car_drawn and is then drawn into the list of the
// current buffer. Returns 1 if the address belongs to this code, even when the handler changed
// nothing, and 0 otherwise.
int car_sprites_hook(StaticCore* core, uint32_t pc) {
  using namespace game_code;
  switch (pc) {
    case kRivalView0ShownA: case kRivalView0ShownB: set_visible(core, 0); return 1;
    case kRivalView1ShownA: case kRivalView1ShownB: set_visible(core, 1); return 1;
    case kRivalSorted0A: case kRivalSorted0B: set_sorted(core, 0); return 1;
    case kRivalSorted1A: case kRivalSorted1B: set_sorted(core, 1); return 1;
    case kRivalUnsorted0A: case kRivalUnsorted0B: case kRivalUnsorted0C: case kRivalUnsorted0D:
      clear_sorted(core, 0);
      return 1;
    case kRivalUnsorted1A: case kRivalUnsorted1B: case kRivalUnsorted1C: case kRivalUnsorted1D:
      clear_sorted(core, 1);
      return 1;
    case kRivalCarUndrawnA: case kRivalCarUndrawnB: case kRivalCarUndrawnC: case kRivalCarUndrawnD:
      core->edition_rivals.car_drawn = 0;
      return 1;
    case kRivalTakeCar0A: case kRivalTakeCar0B: case kRivalTakeCar0C: take_car(core, 0); return 1;
    case kRivalTakeCar1A: case kRivalTakeCar1B: case kRivalTakeCar1C: take_car(core, 1); return 1;
    case kRivalStartSlot0: start_slot(core, game_ram::kOamBuffer0); return 1;
    case kRivalStartSlot1: start_slot(core, game_ram::kOamBuffer1); return 1;
    case kRivalDrawCar00: draw_car(core, 0, 0, 0x8C5A); return 1;
    case kRivalDrawCar01: draw_car(core, 0, 1, 0x8E31); return 1;
    case kRivalDrawCar10: draw_car(core, 1, 0, 0x9006); return 1;
    case kRivalDrawCar11: draw_car(core, 1, 1, 0x91DD); return 1;
    default: return 0;
  }
}

}  // namespace rivals

void rival_oam_substitute(StaticCore* core, uint16_t source) {
  RivalState& s = core->edition_rivals;
  if (rivals::one_player_race(core) && s.race_flag) {
    for (const SpriteListSlot& slot : s.cached_lists) {
      if (slot.key == source) {
        // The live list is a copy, so restarting the slot for the next frame leaves it unchanged.
        s.live_list = slot;
        return;
      }
    }
  }
  // Reached outside a one-player race or when no slot has this buffer, so that no old list stays
  // on screen.
  s.live_list.count = 0;
}
