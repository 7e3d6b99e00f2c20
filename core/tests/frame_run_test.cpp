// Frame runs on a core from the synthetic cartridge with fake surfaces, the picture conversion
// and the audio ring.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/audio_ring.h"
#include "core/failure.h"
#include "core/frame_run.h"
#include "testing/edition_double.h"
#include "testing/fake_surfaces.h"
#include "testing/step_hooks_double.h"
#include "testing/test_core.h"

namespace {

// The key has to name the state SetUp puts the CPU in, E, M and X clear at 00:8000, or the
// scripted case is not found.
constexpr ContextKey kMain = fake_key(0, 0, 0, 0x00, 0x8000);

int fail_case(StaticCore* core) { return core_fail(core, "Scripted failure.", nullptr); }
int stop_hook(void*, const CoreEvent*) { return 1; }

class FrameRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_surfaces_reset();
    step_hooks_double_reset();
    edition_double_reset();
    test_core_.reset(new TestCore);
    ASSERT_NE(core(), nullptr) << test_core_->message();
    core()->e = 0;
    core()->p = 0;
    core()->pb = 0;
    core()->pc = 0x8000;
    fake_case(kFakeRomWide, kMain, fake_spin, 4);
  }
  StaticCore* core() const { return test_core_->get(); }
  std::string calls() const { return std::string(edition_double().frame_calls); }

  std::unique_ptr<TestCore> test_core_;
};

TEST_F(FrameRunTest, RunsFramesWithTheEditionCallsAroundEach) {
  // Pad 1 loses the consumed bit 0x1000 and its low four bits, so 0x9013 ends as 0x8010; pad 2
  // loses only its low bits, 0x0C05 to 0x0C00.
  edition_double().pad_consumed = 0x1000;
  FrameRunResult r;
  std::memset(&r, 0xEE, sizeof r);
  ASSERT_EQ(core_run_frames(core(), 0x9013, 0x0C05, 3, &r), 1);
  EXPECT_EQ(r.completed, 1);
  EXPECT_EQ(r.completed_again, 1);
  EXPECT_EQ(r.pad1, 0x9013);  // as given, before the filter
  EXPECT_EQ(r.pad2, 0x0C05);
  EXPECT_EQ(r.zero[0] | r.zero[1], 0);
  EXPECT_EQ(r.frames_before, 0u);
  EXPECT_EQ(r.frames_after, 3u);
  EXPECT_STREQ(r.error, "");
  EXPECT_EQ(core_frame_counter(core()), 3u);
  // One group of p, s and t per frame, in that order. The failure test below sees a lone p for its
  // failed frame, so p comes before the frame runs, and s and t only after it succeeded.
  EXPECT_EQ(calls(), "pstpstpst");
  EXPECT_EQ(core()->joypad_words[0], 0x8010);  // filtered, low four bits clear
  EXPECT_EQ(core()->joypad_words[1], 0x0C00);
  // A null result is allowed; the next run starts where this one ended.
  ASSERT_EQ(core_run_frames(core(), 0, 0, 1, nullptr), 1);
  EXPECT_EQ(core_frame_counter(core()), 4u);
}

TEST_F(FrameRunTest, RefusesANullCoreAndZeroFrames) {
  FrameRunResult r;
  std::memset(&r, 0xEE, sizeof r);
  EXPECT_EQ(core_run_frames(nullptr, 1, 2, 1, &r), 0);
  const FrameRunResult zero{};
  // The whole record must be zero after a refusal, pads included: the 1 and 2 passed in are not
  // echoed as they are for a run that starts.
  EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0);
  std::memset(&r, 0xEE, sizeof r);
  EXPECT_EQ(core_run_frames(core(), 1, 2, 0, &r), 0);
  EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0);
  EXPECT_EQ(calls(), "");
  EXPECT_EQ(core_frame_counter(nullptr), 0u);
}

TEST_F(FrameRunTest, AFailedFrameStopsTheRunWithTheFailureText) {
  ASSERT_EQ(core_run_frames(core(), 0, 0, 1, nullptr), 1);
  fake_case(kFakeRomWide, kMain, fail_case, 4);
  FrameRunResult r;
  EXPECT_EQ(core_run_frames(core(), 0, 0, 3, &r), 0);
  EXPECT_EQ(r.completed, 0);
  EXPECT_EQ(r.completed_again, 0);
  EXPECT_EQ(r.frames_before, 1u);
  EXPECT_EQ(r.frames_after, 1u);
  EXPECT_STREQ(r.error, "Scripted failure.");
  EXPECT_EQ(calls(), "pstp");  // no tracking after the failed frame, no further frames
  // A failed core fails every later run at once with the same text.
  EXPECT_EQ(core_run_frames(core(), 0, 0, 1, &r), 0);
  EXPECT_STREQ(r.error, "Scripted failure.");
}

