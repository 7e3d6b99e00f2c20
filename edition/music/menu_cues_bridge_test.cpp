// The menu cues through the real APU bridge and the game instance's overlay S-DSP: the cues'
// writes are ones the overlay takes, the finish-line cue ends when voice 7 reaches the end of
// its sample, and the move and accept cues loop inside theirs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "apu_instance.h"
#include "audio/apu_bridge.h"
#include "audio/smp_aot.h"
#include "edition/menu_cues.h"
#include "edition/music_data.h"
#include "testing/bridge_edition_double.h"
#include "testing/test_core.h"

// The engines as the music player's menu song sees them: none has data.
int trace_player_select(uint32_t) { return 0; }
int vx2_prepare_track(uint32_t) { return 0; }
int vx3_prepare_track(uint32_t) { return 0; }
int trace_player_available() { return 0; }
int vx2_available() { return 0; }
int vx3_available() { return 0; }

namespace {

constexpr uint8_t kEndx = 0x7C;

constexpr uint8_t kEnd = 1, kLoop = 2;

// BRR blocks with a non-zero wave; the last one's header carries `last_flags`.
std::vector<uint8_t> brr(size_t blocks, uint8_t last_flags) {
  std::vector<uint8_t> v;
  for (size_t b = 0; b < blocks; ++b) {
    v.push_back(static_cast<uint8_t>(b + 1 == blocks ? 0xB0 | last_flags : 0xB0));
    for (int i = 0; i < 8; ++i) v.push_back(static_cast<uint8_t>(0x17 + 0x35 * i + b));
  }
  return v;
}

// The shapes that the music data check accepts: the move and accept samples loop, the
// finish-line sample ends.
const std::vector<uint8_t> kMove = brr(6, kEnd | kLoop), kAccept = brr(21, kEnd | kLoop), kFinish = brr(360, kEnd);
const CueSampleData kSamples = {kMove.data(), kMove.size(), kAccept.data(), kAccept.size(),
                                kFinish.data(), kFinish.size()};

struct CueBridgeTest : ::testing::Test {
  std::unique_ptr<TestCore> test_core;
  StaticCore* core = nullptr;
  uint64_t clock = 0;
  uint32_t frames = 0;

  void SetUp() override {
    bridge_edition_double_reset();
    cue_use_samples(&kSamples);
    test_core = std::make_unique<TestCore>();
    core = test_core->get();
    ASSERT_NE(core, nullptr) << test_core->message();
  }
  void TearDown() override {
    test_core.reset();
    cue_use_samples(nullptr);
  }
  int frame() {
    clock += frames++ % 2 ? 357364 : 357368;
    return apu_frame_sync(core, clock);
  }
  // Frames until the cue machine is idle again; the number of frames, or -1 after `limit`.
  int frames_to_idle(int limit) {
    for (int n = 1; n <= limit; ++n) {
      if (!frame()) {
        ADD_FAILURE() << core->last_error;
        return -1;
      }
      if (core->edition_cues.state == 0) return n;
    }
    return -1;
  }
  const SdspState& overlay() const { return apu_instance_game()->overlay; }

