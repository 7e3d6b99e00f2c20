// The game host facade on a core from the synthetic cartridge: creation, frame runs with the
// time-trial staging, samples, options, reset, snapshots and the end.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/audio_ring.h"
#include "core/failure.h"
#include "core/frame_run.h"
#include "core/rom_verify.h"
#include "core/static_core_api.h"
#include "edition/edition_state.h"
#include "game_calls_double.h"
#include "game_host_fixture.h"
#include "host/host_player_files.h"
#include "host/host_time_trial.h"
#include "host/player_files.h"
#include "test_paths.h"
#include "time_trial_fixtures.h"

namespace {

namespace fs = std::filesystem;

// host_create gives this one text for a wrong size and for a null argument alike. The tests
// compare the whole string, so a change of wording in the host has to be made here too.
constexpr char kWrongImage[] = "The exact 524,288-byte Vantorix (USA) ROM is required.";
// What host_last_error holds after a frame whose finished run the store refused.
constexpr char kNotStaged[] = "Completed Time Trial could not be staged for Data persistence.";

// ---- creation ----

struct HostCreateTest : ::testing::Test {
  // This fixture makes no host, because each test calls host_create itself. The doubles therefore
  // have to be reset by hand, and no power-on case is scripted since these tests run no frames.
  void SetUp() override {
    game_calls_reset();
    fake_surfaces_reset();
  }
};

TEST_F(HostCreateTest, AWrongSizeOrANullArgumentLeavesTheOutPointerAlone) {
  const auto image = synthetic_cartridge();
  std::vector<uint8_t> shorter(image.begin(), image.end() - 1);
  std::vector<uint8_t> longer = image;
  longer.push_back(0);
  struct Case {
    const char* name;
    const uint8_t* rom;
    size_t size;
    bool with_out;
  };
  const Case cases[] = {
      {"524,287 bytes", shorter.data(), shorter.size(), true},
      {"524,289 bytes", longer.data(), longer.size(), true},
      {"no image", nullptr, image.size(), true},
      {"no out-pointer", image.data(), image.size(), false},
  };
  for (const Case& c : cases) {
    // An address that is neither null nor a host and is never dereferenced. Both a host_create
    // that stores a host and one that clears the out-pointer would change it.
    GameHost* const sentinel = reinterpret_cast<GameHost*>(&shorter);
    GameHost* out = sentinel;
    char reason[256] = "old";
    // The text must come even when there is no out-pointer to fill, so the reason buffer is
    // written independently of the other arguments.
    EXPECT_EQ(host_create(c.with_out ? &out : nullptr, c.rom, c.size, reason, sizeof reason), 0) << c.name;
    EXPECT_STREQ(reason, kWrongImage) << c.name;
    EXPECT_EQ(out, sentinel) << c.name;
  }
  // Without a buffer (or with no room) nothing is written.
  char reason[4] = "old";
  // First a null buffer that claims 16 bytes, then a real buffer with size 0. In the second call
  // even a lone terminator would be a write past the room given, and would turn "old" into an
  // empty string.
  EXPECT_EQ(host_create(nullptr, nullptr, 0, nullptr, 16), 0);
  EXPECT_EQ(host_create(nullptr, nullptr, 0, reason, 0), 0);
  EXPECT_STREQ(reason, "old");
}

TEST_F(HostCreateTest, AnImageThatFailsVerificationGivesItsTextAndNoHost) {
  // The size is accepted here and verification does the refusing, which changes the contract: the
  // helper expects the out-pointer to be null, where the size check above leaves it as it was.
  expect_create_refused(synthetic_cartridge(2));
}

TEST_F(HostCreateTest, SuccessEmptiesTheReasonAndConvertsThePowerOnPicture) {
  const auto image = synthetic_cartridge();
  GameHost* host = nullptr;
  char reason[256] = "old";
  ASSERT_EQ(host_create(&host, image.data(), image.size(), reason, sizeof reason), 1);
  EXPECT_STREQ(reason, "");
  EXPECT_STREQ(host_last_error(host), "");
  // Run numbers start at 1, which is why stored_runs() further down subtracts one from next_run.
  EXPECT_EQ(host->time_trials.next_run, 1u);
  // The core holds a pointer into the host itself, so the store has to stay at this address for as
  // long as the core uses it.
  EXPECT_EQ(host->core->leaderboard_user, &host->time_trials);
  std::vector<uint32_t> picture(kXrgbPixels);
  // Converts the same core a second time for comparison. No frame has run, so a match shows that
  // host_create filled the picture itself.
  ASSERT_EQ(core_frame_to_xrgb(host->core, picture.data(), picture.size()), 1);
  EXPECT_EQ(std::memcmp(picture.data(), host_framebuffer(host), picture.size() * 4), 0);
  EXPECT_EQ(host_frame_width(host), 256u);
  EXPECT_EQ(host_frame_number(host), 0u);
  EXPECT_EQ(host_destroy(host), 1);
}

TEST(HostWithoutInstance, EveryOperationFailsAnswersZeroOrDoesNothing) {
  HostRunResult result;
  std::memset(&result, 0xEE, sizeof result);
  char reason[32] = "old";
  int16_t frames[8];
  EXPECT_STREQ(host_last_error(nullptr), "No Vantorix instance.");
  EXPECT_EQ(host_run_frames(nullptr, 0, 1, nullptr, nullptr, &result), 0);
  EXPECT_EQ(host_frame_number(nullptr), 0u);
  EXPECT_EQ(host_framebuffer(nullptr), nullptr);
  EXPECT_EQ(host_frame_width(nullptr), 0u);
  EXPECT_EQ(host_read_audio_frames(nullptr, frames, 4), 0u);
  EXPECT_EQ(host_audio_frames_available(nullptr), 0u);
  EXPECT_EQ(host_audio_flush(nullptr), 0u);
  EXPECT_EQ(host_audio_overrun_count(nullptr), 0u);
  EXPECT_EQ(host_audio_overrun_pending(nullptr), 0);
  host_clear_audio_overruns(nullptr);
  host_set_bottom_screen(nullptr, 0);
  host_set_center_screen(nullptr, 1);
  host_set_extra_cpu_drivers(nullptr, 1);
  host_set_experimental_60fps(nullptr, 1);
  // The null answers are fixed values, not the power-on ones: the bottom screen reads 1 as on a
  // new host, but extra drivers reads 0 where a new host gives 1.
  EXPECT_EQ(host_get_bottom_screen(nullptr), 1);
  EXPECT_EQ(host_get_center_screen(nullptr), 0);
  EXPECT_EQ(host_get_extra_cpu_drivers(nullptr), 0);
  EXPECT_EQ(host_reset(nullptr, reason, sizeof reason), 0);
  EXPECT_EQ(host_save_snapshot(nullptr, "x.scsnap", reason, sizeof reason), 0);
  EXPECT_EQ(host_load_snapshot(nullptr, "x.scsnap", reason, sizeof reason), 0);
  // Reset, save and load were all handed this buffer, and none of them may write a reason when
  // there is no host.
  EXPECT_STREQ(reason, "old");
  // HostFixture relies on this: create_host destroys a null host the first time, and TearDown does
  // so after a test that ended its host itself.
  EXPECT_EQ(host_destroy(nullptr), 1);
}

// ---- frames ----

// The host over the record double.
struct GameHostTest : HostFixture {
  // create_host calls this before host_create, so whatever creation does with the records starts
  // from the defaults. A test that calls create_host again also loses its earlier edits to
  // game_calls.
  void reset_doubles() override { game_calls_reset(); }
};

struct Calls {
  int count = 0;
  GameHost* host = nullptr;
};
void count_call(GameHost* host, void* user) {
  auto* calls = static_cast<Calls*>(user);
  ++calls->count;
  calls->host = host;
}

// The frame counter holds the number of completed frames, so it is 0 throughout the first frame
// and 1 during the second. The first frame spins to its end as usual; the second records a failure
// at its first step.
int fail_in_second_frame(StaticCore* core) {
  if (core_frame_counter(core) == 1) return core_fail(core, "Scripted failure.", nullptr);
  return fake_spin(core);
}
// A nonzero answer asks the core to stop. Unlike fail_in_second_frame it records no failure, which
// leaves that to the host.
int stop_hook(void*, const CoreEvent*) { return 1; }

TEST_F(GameHostTest, FramesRunWithTheJoypadAndCallBackAfterEach) {
  mark_picture();
  Calls calls;
  HostRunResult result;
  // The fill makes a field that host_run_frames forgets show up as 0xEE instead of a plausible
  // zero.
  std::memset(&result, 0xEE, sizeof result);
  std::strcpy(host->message, "old failure");
  ASSERT_EQ(host_run_frames(host, 0x9013, 3, count_call, &calls, &result), 1);
  EXPECT_EQ(result.completed, 1);
  EXPECT_EQ(result.renderable, 1);
  EXPECT_EQ(result.joypad, 0x9013);
  EXPECT_EQ(result.frame_before, 0u);
  EXPECT_EQ(result.frame_after, 3u);
  EXPECT_STREQ(result.status, "");
  // Compares the whole array, not just the text. Writing only a terminator would pass the check
  // above but leave 0xEE bytes behind it.
  EXPECT_EQ(std::string(result.status, sizeof result.status), std::string(sizeof result.status, '\0'));
  EXPECT_EQ(calls.count, 3);
  EXPECT_EQ(calls.host, host);
  // 0x9013 & 0xFFF0 = 0x9010. The result reports the word as it was passed in, while the core sees
  // it masked.
  EXPECT_EQ(core()->joypad_words[0], 0x9010) << "the game reads the word (its low four bits are clear)";
  EXPECT_EQ(core()->joypad_words[1], 0);
  EXPECT_EQ(host_frame_number(host), 3u);
  EXPECT_STREQ(host_last_error(host), "");
  EXPECT_FALSE(picture_marked());
  // A converted pixel has 0xFF in its top byte and the mark has 0x12, so picture_marked cannot
  // mistake a converted picture for an untouched one.
  for (uint32_t pixel : host->framebuffer) ASSERT_EQ(pixel >> 24, 0xFFu);

  // No frames: equal frame numbers and a fresh picture.
  mark_picture();
  // A run of zero frames succeeds and still converts the picture, but reports completed as 0 and
  // makes no callback, so the count stays at 3.
  ASSERT_EQ(host_run_frames(host, 0, 0, count_call, &calls, &result), 1);
  EXPECT_EQ(result.frame_before, 3u);
  EXPECT_EQ(result.frame_after, 3u);
  EXPECT_EQ(result.completed, 0);
  EXPECT_EQ(calls.count, 3);
  EXPECT_FALSE(picture_marked());
  EXPECT_EQ(host_run_frames(host, 0, 1, nullptr, nullptr, nullptr), 0);
}

TEST_F(GameHostTest, AFailedFrameEndsTheRunWithTheCoreTextAndThePictureOfBefore) {
  // Replaces the spin that create_host scripted for the same key.
  fake_case(kFakeRomWide, kPowerOnKey, fail_in_second_frame, 4);
  mark_picture();
  Calls calls;
  HostRunResult result;
  // Of the three frames asked for, the first completes and calls back, the second fails and the
  // third never starts. That gives frame_after 1 and one call.
  EXPECT_EQ(host_run_frames(host, 0x0080, 3, count_call, &calls, &result), 0);
  EXPECT_EQ(result.completed, 1) << "from the first frame";
  EXPECT_EQ(result.renderable, 1);
  EXPECT_EQ(result.frame_before, 0u);
  EXPECT_EQ(result.frame_after, 1u);
  EXPECT_STREQ(result.status, "");
  EXPECT_EQ(calls.count, 1);
  EXPECT_STREQ(host_last_error(host), "Scripted failure.");
  // The picture is not converted for a run that fails, not even for the frame that did complete.
  EXPECT_TRUE(picture_marked());
}

TEST_F(GameHostTest, AFrameStoppedWithoutARecordedFailureIsRecordedWithItsText) {
  // The hook sees the first instruction at 00:8000 and stops there, so no frame completes and the
  // failure location is the power-on address.
  core_set_event_hook(core(), stop_hook, nullptr, kEventMaskInstruction);
  HostRunResult result;
  EXPECT_EQ(run(2, &result), 0);
  EXPECT_EQ(result.completed, 0);
  EXPECT_EQ(result.frame_after, 0u);
  EXPECT_STREQ(host_last_error(host), "Frame run stopped at the event hook's request.");
  EXPECT_EQ(core_has_failed(core()), 1);
  CoreFailureRecord failure;
  core_get_failure(core(), &failure);
  EXPECT_EQ(failure.present, 1);
  EXPECT_STREQ(failure.location, "00:8000");
  EXPECT_STREQ(failure.reason, "Frame run stopped at the event hook's request.");
  // The core stays stopped: the next run fails at once with the same text, hook or not.
  core_set_event_hook(core(), nullptr, nullptr, 0);
  EXPECT_EQ(run(1, &result), 0);
  EXPECT_EQ(host_frame_number(host), 0u);
  EXPECT_STREQ(host_last_error(host), "Frame run stopped at the event hook's request.");
}

// ---- time-trial staging ----

struct StagingTest : GameHostTest {
  // Puts the core in the state of a just finished run: the result at its byte offset from the
  // start of the core, then the finished and pending flags. The next frame run finds it there.
  void finish_run(const TimeTrialResult& run) {
    std::memcpy(reinterpret_cast<uint8_t*>(core()) + kTimeTrialResultAt, &run, sizeof run);
    core_byte_at(core(), kTimeTrialFinished) = 1;
    core_byte_at(core(), kTimeTrialPending) = 1;
  }
  // next_run moves on by one for each run stored, so a refused run leaves this unchanged.
  uint32_t stored_runs() const { return host->time_trials.next_run - 1; }
};

TEST_F(StagingTest, AFinishedRunIsStagedOnceUntilItsSaveIsAcknowledged) {
  finish_run(make_lap_run(3, 1, 0, 3000));
  ASSERT_EQ(run(1), 1) << host_last_error(host);
  EXPECT_EQ(stored_runs(), 1u);
  EXPECT_EQ(host->staged_run, 1);
  EXPECT_EQ(host->time_trials.last_run.total, 3000u);
  EXPECT_EQ(host->time_trials.last_run.run_number, 1u);
  EXPECT_EQ(host_time_trial_needs_save(host), 1);
  // Handing the run over again would mark the store changed; later frames hand over nothing.
  time_trial_mark_saved(&host->time_trials);
  // Twelve more frames with the run still pending in the core. staged_run is what keeps them from
  // staging it again, which would make needs_save 1 once more.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(run(3), 1) << host_last_error(host);
  EXPECT_EQ(host_time_trial_needs_save(host), 0);
  EXPECT_EQ(stored_runs(), 1u);
  EXPECT_EQ(core_time_trial_result_pending(core()), 1) << "pending until the save is acknowledged";

  // Acknowledging clears both sides: the pending flag in the core and staged_run in the host. If
  // staged_run stayed 1, the 2900 run below would be taken for one already staged.
  host_mark_time_trial_saved(host);
  EXPECT_EQ(core_time_trial_result_pending(core()), 0);
  EXPECT_EQ(host->staged_run, 0);
  ASSERT_EQ(run(2), 1);
  EXPECT_EQ(stored_runs(), 1u);

  // A new finished run is staged by the next frame.
  finish_run(make_lap_run(3, 1, 0, 2900));
  // Two frames, so that the second would show a repeated staging: next_run goes from 2 to 3 and no
  // further.
  ASSERT_EQ(run(2), 1);
  EXPECT_EQ(stored_runs(), 2u);
  EXPECT_EQ(host->time_trials.last_run.total, 2900u);
  TimeTrialResult best;
  ASSERT_EQ(host_time_trial_query(host, 3, 1, 0, 0, &best), 1);
  // 2900 beats the earlier 3000, so the query under the same three leading values answers the new
  // run.
  EXPECT_EQ(best.total, 2900u);
}

TEST_F(StagingTest, ARunGoneWithoutAcknowledgementLetsTheNextOneBeStaged) {
  finish_run(make_lap_run(7, 2, 1, 4000));
  ASSERT_EQ(run(1), 1);
  ASSERT_EQ(host->staged_run, 1);
  // A reset drops the pending run; the acknowledgement then finds nothing to acknowledge.
  ASSERT_EQ(host_reset(host, nullptr, 0), 1);
  host_mark_time_trial_saved(host);
  // A frame with nothing pending must end with staged_run at 0, although no save was ever
  // acknowledged for the 4000 run. Otherwise the 3900 run would never reach the store.
  ASSERT_EQ(run(1), 1);
  EXPECT_EQ(host->staged_run, 0);
  finish_run(make_lap_run(7, 2, 1, 3900));
  ASSERT_EQ(run(1), 1);
  EXPECT_EQ(stored_runs(), 2u);
  EXPECT_EQ(host->time_trials.last_run.total, 3900u);
}

TEST_F(StagingTest, ARunTheStoreRefusesFailsTheFrameAndIsTriedAgain) {
  TimeTrialResult bad = make_lap_run(5, 0, 1, 2000);
  // The lap count is the one thing wrong with this run; the same run with its count intact is
  // accepted at the end of the test.
  bad.lap_count = 0;
  finish_run(bad);
  mark_picture();
  Calls calls;
  HostRunResult result;
  // The second attempt shows that a refusal does not set staged_run. Each attempt runs a real
  // frame, fails at the staging after it and drops the other two, so the frame number rises by 1
  // and not by 3.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(host_run_frames(host, 0, 3, count_call, &calls, &result), 0);
    EXPECT_STREQ(host_last_error(host), kNotStaged);
    EXPECT_EQ(result.completed, 1) << "the frame itself completed";
    EXPECT_EQ(result.frame_after, result.frame_before + 1);
  }
  // The callback comes after staging, so the two completed frames did not reach it.
  EXPECT_EQ(calls.count, 0);
  EXPECT_TRUE(picture_marked());
  EXPECT_EQ(host->staged_run, 0);
  EXPECT_EQ(stored_runs(), 0u);
  EXPECT_EQ(core_time_trial_result_pending(core()), 1);