TEST_F(FrameRunTest, ASpentBudgetIsReportedAndLeavesTheCoreRunnable) {
  struct Case {
    uint64_t budget;
    const char* text;
  };
  const Case cases[] = {
      {999, "Frame did not end within 999 instructions."},
      {1000, "Frame did not end within 1,000 instructions."},
      {5432, "Frame did not end within 5,432 instructions."},
  };
  // The three runs together are shorter than the 240 lines up to the first frame end.
  for (const Case& c : cases) {
    FrameRunResult r;
    // The cases share one core and its instruction count runs on, so each is measured from its own
    // start; together they spend 999 + 1,000 + 5,432 = 7,431.
    const uint64_t start = core()->instructions;
    EXPECT_EQ(core_run_frames_budget(core(), 0, 0, 2, c.budget, &r), 0);
    EXPECT_EQ(core()->instructions - start, c.budget);
    EXPECT_STREQ(r.error, c.text);
    EXPECT_EQ(r.completed, 0);
    // Unlike a scripted failure, a spent budget is told only in the result: the core's failed
    // state and error text stay clear, which lets the next case and the run after the loop go on.
    EXPECT_EQ(core_has_failed(core()), 0);
    EXPECT_STREQ(core_last_error(core()), "");
  }
  // The frame goes on where it stopped.
  EXPECT_EQ(core_run_frames(core(), 0, 0, 1, nullptr), 1);
  EXPECT_EQ(core_frame_counter(core()), 1u);
}

TEST_F(FrameRunTest, AStopRequestIsReported) {
  core_set_event_hook(core(), stop_hook, nullptr, kEventMaskInstruction);
  FrameRunResult r;
  EXPECT_EQ(core_run_frames(core(), 0, 0, 1, &r), 0);
  EXPECT_STREQ(r.error, "Frame run stopped at the event hook's request.");
  EXPECT_EQ(core_has_failed(core()), 0);
}

// A bare record: the conversion and the ring need nothing else.
struct Bare {
  // The owner must be declared before the plain pointer: members are initialised in declaration
  // order, and core takes its value from owner.
  std::unique_ptr<StaticCore> owner{new StaticCore()};
  StaticCore* core = owner.get();
  // The edition double is shared between tests, so a center_view left set by one would move the
  // picture in another.
  Bare() { edition_double_reset(); }
};

