// Picture-processor ports $2100-$21FF.
#include "core/ppu_ports.h"

#include "core/bus.h"
#include "core/cpu_io.h"

namespace {

// 17 bits cover the 128 KB of WRAM; a port address of 1FFFF steps to 0.
constexpr uint32_t kWramPortMask = 0x1FFFF;

inline uint32_t vram_word_index(const StaticCore* core) { return vram_remap_address(core) & 0x7FFFu; }

inline uint16_t vram_word(const StaticCore* core, uint32_t word) {
  return uint16_t(core->vram[2 * word] | (core->vram[2 * word + 1] << 8));
}

// The buffer takes the word at the address before the step, so reads lag. With the address set to
// 0100, the first two full reads both give word 0100 and the third gives 0101.
void vram_prefetch_step(StaticCore* core) {
  const uint16_t word = vram_word(core, vram_word_index(core));
  core->vram_address = uint16_t(core->vram_address + core->vram_increment);
  core->vram_read_buffer = word;
}

void vram_refill(StaticCore* core) { core->vram_read_buffer = vram_word(core, vram_word_index(core)); }

// The address moves only after the half that $2115 selects. With the increment on high, a low byte
// and then a high byte go to the same word.
void vram_data_write(StaticCore* core, unsigned high, uint8_t value) {
  core->vram[2 * vram_word_index(core) + high] = value;
  ++core->vram_write_count;
  if (core->vram_increment_on_high == high) core->vram_address = uint16_t(core->vram_address + core->vram_increment);
}

void oam_data_write(StaticCore* core, uint8_t value) {
  // The first 512 bytes are written in pairs: a byte for an even address waits in the latch, and
  // the odd one stores both. Bytes from 512 up are stored at once.
  const uint32_t d = core->oam_address % kOamSize;
  if (d >= 512) {
    core->oam[d] = value;
    ++core->oam_write_count;
  } else if ((d & 1) == 0) {
    core->oam_latch = value;
    core->oam_latch_full = 1;
  } else {
    // Reads through $2138 can leave the address odd with nothing latched; then only the odd byte
    // is stored.
    if (core->oam_latch_full) core->oam[d - 1] = core->oam_latch;
    core->oam[d] = value;
    core->oam_write_count += 2;
    core->oam_latch_full = 0;
  }
  core->oam_address = uint16_t((core->oam_address + 1) % kOamSize);
}

void cgram_data_write(StaticCore* core, uint8_t value) {
  // The first byte only waits. The second stores both and moves the address on by 2, with bit 7 of
  // the high byte dropped because colours have 15 bits.
  if (!core->cgram_latch_full) {
    core->cgram_latch = value;
    core->cgram_latch_full = 1;
    return;
  }
  core->cgram[core->cgram_address & 0x1FF] = core->cgram_latch;
  core->cgram[(core->cgram_address + 1) & 0x1FF] = value & 0x7F;
  core->cgram_write_count += 2;
  core->cgram_address = uint16_t((core->cgram_address + 2) & 0x1FF);
  core->cgram_latch_full = 0;
}

// 16-bit value of a two-write mode-7 register.
inline uint16_t mode7_word(StaticCore* core, uint8_t value) {
  // The latch is shared by all mode-7 registers, so the two writes to one register must follow
  // each other: 34 and then 12 ends as 1234.
  const uint16_t word = uint16_t((value << 8) | core->mode7_latch);
  core->mode7_latch = value;
  return word;
}

void bg_hscroll_write(StaticCore* core, unsigned bg, uint8_t value) {
  // Bits 0-2 come from a latch that only horizontal writes set, bits 3-7 from one shared with
  // vertical writes. Writing 25 and then 01 gives 0100 | 20 | 5 = 0125.
  core->bg_scroll[bg][0] = uint16_t((value << 8) | (core->bg_scroll_latch & 0xF8) | (core->bg_hscroll_latch & 7));
  core->bg_scroll_latch = value;
  core->bg_hscroll_latch = value;
}

void bg_vscroll_write(StaticCore* core, unsigned bg, uint8_t value) {
  core->bg_scroll[bg][1] = uint16_t((value << 8) | core->bg_scroll_latch);
  core->bg_scroll_latch = value;
}

void coldata_write(StaticCore* core, uint8_t value) {
  // Bits 5, 6 and 7 choose which channels take the intensity, and the others keep theirs: 3F sets
  // only the lowest channel to 31, and E0 clears all three.
  const uint16_t intensity = value & 0x1F;
  uint16_t colour = core->fixed_colour;
  if (value & 0x20) colour = uint16_t((colour & ~0x001F) | intensity);
  if (value & 0x40) colour = uint16_t((colour & ~0x03E0) | (intensity << 5));
  if (value & 0x80) colour = uint16_t((colour & ~0x7C00) | (intensity << 10));
  core->fixed_colour = colour;
}

// Byte `index` (0-2) of the signed product M7A x (M7B >> 8).
uint8_t mode7_product_byte(const StaticCore* core, unsigned index) {
  // The product is signed and cut to 24 bits. M7A 0200 and M7B FF00 are 512 x -1 = -512, or
  // FFFE00, read as 00, FE, FF.
  const int32_t product = int32_t(int16_t(core->m7a)) * int32_t(int8_t(core->m7b >> 8));
  return uint8_t((uint32_t(product) & 0xFFFFFF) >> (8 * index));
}

}  // namespace

