// The transfer engines against the scripted fake driver: parser, port protocol, the VX2 and
// VX3 preparations, the sample pump, the track caches and the snapshot sections.
#include <gtest/gtest.h>

#include "engine_fakes.h"
#include "transfer_engine.h"

namespace {

// The first three entries of the engine's two 18-entry tables, repeated here by value. The
// synthetic base stream has three transfers, so a pass reaches no further than index 2.
constexpr uint64_t kTableA[3] = {11823166, 13561416, 17866658};
constexpr uint64_t kTableB[3] = {122248318, 123986142, 128293504};

// The VX2 engine's per-frame ticks among the steps.
std::vector<FakeDriver::Step> ticks(const FakeDriver& d) {
  // A tick opens with FF, FF, FF on p1-p3 and $80 on p0. Its third step, and that of a command,
  // also carries $80 but with zeros on p1-p3, so the test of p1 counts a tick once.
  std::vector<FakeDriver::Step> t;
  for (const auto& s : d.steps(0x80))
    if (s.p1 == 0xFF) t.push_back(s);
  return t;
}

// Both transfer engines on the fake driver with synthetic data.
class TransferFake : public ::testing::Test {
 protected:
  FakeDriver driver;   // vx2
  FakeDriver driver3;  // vx3
  SyntheticSet vx2 = vx2_set();
  SyntheticSet vx3 = vx3_set();
  LineCapture capture;

  // The fakes go into g_fakes before the engines get the tables that reach them. The data sets
  // come last and are borrowed from the fixture's own members.
  void SetUp() override {
    g_fakes[0] = &driver;
    g_fakes[1] = &driver3;
    vx2_use_instance(&Fake<0>::transfer);
    vx3_use_instance(&Fake<1>::transfer);
    vx2_use_data(&vx2.data);
    vx3_use_data(&vx3.data);
  }
  // The engines let go of their instances first, while the fake tables are still set. The fakes
  // and data are about to be destroyed with the fixture, so no pointer to them may stay behind in
  // the globals.
  void TearDown() override {
    vx2_release();
    vx3_release();
    vx2_use_instance(nullptr);
    vx3_use_instance(nullptr);
    vx2_use_data(nullptr);
    vx3_use_data(nullptr);
    g_fakes[0] = g_fakes[1] = nullptr;
  }
  // Pulls `n` samples of VX2; their left values.
  std::vector<int16_t> pull(uint32_t n, int (*next)(int16_t*, int16_t*) = vx2_next_sample) {
    std::vector<int16_t> v;
    for (uint32_t i = 0; i < n; ++i) {
      int16_t l = 0, r = 0;
      EXPECT_EQ(next(&l, &r), 1) << "sample " << i;
      // The fake gives the right channel as the negated left one, so a swapped pair or a value
      // from another frame shows up at once. That is also why returning the left values alone is
      // enough.
      EXPECT_EQ(r, static_cast<int16_t>(-l));
      v.push_back(l);
    }
    return v;
  }
};

TEST(TransferStream, ParsesRecordsInOrderAndAppends) {
  const std::vector<uint8_t> s = make_stream("VX2XFER1", {transfer(0x1234, 3), transfer(0xFF00, 0)});
  // The vector starts with one record, which must still be there afterwards: the parser appends
  // and leaves clearing to its caller.
  std::vector<TransferRecord> out{transfer(0x0001, 1)};
  ASSERT_TRUE(vx2_parse_stream(s.data(), s.size(), &out));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].destination, 0x1234);
  EXPECT_EQ(out[1].bytes, transfer(0x1234, 3).bytes);
  EXPECT_EQ(out[2].destination, 0xFF00);
  EXPECT_TRUE(out[2].bytes.empty());
  EXPECT_FALSE(vx3_parse_stream(s.data(), s.size(), &out)) << "the VX3 parser wants its own magic";
}

