// CPU I/O registers $4200-$43FF and general-purpose DMA.
#include "core/cpu_io.h"

#include "core/bus.h"
#include "core/edition_calls.h"
#include "core/failure.h"
#include "core/ppu_ports.h"
#include "edition/edition_state.h"
#include "edition/overlay_sprites.h"

namespace {

// Matched against the whole byte written to $420C, so a value that enables one channel more or
// fewer does not count.
constexpr uint8_t kRaceDisplayHdmaen = 0x7F;

// B-address offsets of one transfer unit, by mode.
struct DmaPattern {
  // Number of entries of offset in use; the transfer loop takes its byte index modulo this, so it
  // must never be zero.
  uint8_t length;
  uint8_t offset[4];
};
// With mode 1 and B-address 0x18 the bytes go in turn to $2118, $2119, $2118 and so on; mode 0
// sends all of them to $2118.
constexpr DmaPattern kDmaPatterns[8] = {
    {1, {0}},          {2, {0, 1}},       {2, {0, 0}},       {4, {0, 0, 1, 1}},
    {4, {0, 1, 2, 3}}, {4, {0, 1, 0, 1}}, {2, {0, 0}},       {4, {0, 0, 1, 1}},
};

// The register image starts at $4200, so $4300 is index 0x100 and channel 2 begins at 0x120. The
// pointer aliases the image: storing through it changes what a later CPU read returns.
inline uint8_t* channel_registers(StaticCore* core, uint32_t channel) {
  return &core->cpu_io_registers[0x100 + 16 * channel];
}

// A-bus addresses that DMA neither reads nor stores to.
int dma_io_address(uint32_t address) {
  // Bit 22 is set in banks $40-$7F and $C0-$FF, where these offsets are ordinary memory and not
  // I/O.
  if (address & 0x400000) return 0;
  const uint16_t offset = uint16_t(address);
  return (offset >= 0x2100 && offset <= 0x21FF) || (offset >= 0x4000 && offset <= 0x41FF) ||
         (offset >= 0x4200 && offset <= 0x421F) || (offset >= 0x4300 && offset <= 0x437F);
}

// WRAM index of a B-to-A destination, or -1 when the byte is dropped.
int32_t dma_wram_index(uint32_t address) {
  const uint8_t bank = uint8_t(address >> 16);
  const uint16_t offset = uint16_t(address);
  // The two banks form one 128 KB index, with the low bank bit as bit 16: $7F:1234 gives 0x11234.
  if (bank == 0x7E || bank == 0x7F) return int32_t((uint32_t(bank & 1) << 16) | offset);
  // Banks $00-$3F and $80-$BF see the first 8 KB of the same memory below offset 0x2000.
  if (!(bank & 0x40) && offset < 0x2000) return offset;
  return -1;
}

uint8_t hvbjoy(StaticCore* core) {
  uint8_t value = 0;
  if (core->v_copy >= 225) value |= 0x80;
  if (!core->sched.active && core->apu_route) {
    // The cloned core's positions do not move: alternate the H-blank bit instead.
    core->hvbjoy_toggle = !core->hvbjoy_toggle;
    ++core->detached_hvbjoy_reads;
    if (core->hvbjoy_toggle) value |= 0x40;
  } else if (uint16_t(core->h_copy - 4) > 1091) {
    value |= 0x40;
  }
  if (core->autojoy_busy) value |= 0x01;
  return value;
}

// Serves a read from an eight-entry ring of prepared values. The caller checks that an entry is
// pending, which keeps the count from going below zero. The address must match the oldest entry; a
// mismatch fails the core and leaves the entry in place.
int read_queue_take(StaticCore* core, uint16_t address, uint8_t* out) {
  const uint8_t index = core->read_queue_index & 7;
  if (core->read_queue_address[index] != address)
    return core_fail(core, "Version 16 timed CPU-I/O read order diverged from generated semantics.", nullptr);
  *out = core->read_queue_value[index];
  core->read_queue_index = uint8_t((index + 1) & 7);
  --core->read_queue_pending;
  return 1;
}

// Runs the selected channels to completion inside the register write. The clock total grows by 8
// for each non-zero write, 16 for each channel and 8 for each byte, so one channel moving 4 bytes
// costs 8 + 16 + 32 = 56.
int mdmaen_write(StaticCore* core, uint8_t value) {
  ++core->mdmaen_write_count;
  core->mdmaen = value;
  // Cleared before the zero test, so afterwards the mask describes this write alone, even when it
  // started nothing.
  core->dma_channels_done = 0;
  if (value == 0) return 1;
  core->dma_clock_total += 8;
  // Channels run from 0 upwards, and a failure keeps the higher ones from starting.
  for (uint32_t channel = 0; channel < 8; ++channel)
    if ((value >> channel) & 1)
      if (!dma_run_channel(core, channel)) return 0;
  return 1;
}

}  // namespace