  finish_run(make_lap_run(5, 0, 1, 2000));
  ASSERT_EQ(host_run_frames(host, 0, 3, count_call, &calls, &result), 1);
  EXPECT_STREQ(host_last_error(host), "");
  EXPECT_EQ(stored_runs(), 1u);
  EXPECT_EQ(calls.count, 3);
}

// ---- samples ----

TEST_F(GameHostTest, SamplesComeFromTheCoreRing) {
  // Drops whatever the ring already holds, so the counts below start from zero.
  host_audio_flush(host);
  // Pushes the left and right pairs (0, 0), (1, -1) up to (4, -4). Reading three frames therefore
  // fills six samples.
  for (int16_t i = 0; i < 5; ++i) audio_ring_push(core(), i, static_cast<int16_t>(-i));
  EXPECT_EQ(host_audio_frames_available(host), 5u);
  int16_t frames[8] = {};
  ASSERT_EQ(host_read_audio_frames(host, frames, 3), 3u);
  const int16_t expected[6] = {0, 0, 1, -1, 2, -2};
  EXPECT_EQ(std::memcmp(frames, expected, sizeof expected), 0);
  // A flush answers how many frames it dropped: five pushed less three read leaves two.
  EXPECT_EQ(host_audio_flush(host), 2u);
  EXPECT_EQ(host_audio_frames_available(host), 0u);
  EXPECT_EQ(host_audio_flush(host), 0u);

  EXPECT_EQ(host_audio_overrun_pending(host), 0);
  // The ring holds 4096 frames, so 4099 pushes overrun it by three. Clearing the overruns resets
  // the count and the pending flag but leaves the 4096 frames readable.
  for (int i = 0; i < 4096 + 3; ++i) audio_ring_push(core(), 1, 1);
  EXPECT_EQ(host_audio_overrun_pending(host), 1);
  EXPECT_EQ(host_audio_overrun_count(host), 3u);
  host_clear_audio_overruns(host);
  EXPECT_EQ(host_audio_overrun_pending(host), 0);
  EXPECT_EQ(host_audio_overrun_count(host), 0u);
  EXPECT_EQ(host_audio_frames_available(host), 4096u);
}