TEST(TransferStream, RefusesMalformedStreams) {
  // 22 bytes: the magic at 0-7, the count at 8-11, the destination at 12-13, the length at 14-17
  // and the data at 18-21. The cases below cut or overwrite at these offsets.
  const std::vector<uint8_t> good = make_stream("VX2XFER1", {transfer(0x0400, 4)});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"shorter than its header", std::vector<uint8_t>(good.begin(), good.begin() + 11)},
      {"other magic", make_stream("VX2XFER2", {transfer(0x0400, 4)})},
      {"a byte after the last record", good},
      {"a length past the end", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"a record header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 15)},
      {"a length near 2^32", good},
      {"more records counted than present", good},
  };
  // The count still says one record, so parsing ends at 22 while the size is 23. This fails only
  // in the final comparison, after the record has been appended.
  cases[2].bytes.push_back(0);
  // The length becomes $FFFFFFFF with 4 bytes left. Adding it to the offset could wrap where
  // size_t has 32 bits; comparing it with the remainder cannot.
  cases[5].bytes[14] = cases[5].bytes[15] = cases[5].bytes[16] = cases[5].bytes[17] = 0xFF;
  // The low byte of the count becomes 2. After the first record 0 bytes are left, fewer than the 6
  // of a second record header.
  cases[6].bytes[8] = 2;
  for (const Case& c : cases) {
    // A fresh vector for each case, since a refused stream may leave the records read before the
    // fault in it.
    std::vector<TransferRecord> out;
    EXPECT_FALSE(vx2_parse_stream(c.bytes.data(), c.bytes.size(), &out)) << c.name;
  }
  std::vector<TransferRecord> out;
  EXPECT_TRUE(vx2_parse_stream(good.data(), good.size(), &out)) << "the unbroken stream parses";
}

// Zero records end exactly at byte 12, which is a well-formed stream. Refusing it is up to the
// passes: VX2 in its check of the base stream, VX3 after its warm-up, before it looks at the last
// record.
TEST_F(TransferFake, AnEmptyStreamParsesButFailsThePreparation) {
  const std::vector<uint8_t> empty = make_stream("VX2XFER1", {});
  ASSERT_EQ(empty.size(), 12u);
  std::vector<TransferRecord> out;
  EXPECT_TRUE(vx2_parse_stream(empty.data(), empty.size(), &out));
  EXPECT_TRUE(out.empty());
  vx2.streams[0] = empty;
  vx2.bind();
  vx2_use_data(&vx2.data);
  EXPECT_EQ(vx2_prepare_track(0), 0);
  vx3.streams[1] = make_stream("VX3XFER1", {});
  vx3.bind();
  vx3_use_data(&vx3.data);
  EXPECT_EQ(vx3_prepare_track(1), 0);
}

TEST_F(TransferFake, FourByteTransferWritesTheProtocolAtItsTimes) {
  const uint64_t t = vx2_engine_time();
  const TransferRecord r{0x1234, {0xA1, 0xB2, 0xC3, 0xD4}};
  ASSERT_TRUE(vx2_upload_transfer(r));
  // Four bytes make two groups 64 clocks apart: three bytes on ports 0-2, then the last on port 0
  // alone. Port 3 is written last in a group and alternates between $FF and $00, so the driver can
  // tell a new group from the previous one. The length and destination go out low byte first.
  const std::vector<PortWrite> want = {
      {t, 3, 0xAB},
      {t + 128, 0, 0x04}, {t + 128, 1, 0x00}, {t + 128, 3, 0xFF},                         // length
      {t + 256, 0, 0x34}, {t + 256, 1, 0x12}, {t + 256, 3, 0x00},                         // destination
      {t + 384, 0, 0xA1}, {t + 384, 1, 0xB2}, {t + 384, 2, 0xC3}, {t + 384, 3, 0xFF},     // group 1
      {t + 448, 0, 0xD4}, {t + 448, 3, 0x00},                                             // group 2
      {t + 512, 0, 0x00}, {t + 512, 1, 0x00}, {t + 512, 3, 0xFF},                         // end, wait for $BC
      {t + 640, 3, 0xBC},
      {t + 768, 0, 0x00}, {t + 768, 1, 0x00}, {t + 768, 2, 0x00}, {t + 768, 3, 0x00},
  };
  EXPECT_EQ(driver.writes, want);
  EXPECT_EQ(vx2_engine_time(), t + 896);
  EXPECT_EQ(std::vector<uint8_t>(driver.aram.begin() + 0x1234, driver.aram.begin() + 0x1238), r.bytes);
  EXPECT_TRUE(capture.lines.empty());
}

