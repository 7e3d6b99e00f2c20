// A reset S-DSP on fully known audio RAM, with helpers to place BRR samples and play voices.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "audio/sdsp.h"

struct DspRig {
  std::vector<uint8_t> aram = std::vector<uint8_t>(65536, 0);
  std::vector<uint8_t> known = std::vector<uint8_t>(8192, 0xFF);
  std::unique_ptr<SdspState> dsp = std::make_unique<SdspState>();

  DspRig() { sdsp_reset(dsp.get(), aram.data(), known.data()); }

  void w(uint32_t reg, uint8_t value) { ASSERT_EQ(sdsp_write(dsp.get(), reg, value), 0); }
  void forget(uint32_t first, uint32_t count) {
    for (uint32_t a = first; a < first + count; ++a) known[a >> 3] &= static_cast<uint8_t>(~(1u << (a & 7)));
  }
  bool is_known(uint32_t a) const { return known[a >> 3] >> (a & 7) & 1; }

  // Directory at $0200; source n starts and loops at `start`.
  void source(uint8_t n, uint16_t start, uint16_t loop) {
    aram[0x200 + n * 4] = start & 0xFF;
    aram[0x201 + n * 4] = start >> 8;
    aram[0x202 + n * 4] = loop & 0xFF;
    aram[0x203 + n * 4] = loop >> 8;
  }
  void block(uint16_t at, uint8_t header, const uint8_t data[8]) {
    aram[at] = header;
    std::memcpy(&aram[at + 1], data, 8);
  }
  // One looping block of constant nybbles 7 at $0300, source 0.
  void loud_loop() {
    const uint8_t d[8] = {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77};
    block(0x300, 0xC3, d);
    source(0, 0x300, 0x300);
  }
  // Unmuted, echo writes off, directory at $0200.
  void open_output() {
    w(kDspFlg, 0x20);
    w(kDspDir, 0x02);
    w(kDspMvolL, 0x7F);
    w(kDspMvolR, 0x7F);
  }
  // Voice v on source 0 at full volume with a direct GAIN of $7F and the given pitch.
  void voice(int v, uint16_t pitch) {
    w(v * 16 + kDspVolL, 0x7F);
    w(v * 16 + kDspVolR, 0x7F);
    w(v * 16 + kDspPitchL, pitch & 0xFF);
    w(v * 16 + kDspPitchH, pitch >> 8);
    w(v * 16 + kDspSrcn, 0);
    w(v * 16 + kDspAdsr1, 0x00);
    w(v * 16 + kDspGain, 0x7F);
  }
  int periods(uint32_t n) { return sdsp_run(dsp.get(), 32ull * n); }
  std::vector<int16_t> drain() {
    std::vector<int16_t> f(2 * kSdspRingFrames);
    f.resize(2 * sdsp_drain_frames(dsp.get(), f.data(), nullptr, kSdspRingFrames));
    return f;
  }
};