// Rotates the low 8, 9 or 10 address bits left by three for modes 1, 2 and 3 and leaves the upper
// bits alone. In mode 1 address 0x0021 becomes (0x01 << 3) | 1 = 0x0009.
uint16_t vram_remap_address(const StaticCore* core) {
  const uint16_t a = core->vram_address;
  switch (core->vram_remap_mode & 3) {
    case 1: return uint16_t((a & 0xFF00) | ((a & 0x1F) << 3) | ((a >> 5) & 7));
    case 2: return uint16_t((a & 0xFE00) | ((a & 0x3F) << 3) | ((a >> 6) & 7));
    case 3: return uint16_t((a & 0xFC00) | ((a & 0x7F) << 3) | ((a >> 7) & 7));
    default: return a;
  }
}

int cpu_io_set_joypad(StaticCore* core, uint32_t index, uint16_t word) {
  if (!core || index > 1) return 0;
  // The low four bits are dropped, so 0x1234 is held as 0x1230.
  core->joypad_words[index] = word & 0xFFF0;
  return 1;
}

int cpu_io_read(StaticCore* core, uint16_t address, uint8_t* out) {
  if (!core || !out || address < 0x4200 || address > 0x43FF) return 0;
  // Pending queue entries come before the live registers, and such a read skips the side effects
  // below, such as clearing the NMI flag.
  if (core->read_queue_enabled && core->read_queue_pending) return read_queue_take(core, address, out);
  switch (address) {
    case 0x4210:
      *out = core->nmi_flag ? 0x82 : 0x02;
      // Reading acknowledges the flag: a second read returns 0x02 until something sets it again.
      core->nmi_flag = 0;
      return 1;
    case 0x4211:
      *out = core->irq_flag ? 0x80 : 0x00;
      core->irq_flag = 0;
      return 1;
    case 0x4212: *out = hvbjoy(core); return 1;
    case 0x4214: *out = uint8_t(core->rddiv); return 1;
    case 0x4215: *out = uint8_t(core->rddiv >> 8); return 1;
    case 0x4216: *out = uint8_t(core->rdmpy); return 1;
    case 0x4217: *out = uint8_t(core->rdmpy >> 8); return 1;
    // Other addresses return the image byte, including the channel registers, which DMA itself
    // updates when it finishes.
    default: *out = core->cpu_io_registers[address - 0x4200]; return 1;
  }
}

int cpu_io_write(StaticCore* core, uint16_t address, uint8_t value) {
  if (!core || address < 0x4200 || address > 0x43FF) return 0;
  // The image is stored for every address first. The channel registers at $4300 and up have no
  // case below, and DMA picks them up from here.
  core->cpu_io_registers[address - 0x4200] = value;
  switch (address) {
    case 0x4200: core->nmitimen = value; break;
    case 0x4202: core->wrmpya = value; break;
    case 0x4203:
      core->wrmpyb = value;
      // The product is ready at once and cannot overflow: 255 * 255 = 65025 fits in 16 bits.
      core->rdmpy = uint16_t(core->wrmpya * value);
      // A multiplication also replaces the quotient register, so a quotient must be read before
      // $4203 is written.
      core->rddiv = uint16_t((value << 8) | core->wrmpya);
      break;
    case 0x4204: core->wrdiv = uint16_t((core->wrdiv & 0xFF00) | value); break;
    case 0x4205: core->wrdiv = uint16_t((core->wrdiv & 0x00FF) | (value << 8)); break;
    case 0x4206:
      core->wrdivb = value;
      // Writing the divisor starts the division, so the dividend has to be in place already. 1000
      // / 7 leaves quotient 142 in rddiv and remainder 6 in rdmpy.
      if (value) {
        core->rddiv = uint16_t(core->wrdiv / value);
        core->rdmpy = uint16_t(core->wrdiv % value);
      } else {
        // A zero divisor gives an all-ones quotient and hands the dividend back as the remainder.
        core->rddiv = 0xFFFF;
        core->rdmpy = core->wrdiv;
      }
      break;
    case 0x4207: core->htime = uint16_t((core->htime & 0x100) | value); break;
    // The timer positions are nine bits wide; only bit 0 of the high byte is kept.
    case 0x4208: core->htime = uint16_t((core->htime & 0xFF) | ((value & 1) << 8)); break;
    case 0x4209: core->vtime = uint16_t((core->vtime & 0x100) | value); break;
    case 0x420A: core->vtime = uint16_t((core->vtime & 0xFF) | ((value & 1) << 8)); break;
    case 0x420B: return mdmaen_write(core, value);
    case 0x420C:
      if (value == kRaceDisplayHdmaen && edition_game_menu_active(core) && !edition_menu_open(core))
        cue_mark_race_display(core);
      core->hdmaen = value;
      break;
    default: break;
  }
  return 1;
}

