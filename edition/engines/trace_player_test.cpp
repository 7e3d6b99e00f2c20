// The trace player: on the fake instance (replay, cache, pump, volume, sections), and on the
// real player instance replaying a recorded upload of a small driver.
#include <gtest/gtest.h>

#include "engine_fakes.h"
#include "game_rig.h"

namespace {

// Three records per track: two writes and the song command.
struct SyntheticTrace {
  // TraceData keeps raw pointers into these vectors, so the struct has to outlive its use by the
  // player.
  std::vector<PortTraceRecord> records[kTraceTracks];
  TraceData data{};
  SyntheticTrace() {
    for (uint32_t t = 0; t < kTraceTracks; ++t) {
      // Track 3, for example, writes value 3 at 5,300 and ends with value 4 at 2,706,012.
      records[t] = {{1000, 2, 0x00, {}}, {5000 + 100 * t, 1, static_cast<uint8_t>(t), {}},
                    {5000 + 100 * t + 2700712, 0, static_cast<uint8_t>(t + 1), {}}};
      data.records[t] = records[t].data();
      data.counts[t] = static_cast<uint32_t>(records[t].size());
    }
  }
};

// Puts the player on a fake driver and the synthetic traces, so tests can read the writes, counts
// and clock from `driver`.
class TraceFake : public ::testing::Test {
 protected:
  FakeDriver driver;
  SyntheticTrace trace;
  LineCapture capture;
  void SetUp() override {
    g_fakes[0] = &driver;
    trace_player_use_instance(&Fake<0>::trace);
    trace_player_use_data(&trace.data);
  }
  void TearDown() override {
    // Released while the fake table is still in place, so the release reaches the fake and not the
    // real instance.
    trace_player_release();
    trace_player_use_instance(nullptr);
    trace_player_use_data(nullptr);
    g_fakes[0] = nullptr;
  }
  // The fake numbers its frames, one per 672 clocks, and sends the negated number on the right
  // channel.
  int16_t next() {
    int16_t l = 0, r = 0;
    EXPECT_EQ(trace_player_next_sample(&l, &r), 1);
    EXPECT_EQ(r, static_cast<int16_t>(-l));
    return l;
  }
};

TEST_F(TraceFake, SelectReplaysUpToTheSongCommandAndPlaysOn) {
  ASSERT_EQ(trace_player_select(3), 1);
  const uint64_t song = 5300 + 2700712;
  EXPECT_EQ(driver.writes, (std::vector<PortWrite>{{1000, 2, 0x00}, {5300, 1, 3}, {song, 0, 4}}));
  EXPECT_EQ(driver.resets, 1u);
  EXPECT_EQ(driver.captures, 1u);
  // The first sample: one millisecond on, the first frame after the song command.
  EXPECT_EQ(next(), static_cast<int16_t>(song / 672 + 1));
  // The clock moved by one whole batch for a single sample; the other frames wait in the buffer.
  EXPECT_EQ(driver.clock, song + 21477);
  // The song command at 2,706,012 falls in frame 4,026 and the batch ends in frame 4,058, so it
  // yields 32 frames: one already taken and 31 read here without running the instance.
  for (uint64_t f = song / 672 + 2; f <= (song + 21477) / 672; ++f) EXPECT_EQ(next(), static_cast<int16_t>(f));
  EXPECT_EQ(next(), static_cast<int16_t>((song + 21477) / 672 + 1));
  EXPECT_EQ(driver.clock, song + 2 * 21477);
}

TEST_F(TraceFake, ASecondSelectRestoresTheCachedState) {
  ASSERT_EQ(trace_player_select(0), 1);
  const int16_t first = next();
  ASSERT_EQ(trace_player_select(0), 1);
  EXPECT_EQ(driver.resets, 1u);
  EXPECT_EQ(driver.restores, 1u);
  // The same first frame shows that the clock went back with the restored snapshot.
  EXPECT_EQ(next(), first);
  // Release drops the instance but not the caches, so prepare_all adds six replays to the first
  // one.
  trace_player_release();
  ASSERT_EQ(trace_player_prepare_all(), 1);
  EXPECT_EQ(driver.resets, 7u) << "tracks 1-6 replayed, track 0 from its cache";
  EXPECT_EQ(trace_player_select(7), 0);
}

TEST_F(TraceFake, AFailedReplayPrintsThePlayerLine) {
  // Lies between track 0's records at 1,000 and 5,000, so the replay breaks off partway through.
  driver.fail_advance_at = 3000;
  EXPECT_EQ(trace_player_prepare_all(), 0);
  EXPECT_EQ(capture.all(), "VX player: fake run failed\n");
  EXPECT_EQ(driver.resets, 1u) << "stops at the first track";
}

TEST_F(TraceFake, WithoutDataOrInstanceNothingPlays) {
  int16_t l, r;
  trace_player_volume(50);
  EXPECT_EQ(driver.volume, 1000u) << "not acquired: no volume";
  EXPECT_EQ(trace_player_next_sample(&l, &r), 0);
  trace_player_use_data(nullptr);
  EXPECT_EQ(trace_player_available(), 0);
  EXPECT_EQ(trace_player_select(0), 0);
  EXPECT_FALSE(driver.acquired);
  // Without data this only claims the instance, which is enough for the volume but not for
  // samples.
  EXPECT_EQ(trace_player_prepare_all(), 1);
  EXPECT_TRUE(driver.acquired);
  trace_player_volume(50);
  EXPECT_EQ(driver.volume, 50u);
  EXPECT_EQ(trace_player_next_sample(&l, &r), 0);
}

TEST_F(TraceFake, SectionRoundTripAndRefusals) {
  ASSERT_EQ(trace_player_select(2), 1);
  // One frame is taken, so the section is saved with a partly read buffer: 64 values with the read
  // position at 2.
  next();
  std::vector<uint8_t> section(trace_player_state_size());
  ASSERT_EQ(trace_player_state_save(section.data(), section.size()), 1);
  std::vector<int16_t> after;
  // Long enough to outlast the 31 frames still buffered and run two more batches, so the saved
  // clock is tested as well as the values.
  for (int i = 0; i < 80; ++i) after.push_back(next());
  char message[256];
  const std::vector<uint8_t> good = section;
  // Points into the buffer of `section`; assigning `good`, which has the same size, refills that
  // buffer and keeps the pointer valid.
  auto* h = reinterpret_cast<TracePlayerStateHeader*>(section.data());
  struct Case {
    const char* name;
    void (*spoil)(TracePlayerStateHeader*);
  };
  const Case cases[] = {
      {"1,025 values", [](TracePlayerStateHeader* x) { x->count = 1025; }},
      {"odd read position", [](TracePlayerStateHeader* x) { x->read_position = 3; }},
      {"active 2", [](TracePlayerStateHeader* x) { x->active = 2; }},
      // The engine time more than a frame past its instance's clock, or behind it.
      {"a frame and a clock ahead", [](TracePlayerStateHeader* x) { x->engine_time += kEngineTimeLead + 1; }},
      {"behind the instance", [](TracePlayerStateHeader* x) { x->engine_time -= 1; }},
  };
  for (const Case& c : cases) {
    section = good;
    c.spoil(h);
    EXPECT_EQ(trace_player_state_load(section.data(), section.size(), message, sizeof message), 0) << c.name;
  }
  EXPECT_EQ(driver.restores, 0u);
  ASSERT_EQ(trace_player_state_load(good.data(), good.size(), message, sizeof message), 1) << message;
  for (int i = 0; i < 80; ++i) EXPECT_EQ(next(), after[i]);
  // Not holding the instance, or active without the data.
  trace_player_release();
  EXPECT_EQ(trace_player_state_load(good.data(), good.size(), message, sizeof message), 0);
  EXPECT_STREQ(message, "The trace player does not hold its audio instance.");
  trace_player_use_data(nullptr);
  // Claims the instance without data, which gets the load past the first refusal and on to the
  // second.
  ASSERT_EQ(trace_player_prepare_all(), 1);
  EXPECT_EQ(trace_player_state_load(good.data(), good.size(), message, sizeof message), 0);
  EXPECT_STREQ(message, "The snapshot plays recorded music, which this build does not include.");
}

// The game instance's port writes, as a trace.
std::vector<PortTraceRecord> g_recorded;
void record_write(uint64_t clock, uint32_t port, uint8_t value) {
  g_recorded.push_back(PortTraceRecord{clock, static_cast<uint8_t>(port), value, {}});
}

void collect(void* user, int16_t left, int16_t right) {
  auto* v = static_cast<std::vector<int16_t>*>(user);
  v->push_back(left);
  v->push_back(right);
}

TEST(TracePlayerReal, ReplaysARecordedUploadIntoThePlayerInstance) {
  GameRig rig;
  g_recorded.clear();
  smp_aot_set_port_observer_game(record_write);
  ASSERT_TRUE(rig.upload());
  smp_aot_set_port_observer_game(nullptr);
  // The song command, as the recordings end.
  const uint64_t song = g_recorded.back().time + 2700712;
  g_recorded.push_back(PortTraceRecord{song, 0, 1, {}});
  // What the driver plays after it: the same writes into a fresh game instance.
  char msg[256];
  smp_aot_release_game();
  ASSERT_EQ(smp_aot_acquire_game(msg, sizeof msg), 1) << msg;
  for (const PortTraceRecord& r : g_recorded)
    ASSERT_EQ(smp_aot_port_write_game(r.time, r.port, r.value, msg, sizeof msg), 1) << msg;
  std::vector<int16_t> want;
  // Attached after the last write, as the player discards samples made during its replay;
  // otherwise the two streams would start at different points.
  smp_aot_set_sample_sink_game(collect, &want);
  // Steps as long as the player's batches, run whole until at least 640 frames are in, so `want`
  // may hold a few more.
  for (uint64_t t = song + 21477; want.size() < 2 * 640; t += 21477)
    ASSERT_EQ(smp_aot_advance_to_game(t, msg, sizeof msg), 1) << msg;
  smp_aot_set_sample_sink_game(nullptr, nullptr);
  EXPECT_NE(std::count(want.begin(), want.end(), 0), static_cast<long>(want.size())) << "the driver plays a voice";

  TraceData data{};
  for (uint32_t t = 0; t < kTraceTracks; ++t) {
    data.records[t] = g_recorded.data();
    data.counts[t] = static_cast<uint32_t>(g_recorded.size());
  }
  smp_aot_use_driver_player(rig.table.get());
  trace_player_use_data(&data);
  ASSERT_EQ(trace_player_select(0), 1);
  std::vector<int16_t> got;
  for (size_t i = 0; i < want.size() / 2; ++i) {
    int16_t l, r;
    ASSERT_EQ(trace_player_next_sample(&l, &r), 1) << "sample " << i;
    got.push_back(l);
    got.push_back(r);
  }
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "value " << i;
  trace_player_release();
  // `data` is local to the test, so the player must drop the pointer before it goes.
  trace_player_use_data(nullptr);
  smp_aot_use_driver_player(nullptr);
}

}  // namespace
