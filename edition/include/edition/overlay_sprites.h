// The edition's overlay sprites: the extra rivals' sprite tiles, palettes and sprite lists
// inside StaticCore, drawn by the scanline renderer from the live list.
//
// Offset   Size          Contents
// 0x75A70  4 x 4,096     sprite tiles of the four car models, 32 bytes a tile (planar, 4 bpp)
// 0x79A70  22 x 32       overlay palettes 0-21, 16 BGR555 colours each
// 0x79E70  4 x 5,132     cached SpriteListSlots
// 0x7EEA0  5,132         live SpriteListSlot (count at 0x802A0)
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/static_core.h"

// 20 bytes: one sprite square.
struct OverlaySpriteRecord {
  int16_t x;           // 0  screen column of the left edge
  int16_t y;           // 2  screen line of the top edge
  uint32_t depth;      // 4  smaller is in front
  uint16_t tile;       // 8  7 bits for a tile bank 0-3, 9 bits for VRAM tiles
  uint8_t size;        // 10 16 or 8 pixels, square
  uint8_t tile_bank;   // 11 0-3 a car model's tiles, 0xFF the object tiles in VRAM
  uint8_t palette;     // 12 overlay palette 0-21
  uint8_t priority;    // 13 0-3
  uint8_t hflip;       // 14
  uint8_t vflip;       // 15
  uint8_t colour_math; // 16
  uint8_t car;         // 17 car number
  uint8_t zero[2];     // 18
};
static_assert(sizeof(OverlaySpriteRecord) == 20);
static_assert(offsetof(OverlaySpriteRecord, depth) == 4 && offsetof(OverlaySpriteRecord, tile) == 8);
static_assert(offsetof(OverlaySpriteRecord, size) == 10 && offsetof(OverlaySpriteRecord, tile_bank) == 11);
static_assert(offsetof(OverlaySpriteRecord, palette) == 12 && offsetof(OverlaySpriteRecord, priority) == 13);
static_assert(offsetof(OverlaySpriteRecord, hflip) == 14 && offsetof(OverlaySpriteRecord, vflip) == 15);
static_assert(offsetof(OverlaySpriteRecord, colour_math) == 16 && offsetof(OverlaySpriteRecord, car) == 17);

constexpr uint32_t kSpriteListRecords = 256;

// 5,132 bytes: one sprite list.
struct SpriteListSlot {
  OverlaySpriteRecord records[kSpriteListRecords];  // 0
  uint16_t count;                                   // 5120 0-256
  uint16_t key;                                     // 5122 the game's OAM buffer address
  uint16_t view_counts[2];                          // 5124 records made per view
  uint32_t starts;                                  // 5128 times the slot was started
};
static_assert(sizeof(SpriteListSlot) == 5132);
static_assert(offsetof(SpriteListSlot, count) == 5120 && offsetof(SpriteListSlot, key) == 5122);
static_assert(offsetof(SpriteListSlot, view_counts) == 5124 && offsetof(SpriteListSlot, starts) == 5128);

constexpr size_t kSpriteTilesOffset = 0x75A70;
constexpr uint32_t kSpriteTileBlockSize = 4096;
constexpr size_t kOverlayPalettesOffset = 0x79A70;
constexpr uint32_t kOverlayPalettes = 22;
constexpr size_t kSpriteListCacheOffset = 0x79E70;
constexpr size_t kLiveSpriteListOffset = 0x7EEA0;
static_assert(kLiveSpriteListOffset + offsetof(SpriteListSlot, count) == 0x802A0);
static_assert(kLiveSpriteListOffset + sizeof(SpriteListSlot) <= 0x802B0);

// Called before a general-purpose DMA of 512 or more bytes to OAMDATA, with the source's A1T.
void rival_oam_substitute(StaticCore* core, uint16_t source);

// Records of the live list, its count clamped to the array.
inline uint32_t live_sprite_count(const StaticCore* core) {
  uint16_t count;
  std::memcpy(&count, reinterpret_cast<const uint8_t*>(core) + kLiveSpriteListOffset + offsetof(SpriteListSlot, count),
              sizeof count);
  return count < kSpriteListRecords ? count : kSpriteListRecords;
}
inline const uint8_t* live_sprite_record_bytes(const StaticCore* core, uint32_t i) {
  return reinterpret_cast<const uint8_t*>(core) + kLiveSpriteListOffset + i * sizeof(OverlaySpriteRecord);
}
inline void live_sprite_record(const StaticCore* core, uint32_t i, OverlaySpriteRecord* out) {
  std::memcpy(out, live_sprite_record_bytes(core, i), sizeof *out);
}
