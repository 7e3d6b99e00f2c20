// HDMA: frame set-up, line steps and table reloads.
#include "core/hdma.h"

#include "core/bus.h"
#include "core/failure.h"
#include "core/ppu_ports.h"

// Only the first length offsets of a mode are used; the rest are filler.
const HdmaPattern kHdmaPatterns[8] = {
    {1, {0, 0, 0, 0}}, {2, {0, 1, 0, 0}}, {2, {0, 0, 0, 0}}, {4, {0, 0, 1, 1}},
    {4, {0, 1, 2, 3}}, {4, {0, 1, 0, 1}}, {2, {0, 0, 0, 0}}, {4, {0, 0, 1, 1}},
};

namespace {

constexpr uint8_t kDmapBToA = 0x80;
constexpr uint8_t kDmapIndirect = 0x40;

// Channel n's registers $43n0-$43nF in the CPU I/O image.
uint8_t channel_reg(const StaticCore* core, uint32_t channel, uint32_t reg) {
  return core->cpu_io_registers[0x100 + 16 * channel + reg];
}
uint8_t dmap(const StaticCore* core, uint32_t channel) { return channel_reg(core, channel, 0x0); }
uint8_t table_bank(const StaticCore* core, uint32_t channel) { return channel_reg(core, channel, 0x4); }
uint8_t indirect_bank(const StaticCore* core, uint32_t channel) { return channel_reg(core, channel, 0x7); }

// Reads the byte at the channel's table address and steps it.
int read_table(StaticCore* core, uint32_t channel, uint8_t* out) {
  uint16_t& address = core->hdma_table_address[channel];
  if (!bus_read8(core, uint32_t(table_bank(core, channel)) << 16 | address, out)) return 0;
  ++address;
  return 1;
}

// Clearing the active bit keeps the channel out of the remaining lines until hdma_frame_init
// enables it again.
void end_channel(StaticCore* core, uint32_t channel) {
  const uint8_t bit = uint8_t(1u << channel);
  core->hdma_active &= uint8_t(~bit);
  core->hdma_ended |= bit;
  core->hdma_transfer[channel] = 0;
  ++core->hdma_channels_ended;
}

int transfer_unit(StaticCore* core, uint32_t channel) {
  const uint8_t mode = dmap(core, channel);
  const int indirect = (mode & kDmapIndirect) != 0;
  const HdmaPattern& pattern = kHdmaPatterns[mode & 7];
  const uint8_t bbad = channel_reg(core, channel, 0x1);
  for (uint32_t i = 0; i < pattern.length; ++i) {
    // A reference, so the increment below advances whichever stored address is in use. In direct
    // mode the data lies in the table itself, and stepping over it leaves the address at the next
    // line count.
    uint16_t& address = indirect ? core->hdma_indirect_address[channel] : core->hdma_table_address[channel];
    const uint8_t bank = indirect ? indirect_bank(core, channel) : table_bank(core, channel);
    uint8_t byte;
    if (!bus_read8(core, uint32_t(bank) << 16 | address, &byte)) return 0;
    // The B-bus address wraps inside $2100-$21FF, as for general-purpose DMA.
    const uint16_t port = uint16_t(0x2100 | ((bbad + pattern.offsets[i]) & 0xFF));
    if (!ppu_port_write(core, port, byte)) return 0;
    ++address;
    ++core->hdma_bytes;
    if (indirect) ++core->hdma_indirect_bytes;
    else ++core->hdma_direct_bytes;
  }
  return 1;
}

}  // namespace

// Reads the next table entry: a line count, then in indirect mode a two-byte data address, low
// byte first. A zero count ends the channel and is still a success, with no address read after it.
int hdma_reload_channel(StaticCore* core, uint32_t channel) {
  if (!core || channel > 7) return 0;
  uint8_t count;
  if (!read_table(core, channel, &count)) return 0;
  core->hdma_line_counter[channel] = count;
  if (count == 0) {
    end_channel(core, channel);
    return 1;
  }
  core->hdma_transfer[channel] = 1;
  if (dmap(core, channel) & kDmapIndirect) {
    uint8_t low, high;
    if (!read_table(core, channel, &low) || !read_table(core, channel, &high)) return 0;
    core->hdma_indirect_address[channel] = uint16_t(low | high << 8);
  }
  return 1;
}

int hdma_frame_init(StaticCore* core) {
  if (!core) return 0;
  // The enable mask is copied here, so a change of hdmaen during a frame takes effect at the next
  // set-up.
  core->hdma_active = core->hdmaen;
  core->hdma_ended = 0;
  if (!core->hdma_active) return 1;
  ++core->hdma_frame_setups;
  for (uint32_t channel = 0; channel < 8; ++channel) {
    if (!(core->hdma_active & (1u << channel))) continue;
    // The working address is a separate copy; the registers keep the table's start, so each frame
    // begins there again.
    core->hdma_table_address[channel] = uint16_t(channel_reg(core, channel, 0x2) | channel_reg(core, channel, 0x3) << 8);
    core->hdma_line_counter[channel] = 0;
    core->hdma_transfer[channel] = 1;
    ++core->hdma_channel_setups;
    if (!hdma_reload_channel(core, channel)) return 0;
  }
  return 1;
}

int hdma_run_line(StaticCore* core) {
  if (!core) return 0;
  ++core->hdma_line_steps;
  for (uint32_t channel = 0; channel < 8; ++channel) {
    if (!(core->hdma_active & (1u << channel))) continue;
    // Checked when a line runs, not at set-up, so a channel that ended on its first count never
    // gets here.
    if (dmap(core, channel) & kDmapBToA)
      return core_fail(core, "Version 23 non-audio scheduler reached an unimplemented B-to-A HDMA transfer.", "HDMA");
    if (core->hdma_transfer[channel] && !transfer_unit(core, channel)) return 0;
    // Count 0x03 transfers on the first of three lines only, since 2 has bit 7 clear. Count 0x83
    // goes through 0x82, 0x81 and 0x80 and transfers on all three. Count 0x80 becomes 0x7F and
    // gives one transfer over 128 lines.
    const uint8_t counter = uint8_t(core->hdma_line_counter[channel] - 1);
    core->hdma_line_counter[channel] = counter;
    core->hdma_transfer[channel] = counter >> 7;
    // Must follow the flag update above, because a reload sets the transfer flag for the new entry
    // or clears it when the channel ends.
    if ((counter & 0x7F) == 0 && !hdma_reload_channel(core, channel)) return 0;
  }
  return 1;
}