// The length travels as 16 bits, so 65536 would arrive as 0. The size is checked after the opening
// $AB, hence exactly one write before the failure.
TEST_F(TransferFake, TransferSizesOutsideOneTo65535FailAfterTheExchange) {
  for (size_t length : {size_t{0}, size_t{65536}}) {
    driver.writes.clear();
    capture.lines.clear();
    EXPECT_FALSE(vx2_upload_transfer(transfer(0x0400, length)));
    ASSERT_EQ(driver.writes.size(), 1u);
    EXPECT_EQ(driver.writes[0].value, 0xAB);
    EXPECT_EQ(capture.all(), "invalid transfer size " + std::to_string(length) + "\n");
    // The exchange stopped after its $AB, so the fake's upload state is set back by hand before
    // the next length.
    driver.upload = 0;
  }
  // The largest length that fits in 16 bits. From $0400 it runs past $FFFF, and only the return
  // value is checked here.
  EXPECT_TRUE(vx2_upload_transfer(transfer(0x0400, 65535)));
}

TEST_F(TransferFake, TimeoutsPrintTheirLines) {
  char want[256];
  // VX2 port wait: polled every 128 clocks for 6,000,000.
  driver.answer_upload = false;
  // The $AB write is followed by 128 clocks, then by the wait for $CD. 6,000,000 is a whole number
  // of 128-clock polls (46,875), so the time printed has no rounding in it.
  uint64_t t = vx2_engine_time();
  EXPECT_FALSE(vx2_upload_transfer(transfer(0x0400, 4)));
  std::snprintf(want, sizeof want, "timeout waiting p3=CD got=00 at %llu\n", (unsigned long long)(t + 128 + 6000000));
  EXPECT_EQ(capture.all(), want);
  // VX3 port wait, with the driver's state.
  capture.lines.clear();
  t = vx3_engine_time();
  // The limit of 1000 is not a multiple of 128. The eighth poll, at 1024, is the first at or
  // beyond it, which gives the time in the line.
  EXPECT_FALSE(vx3_wait_port(2, 0x5A, 1000));  // on its own fake
  std::snprintf(want, sizeof want, "timeout p2=5A got=00 pc=1234 fail=1 reason=3 at %llu\n",
                (unsigned long long)(t + 1024));
  EXPECT_EQ(capture.all(), want);
  // Ready waits: VX2's command prints, VX3's wait prints itself.
  driver.ready = driver3.ready = false;
  capture.lines.clear();
  t = vx2_engine_time();
  // The ready wait comes before the first step of a command, so p1-p3 are never sent. 12,000,256
  // is 23,438 x 512, the first multiple of 512 not below the limit of 12,000,000.
  EXPECT_FALSE(vx2_command(1, 2, 3));
  std::snprintf(want, sizeof want, "driver never ready77 pc=1234 aot=77 fail=1 reason=3 master=%llu\n",
                (unsigned long long)(t + 12000256));
  EXPECT_EQ(capture.all(), want);
  capture.lines.clear();
  EXPECT_FALSE(vx2_wait_ready(5000));
  EXPECT_TRUE(capture.lines.empty()) << "VX2's own ready wait is silent";
  t = vx3_engine_time();
  EXPECT_FALSE(vx3_wait_ready(12000000));
  std::snprintf(want, sizeof want,
                "driver never ready77 pc=1234 fail=1 reason=3 expected=AB actual=CD master=%llu\n",
                (unsigned long long)(t + 12000256));
  EXPECT_EQ(capture.all(), want);
  // Instance failures.
  capture.lines.clear();
  // The failure point lies one clock ahead, so whatever runs the instance past it fails: the
  // advance by 10, then the write and the read at 5 clocks on. Each prints its own prefix before
  // the instance's error text.
  driver.fail_advance_at = driver.clock + 1;
  EXPECT_FALSE(vx2_advance(10));
  EXPECT_FALSE(vx2_write_port(driver.clock + 5, 2, 0));
  bool ok = true;
  // The returned byte is ignored, because a failed read can be told from a real value only by the
  // flag.
  vx2_read_port(driver.clock + 5, 1, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(capture.all(), "sync fail: fake run failed\nport write fail p2: fake run failed\n"
                           "port read fail p1: fake run failed\n");
}

TEST_F(TransferFake, CommandStepWaitsForTheBit7Echo) {
  uint64_t t = vx2_engine_time();
  ASSERT_TRUE(vx2_command_step(0x11, 0x22, 0x33, 0x81));
  // Port 0 goes last: its bit 7 is what the driver echoes, so p1-p3 must already be in place when
  // it changes.
  EXPECT_EQ(driver.writes, (std::vector<PortWrite>{{t, 1, 0x11}, {t, 2, 0x22}, {t, 3, 0x33}, {t, 0, 0x81}}));
  EXPECT_EQ(vx2_engine_time(), t + 128);
  // Leaves bit 7 clear. With the echo then switched off and port 0 held at $00, the next step's
  // $80 can never be answered.
  ASSERT_TRUE(vx2_command_step(0, 0, 0, 0x00));
  driver.echo = false;
  driver.out[0] = 0x00;
  t = vx2_engine_time();
  EXPECT_FALSE(vx2_command_step(0, 0, 0, 0x80));
  // 128 clocks after the writes, then 23,438 polls of 128 clocks: 3,000,064, the first multiple at
  // or beyond 3,000,000.
  EXPECT_EQ(vx2_engine_time(), t + 128 + 3000064) << "polled every 128 clocks up to 3,000,000";
  EXPECT_TRUE(capture.lines.empty()) << "a step's timeout is silent";
}

// The commands fall exactly on the table times because the fake is ready at once and the previous
// upload has ended by then. Only the first carries $00 on p3; the $FF of the others marks a
// continuation.
TEST_F(TransferFake, Vx2FirstPassRunsToTableAWithZeroThenFF) {
  ASSERT_EQ(vx2_prepare_track(1), 1) << capture.all();
  EXPECT_EQ(driver.phase, 25u);
  const auto commands = driver.steps(0x81);
  ASSERT_GE(commands.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(commands[i], (FakeDriver::Step{kTableA[i], 0, 0, i == 0 ? uint8_t{0x00} : uint8_t{0xFF}, 0x81}))
        << "transfer " << i;
  }
}

// Tracks 0, 4 and 5 send the base stream again at the times of table B; tracks 1-3 send a stream
// of their own from the first of those times. The selection is p3 of the pass's first command.
TEST_F(TransferFake, Vx2SecondPassByTrackKind) {
  struct Case {
    uint32_t track;
    uint8_t selection;
    bool base_again;
  };
  const Case cases[] = {{0, 1, true}, {4, 4, true}, {5, 2, true}, {1, 1, false}, {2, 1, false}, {3, 1, false}};
  for (const Case& c : cases) {
    // Assigning keeps the object's address, so g_fakes still points at it, while its log, clock
    // and memory start afresh. The tracks differ from case to case, so none comes from the cache.
    driver = FakeDriver{};
    ASSERT_EQ(vx2_prepare_track(c.track), 1) << "track " << c.track << capture.all();
    const auto commands = driver.steps(0x81);
    // The first three commands belong to the first pass, which is the same for these tracks.
    std::vector<FakeDriver::Step> second(commands.begin() + 3, commands.end());
    if (c.base_again) {
      ASSERT_EQ(second.size(), 3u) << "track " << c.track;
      for (int j = 0; j < 3; ++j)
        EXPECT_EQ(second[j], (FakeDriver::Step{kTableB[j], 0xFF, 0xFF, j == 0 ? c.selection : uint8_t{0xFF}, 0x81}))
            << "track " << c.track << " transfer " << j;
    } else {
      ASSERT_EQ(second.size(), 2u) << "the command and one continuation, track " << c.track;
      EXPECT_EQ(second[0], (FakeDriver::Step{122248318, 0xFF, 0xFF, c.selection, 0x81}));
      EXPECT_EQ(second[1].p3, 0xFF);
      // The continuation has no time of its own: it goes out when the upload before it is done, so
      // just the order is checked.
      EXPECT_GT(second[1].time, second[0].time);
      const auto own = transfer(0x1500, 3 + c.track, static_cast<uint8_t>(c.track)).bytes;
      EXPECT_EQ(std::vector<uint8_t>(driver.aram.begin() + 0x1500, driver.aram.begin() + 0x1500 + own.size()), own);
    }
    // The first tick is due one frame after the end of the preparation, wherever that falls.
    EXPECT_EQ(vx2_next_tick_time(), vx2_engine_time() + 357366);
    vx2_release();
  }
}

TEST_F(TransferFake, Vx2RefusesABaseStreamOfMoreThan18Transfers) {
  std::vector<TransferRecord> many;
  // Nineteen one-byte transfers, one more than the tables have times for. The refusal must come
  // before the first write, as a later one would already have read past the table.
  for (int i = 0; i < 19; ++i) many.push_back(transfer(static_cast<uint16_t>(0x4000 + 0x10 * i), 1));
  vx2.streams[0] = make_stream("VX2XFER1", many);
  vx2.bind();
  vx2_use_data(&vx2.data);
  EXPECT_EQ(vx2_prepare_track(0), 0);
  EXPECT_TRUE(driver.writes.empty());
}

TEST_F(TransferFake, Vx3WarmUpTicksOnceAFrameBeforeAnyData) {
  ASSERT_EQ(vx3_prepare_track(0), 1) << capture.all();
  EXPECT_EQ(driver3.phase, 20u);
  // The warm-up tick has zeros on p1 and p2, so the helper above, which looks for $FF on p1, would
  // miss it. Here $FF on p3 picks it out, since the start sequence has $01 there.
  std::vector<FakeDriver::Step> ticks;
  for (const auto& s : driver3.steps(0x80))
    if (s.p3 == 0xFF) ticks.push_back(s);
  // 271 frames of 357,366 clocks end at 96,846,186, within the warm-up. The 272nd would fall at
  // 97,203,552, beyond its end.
  ASSERT_EQ(ticks.size(), 271u) << "frames up to 96,888,258";
  for (size_t k = 0; k < ticks.size(); ++k) EXPECT_EQ(ticks[k], (FakeDriver::Step{357366 * (k + 1), 0, 0, 0xFF, 0x80}));
  const auto announce = driver3.steps(0x81);
  ASSERT_EQ(announce.size(), 3u);
  EXPECT_GE(announce[0].time, 96888258u);
  const auto start = driver3.steps();
  // The start sequence is the last thing sent, so its four steps are the tail of the log.
  std::vector<FakeDriver::Step> tail(start.end() - 4, start.end());
  EXPECT_EQ(tail[0].p1, 0x7F);
  EXPECT_EQ(tail[0].p3, 0x01);
  EXPECT_EQ(tail[1].p0, 0x40);
  // The beat starts anew from the end of the start sequence and does not continue that of the
  // warm-up.
  EXPECT_EQ(vx3_next_tick_time(), vx3_engine_time() + 357366);
}

TEST_F(TransferFake, Vx3AnnouncesEachTransferWithTheDirectoryValue) {
  for (uint32_t track : {2u, 3u}) {
    driver3 = FakeDriver{};
    ASSERT_EQ(vx3_prepare_track(track), 1) << capture.all();
    const uint8_t value = track == 2 ? 0x40 : 0x20;
    const auto steps = driver3.steps();
    size_t announced = 0;
    // Stops one short of the end because the step after an announcement is read as well. That step
    // carries the directory value on p0.
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
      if (steps[i].p0 != 0x81) continue;
      EXPECT_EQ(steps[i].p3, 0xFF);
      EXPECT_EQ(steps[i + 1].p0, value) << "track " << track;
      ++announced;
    }
    EXPECT_EQ(announced, 3u);
    // The directory goes up last, after its own command.
    const auto dir = transfer(value == 0x40 ? 0x4000 : 0x2000, 2, static_cast<uint8_t>(track)).bytes;
    // The value is the high byte of the directory's destination: $40 stands for $4000 and $20 for
    // $2000.
    const uint16_t at = value << 8;
    EXPECT_EQ(std::vector<uint8_t>(driver3.aram.begin() + at, driver3.aram.begin() + at + 2), dir);
    vx3_release();
  }
}

