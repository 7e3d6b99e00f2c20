/*
 * Drives the S-SMP boot handshake one port-0 write at a time and checks its state, its echo and
 * the bytes stored. A test latches an address in ports 2 and 3, then sends a port-1 byte together
 * with a port-0 token. State 0 waits for $CC, 1 takes a block and 2 has jumped.
 */
#include <gtest/gtest.h>

#include "audio/apu_ipl.h"
#include "core/failure.h"
#include "testing/audio_double.h"
#include "testing/test_core.h"

namespace {

class Ipl : public ::testing::Test {
 protected:
  // The game's byte write to port 0 after latching ports 1-3.
  int send(uint8_t port1, uint8_t port0) {
    // Port 1 must be in place before the call: inside a block it is the data byte, and in a
    // command nonzero opens a block while zero jumps.
    core_->apu_port_written[1] = port1;
    core_->apu_port_written[0] = port0;
    return apu_ipl_port0_write(core_.get(), port0);
  }
  void set_address(uint16_t address) {
    core_->apu_port_written[2] = uint8_t(address);
    core_->apu_port_written[3] = uint8_t(address >> 8);
  }
  FreshAudioDouble fresh_audio_;
  TestCore core_;
};

TEST_F(Ipl, FirstTokenMustBeCC) {
  EXPECT_EQ(send(1, 0x00), 0);
  EXPECT_STREQ(core_->last_error, "S-SMP IPL expected the first command token $CC.");
  EXPECT_EQ(core_->ipl_state, 0);
}

TEST_F(Ipl, CommandWithoutBlockJumpsAtOnce) {
  set_address(0x0400);
  ASSERT_EQ(send(0, 0xCC), 1);
  EXPECT_EQ(core_->ipl_state, 2);
  EXPECT_EQ(core_->ipl_jump_address, 0x0400);
  EXPECT_EQ(core_->smp_pc, 0x0400);
  EXPECT_EQ(core_->apu_port_read[0], 0xCC);
  // Finished: further writes are accepted and change nothing.
  ASSERT_EQ(send(0x55, 0x00), 1);
  EXPECT_EQ(core_->ipl_bytes_received, 0u);
}

TEST_F(Ipl, BlockBytesLandInOrderAndEachCounterIsEchoed) {
  set_address(0xFFFF);  // the image wraps at 64 KiB
  ASSERT_EQ(send(1, 0xCC), 1);
  EXPECT_EQ(core_->ipl_state, 1);
  const uint8_t data[3] = {0x8F, 0x6C, 0xF2};
  for (uint8_t i = 0; i < 3; ++i) {
    ASSERT_EQ(send(data[i], i), 1);
    EXPECT_EQ(core_->apu_port_read[0], i);
  }
  // 0xFFFF plus counter 1 wraps to 0x0000, so the second byte lands at the bottom of the image.
  EXPECT_EQ(core_->ipl_aram[0xFFFF], 0x8F);
  EXPECT_EQ(core_->ipl_aram[0x0000], 0x6C);
  EXPECT_EQ(core_->ipl_aram[0x0001], 0xF2);
  EXPECT_EQ(core_->ipl_bytes_received, 3u);
  EXPECT_EQ(core_->ipl_expected, 3);
}

TEST_F(Ipl, SkippedCounterStartsANewCommand) {
  set_address(0x0200);
  ASSERT_EQ(send(1, 0xCC), 1);
  ASSERT_EQ(send(0x11, 0), 1);
  set_address(0x0300);
  ASSERT_EQ(send(0, 2), 1);  // 2 where 1 was expected: a new command, here a jump
  EXPECT_EQ(core_->ipl_aram[0x0201], 0);
  EXPECT_EQ(core_->ipl_bytes_received, 1u);
  EXPECT_EQ(core_->ipl_state, 2);
  EXPECT_EQ(core_->ipl_jump_address, 0x0300);
  EXPECT_EQ(core_->apu_port_read[0], 2);
}

TEST_F(Ipl, NewBlockRestartsTheCounter) {
  set_address(0x0200);
  ASSERT_EQ(send(1, 0xCC), 1);
  ASSERT_EQ(send(0xA0, 0), 1);
  ASSERT_EQ(send(0xA1, 1), 1);
  set_address(0x0800);
  // Counter 2 would have continued the block; 3 breaks the sequence and is read as a command, and
  // the nonzero port 1 opens a block at 0x0800.
  ASSERT_EQ(send(1, 3), 1);  // next block
  EXPECT_EQ(core_->ipl_state, 1);
  ASSERT_EQ(send(0xB0, 0), 1);
  EXPECT_EQ(core_->ipl_aram[0x0800], 0xB0);
  EXPECT_EQ(core_->ipl_aram[0x0201], 0xA1);
}

}  // namespace
