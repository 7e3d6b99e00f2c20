#include <gtest/gtest.h>

#include <algorithm>

#include "sdsp_fixture.h"

namespace {

void run_to_step(DspRig& r, uint8_t step) {
  while (r.dsp->step != step) ASSERT_EQ(sdsp_step(r.dsp.get()), 0);
}

// Echo buffer at $4000 fed back on itself: C7 (the newest entry) and EFB carry it.
void self_echo(DspRig& r, uint8_t flg, uint8_t edl) {
  std::fill(r.aram.begin() + 0x1000, r.aram.end(), 0x55);
  r.aram[0x4000] = 0x00;
  r.aram[0x4001] = 0x40;
  r.aram[0x4002] = 0x00;
  r.aram[0x4003] = 0xC0;
  r.w(kDspFlg, flg);
  r.w(kDspEsa, 0x40);
  r.w(kDspEdl, edl);
  r.w(kDspEfb, 0x40);
  r.w(0x7F, 0x40);  // C7
  r.w(kDspEvolL, 0x40);
  r.w(kDspEvolR, 0x40);
  r.w(kDspMvolL, 0x7F);
  r.w(kDspMvolR, 0x7F);
}

TEST(SdspEcho, LengthZeroKeepsTheOffsetAtZero) {
  DspRig r;
  self_echo(r, 0x00, 0);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(r.periods(1), 0);
    ASSERT_EQ(r.dsp->echo_offset, 0) << i;
  }
  EXPECT_EQ(r.dsp->echo_length, 0);
  EXPECT_EQ(r.dsp->aram_writes, 800u);  // two bytes per channel each period
  EXPECT_NE(r.aram[0x4001], 0x40);  // the four bytes at ESA * 256 were rewritten
  for (uint32_t a = 0x4004; a < 0x10000; ++a) ASSERT_EQ(r.aram[a], 0x55) << std::hex << a;
  for (uint32_t a = 0x1000; a < 0x4000; ++a) ASSERT_EQ(r.aram[a], 0x55) << std::hex << a;
}

TEST(SdspEcho, OffsetWalksTheLengthAndReturns) {
  DspRig r;
  self_echo(r, 0x20, 1);  // 2,048 bytes
  uint16_t top = 0;
  for (int i = 0; i < 512; ++i) {
    ASSERT_EQ(r.periods(1), 0);
    top = std::max(top, r.dsp->echo_offset);
  }
  EXPECT_EQ(top, 2044);
  EXPECT_EQ(r.dsp->echo_offset, 0);
  EXPECT_EQ(r.dsp->echo_length, 2048);
}

TEST(SdspEcho, WritesOnlyWithFlgBit5Clear) {
  for (uint8_t flg : {uint8_t{0x00}, uint8_t{0x20}}) {
    DspRig r;
    self_echo(r, flg, 0);
    r.w(kDspEfb, 0);  // the written value stays known although the buffer is not
    r.forget(0x4000, 4);
    ASSERT_EQ(r.periods(20), 0);
    const bool writes = flg == 0;
    EXPECT_EQ(r.dsp->aram_writes, writes ? 80u : 0u) << int(flg);
    for (uint32_t a = 0x4000; a < 0x4004; ++a) EXPECT_EQ(r.is_known(a), writes) << int(flg) << " " << a;
    if (!writes) {
      EXPECT_EQ(r.aram[0x4001], 0x40);
      EXPECT_EQ(r.aram[0x4003], 0xC0);
    }
  }
}

// Each written byte takes the written sample's known bit, at even pointers and at the odd ones
// a restored state may hold (0xFFFF wraps to 0); the bytes beside them keep theirs.
TEST(SdspEcho, WrittenBytesTakeTheSamplesKnownBit) {
  for (uint16_t at : {uint16_t{0x5000}, uint16_t{0x5001}, uint16_t{0xFFFF}}) {
    for (bool known : {true, false}) {
      DspRig r;
      self_echo(r, 0x00, 0);
      ASSERT_EQ(r.periods(1), 0);  // ESA latched (this period wrote at $0000)
      std::fill(r.aram.begin(), r.aram.begin() + 0x1000, 0x55);
      const auto byte = [at](int k) { return static_cast<uint16_t>(at + k); };
      if (known) {
        for (int k = -1; k <= 4; ++k) r.forget(byte(k), 1);
      } else {
        r.forget(0x4000, 4);  // the history read at steps 22 and 23, fed back by C7 and EFB
      }
      run_to_step(r, 24);
      r.dsp->echo_pointer = at;
      run_to_step(r, 31);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(r.is_known(byte(k)), known) << at << " " << known << " " << k;
      EXPECT_EQ(r.is_known(byte(-1)), !known) << at << " " << known;
      EXPECT_EQ(r.is_known(byte(4)), !known) << at << " " << known;
      EXPECT_EQ(r.aram[byte(-1)], 0x55) << at;
      EXPECT_EQ(r.aram[byte(4)], 0x55) << at;
      EXPECT_EQ(r.aram[byte(0)] & 1, 0) << at;
      EXPECT_EQ(r.aram[byte(2)] & 1, 0) << at;
    }
  }
}

