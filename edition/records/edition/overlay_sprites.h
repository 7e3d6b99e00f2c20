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

#include "core/static_core.h"

constexpr size_t kSpriteTilesOffset = 0x75A70;
constexpr size_t kOverlayPalettesOffset = 0x79A70;
constexpr size_t kSpriteListCacheOffset = 0x79E70;
constexpr size_t kLiveSpriteListOffset = 0x7EEA0;
static_assert(kSpriteTilesOffset == offsetof(StaticCore, edition_rivals) + offsetof(RivalState, sprite_tiles));
static_assert(kOverlayPalettesOffset == offsetof(StaticCore, edition_rivals) + offsetof(RivalState, palettes));
static_assert(kSpriteListCacheOffset == offsetof(StaticCore, edition_rivals) + offsetof(RivalState, cached_lists));
static_assert(kLiveSpriteListOffset == offsetof(StaticCore, edition_rivals) + offsetof(RivalState, live_list));


// Records of the live list, its count clamped to the array.
inline uint32_t live_sprite_count(const StaticCore* core) {
  const uint32_t count = core->edition_rivals.live_list.count;
  return count < kSpriteListRecords ? count : kSpriteListRecords;
}
inline const uint8_t* live_sprite_record_bytes(const StaticCore* core, uint32_t i) {
  return reinterpret_cast<const uint8_t*>(core) + kLiveSpriteListOffset + i * sizeof(OverlaySpriteRecord);
}