// ---- options ----

struct Options {
  int bottom, center, extra, fps60;
};
// Lets EXPECT_EQ compare all four options at once; the stream operator below makes a mismatch
// readable.
bool operator==(const Options& a, const Options& b) {
  return a.bottom == b.bottom && a.center == b.center && a.extra == b.extra && a.fps60 == b.fps60;
}
std::ostream& operator<<(std::ostream& out, const Options& o) {
  return out << "{bottom " << o.bottom << ", center " << o.center << ", extra " << o.extra << ", 60 FPS " << o.fps60
             << "}";
}

struct OptionsTest : GameHostTest {
  // The bottom screen has to be set before the centre one. From the power-on state, asking for {0,
  // 1} in the other order would lose the centre screen, as the bottom one would still be showing.
  void set(const Options& o) {
    host_set_bottom_screen(host, o.bottom);
    host_set_center_screen(host, o.center);
    host_set_extra_cpu_drivers(host, o.extra);
    host_set_experimental_60fps(host, o.fps60);
  }
  Options get() const {
    // The 60 FPS request is read from the core itself, where it may be any nonzero value, so it is
    // brought to 0 or 1 for the comparison.
    return {host_get_bottom_screen(host), host_get_center_screen(host), host_get_extra_cpu_drivers(host),
            core()->fps60_requested ? 1 : 0};
  }
};