// A tap whose coefficient is set and whose history entry is unknown makes the frame unknown,
// but only while that channel's echo volume is non-zero.
TEST(SdspEcho, UnknownTapRule) {
  struct Row {
    const char* name;
    uint8_t fir_reg;
    uint8_t coefficient;
    uint8_t evol;
    bool unknown;
  } rows[] = {
      {"C0 set, EVOL set", 0x0F, 0x40, 0x40, true},
      {"C4 set, EVOL set", 0x4F, 0x40, 0x40, true},
      {"C7 set, EVOL set", 0x7F, 0x40, 0x40, true},
      {"C7 set, EVOL 0", 0x7F, 0x40, 0x00, false},
      {"no coefficient, EVOL set", 0x7F, 0x00, 0x40, false},
  };
  for (const Row& row : rows) {
    DspRig r;
    r.w(kDspFlg, 0x20);
    r.w(kDspEsa, 0x40);
    r.w(row.fir_reg, row.coefficient);
    r.w(kDspEvolL, row.evol);
    r.w(kDspEvolR, row.evol);
    r.w(kDspMvolL, 0x7F);
    r.w(kDspMvolR, 0x7F);
    r.forget(0x4000, 4);
    ASSERT_EQ(r.periods(40), 0) << row.name;
    std::vector<int16_t> f(2 * 64);
    std::vector<uint8_t> k(64);
    const size_t n = sdsp_drain_frames(r.dsp.get(), f.data(), k.data(), 64);
    ASSERT_EQ(n, 40u);
    // From the ninth frame on every history entry has been read from the buffer.
    EXPECT_EQ(k[39], row.unknown ? 0 : 1) << row.name;
    EXPECT_EQ(r.dsp->unknown_frames + r.dsp->known_frames, 40u);
    if (!row.unknown) {
      EXPECT_EQ(r.dsp->unknown_frames, 0u) << row.name;
    }
  }
}

// Products are formed at full width: -32768 at volume -128 is +32768, clamped to 32767.
TEST(SdspOutput, ExtremeProductsClampInsteadOfWrapping) {
  DspRig r;
  r.w(kDspFlg, 0x20);
  r.w(kDspMvolL, 0x80);
  r.w(kDspMvolR, 0x80);
  r.w(kDspEfb, 0x80);
  run_to_step(r, 26);
  r.dsp->main_out[0] = r.dsp->main_out[1] = -32768;
  r.dsp->echo_in[0] = r.dsp->echo_in[1] = -32768;
  r.dsp->echo_flags |= kEchoInKnownL | kEchoInKnownR;
  ASSERT_EQ(sdsp_step(r.dsp.get()), 0);  // 26: left output, feedback
  EXPECT_EQ(r.dsp->echo_out[0], 32766);
  EXPECT_EQ(r.dsp->echo_out[1], 32766);
  ASSERT_EQ(sdsp_step(r.dsp.get()), 0);  // 27: right output, frame
  const auto f = r.drain();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0], 32767);
  EXPECT_EQ(f[1], 32767);
}

TEST(SdspOutput, ExemptVoicesIgnoreTheVolumePercent) {
  struct Row {
    int voice;
    uint8_t exempt;
    uint32_t percent;
    bool heard;
  } rows[] = {{4, 0xF0, 0, true}, {0, 0xF0, 0, false}, {0, 0x00, 100, true}, {4, 0x00, 0, false}};
  for (const Row& row : rows) {
    DspRig r;
    r.loud_loop();
    r.open_output();
    r.voice(row.voice, 0x1000);
    r.dsp->exempt_mask = row.exempt;
    sdsp_set_volume(r.dsp.get(), row.percent);
    r.w(kDspKon, static_cast<uint8_t>(1u << row.voice));
    ASSERT_EQ(r.periods(30), 0);
    const auto f = r.drain();
    const int16_t peak = *std::max_element(f.begin(), f.end());
    EXPECT_EQ(peak > 1000, row.heard) << "voice " << row.voice << " peak " << peak;
  }
}

TEST(SdspOutput, RingFullIsSticky) {
  DspRig r;
  ASSERT_EQ(r.periods(kSdspRingFrames), 0);
  EXPECT_EQ(r.dsp->frames_queued, kSdspRingFrames);
  EXPECT_EQ(r.periods(1), kSdspRingFull);
  EXPECT_EQ(r.dsp->step, 27);
  EXPECT_EQ(r.dsp->ring_full_events, 1u);
  EXPECT_EQ(r.drain().size(), 2u * kSdspRingFrames);
  EXPECT_EQ(sdsp_step(r.dsp.get()), kSdspRingFull);
  EXPECT_EQ(r.dsp->frames_produced, kSdspRingFrames);
}

