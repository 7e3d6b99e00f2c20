// The extra rivals, the native rival runner and the 60 FPS mode together, on the real audio
// instances: a one-player race on the synthetic cartridge whose game code (scripted re-entry
// cases of bank 05) passes the rivals' loop once a frame and whose slot-1 car-motion code the
// rivals run on the machine's copy; and rival runs that try the live audio and frame trace,
// which must reach neither.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/apu_bridge.h"
#include "audio/smp_aot.h"
#include "core/bus.h"
#include "core/failure.h"
#include "core/frame_run.h"
#include "core/scheduler.h"
#include "edition/rivals.h"
#include "testing/fake_surfaces.h"
#include "testing/test_core.h"

namespace {

constexpr uint32_t kRecord = 18;
constexpr uint16_t kSpeedChange = 601;  // what the car-motion code adds in one game loop

// Car number of record i: cars 2 and 3 (the rivals) swapped with 6 and 9, so that each rival has
// a computer car in front of it.
constexpr uint8_t car_of_record(uint32_t i) { return i == 2 ? 6 : i == 6 ? 2 : i == 3 ? 9 : i == 9 ? 3 : uint8_t(i); }

void set8(StaticCore* c, uint32_t a, uint8_t v) { c->wram[a] = v; }
void set16(StaticCore* c, uint32_t a, uint16_t v) {
  c->wram[a] = uint8_t(v);
  c->wram[a + 1] = uint8_t(v >> 8);
}
uint16_t get16(const StaticCore* c, uint32_t a) { return uint16_t(c->wram[a] | c->wram[a + 1] << 8); }

constexpr ContextKey key05(uint16_t pc) { return fake_key(0, 0, 0, 0x05, pc); }

// --- the race's game code ------------------------------------------------------------------

struct Race {
  uint64_t last_frame = 0;  // the frame of the last pass of 05:E3CB
  struct Run {
    uint8_t car;
    int16_t before, after;  // the slot-1 speed word $1E5C at 05:ED92 and at 05:EF8C
  };
  std::vector<Run> runs;
} g_race;

// 05:E3CB, where the rivals' hook runs their loop: once, then 05:E3CD waits for the next frame.
int loop_pass(StaticCore* core) { return fake_retire(core, 0xE3CD); }
int wait_frame(StaticCore* core) {
  if (core->sched.frame_counter == g_race.last_frame) return fake_retire(core, 0xE3CD);
  g_race.last_frame = core->sched.frame_counter;
  return fake_retire(core, 0xE3CB);
}

// The slot-1 car-motion code the rivals run (on the copy): 05:ED92 adds a game loop's speed,
// 05:EE05 follows the model's adjustment of Y, 05:EF8C (where the 60 FPS mode rescales the
// change) leads to the end at 05:E3B9.
int car_motion(StaticCore* core) {
  const uint16_t speed = get16(core, 0x1E5C);
  g_race.runs.push_back({uint8_t(core->wram[0x0212 + get16(core, 0x0206)] & 0x1F), int16_t(speed), 0});
  set16(core, 0x1E5C, uint16_t(speed + kSpeedChange));
  return fake_retire(core, 0xEE05);
}
int after_adjust(StaticCore* core) { return fake_retire(core, 0xEF8C); }
int motion_end(StaticCore* core) {
  if (!g_race.runs.empty()) g_race.runs.back().after = int16_t(get16(core, 0x1E5C));
  return fake_retire(core, 0xE3B9);
}

struct RaceTogether : ::testing::Test {
  std::unique_ptr<TestCore> test_core;