TEST_F(TransferFake, Vx3RefusesAPackageDirectoryElsewhere) {
  // Only the last transfer's destination counts as the directory, so $1600 for the first one is no
  // reason to refuse.
  vx3.streams[4] = make_stream("VX3XFER1", {transfer(0x1600, 4), transfer(0x3000, 2)});
  vx3.bind();
  vx3_use_data(&vx3.data);
  EXPECT_EQ(vx3_prepare_track(4), 0);
  EXPECT_EQ(capture.all(), "unrecognized package directory transfer dest=3000\n");
  EXPECT_GE(vx3_engine_time(), 96888258u) << "refused after the warm-up";
  EXPECT_TRUE(driver3.steps(0x81).empty());
}

TEST_F(TransferFake, Vx3DriverNeverReadyFailsAfter12MillionClocks) {
  driver3.ready = false;
  EXPECT_EQ(vx3_prepare_track(0), 0);
  // The wait starts at clock 0, so the time printed is the length of the wait itself. The warm-up
  // has not begun.
  EXPECT_EQ(capture.all(), "driver never ready77 pc=1234 fail=1 reason=3 expected=AB actual=CD master=12000256\n");
}

TEST_F(TransferFake, ATickDueInABatchComesBeforeItsSamples) {
  ASSERT_EQ(vx2_prepare_track(1), 1);
  const uint64_t tick = vx2_next_tick_time();
  // The fake numbers its frames and gives the number as the sample. Frames made during the
  // preparation are not handed out, so the first sample is the one after the current count.
  const uint64_t first_frame = driver.frames + 1;
  std::vector<int16_t> got;
  size_t tick_seen_at = 0;
  while (ticks(driver).empty() || ticks(driver).back().time < tick) {
    got.push_back(pull(1)[0]);
    tick_seen_at = got.size();
  }
  EXPECT_EQ(ticks(driver).back(), (FakeDriver::Step{tick, 0xFF, 0xFF, 0xFF, 0x80}));
  // The next tick is counted from when this one was due. Counting from its end would add the 512
  // clocks of its four steps to every frame and let the beat drift.
  EXPECT_EQ(vx2_next_tick_time(), tick + 357366) << "exactly one frame on, though the tick took 512 clocks";
  // The sample that started the tick's batch comes from after the tick was sent.
  EXPECT_GE(static_cast<uint64_t>(got[tick_seen_at - 1]) * 672, tick - 21477);
  // Both sides are cut to 16 bits, so the comparison holds when the frame number goes past the
  // range of a sample.
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], static_cast<int16_t>(first_frame + i)) << "no frame lost";
  EXPECT_TRUE(capture.lines.empty());
}