TEST(SdspOutput, FramesDrainOldestFirstAndHash) {
  DspRig r;
  r.loud_loop();
  r.open_output();
  r.voice(0, 0x0800);
  r.w(kDspKon, 0x01);
  ASSERT_EQ(r.periods(100), 0);
  std::vector<int16_t> f(2 * 100);
  std::vector<uint8_t> k(100);
  ASSERT_EQ(sdsp_drain_frames(r.dsp.get(), f.data(), k.data(), 60), 60u);
  ASSERT_EQ(sdsp_drain_frames(r.dsp.get(), f.data() + 120, k.data() + 60, 60), 40u);
  EXPECT_EQ(sdsp_drain_frames(r.dsp.get(), f.data(), k.data(), 60), 0u);
  EXPECT_EQ(sdsp_drain_frames(nullptr, f.data(), k.data(), 60), 0u);
  uint64_t h = kSdspHashBasis;
  for (int16_t v : f) {
    for (uint8_t b : {static_cast<uint8_t>(v), static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8)})
      h = (h ^ b) * 0x100000001B3ull;
  }
  EXPECT_EQ(r.dsp->output_hash, h);
  EXPECT_EQ(r.dsp->known_frames, 100u);
  EXPECT_NE(*std::max_element(f.begin(), f.end()), 0);
}

TEST(SdspOutput, MuteSilencesTheMainFrame) {
  DspRig r;
  r.loud_loop();
  r.open_output();
  r.voice(0, 0x1000);
  r.w(kDspKon, 0x01);
  r.w(kDspFlg, 0x60);
  ASSERT_EQ(r.periods(30), 0);
  for (int16_t v : r.drain()) ASSERT_EQ(v, 0);
  EXPECT_EQ(r.dsp->known_frames, 30u);
}

// An overlay with voice 7 on its own audio RAM, keyed on.
struct OverlayRig {
  DspRig main;
  DspRig cue;
  OverlayRig() {
    cue.loud_loop();
    cue.w(kDspFlg, 0x20);
    cue.w(kDspDir, 0x02);
    cue.voice(7, 0x1000);
    cue.w(kDspNon, 0x80);  // the overlay runs no noise
    cue.w(kDspKon, 0x80);
    main.w(kDspMvolL, 0x7F);
    main.w(kDspMvolR, 0x7F);
  }
};

TEST(SdspOverlay, FrameIsAddedAfterTheMainMute) {
  OverlayRig o;
  o.main.w(kDspFlg, 0x60);  // main muted
  sdsp_attach_overlay(o.main.dsp.get(), o.cue.dsp.get());
  EXPECT_EQ(o.cue.dsp->is_overlay, 1);
  ASSERT_EQ(o.main.periods(40), 0);
  EXPECT_EQ(o.cue.dsp->frames_queued, 0u);  // each frame taken by the main state
  EXPECT_EQ(o.cue.dsp->non_latch, 0);
  EXPECT_EQ(o.cue.dsp->aram_reads > 0, true);
  const auto f = o.main.drain();
  ASSERT_EQ(f.size(), 80u);
  EXPECT_GT(*std::max_element(f.begin(), f.end()), 1000);
  EXPECT_EQ(o.cue.dsp->regs[kDspMvolL], 0x7F);  // copied from the main state
}

TEST(SdspOverlay, MissingOverlayFrameFails) {
  OverlayRig o;
  sdsp_attach_overlay(o.main.dsp.get(), o.cue.dsp.get());
  o.cue.dsp->step = 28;  // out of step: the overlay's frame comes after the main's step 27
  int e = 0;
  for (int i = 0; i < 64 && e == 0; ++i) e = sdsp_step(o.main.dsp.get());
  EXPECT_EQ(e, kSdspBadStep);
}

TEST(SdspOverlay, AttachMovesVoiceSevenIntact) {
  DspRig r;
  r.loud_loop();
  r.open_output();
  r.voice(7, 0x1000);
  r.w(kDspKon, 0x80);
  ASSERT_EQ(r.periods(20), 0);
  const SdspVoice before = r.dsp->voices[7];
  DspRig cue;
  sdsp_attach_overlay(r.dsp.get(), cue.dsp.get());
  EXPECT_EQ(std::memcmp(&r.dsp->voices[8], &before, sizeof before), 0);
  EXPECT_EQ(r.dsp->voices[7].started, 0);
  EXPECT_EQ(cue.dsp->step, r.dsp->step);
  r.drain();
  ASSERT_EQ(r.periods(20), 0);
  const auto after = r.drain();
  ASSERT_EQ(after.size(), 40u);
  for (int16_t v : after) ASSERT_GT(v, 1000);  // no gap at the move
  sdsp_attach_overlay(r.dsp.get(), nullptr);
  EXPECT_EQ(r.dsp->overlay_attached, 0);
  EXPECT_EQ(r.dsp->voices[7].started, 1);
  EXPECT_EQ(r.dsp->voices[8].started, 0);
}

}  // namespace