  // Runs `count` frames, catching the audio up about once per output sample, and counts the
  // samples at which voice 7's block lies outside [start, start + size) once its key-on has
  // taken it there; also whether it came back to the block at `loop` after the last block.
  struct Watch {
    bool entered = false;
    uint32_t outside = 0;
    bool looped = false;
  };
  Watch watch_voice(int count, uint16_t start, size_t size, uint16_t loop) {
    Watch w;
    const uint16_t last = static_cast<uint16_t>(start + size - 9);
    bool at_last = false;
    for (int f = 0; f < count; ++f) {
      const uint64_t end = clock + (frames % 2 ? 357364 : 357368);
      for (uint64_t t = clock + 670; t < end; t += 670) {
        uint8_t port = 0;
        EXPECT_EQ(apu_port_read(core, t, 0, &port), 1) << core->last_error;
        const uint16_t at = overlay().voices[7].brr_address;
        const bool inside = at >= start && at <= last;
        w.entered = w.entered || inside;
        if (w.entered && !inside) ++w.outside;
        w.looped = w.looped || (at_last && at == loop);
        at_last = at == last;
      }
      EXPECT_EQ(frame(), 1) << core->last_error;
    }
    return w;
  }
};

TEST_F(CueBridgeTest, FinishLineCueEndsWithItsSample) {
  cue_request_finish(core);
  ASSERT_EQ(frame(), 1) << core->last_error;
  const ApuInstance* g = apu_instance_game();
  EXPECT_EQ(std::memcmp(g->overlay_aram + 0xC760, kFinish.data(), kFinish.size()), 0);
  const uint8_t entry[4] = {0x60, 0xC7, 0x60, 0xC7};
  EXPECT_EQ(std::memcmp(g->overlay_aram + 0x8A48, entry, 4), 0);
  EXPECT_EQ(overlay().regs[0x74], 0x12);
  EXPECT_EQ(overlay().regs[0x70], 0x7F);

  // 359 blocks of 16 samples at pitch $0400 (a quarter of the output rate: 8,010 a second) take
  // 0.72 s, about 43 frames of the game, before voice 7 reaches the last block.
  bool seen_playing = false;
  int n = 0;
  for (; n < 60 && core->edition_cues.state != 0; ++n) {
    ASSERT_EQ(frame(), 1) << core->last_error;
    if (core->edition_cues.state == 6) {
      EXPECT_EQ(overlay().regs[kEndx] & 0x80, 0) << "frame " << n;
      seen_playing = seen_playing || overlay().voices[7].groups_decoded > 0;
    }
  }
  EXPECT_TRUE(seen_playing);
  EXPECT_GE(n, 42);
  EXPECT_LE(n, 45);
  EXPECT_EQ(core->edition_cues.state, 0);
  uint8_t endx = 0;
  ASSERT_EQ(smp_aot_overlay_endx_read_game(&endx), 1);
  EXPECT_EQ(endx & 0x80, 0x80);
  EXPECT_EQ(overlay().regs[0x70], 0);
  EXPECT_EQ(overlay().regs[0x71], 0);
  EXPECT_EQ(core->failed, 0);
}

TEST_F(CueBridgeTest, MoveAndAcceptCuesPlayOnTheOverlay) {
  ASSERT_EQ(cue_install(core), 1) << core->last_error;
  const ApuInstance* g = apu_instance_game();
  EXPECT_EQ(std::memcmp(g->overlay_aram + 0xC000, kMove.data(), kMove.size()), 0);
  EXPECT_EQ(std::memcmp(g->overlay_aram + 0xC100, kAccept.data(), kAccept.size()), 0);
  cue_request_menu(core);
  ASSERT_EQ(frame(), 1) << core->last_error;
  EXPECT_EQ(overlay().regs[0x74], 0x10);
  EXPECT_EQ(overlay().regs[0x73], 0x17);
  EXPECT_EQ(frames_to_idle(10), 5);
  cue_request_accept(core);
  EXPECT_EQ(frames_to_idle(60), 40);
  EXPECT_EQ(overlay().regs[0x74], 0x11);
  EXPECT_EQ(overlay().regs[0x73], 0x20);  // the last note's pitch
  EXPECT_EQ(overlay().regs[0x70] | overlay().regs[0x71], 0);
  EXPECT_EQ(core->failed, 0);
}

// The move and accept cues keep voice 7 inside their samples for a second of output, looping
// from their directory entries' loop addresses; a sample without the end flag, which the check
// refuses, plays on into the audio RAM after it.
struct Loop {
  const char* name;
  bool accept;
  uint8_t last_flags;
  bool stays;
};

class CueLoopTest : public CueBridgeTest, public ::testing::WithParamInterface<Loop> {};

TEST_P(CueLoopTest, VoiceSevenStaysInsideItsSampleForASecond) {
  const Loop& p = GetParam();
  const std::vector<uint8_t> move = brr(6, p.accept ? kEnd | kLoop : p.last_flags);
  const std::vector<uint8_t> accept = brr(21, p.accept ? p.last_flags : kEnd | kLoop);
  const CueSampleData samples = {move.data(), move.size(), accept.data(), accept.size(), kFinish.data(), kFinish.size()};
  cue_use_samples(&samples);
  ASSERT_EQ(cue_install(core), 1) << core->last_error;
  p.accept ? cue_request_accept(core) : cue_request_menu(core);
  ASSERT_EQ(frame(), 1) << core->last_error;
  const uint16_t start = p.accept ? 0xC100 : 0xC000;
  const size_t size = p.accept ? kCueAcceptSize : kCueMoveSize;
  const uint16_t loop = static_cast<uint16_t>(start + (p.accept ? kCueAcceptLoopOffset : kCueMoveLoopOffset));
  const Watch w = watch_voice(60, start, size, loop);  // 60 frames: about 32,000 output samples
  EXPECT_TRUE(w.entered);
  if (p.stays) {
    EXPECT_EQ(w.outside, 0u);
    EXPECT_TRUE(w.looped);
  } else {
    EXPECT_GT(w.outside, 0u);
  }
  EXPECT_EQ(core->failed, 0) << core->last_error;
}

INSTANTIATE_TEST_SUITE_P(
    Samples, CueLoopTest,
    ::testing::Values(Loop{"MoveLoops", false, kEnd | kLoop, true}, Loop{"AcceptLoops", true, kEnd | kLoop, true},
                      Loop{"MoveWithoutEndRunsOn", false, 0, false}, Loop{"AcceptWithoutEndRunsOn", true, 0, false}),
    [](const ::testing::TestParamInfo<Loop>& info) { return std::string(info.param.name); });

}  // namespace