TEST_F(TransferFake, ATickLongerThanAFrameFailsALaterSample) {
  for (int vx3_engine = 0; vx3_engine < 2; ++vx3_engine) {
    vx2_release();
    vx3_release();
    driver = driver3 = FakeDriver{};
    capture.lines.clear();
    FakeDriver& d = vx3_engine ? driver3 : driver;
    auto prepare = vx3_engine ? vx3_prepare_track : vx2_prepare_track;
    auto next = vx3_engine ? vx3_next_sample : vx2_next_sample;
    auto next_tick = vx3_engine ? vx3_next_tick_time : vx2_next_tick_time;
    ASSERT_EQ(prepare(1), 1);
    const uint64_t tick = next_tick();
    // The driver becomes ready 400,000 clocks after the tick is due, longer than the 357,366 of a
    // frame. The following tick is then already overdue when this one has been sent.
    d.ready_at = tick + 400000;
    int16_t l, r;
    int ok = 1;
    // The bound keeps the test from hanging should the overrun never be noticed. The return value
    // of 0 ends the loop far sooner.
    for (int i = 0; i < 20000 && ok; ++i) ok = next(&l, &r);
    EXPECT_EQ(ok, 0);
    if (vx3_engine) {
      EXPECT_TRUE(capture.lines.empty()) << capture.all();
    } else {
      ASSERT_EQ(capture.lines.size(), 1u);
      // rfind from position 0 is a test of the beginning of the line. The clock and the delta are
      // not compared, but the target is: it must be the due time of the tick after the slow one.
      EXPECT_EQ(capture.lines[0].rfind("timing overrun: master=", 0), 0u) << capture.lines[0];
      char want[96];
      std::snprintf(want, sizeof want, " target=%llu delta=", (unsigned long long)(tick + 357366));
      EXPECT_NE(capture.lines[0].find(want), std::string::npos) << capture.lines[0];
    }
  }
}