TEST_F(OptionsTest, TheSettersReachTheEditionAndTheGettersAnswerZeroOrOne) {
  EXPECT_EQ(get(), (Options{1, 0, 1, 0})) << "power-on values";
  set({0, 7, 0, 5});
  EXPECT_EQ(get(), (Options{0, 1, 0, 1}));
  // The centre screen needs the bottom screen hidden; showing it clears the centre screen.
  set({1, 1, 1, 0});
  // Asking for both screens ends with the bottom one alone: the centre request of 1 reads back as
  // 0.
  EXPECT_EQ(get(), (Options{1, 0, 1, 0}));
}

TEST_F(OptionsTest, ResetKeepsTheScreenOptionsAndThe60FpsRequest) {
  // Extra drivers is 0 in all three sets, so the 1 expected after the reset can only have come
  // from the applied record.
  const Options before[] = {{0, 1, 0, 1}, {0, 0, 0, 0}, {1, 0, 0, 1}};
  for (const Options& o : before) {
    set(o);
    ASSERT_EQ(run(2), 1);
    char reason[64] = "old";
    ASSERT_EQ(host_reset(host, reason, sizeof reason), 1);
    EXPECT_STREQ(reason, "");
    EXPECT_EQ(host_frame_number(host), 0u);
    // ExtraCPUDrivers takes the value of the record applied, here the power-on one.
    EXPECT_EQ(get(), (Options{o.bottom, o.center, 1, o.fps60}));
  }
}

