// Scanline renderer: one 256-pixel line of the frame buffer from the picture processor's state.
//
// The whole line is computed at one instant from the B-bus register image, VRAM, OAM, CGRAM and
// the picture-processor latches as they stand; nothing is kept between lines but the frame buffer.
//
// ppu_render.cpp      line composition, windows, pixel resolution, colour math, frame copy
// ppu_render_bg.cpp   background layers in modes 0-6, offset-per-tile, mode 7
// ppu_render_obj.cpp  object evaluation and slivers, the edition's overlay sprites
#pragma once
#include <cstdint>

#include "core/static_core.h"

// Layers of a LayerPixel.
constexpr uint8_t kLayerObjects = 4;
constexpr uint8_t kLayerBackdrop = 5;

// One layer's pixel at one position, or the resolved pixel of a screen.
struct LayerPixel {
  uint16_t colour;        // BGR555
  uint8_t index;          // CGRAM index
  uint8_t level;          // the higher is in front
  uint8_t layer;          // 0-3 BG1-BG4, 4 objects, 5 backdrop
  uint8_t palette_class;  // objects: OAM palette 0-7; overlay sprites 4 with colour math, else 0
  uint8_t transparent;    // 1 when the layer has no pixel here
};

constexpr uint32_t kObjectDepthNone = 0xFFFFFFFFu;
constexpr uint16_t kObjectDirectNone = 0xFFFF;

// The objects of one line, filled before its pixels are composed.
struct ObjectLine {
  uint8_t index[256];     // CGRAM index; 0 = no object pixel
  uint8_t priority[256];  // OBJ priority 0-3
  uint32_t depth[256];    // kObjectDepthNone = none
  uint16_t direct[256];   // kObjectDirectNone = none, else an overlay sprite pixel's colour
  uint8_t math[256];      // colour-math flag of an overlay sprite pixel
  uint32_t packed[256];   // the same pixels as the compositor takes them (0 = none)
};

// Renders frame-buffer row `row` (0-223), the console's line row + 1: its backgrounds show
// background line row + 1 + vertical scroll, its objects and everything else that works by row
// (the overlay, the bottom view's blanking) take the row itself. 0 for a null record or a row
// above 223.
int ppu_render_scanline(StaticCore* core, uint32_t row);

// Copies `count` bytes of the frame buffer from byte `offset`; 0 (nothing copied) for a null
// record or destination or a span that ends beyond the buffer.
int ppu_copy_frame(const StaticCore* core, uint32_t offset, void* dest, uint64_t count);

// Steps of the renderer.

// Objects of OAM on `line`: evaluation, slivers and their pixels.
void ppu_evaluate_objects(const StaticCore* core, uint32_t line, ObjectLine* objects);
// The live overlay sprite list on `line`, drawn over the objects by depth.
void ppu_draw_overlay_sprites(const StaticCore* core, uint32_t line, ObjectLine* objects);
// BG `bg` (0-3) at screen position (x, row) of the frame in modes 0-6; always 1.
int ppu_fetch_bg_pixel(const StaticCore* core, uint32_t bg, uint32_t x, uint32_t row, LayerPixel* out);
// Offset-per-tile entry of screen column x from BG3's map, row offset 0 or 8.
uint16_t ppu_bg_tile_fetch(const StaticCore* core, uint32_t x, uint32_t row_offset);
// BG `bg` at (x, row) of the frame in mode 7; always 1.
int ppu_fetch_mode7_pixel(const StaticCore* core, uint32_t bg, uint32_t x, uint32_t row, LayerPixel* out);
// 1 when x lies inside the masking window of layer 0-5 (5: the colour window).
int ppu_window_test(const StaticCore* core, uint32_t layer, uint32_t x);
// Channel-wise sum (halved, or clamped to 31) and difference (clamped at 0, then halved).
uint16_t ppu_colour_add(uint16_t a, uint16_t b, int half);
uint16_t ppu_colour_sub(uint16_t a, uint16_t b, int half);
