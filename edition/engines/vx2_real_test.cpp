// The VX2 engine on the real vx2 instance, running a hand-assembled handshake driver.
#include <gtest/gtest.h>

#include "apu_instance.h"
#include "engine_fakes.h"
#include "handshake_driver.h"
#include "transfer_engine.h"

namespace {

// Joins the records' bytes and drops their destinations. The result can be compared with one run
// of ARAM only because the transfers lie there end to end.
std::vector<uint8_t> payload(uint16_t at, size_t count, size_t length, uint8_t seed) {
  const std::vector<uint8_t> s = HandshakeDriver::stream(at, count, length, seed);
  std::vector<TransferRecord> t;
  EXPECT_TRUE(vx2_parse_stream(s.data(), s.size(), &t));
  std::vector<uint8_t> bytes;
  for (const TransferRecord& r : t) bytes.insert(bytes.end(), r.bytes.begin(), r.bytes.end());
  return bytes;
}

TEST(Vx2Real, UploadsAndTicksAHandshakeDriver) {
  HandshakeDriver driver;
  ASSERT_EQ(driver.table->error, kProofOk);
  smp_aot_use_driver_vx2(driver.table.get());
  vx2_use_data(driver.vx2_data());
  LineCapture capture;
  ASSERT_EQ(vx2_prepare_track(2), 1) << capture.all();
  const ApuInstance* inst = apu_instance_vx2();
  const std::vector<uint8_t> base = payload(0x2000, 3, 40, 1), own = payload(0x3000, 2, 25, 3);
  EXPECT_EQ(std::vector<uint8_t>(inst->aram + 0x2000, inst->aram + 0x2000 + base.size()), base);
  EXPECT_EQ(std::vector<uint8_t>(inst->aram + 0x3000, inst->aram + 0x3000 + own.size()), own);
  // The second pass starts at 122,248,318, so a later time shows that both passes ran.
  EXPECT_GT(vx2_engine_time(), 122248318u);
  // A second of samples, with the driver answering its ticks.
  const uint64_t tick = vx2_next_tick_time();
  int16_t l, r;
  for (int i = 0; i < 32040; ++i) ASSERT_EQ(vx2_next_sample(&l, &r), 1) << i << capture.all();
  // 32,040 samples of 672 clocks are 21,530,880 clocks, or 60.2 frames of 357,366. Asking for 59
  // leaves room for the position within a batch.
  EXPECT_GE(vx2_next_tick_time(), tick + 59 * 357366);
  EXPECT_TRUE(capture.lines.empty()) << capture.all();
  // The handshake driver is local to the test, so the engine is released and the pointers to it
  // are cleared before it is destroyed.
  vx2_release();
  vx2_use_data(nullptr);
  smp_aot_use_driver_vx2(nullptr);
}

}  // namespace