TEST_F(OptionsTest, ASnapshotLoadKeepsAllFourOptionsWhateverTheFileHolds) {
  struct Slot {
    std::string path;
    Options saved;
  };
  // The two sets differ in all four options, so any one taken from the file instead of the live
  // host shows up.
  const Slot slots[] = {{dir.file("a.scsnap"), {0, 1, 0, 1}}, {dir.file("b.scsnap"), {1, 0, 1, 0}}};
  char reason[256] = "";
  for (const Slot& slot : slots) {
    set(slot.saved);
    // Both saves come from one host, one frame apart: the first file holds frame 1 and the second
    // frame 2. The load loop tells the files apart by that number.
    ASSERT_EQ(run(1), 1);
    ASSERT_EQ(host_save_snapshot(host, slot.path.c_str(), reason, sizeof reason), 1) << reason;
  }
  // Load each file under the other file's options.
  for (int i = 0; i < 2; ++i) {
    const Options live = slots[1 - i].saved;
    set(live);
    std::strcpy(host->message, "kept");
    mark_picture();
    ASSERT_EQ(host_load_snapshot(host, slots[i].path.c_str(), reason, sizeof reason), 1) << reason;
    EXPECT_EQ(host_frame_number(host), static_cast<uint64_t>(i + 1)) << "the file's machine";
    EXPECT_EQ(get(), live);
    EXPECT_FALSE(picture_marked());
    EXPECT_STREQ(host_last_error(host), "kept") << "snapshots leave the message alone";
  }
}