TEST(FramePicture, ConvertsEachChannel) {
  struct Case {
    uint16_t pixel;
    uint32_t expected;
  };
  // Pixels are BGR555 with red in the low five bits. A channel c widens to c << 3 | c >> 2, so 1
  // gives 0x08, 16 gives 0x84 and 31 gives 0xFF; bit 15 is ignored and alpha is 0xFF.
  const Case cases[] = {
      {0x7FFF, 0xFFFFFFFF}, {0x001F, 0xFFFF0000}, {0x7C00, 0xFF0000FF}, {0x8000, 0xFF000000},
      {0x03E0, 0xFF00FF00}, {0x0421, 0xFF080808}, {0x4210, 0xFF000084 | 0x840000 | 0x8400},
  };
  Bare b;
  for (uint32_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) frame_set_pixel(b.core, 1000 + i, cases[i].pixel);
  std::vector<uint32_t> out(kXrgbPixels);
  ASSERT_EQ(core_frame_to_xrgb(b.core, out.data(), out.size()), 1);
  for (uint32_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(out[1000 + i], cases[i].expected) << std::hex << cases[i].pixel;
  EXPECT_EQ(out[0], 0xFF000000u);
}

TEST(FramePicture, RefusesShortBuffersWithoutWriting) {
  Bare b;
  std::vector<uint32_t> out(kXrgbPixels, 0x12345678u);
  EXPECT_EQ(core_frame_to_xrgb(b.core, out.data(), kXrgbPixels - 1), 0);
  EXPECT_EQ(core_frame_to_xrgb(nullptr, out.data(), out.size()), 0);
  EXPECT_EQ(core_frame_to_xrgb(b.core, nullptr, out.size()), 0);
  for (uint32_t p : out) ASSERT_EQ(p, 0x12345678u);
}

TEST(FramePicture, CentrePlacementMovesTheRaceView) {
  Bare b;
  // Column 3 of each line holds the line's own number as its pixel: numbers up to 223 need eight
  // bits, so the low five land in red and the rest in green.
  for (uint32_t y = 0; y < kFrameHeight; ++y) frame_set_pixel(b.core, y * kFrameWidth + 3, static_cast<uint16_t>(y));
  std::vector<uint8_t> before(b.core->frame_buffer, b.core->frame_buffer + sizeof b.core->frame_buffer);
  edition_double().center_view = 1;
  std::vector<uint32_t> out(kXrgbPixels);
  ASSERT_EQ(core_frame_to_xrgb(b.core, out.data(), out.size()), 1);
  auto line_of = [&](uint32_t y) {  // the picture line whose number was stored at x = 3
    const uint32_t p = out[y * kFrameWidth + 3];
    return ((p >> 16 & 0xFF) >> 3) | ((p >> 8 & 0xFF) >> 3) << 5;
  };
  EXPECT_EQ(line_of(60), 4u);
  EXPECT_EQ(line_of(100), 44u);
  EXPECT_EQ(line_of(163), 107u);
  for (uint32_t y : {0u, 59u, 164u, 223u})
    for (uint32_t x = 0; x < kFrameWidth; ++x) ASSERT_EQ(out[y * kFrameWidth + x], 0xFF000000u) << y << " " << x;
  // The move is made in the output only; done in frame_buffer, it would shift the picture again at
  // each conversion.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), b.core->frame_buffer));
  // Without the placement every line is where it is.
  edition_double().center_view = 0;
  ASSERT_EQ(core_frame_to_xrgb(b.core, out.data(), out.size()), 1);
  EXPECT_EQ(line_of(60), 60u);
  EXPECT_EQ(line_of(223), 223u);
}

TEST(AudioRing, FullRingDropsTheOldestAndCountsOverruns) {
  Bare b;
  // The ring holds 4,096 frames, so each of the last four pushes drops the oldest one and pair 4
  // is the first left. The negated right sample would show swapped channels.
  for (int i = 0; i < 4100; ++i) audio_ring_push(b.core, static_cast<int16_t>(i), static_cast<int16_t>(-i));
  EXPECT_EQ(audio_ring_count(b.core), 4096u);
  EXPECT_EQ(b.core->audio_ring_overruns, 4u);
  EXPECT_EQ(audio_ring_has_overrun(b.core), 1);
  std::vector<int16_t> out(2 * 5000);
  ASSERT_EQ(audio_ring_pop(b.core, out.data(), 5000), 4096u);
  for (int i = 0; i < 4096; ++i) {
    ASSERT_EQ(out[2 * i], i + 4);
    ASSERT_EQ(out[2 * i + 1], -(i + 4));
  }
  EXPECT_EQ(audio_ring_count(b.core), 0u);
  audio_ring_clear_overrun(b.core);
  EXPECT_EQ(audio_ring_has_overrun(b.core), 0);
}

TEST(AudioRing, KeepsOrderAcrossTheWrapAndPartialPops) {
  Bare b;
  int16_t next_in = 0, next_out = 0;
  std::vector<int16_t> out(2 * 4096);
  for (uint32_t round = 0; round < 5; ++round) {
    // Each round leaves one frame behind, so the ring holds at most 4 + 3,000 = 3,004 and does not
    // overrun, while 15,000 pushes in all pass its end three times.
    for (int i = 0; i < 3000; ++i, ++next_in) audio_ring_push(b.core, next_in, static_cast<int16_t>(next_in ^ 0x55));
    const uint32_t n = audio_ring_pop(b.core, out.data(), 2999);
    ASSERT_EQ(n, 2999u);
    for (uint32_t i = 0; i < n; ++i, ++next_out) {
      ASSERT_EQ(out[2 * i], next_out);
      ASSERT_EQ(out[2 * i + 1], static_cast<int16_t>(next_out ^ 0x55));
    }
  }
  EXPECT_EQ(audio_ring_count(b.core), 5u);
  EXPECT_EQ(b.core->audio_ring_overruns, 0u);
}

TEST(AudioRing, DiscardClearAndNullArguments) {
  Bare b;
  for (int i = 0; i < 3; ++i) audio_ring_push(b.core, 1, 1);
  EXPECT_EQ(audio_ring_discard(b.core, 10), 3u);
  EXPECT_EQ(audio_ring_count(b.core), 0u);
  for (int i = 0; i < 4097; ++i) audio_ring_push(b.core, 1, 1);
  audio_ring_clear(b.core);
  EXPECT_EQ(audio_ring_count(b.core), 0u);
  EXPECT_EQ(b.core->audio_ring_read | b.core->audio_ring_write, 0u);
  EXPECT_EQ(audio_ring_has_overrun(b.core), 1);  // kept by the clear
  int16_t frame[2];
  EXPECT_EQ(audio_ring_pop(b.core, frame, 1), 0u);
  EXPECT_EQ(audio_ring_pop(b.core, nullptr, 1), 0u);
  EXPECT_EQ(audio_ring_pop(nullptr, frame, 1), 0u);
  EXPECT_EQ(audio_ring_count(nullptr), 0u);
  EXPECT_EQ(audio_ring_discard(nullptr, 1), 0u);
  EXPECT_EQ(audio_ring_has_overrun(nullptr), 0);
  audio_ring_push(nullptr, 1, 1);
  audio_ring_clear(nullptr);
  audio_ring_clear_overrun(nullptr);
}

TEST(AudioRing, StaysInsideTheRingWithDamagedIndices) {
  Bare b;
  // The count exceeds the ring's 4,096 and both indices lie far outside it. The push has to cut
  // the count to 4,096, and since frames come out oldest first, the pair just pushed must be the
  // last, at index 4,095.
  b.core->audio_ring_read = 70000;
  b.core->audio_ring_write = 0xFFFFFFFFu;
  b.core->audio_ring_count = 9999;
  audio_ring_push(b.core, 7, 8);
  EXPECT_EQ(audio_ring_count(b.core), 4096u);
  std::vector<int16_t> out(2 * 4096);
  EXPECT_EQ(audio_ring_pop(b.core, out.data(), 4096), 4096u);
  EXPECT_EQ(out[2 * 4095], 7);
  EXPECT_EQ(out[2 * 4095 + 1], 8);
}

}  // namespace