TEST_F(TransferFake, ASecondSelectRestoresTheCachedStart) {
  ASSERT_EQ(vx2_prepare_track(2), 1);
  const uint64_t time = vx2_engine_time(), tick = vx2_next_tick_time();
  // Playing 40 samples moves the engine and the instance on, so the second select has something to
  // undo: time, next tick and samples must all return to the start.
  const std::vector<int16_t> first = pull(40);
  EXPECT_EQ(driver.loads, 1u);
  ASSERT_EQ(vx2_prepare_track(2), 1);
  EXPECT_EQ(driver.loads, 1u) << "not prepared again";
  EXPECT_EQ(driver.restores, 1u);
  EXPECT_EQ(vx2_engine_time(), time);
  EXPECT_EQ(vx2_next_tick_time(), tick);
  EXPECT_EQ(pull(40), first);
  // The cache outlives a release.
  vx2_release();
  ASSERT_EQ(vx2_prepare_track(2), 1);
  EXPECT_EQ(driver.loads, 1u);
}

TEST_F(TransferFake, PrepareAllStopsAtTheFirstFailure) {
  // Spoils the first byte of the magic, so the parser refuses the stream. Track 2 fails only in
  // its second pass, after its instance was loaded, which is why three loads are counted.
  vx2.streams[2][0] = 'X';
  ASSERT_EQ(vx2_prepare_all(), 0);
  EXPECT_EQ(driver.loads, 3u) << "tracks 0, 1 and the failing 2; not 3-5";
  vx2.streams[2][0] = 'V';
  vx2_release();
  // The new fake counts loads from 0, so the 4 are tracks 2-5. The failed track 2 left no cached
  // start behind and is prepared in full.
  driver = FakeDriver{};
  ASSERT_EQ(vx2_prepare_all(), 1);
  EXPECT_EQ(driver.loads, 4u) << "0 and 1 come from their caches";
  EXPECT_EQ(vx2_engine_time(), driver.clock);
  ASSERT_EQ(vx3_prepare_all(), 1);
}