TEST_F(OptionsTest, AFailedSnapshotLoadChangesNothing) {
  const std::string missing = dir.file("none.scsnap");
  set({0, 1, 0, 1});
  ASSERT_EQ(run(2), 1);
  mark_picture();
  std::strcpy(host->message, "kept");
  // Taken after set(), which makes requests of its own; only a change from here on counts against
  // the failed load.
  const int requests = game_calls.fps60_requests;
  char reason[256] = "";
  EXPECT_EQ(host_load_snapshot(host, missing.c_str(), reason, sizeof reason), 0);
  EXPECT_NE(reason[0], 0);
  EXPECT_TRUE(picture_marked());
  EXPECT_STREQ(host_last_error(host), "kept");
  EXPECT_EQ(game_calls.fps60_requests, requests) << "no option re-applied";
  EXPECT_EQ(host_frame_number(host), 2u);
  EXPECT_EQ(get(), (Options{0, 1, 0, 1}));
  // A save over a folder fails with the core's text.
  const std::string folder = dir.file("folder");
  // A folder already at the target path makes the write fail without depending on file
  // permissions.
  fs::create_directory(u8p(folder));
  reason[0] = 0;
  EXPECT_EQ(host_save_snapshot(host, folder.c_str(), reason, sizeof reason), 0);
  EXPECT_NE(reason[0], 0);
}