  void SetUp() override {
    fake_surfaces_reset();
    g_race = Race{};
    test_core = std::make_unique<TestCore>();
    StaticCore* c = core();
    ASSERT_NE(c, nullptr) << test_core->message();
    // A one-player race: 20 cars on a track of $1000, the player in record 0, the slot-1 car in
    // record 1, the player's model 2 and the slot-1 choice 3.
    set16(c, 0x0200, 0x1000);
    set16(c, 0x0204, 0);
    set16(c, 0x0206, kRecord);
    set16(c, 0x1E56, 3);
    set8(c, 0x1F8F, 2);
    set16(c, 0x1FAC, 0x0003);
    for (uint32_t i = 0; i < 20; ++i) {
      const uint32_t o = 0x0212 + kRecord * i;
      set8(c, o, uint8_t(0xE0 | car_of_record(i)));
      set16(c, o + 2, uint16_t(0x0100 * i));
      set16(c, o + 7, uint16_t(0x0100 + 0x40 * i));
      set8(c, o + 9, 1);
      set16(c, o + 10, 0x0400);
    }
    for (uint32_t k = 0; k < 8; ++k) c->rom[0x17DB + k] = uint8_t(0x50 + k);
    // The 60 FPS mode on the race screen, one frame a game loop.
    c->fps60_active = c->fps60_requested = 1;
    c->hdmaen = 0x7F;
    set16(c, 0x1E90, 1);
    // The game's code in bank 05, native mode with 16-bit registers.
    c->e = 0;
    c->p = 0;
    c->pb = 0x05;
    c->pc = 0xE3CB;
    fake_case(kFakeReentry, key05(0xE3CB), loop_pass, 2);
    fake_case(kFakeReentry, key05(0xE3CD), wait_frame, 3);
    fake_case(kFakeReentry, key05(0xED92), car_motion, 2);
    fake_case(kFakeReentry, key05(0xEE05), after_adjust, 2);
    fake_case(kFakeReentry, key05(0xEF8C), motion_end, 2);
  }
  StaticCore* core() const { return test_core->get(); }
  std::string last_error() const { return core_last_error(core()); }
};

// Each frame runs both rivals once on the car code, through the 60 FPS wrapper of 05:EC00: a
// game loop's speed change is rescaled to a third on each rival's own remainder, which the
// runner carries back from the copy, so three runs of a rival add exactly one loop's change.
TEST_F(RaceTogether, ARaceRunsTheRivalsOnTheCarCodeAtSixtyFramesASecond) {
  FrameRunResult result;
  ASSERT_EQ(core_run_frames(core(), 0, 0, 10, &result), 1) << result.error;
  const RivalState& s = core()->edition_rivals;
  EXPECT_EQ(s.race_flag, 1);
  EXPECT_EQ(s.setup_passes, 10u);
  ASSERT_EQ(g_race.runs.size(), 20u);
  int16_t total[4] = {};
  int runs_of[4] = {};
  for (const Race::Run& r : g_race.runs) {
    ASSERT_TRUE(r.car == 2 || r.car == 3) << int(r.car);
    const int change = r.after - r.before;
    EXPECT_TRUE(change == kSpeedChange / 3 || change == kSpeedChange / 3 + 1) << change;
    if (runs_of[r.car] < 9) total[r.car] = int16_t(total[r.car] + change);
    ++runs_of[r.car];
  }
  EXPECT_EQ(runs_of[2], 10);
  EXPECT_EQ(runs_of[3], 10);
  EXPECT_EQ(total[2], 3 * kSpeedChange);  // nine runs: three game loops
  EXPECT_EQ(total[3], 3 * kSpeedChange);
  // The rivals' records hold what the last runs left.
  for (const Race::Run& r : {g_race.runs[18], g_race.runs[19]}) EXPECT_EQ(s.rivals[r.car - 2].speed, r.after);
  EXPECT_GT(core()->audio_sink_frames, 5000u);  // the game's audio ran all the while
}

// With the 60 FPS mode off, each run adds the whole change.
TEST_F(RaceTogether, WithoutTheSixtyFramesModeEachRunAddsAWholeLoop) {
  core()->fps60_active = core()->fps60_requested = 0;
  ASSERT_EQ(core_run_frames(core(), 0, 0, 4, nullptr), 1) << last_error();
  ASSERT_EQ(g_race.runs.size(), 8u);
  for (const Race::Run& r : g_race.runs) EXPECT_EQ(r.after - r.before, kSpeedChange);
}

// --- a rival run against the live audio and trace -------------------------------------------

int g_trace_lines = 0;
void count_line(void*, const char*) { ++g_trace_lines; }

enum class Reach { Nothing, BridgeWrite, BridgeSync, OverlayWrite, PortThroughTheBus, FrameTrace };
Reach g_reach;

// 05:ED92 on the copy: what the row tries, then on to the end.
int reaching_car_code(StaticCore* copy) {
  switch (g_reach) {
    case Reach::Nothing: break;
    case Reach::BridgeWrite:
      if (!apu_port_write(copy, copy->sched.master_clock + 100, 0, 0xCC)) return 0;
      break;
    case Reach::BridgeSync:
      if (!apu_frame_sync(copy, copy->sched.master_clock + 100)) return 0;
      break;
    case Reach::OverlayWrite:
      if (!apu_mod_dsp_write(copy, 0x74, 0x7F)) return core_fail(copy, "The overlay refused the write.", nullptr);
      break;
    case Reach::PortThroughTheBus:  // the legacy IPL model of the copy answers it
      if (!bus_write8(copy, 0x2140, 0xCC)) return 0;
      break;
    case Reach::FrameTrace:
      copy->trace_enabled = 1;
      frame_trace_emit(copy);
      break;
  }
  return fake_retire(copy, 0xE3B9);
}

// The state of every audio instance, the live core's sample ring and its trace.
struct LiveAudio {
  std::vector<uint8_t> instances[4];
  std::vector<uint8_t> ring, trace;
  explicit LiveAudio(const StaticCore* core) {
    int (*const capture[4])(uint8_t*, size_t) = {smp_aot_snapshot_capture_game, smp_aot_snapshot_capture_player,
                                                 smp_aot_snapshot_capture_vx2, smp_aot_snapshot_capture_vx3};
    for (int i = 0; i < 4; ++i) {
      instances[i].resize(i < 2 ? smp_aot_snapshot_size_v9() : smp_aot_snapshot_size_v4());
      EXPECT_EQ(capture[i](instances[i].data(), instances[i].size()), 1) << i;
    }
    const auto* b = reinterpret_cast<const uint8_t*>(core);
    ring.assign(b + offsetof(StaticCore, audio_sink_frames), b + offsetof(StaticCore, ipl_state));
    trace.assign(b + offsetof(StaticCore, frame_trace_callback), b + offsetof(StaticCore, coverage));
  }
  bool operator==(const LiveAudio& o) const {
    for (int i = 0; i < 4; ++i)
      if (instances[i] != o.instances[i]) return false;
    return ring == o.ring && trace == o.trace;
  }
};

struct ReachRow {
  const char* name;
  Reach reach;
  const char* failure;  // the live core's text, or null when the run succeeds
};

class RivalRunReach : public RaceTogether, public ::testing::WithParamInterface<ReachRow> {};

TEST_P(RivalRunReach, LeavesTheLiveAudioAndTraceByteForByte) {
  const ReachRow& row = GetParam();
  StaticCore* c = core();
  // The game has run a frame: its instance holds a clock, samples and a ring of its own.
  ASSERT_EQ(core_run_frames(c, 0, 0, 1, nullptr), 1) << last_error();
  c->frame_trace_callback = count_line;
  c->trace_enabled = 1;
  g_trace_lines = 0;
  g_reach = row.reach;
  fake_case(kFakeReentry, key05(0xED92), reaching_car_code, 2);
  RivalRecord rival = c->edition_rivals.rivals[0];
  const LiveAudio before(c);
  const int ok = rival_native_run(c, &rival, kRecord * 6);
  EXPECT_TRUE(LiveAudio(c) == before);
  EXPECT_EQ(g_trace_lines, 0);
  if (row.failure) {
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(last_error(), row.failure);
  } else {
    EXPECT_EQ(ok, 1) << last_error();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reaches, RivalRunReach,
    ::testing::Values(
        ReachRow{"Nothing", Reach::Nothing, nullptr},
        ReachRow{"BridgeWrite", Reach::BridgeWrite,
                 "Native rival 2 failed at 05:ED92: Full Static audio CPU port write failed: static APU is not "
                 "acquired"},
        ReachRow{"BridgeSync", Reach::BridgeSync,
                 "Native rival 2 failed at 05:ED92: Full Static audio synchronization failed: static APU is not "
                 "acquired"},
        ReachRow{"OverlayWrite", Reach::OverlayWrite,
                 "Native rival 2 failed at 05:ED92: The overlay refused the write."},
        ReachRow{"PortThroughTheBus", Reach::PortThroughTheBus, nullptr},
        ReachRow{"FrameTrace", Reach::FrameTrace, nullptr}),
    [](const ::testing::TestParamInfo<ReachRow>& info) { return std::string(info.param.name); });

}  // namespace