// 6 and 7 are the track counts, so they are the first numbers out of range. The refusal comes
// before the instance is acquired.
TEST_F(TransferFake, TracksBeyondTheLastChangeNothing) {
  EXPECT_EQ(vx2_prepare_track(6), 0);
  EXPECT_EQ(vx3_prepare_track(7), 0);
  EXPECT_FALSE(driver.acquired);
  EXPECT_TRUE(driver.writes.empty());
  int16_t l, r;
  EXPECT_EQ(vx2_next_sample(&l, &r), 0);
}

TEST_F(TransferFake, WithoutDataTheEnginesOnlyClaimTheirInstance) {
  vx2_use_data(nullptr);  // tests link no built-in set
  EXPECT_EQ(vx2_available(), 0);
  EXPECT_EQ(vx2_prepare_track(0), 0);
  EXPECT_FALSE(driver.acquired);
  // Success without data means that the instance is held and nothing has been uploaded. Selecting
  // a track, by contrast, fails without even acquiring it.
  EXPECT_EQ(vx2_prepare_all(), 1);
  EXPECT_TRUE(driver.acquired);
  EXPECT_TRUE(driver.writes.empty());
  int16_t l, r;
  EXPECT_EQ(vx2_next_sample(&l, &r), 0);
  vx2_use_data(&vx2.data);
  EXPECT_EQ(vx2_available(), 1);
}

TEST_F(TransferFake, VolumeGoesToTheInstance) {
  vx3_volume(50);
  EXPECT_EQ(driver3.volume, 50u);
}

// A snapshot section begins with the EngineStateHeader, which the tests read and alter in place.
// The buffer is sized by VX2 and used for VX3 sections as well.
class TransferSection : public TransferFake {
 protected:
  std::vector<uint8_t> section = std::vector<uint8_t>(vx2_state_size());
  EngineStateHeader* header() { return reinterpret_cast<EngineStateHeader*>(section.data()); }
};

TEST_F(TransferSection, RoundTripResumesWhereItWasSaved) {
  ASSERT_EQ(vx2_prepare_track(3), 1);
  pull(7);
  ASSERT_EQ(vx2_state_save(section.data(), section.size()), 1);
  EXPECT_EQ(header()->active, 1u);
  EXPECT_EQ(header()->engine_time, vx2_engine_time());
  // The position counts values, two to a sample: 7 samples make 14.
  EXPECT_EQ(header()->read_position, 14u);
  // Played after the save, so the load has to take the engine back to the 8th sample for the
  // second pull to match.
  const std::vector<int16_t> after = pull(100);
  char message[256];
  ASSERT_EQ(vx2_state_load(section.data(), section.size(), message, sizeof message), 1) << message;
  EXPECT_EQ(pull(100), after);
  EXPECT_EQ(vx2_state_save(section.data(), section.size() - 1), 0);
}