// ---- reset and the player records ----

TEST_F(GameHostTest, ResetReappliesTheLivePlayerRecordElseTheCommittedOne) {
  const PlayerProfileRecord live = named_profile("LIVE    ");
  const PlayerProfileRecord committed = named_profile("ON DISK ");
  struct Case {
    const char* name;
    int capture_open, builds_fail, has_committed;
    int captures, profile_reads;
    const PlayerProfileRecord* applied;
  };
  // The order of preference, traced: an open capture is counted and read back; with it closed the
  // built record is read; with builds failing the committed one is. In the last case nothing is
  // read, and the double still holds the live record because nobody replaced it.
  const Case cases[] = {
      {"the live capture", 1, 0, 1, 1, 1, &live},
      {"the staged record", 0, 0, 1, 0, 1, &live},
      {"the committed record when none is built", 0, 1, 1, 0, 1, &committed},
      {"nothing without either", 0, 1, 0, 0, 0, &live},
  };
  for (const Case& c : cases) {
    game_calls_reset();
    game_calls.profile = live;
    game_calls.capture_open = c.capture_open;
    game_calls.builds_fail = c.builds_fail;
    // An all-zero image stands for "no committed record". It has to be cleared for each case,
    // since the host is shared by all four.
    std::memset(host->player_committed, 0, sizeof host->player_committed);
    if (c.has_committed) std::memcpy(host->player_committed, &committed, sizeof committed);
    ASSERT_EQ(host_reset(host, nullptr, 0), 1) << c.name;
    EXPECT_EQ(game_calls.captures, c.captures) << c.name;
    EXPECT_EQ(game_calls.profile_reads, c.profile_reads) << c.name;
    EXPECT_EQ(image_of(&game_calls.profile), image_of(c.applied)) << c.name;
    EXPECT_EQ(image_of(host->player_committed), c.has_committed ? image_of(&committed) : std::string(96, '\0'))
        << c.name << ": the host's images are not touched";
  }
}

TEST_F(GameHostTest, ResetReadsTheMusicStateBackOnlyWhenItWasWritten) {
  const MusicPlayerRecord before = music_record(6);
  game_calls.music = before;
  ASSERT_EQ(host_reset(host, nullptr, 0), 1);
  EXPECT_EQ(game_calls.music_reads, 1);
  EXPECT_EQ(image_of(&game_calls.music), image_of(&before));

  game_calls_reset();
  game_calls.builds_fail = 1;
  ASSERT_EQ(host_reset(host, nullptr, 0), 1);
  // With no record written there is nothing to hand back, so the read must be skipped altogether,
  // not made with an unfilled buffer.
  EXPECT_EQ(game_calls.music_reads, 0);
}

TEST_F(GameHostTest, ResetClearsAFailureAndTheMessage) {
  core_fail(core(), "Scripted failure.", nullptr);
  // A core that has already failed refuses the run, which also gives the host a message for the
  // reset to clear.
  EXPECT_EQ(run(1), 0);
  mark_picture();
  char reason[64] = "old";
  ASSERT_EQ(host_reset(host, reason, sizeof reason), 1);
  EXPECT_STREQ(host_last_error(host), "");
  EXPECT_EQ(core_has_failed(core()), 0);
  EXPECT_FALSE(picture_marked());
  EXPECT_EQ(run(2), 1);
}