int ppu_port_read(StaticCore* core, uint16_t address, uint8_t* out) {
  if (!core || !out || address < 0x2100 || address > 0x21FF) return 0;
  bus_touch_read(core, address);
  switch (address) {
    case 0x2134:
    case 0x2135:
    case 0x2136: *out = mode7_product_byte(core, address - 0x2134); break;
    case 0x2138:
      *out = core->oam[core->oam_address % kOamSize];
      core->oam_address = uint16_t((core->oam_address + 1) % kOamSize);
      break;
    case 0x2139:
      *out = uint8_t(core->vram_read_buffer);
      // The byte comes from the buffer before the step, and only the half that $2115 selects moves
      // the address.
      if (!core->vram_increment_on_high) vram_prefetch_step(core);
      break;
    case 0x213A:
      *out = uint8_t(core->vram_read_buffer >> 8);
      if (core->vram_increment_on_high) vram_prefetch_step(core);
      break;
    case 0x213B: {
      const uint16_t at = core->cgram_address & 0x1FF;
      *out = (at & 1) ? uint8_t(core->cgram[at] & 0x7F) : core->cgram[at];
      // A read moves on by one byte, while a completed write moves on by two.
      core->cgram_address = uint16_t((at + 1) & 0x1FF);
      break;
    }
    case 0x2180: {
      const uint32_t at = core->wram_port_address & kWramPortMask;
      *out = core->wram[at];
      core->wram_port_address = (at + 1) & kWramPortMask;
      break;
    }
    // Other ports give back the byte held in bbus_registers, where ppu_port_write puts each value.
    default: *out = core->bbus_registers[address - 0x2100]; break;
  }
  return 1;
}

int ppu_port_write(StaticCore* core, uint16_t address, uint8_t value) {
  if (!core || address < 0x2100 || address > 0x21FF) return 0;
  bus_touch_write(core, address);
  core->bbus_registers[address - 0x2100] = value;
  switch (address) {
    case 0x2100:
      core->force_blank = value >> 7;
      core->brightness = value & 0x0F;
      break;
    case 0x2102:
      // The port counts in words, so the value is doubled to a byte address; bit 9 belongs to
      // $2103 and is kept. 08 here and 1 in $2103 give 0210.
      core->oam_address = uint16_t((value << 1) | (core->oam_address & 0x200));
      core->oam_latch_full = 0;
      break;
    case 0x2103:
      core->oam_address = uint16_t(((value & 1) << 9) | (core->oam_address & 0x1FE));
      core->oam_latch_full = 0;
      core->obj_priority_rotation = value >> 7;
      break;
    case 0x2104: oam_data_write(core, value); break;
    case 0x2105: core->bg_modes_seen |= uint8_t(1u << (value & 7)); break;
    case 0x210D:
      // One write feeds both the mode-7 offset and the BG1 scroll, each through its own latches.
      core->m7_hofs = mode7_word(core, value);
      bg_hscroll_write(core, 0, value);
      core->bg1_scroll_copy[0] = core->bg_scroll[0][0];
      break;
    case 0x210E:
      core->m7_vofs = mode7_word(core, value);
      bg_vscroll_write(core, 0, value);
      core->bg1_scroll_copy[1] = core->bg_scroll[0][1];
      break;
    case 0x210F:
    case 0x2111:
    // The horizontal and vertical ports alternate, so half the distance is the layer: $2111 gives
    // (2111 - 210D) / 2 = 2.
    case 0x2113: bg_hscroll_write(core, (address - 0x210D) / 2, value); break;
    case 0x2110:
    case 0x2112:
    case 0x2114: bg_vscroll_write(core, (address - 0x210E) / 2, value); break;
    case 0x2115: {
      static constexpr uint8_t kIncrement[4] = {1, 32, 128, 128};
      core->vram_increment = kIncrement[value & 3];
      core->vram_remap_mode = (value >> 2) & 3;
      core->vram_increment_on_high = value >> 7;
      break;
    }
    case 0x2116:
      core->vram_address = uint16_t((core->vram_address & 0xFF00) | value);
      // Either half of the address reloads the read buffer, so the next read starts from the new
      // address.
      vram_refill(core);
      break;
    case 0x2117:
      core->vram_address = uint16_t((core->vram_address & 0x00FF) | (value << 8));
      vram_refill(core);
      break;
    case 0x2118: vram_data_write(core, 0, value); break;
    case 0x2119: vram_data_write(core, 1, value); break;
    case 0x211B:
      core->m7a = mode7_word(core, value);
      core->m7a_last_byte = value;
      core->m7a_cleared = 0;
      break;
    case 0x211C:
      core->m7b = mode7_word(core, value);
      core->m7b_last_byte = value;
      core->m7b_cleared = 0;
      break;
    case 0x211D: core->m7c = mode7_word(core, value); break;
    case 0x211E: core->m7d = mode7_word(core, value); break;
    case 0x211F: core->m7x = mode7_word(core, value); break;
    case 0x2120: core->m7y = mode7_word(core, value); break;
    case 0x2121:
      core->cgram_address = uint16_t(value << 1);
      // Dropping a waiting byte makes the next $2122 write a low byte again.
      core->cgram_latch_full = 0;
      break;
    case 0x2122: cgram_data_write(core, value); break;
    case 0x2132: coldata_write(core, value); break;
    case 0x2180: {
      const uint32_t at = core->wram_port_address & kWramPortMask;
      bus_wram_store(core, at, value);
      core->wram_port_address = (at + 1) & kWramPortMask;
      break;
    }
    // Each of the three ports replaces only its own bits of the 17-bit address; $2183 supplies
    // just bit 16.
    case 0x2181: core->wram_port_address = (core->wram_port_address & 0x1FF00) | value; break;
    case 0x2182: core->wram_port_address = (core->wram_port_address & 0x100FF) | (uint32_t(value) << 8); break;
    case 0x2183: core->wram_port_address = (core->wram_port_address & 0x0FFFF) | (uint32_t(value & 1) << 16); break;
    default: break;
  }
  return 1;
}