TEST_F(TransferSection, RefusesBadSectionsAndChangesNothing) {
  ASSERT_EQ(vx2_prepare_track(1), 1);
  pull(3);
  ASSERT_EQ(vx2_state_save(section.data(), section.size()), 1);
  const std::vector<uint8_t> good = section;
  struct Case {
    const char* name;
    void (*spoil)(EngineStateHeader*);
  };
  // Each case breaks one rule of the header. 1,026 is even, so only the limit of 1,024 can refuse
  // it. In the case ahead of the clock both times move together, which keeps the tick after the
  // engine time and leaves just the lead to object to.
  const Case cases[] = {
      {"1,025 values", [](EngineStateHeader* h) { h->count = 1025; }},
      {"1,026 values", [](EngineStateHeader* h) { h->count = 1026; }},
      {"odd read position", [](EngineStateHeader* h) { h->read_position = 1; }},
      {"read position beyond the values", [](EngineStateHeader* h) { h->read_position = h->count + 2; }},
      {"active 2", [](EngineStateHeader* h) { h->active = 2; }},
      {"next tick before the engine time", [](EngineStateHeader* h) { h->next_tick_time = h->engine_time - 1; }},
      // The engine time more than a frame past its instance's clock, or behind it.
      {"a frame and a clock ahead", [](EngineStateHeader* h) {
         h->engine_time += kEngineTimeLead + 1;
         h->next_tick_time += kEngineTimeLead + 1;
       }},
      {"behind the instance", [](EngineStateHeader* h) { h->engine_time -= 1; }},
  };
  for (const Case& c : cases) {
    section = good;
    c.spoil(header());
    char message[256];
    EXPECT_EQ(vx2_state_load(section.data(), section.size(), message, sizeof message), 0) << c.name;
    // No restore was tried: the header is checked before the instance is touched, so a refusal
    // cannot leave the two out of step.
    EXPECT_EQ(driver.restores, 0u) << c.name;
  }
  section = good;
  // The header is good here, so the load gets as far as the instance, whose refusal must also
  // leave the engine's own fields alone. Saving again and comparing the headers shows that.
  section[sizeof(EngineStateHeader) + 16] = 0xEE;  // the fake refuses this instance image
  char message[256];
  EXPECT_EQ(vx2_state_load(section.data(), section.size(), message, sizeof message), 0);
  EXPECT_STREQ(message, "fake restore refused");
  std::vector<uint8_t> now(section.size());
  ASSERT_EQ(vx2_state_save(now.data(), now.size()), 1);
  EXPECT_TRUE(std::equal(now.begin(), now.begin() + sizeof(EngineStateHeader), good.begin())) << "engine unchanged";
  EXPECT_EQ(vx2_state_load(good.data(), good.size() + 0, message, sizeof message), 1);
  EXPECT_EQ(vx2_state_load(good.data(), good.size() - 1, message, sizeof message), 0);
}

TEST_F(TransferSection, RefusesWithoutTheInstanceOrWithoutTheData) {
  ASSERT_EQ(vx3_prepare_track(5), 1);
  ASSERT_EQ(vx3_state_save(section.data(), section.size()), 1);
  char message[256];
  vx3_release();
  EXPECT_EQ(vx3_state_load(section.data(), section.size(), message, sizeof message), 0);
  EXPECT_STREQ(message, "The VX3 music engine does not hold its audio instance.");
  EXPECT_EQ(driver3.restores, 0u);
  vx3_use_data(nullptr);
  // Without data this just acquires the instance again. The next load thus passes the check for
  // the instance and reaches the one for the data.
  ASSERT_EQ(vx3_prepare_all(), 1);
  EXPECT_EQ(vx3_state_load(section.data(), section.size(), message, sizeof message), 0);
  EXPECT_STREQ(message, "The snapshot plays VX3 music, which this build does not include.");
  // An idle section needs no music, so the missing data no longer matters.
  header()->active = 0;
  EXPECT_EQ(vx3_state_load(section.data(), section.size(), message, sizeof message), 1) << "an idle section loads";
}

TEST_F(TransferSection, SavingMoreThan1024ValuesFails) {
  ASSERT_EQ(vx2_prepare_track(1), 1);
  driver.ready_at = vx2_next_tick_time() + 400000;  // a slow tick fills one batch with ~600 frames
  int16_t l, r;
  while (ticks(driver).empty()) ASSERT_EQ(vx2_next_sample(&l, &r), 1);
  // At 672 clocks a frame, 400,000 clocks give about 595 frames or 1,190 values, more than the
  // 1,024 a section can hold. The save fails rather than cutting the batch short.
  EXPECT_EQ(vx2_state_save(section.data(), section.size()), 0);
}

}  // namespace