int dma_run_channel(StaticCore* core, uint32_t channel) {
  if (!core || channel > 7) return 0;
  uint8_t* reg = channel_registers(core, channel);
  const uint8_t dmap = reg[0];
  const uint8_t bbad = reg[1];
  uint16_t a1t = uint16_t(reg[2] | (reg[3] << 8));
  const uint8_t a1b = reg[4];
  const uint16_t das = uint16_t(reg[5] | (reg[6] << 8));
  // A count of zero stands for the full 65536 bytes.
  const uint32_t units = das ? das : 0x10000;
  const uint8_t mode = dmap & 7;
  const uint8_t direction = (dmap >> 7) & 1;

  if (!fail_if_dma_timing_capture(core)) return 0;
  core->dma_last_channel = uint8_t(channel);
  core->dma_last_mode = mode;
  core->dma_last_direction = direction;
  core->dma_last_source = (uint32_t(a1b) << 16) | a1t;
  if (direction == 0 && bbad == 0x04 && units >= 512) rival_oam_substitute(core, a1t);

  core->dma_modes_seen |= uint8_t(1u << mode);
  core->dma_last_units = units;
  core->dma_directions_seen |= uint8_t(1u << direction);
  core->dma_recent_count = 0;
  if (das == 0) ++core->dma_full_count;
  core->dma_clock_total += 16;

  const DmaPattern& pattern = kDmaPatterns[mode];
  for (uint32_t i = 0; i < units; ++i) {
    // The B-address wraps in eight bits, so 0xFF plus offset 1 reaches $2100 and stays on the
    // B-bus.
    const uint8_t b_address = uint8_t(bbad + pattern.offset[i % pattern.length]);
    const uint16_t port = uint16_t(0x2100 | b_address);
    const uint32_t a_address = (uint32_t(a1b) << 16) | a1t;
    uint8_t byte = 0;
    if (direction == 0) {
      // A source in the I/O ranges is not read, but the port still receives a zero byte, so the
      // transfer keeps its length.
      if (!dma_io_address(a_address) && !bus_read8(core, a_address, &byte)) return 0;
      if (!ppu_port_write(core, port, byte)) return 0;
    } else {
      // The port is read even when the destination turns out to be one that drops the byte.
      if (!ppu_port_read(core, port, &byte)) return 0;
      const int32_t wram = dma_io_address(a_address) ? -1 : dma_wram_index(a_address);
      if (wram >= 0) {
        bus_wram_store(core, uint32_t(wram), byte);
        ++core->bus_write_count;
      }
    }
    if (!fail_if_dma_timing_capture(core)) return 0;
    if (core->dma_recent_count < 16) {
      core->dma_recent_b_address[core->dma_recent_count] = b_address;
      core->dma_recent_value[core->dma_recent_count] = byte;
      ++core->dma_recent_count;
    }
    // Bit 3 holds the A-address still; otherwise bit 4 picks down or up. The 16-bit address wraps
    // inside its bank, as a1b never changes.
    if (!(dmap & 0x08)) a1t = uint16_t((dmap & 0x10) ? a1t - 1 : a1t + 1);
    ++core->dma_byte_count;
    core->dma_clock_total += 8;
  }

  // The registers are written back only after a complete transfer. The count is left at zero, so
  // starting the channel again without a new count moves 65536 bytes from where this one stopped.
  reg[2] = uint8_t(a1t);
  reg[3] = uint8_t(a1t >> 8);
  reg[5] = 0;
  reg[6] = 0;
  ++core->dma_channel_count;
  core->dma_channels_done |= uint8_t(1u << channel);
  return 1;
}
