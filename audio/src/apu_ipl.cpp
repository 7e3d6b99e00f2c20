/*
 * Emulates the receiving end of the S-SMP boot upload: port 0 writes start commands or store bytes
 * in audio RAM, until a command with port 1 zero sets the start pc. Ports 1-3 must be written
 * first, as port 0 consumes them.
 */
#include "audio/apu_ipl.h"

#include "core/failure.h"

namespace {
constexpr uint8_t kIplWaiting = 0;
constexpr uint8_t kIplBlock = 1;
constexpr uint8_t kIplFinished = 2;
}  // namespace

void apu_ipl_start_command(StaticCore* core, uint8_t value) {
  if (!core) return;
  core->apu_port_read[0] = value;
  core->ipl_block_address = uint16_t(core->apu_port_written[2] | (core->apu_port_written[3] << 8));
  core->ipl_offset = 0;
  core->ipl_expected = 0;
  if (core->apu_port_written[1] != 0) {
    core->ipl_state = kIplBlock;
  } else {
    core->ipl_jump_address = core->ipl_block_address;
    core->smp_pc = core->ipl_block_address;
    core->ipl_state = kIplFinished;
  }
}

int apu_ipl_port0_write(StaticCore* core, uint8_t value) {
  if (!core) return 0;
  switch (core->ipl_state) {
    case kIplWaiting:
      if (value != 0xCC) return core_fail(core, "S-SMP IPL expected the first command token $CC.", nullptr);
      apu_ipl_start_command(core, value);
      return 1;
    case kIplBlock:
      // After three bytes, token 3 stores a fourth; another value, say 5, starts a new command.
      if (value != core->ipl_expected) {
        apu_ipl_start_command(core, value);
        return 1;
      }
      core->ipl_aram[uint16_t(core->ipl_block_address + core->ipl_offset)] = core->apu_port_written[1];
      ++core->ipl_bytes_received;
      ++core->ipl_offset;
      // The index wraps at 8 bits while the offset runs on: after 256 bytes, 0 is expected.
      core->ipl_expected = uint8_t(core->ipl_offset);
      core->apu_port_read[0] = value;
      return 1;
    default:
      return 1;
  }
}