// ---- the end ----

struct DestroyTest : GameHostTest {
  // The folder belongs to the HostFixture base, which is constructed before these members, so
  // dir.file can be used in their initializers.
  std::string player = dir.file("player-settings.dat");
  std::string music = dir.file("music-state.dat");

  // Loads the (missing) files and lets one background save reach the disk.
  void save_once() {
    // Just the player path is passed; the music file is expected beside it under its own name.
    // Missing files count as a successful load.
    ASSERT_EQ(host_load_player_files(host, player.c_str()), 1);
    ASSERT_EQ(host_save_player_files(host, player.c_str()), 1);
    // Both writers are joined so that the records are on disk before a test changes them or
    // replaces the files.
    ASSERT_EQ(host_join_profile_writer(host, kHostWaitForever), 1);
    ASSERT_EQ(host_join_music_writer(host, kHostWaitForever), 1);
  }
};

TEST_F(DestroyTest, WritesTheChangedRecordsAtTheEnd) {
  save_once();
  const PlayerProfileRecord changed = named_profile("CHANGED ");
  game_calls.profile = changed;
  game_calls.music = music_record(4);
  // A writer still running is joined first.
  ASSERT_EQ(host_save_player_files(host, player.c_str()), 1);
  // Changed again after the save was started, so the writer's copy is out of date. host_destroy
  // has to finish that writer and then write once more, or "CHANGED " would stay on disk.
  game_calls.profile = named_profile("LAST    ");
  game_calls.music = music_record(9);
  EXPECT_EQ(host_destroy(host), 1);
  // host_destroy has ended this host; without the null, TearDown would destroy it a second time.
  host = nullptr;
  const PlayerProfileRecord last = named_profile("LAST    ");
  const MusicPlayerRecord last_music = music_record(9);
  EXPECT_EQ(read_file(u8p(player)), image_of(&last));
  EXPECT_EQ(read_file(u8p(music)), image_of(&last_music));
}

TEST_F(DestroyTest, WritesNothingUnchangedOrOfAFileThatFailedToLoad) {
  struct Case {
    const char* name;
    int change_player;  // the player record changes, and its file failed to load; else the music's
  };
  for (const Case& c : {Case{"player changed", 1}, Case{"music changed", 0}}) {
    // Removes the previous case's "player" and "music" texts, so that save_once again starts from
    // missing files.
    fs::remove(u8p(player));
    fs::remove(u8p(music));
    create_host();
    save_once();
    // The files keep what is put there now unless the host writes them again.
    ASSERT_TRUE(write_file(u8p(player), "player"));
    ASSERT_TRUE(write_file(u8p(music), "music"));
    if (c.change_player) {
      game_calls.profile = named_profile("CHANGED ");
      // Set by hand after a good load. The changed record is held back by this flag and the other
      // one because it equals what was saved, so each case covers both reasons for not writing.
      host->player_load_failed = 1;
    } else {
      game_calls.music = music_record(4);
      host->music_load_failed = 1;
    }
    EXPECT_EQ(host_destroy(host), 1) << c.name;
    host = nullptr;
    EXPECT_EQ(read_file(u8p(player)), "player") << c.name;
    EXPECT_EQ(read_file(u8p(music)), "music") << c.name;
  }
}

TEST_F(DestroyTest, AFailedLastWriteGivesZero) {
  const std::string folder = dir.file("Data");
  fs::create_directory(u8p(folder));
  struct Case {
    const char* name;
    bool player_to_folder;
  };
  for (const Case& c : {Case{"player-settings.dat", true}, Case{"music-state.dat", false}}) {
    create_host();
    // Only one path is pointed at the folder, which shows that a single failed write is enough for
    // 0. Nothing has been loaded or saved on this new host, so the record still counts as one to
    // write.
    std::strcpy(c.player_to_folder ? host->player_path : host->music_path, folder.c_str());
    EXPECT_EQ(host_destroy(host), 0) << c.name;
    host = nullptr;
    // The failed write must not have removed the folder or put a file in its place.
    EXPECT_TRUE(fs::is_directory(u8p(folder))) << c.name;
  }
}

}  // namespace
