/*
 * Exercises the lifetime of a static core (create, reset, destroy) and the small C calls that read
 * registers, hand over a time trial result and forward leaderboard queries. An audio double stands
 * in for the sound side: it records the claims and releases the core makes and can be told to
 * refuse or fail. Its state is shared by the tests, so the fixture clears it before each one, and
 * some tests clear it again after creation to count only later calls. Most checks read or write
 * the core record directly, either by field or by byte offset, so they depend on its layout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/rom_verify.h"
#include "core/static_core_api.h"
#include "core_hook_log.h"
#include "edition/edition_state.h"
#include "testing/audio_double.h"
#include "testing/synthetic_cartridge.h"
#include "testing/test_core.h"

namespace {

uint8_t* bytes(StaticCore* core) { return reinterpret_cast<uint8_t*>(core); }

// Power-on values at their byte offsets (little-endian).
struct ResetValue {
  // Counted from the start of the record, so inserting or resizing an earlier field shifts the
  // offsets that follow it.
  size_t offset;
  // In memory order: {0xFF, 0x01} is the 16-bit value 0x01FF.
  std::vector<uint8_t> value;
};
// Bytes not covered here are expected to be zero, so a field that gains a nonzero power-on value
// needs a row. PC shows the encoding: 0x00, 0x80 at 0x12 reads as 0x8000, the value the reset
// event also carries.
const ResetValue kResetValues[] = {
    {0x0000E, {0xFF, 0x01}},              // S
    {0x00012, {0x00, 0x80}},              // PC
    {0x00014, {0x34}},                    // P
    {0x00015, {0x01}},                    // E
    {0x0001B, {0xEF}},                    // legacy S-SMP SP
    {0x40556, {0x01}},                    // VRAM address increment
    {0x40564, {0x01}},                    // forced blanking
    {0x40826, {0xFF, 0x01}},              // VTIME
    {0x5C914, {0xAA, 0xBB}},              // APU port bytes last read
    {0x5C918, {0xB0}},                    // legacy APU values
    {0x5C9FF, {0x01}},
    {0x5CA08, {0xFF, 0xFF, 0xFF, 0xFF}},
    {0x5CA2C, {0x01}},                    // audio acquired
};

class LifeCycleTest : public ::testing::Test {
 protected:
  void SetUp() override { audio_double_reset(); }
};

// Every byte of a reset record is its power-on value or zero; the image pointer is kept.
void expect_power_on_record(StaticCore* core) {
  std::vector<uint8_t> expected(sizeof(StaticCore), 0);
  // The bytes before the first register come from the record under test, so they compare equal to
  // themselves. Callers that care about the image pointer check it separately.
  std::memcpy(expected.data(), bytes(core), offsetof(StaticCore, a));
  // Copies without a bounds check: an offset plus its value must stay inside sizeof(StaticCore).
  for (const auto& v : kResetValues) std::memcpy(expected.data() + v.offset, v.value.data(), v.value.size());
  size_t mismatches = 0;
  // Stops after eight differences, so a shifted layout does not flood the log with one failure per
  // byte.
  for (size_t i = 0; i < expected.size() && mismatches < 8; ++i)
    if (bytes(core)[i] != expected[i]) {
      // The int casts matter: a uint8_t would be streamed as a character, not as a hex number.
      ADD_FAILURE() << "byte 0x" << std::hex << i << " is 0x" << int(bytes(core)[i]) << ", expected 0x"
                    << int(expected[i]);
      ++mismatches;
    }
}

TEST_F(LifeCycleTest, CreatedCoreIsInPowerOnState) {
  TestCore core;
  ASSERT_NE(core.get(), nullptr) << core.message();
  EXPECT_EQ(core.message(), "");
  // Built with the default arguments, it serves as the reference for the bytes the core should
  // hold.
  const auto image = synthetic_cartridge();
  ASSERT_NE(core->rom, nullptr);
  EXPECT_NE(core->rom, image.data());
  EXPECT_EQ(std::memcmp(core->rom, image.data(), image.size()), 0);
  expect_power_on_record(core.get());
  // A fatal assertion, because calls[0] below must not be read from an empty list.
  ASSERT_EQ(audio_double().count(AudioCallKind::Acquire), 1u);
  EXPECT_EQ(audio_double().calls[0].value, 0);  // not yet held: this reset claims the instance
}

TEST_F(LifeCycleTest, ResetRestoresPowerOnStateAndKeepsCallbacks) {
  TestCore core;
  ASSERT_NE(core.get(), nullptr) << core.message();
  HookLog log;
  log.install(core.get(), kEventMaskReset | kEventMaskBus);
  int query_user = 0;
  // A lambda without captures converts to a plain function pointer, which can be compared after
  // the reset.
  const LeaderboardQuery query = [](void*, uint32_t, int32_t, uint32_t, TimeTrialResult*) { return 1; };
  core_set_leaderboard_callback(core.get(), query, &query_user);

  // Dirty every byte but the pointers and the kept fields.
  uint8_t* const rom = core->rom;
  const size_t kept_from = offsetof(StaticCore, events_delivered);
  // The fill starts just past the image pointer, which sits first in the record, and stops at
  // events_delivered. 0x5A appears in no power-on value, so a byte the reset misses cannot pass
  // for a correct one.
  std::memset(bytes(core.get()) + sizeof core->rom, 0x5A, kept_from - sizeof core->rom);
  // Filling in separate ranges steps over the event hook and leaderboard fields, which the reset
  // has to preserve.
  std::memset(bytes(core.get()) + offsetof(StaticCore, edition_cues), 0x5A,
              offsetof(StaticCore, leaderboard_query) - offsetof(StaticCore, edition_cues));
  std::memset(bytes(core.get()) + offsetof(StaticCore, edition_race), 0x5A,
              sizeof(StaticCore) - offsetof(StaticCore, edition_race));
  // A function pointer holding the fill pattern would be non-null and lead to a wild address if
  // called, so the trace pair is set to null.
  core->frame_trace_callback = nullptr;
  core->frame_trace_user = nullptr;
  core->stop_requested = 1;
  core->failed = 1;
  // Leaves a recorded failure behind; the final record comparison shows whether the reset wiped
  // it.
  core_fail(core.get(), "old failure", nullptr);
  // Drops whatever was logged during the setup, so the count of one below belongs to the reset
  // alone.
  log.events.clear();
  // Replaces the fill pattern with a proper 1, the exact value the Acquire call is expected to
  // report.
  core->audio_acquired = 1;
  audio_double_reset();

  char msg[64] = "stale";
  ASSERT_EQ(static_core_reset(core.get(), msg, sizeof msg), 1) << msg;
  // Success has to empty the buffer, which is why it starts out with text in it.
  EXPECT_STREQ(msg, "");
  EXPECT_EQ(core->rom, rom);
  EXPECT_EQ(core->event_hook, &HookLog::hook);
  EXPECT_EQ(core->event_user, &log);
  EXPECT_EQ(core->event_mask, kEventMaskReset | kEventMaskBus);
  EXPECT_EQ(core->leaderboard_query, query);
  EXPECT_EQ(core->leaderboard_user, &query_user);
  ASSERT_EQ(audio_double().count(AudioCallKind::Acquire), 1u);
  EXPECT_EQ(audio_double().calls[0].value, 1);  // the claim survived the zero-fill

  // Event 1 went out once; take the kept fields away and the rest is the power-on record.
  ASSERT_EQ(log.events.size(), 1u);
  EXPECT_EQ(log.events[0].type, kEventReset);
  EXPECT_EQ(log.events[0].value, 0x8000u);
  // The reset event itself is counted, so the counter reads 1 and not 0.
  EXPECT_EQ(core->events_delivered, 1u);
  core->events_delivered = 0;
  core->event_hook = nullptr;
  core->event_user = nullptr;
  core->event_mask = 0;
  core->leaderboard_query = nullptr;
  core->leaderboard_user = nullptr;
  expect_power_on_record(core.get());
}

TEST_F(LifeCycleTest, DestroyReleasesTheAudioCore) {
  const auto image = synthetic_cartridge();
  StaticCore* core = nullptr;
  char msg[256];
  ASSERT_EQ(static_core_create(&core, image.data(), image.size(), msg, sizeof msg), 1) << msg;
  // Forgets the claim made during creation, leaving the release as the one call to be found.
  audio_double_reset();
  static_core_destroy(core);
  ASSERT_EQ(audio_double().calls.size(), 1u);
  EXPECT_EQ(audio_double().calls[0].kind, AudioCallKind::Release);
  // Compares the address only; the core is already destroyed and must not be dereferenced.
  EXPECT_EQ(audio_double().calls[0].core, core);
  static_core_destroy(nullptr);
}

// One failing creation: the inputs, how the audio double behaves, and the message and audio calls
// expected.
struct CreateCase {
  const char* name;
  int null_image;
  size_t size;
  uint32_t seed;
  // Given by the double when it turns down the claim; it reaches the caller unchanged.
  const char* acquire_refusal;
  // Given by the double when preparation fails; the caller sees it behind a fixed prefix.
  const char* acquire_report;
  const char* text;
  size_t acquires;
  // Equals acquires in every row: a refused claim is still followed by one release, and a creation
  // that stops at the image checks makes neither call.
  size_t releases;
};

// The rows follow creation inwards: pointer and size, then digest, then audio. The digest row has
// the right size and differs only by its seed, so it gets past the size check.
const CreateCase kCreateCases[] = {
    {"NullImage", 1, kRomImageSize, 1, "", "",
     "The exact 524,288-byte unheadered Vantorix (USA) ROM is required.", 0, 0},
    {"ShortImage", 0, kRomImageSize - 1, 1, "", "",
     "The exact 524,288-byte unheadered Vantorix (USA) ROM is required.", 0, 0},
    {"LongImage", 0, kRomImageSize + 512, 1, "", "",
     "The exact 524,288-byte unheadered Vantorix (USA) ROM is required.", 0, 0},
    {"WrongDigest", 0, kRomImageSize, 2, "", "",
     "ROM SHA-256 mismatch; this build accepts only Vantorix (USA) revision 1.0.", 0, 0},
    {"AudioClaimRefused", 0, kRomImageSize, 1, "Only one Full Static S-SMP AOT instance is supported.", "",
     "Only one Full Static S-SMP AOT instance is supported.", 1, 1},
    {"AudioPreparationFailed", 0, kRomImageSize, 1, "", "imported ROM-derived music preparation failed",
     "Full Static audio initialization failed: imported ROM-derived music preparation failed", 1, 1},
};

class CreateFailure : public LifeCycleTest, public ::testing::WithParamInterface<CreateCase> {};

// Leaks of a failed creation are caught by the sanitizer build.
TEST_P(CreateFailure, LeavesNothingAndExplains) {
  const auto& c = GetParam();
  auto image = synthetic_cartridge(c.seed);
  // Growing appends zero bytes and shrinking drops the tail, so the size rows keep the content of
  // seed 1.
  image.resize(c.size);
  audio_double().acquire_refusal = c.acquire_refusal;
  audio_double().acquire_report = c.acquire_report;
  StaticCore* core = reinterpret_cast<StaticCore*>(&image);  // any non-null value
  char msg[256] = "";
  EXPECT_EQ(static_core_create(&core, c.null_image ? nullptr : image.data(), image.size(), msg, sizeof msg), 0);
  // The pointer went in non-null, so null here proves that a failed creation writes to it.
  EXPECT_EQ(core, nullptr);
  EXPECT_STREQ(msg, c.text);
  EXPECT_EQ(audio_double().count(AudioCallKind::Acquire), c.acquires);
  EXPECT_EQ(audio_double().count(AudioCallKind::Release), c.releases);
}

// The row names become test name suffixes, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CreateFailure, ::testing::ValuesIn(kCreateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifeCycleTest, CreateWithoutOutPointerDoesNothing) {
  const auto image = synthetic_cartridge();
  char msg[64] = "untouched";
  EXPECT_EQ(static_core_create(nullptr, image.data(), image.size(), msg, sizeof msg), 0);
  // A valid buffer was supplied, yet it keeps its text: without an out pointer the call returns
  // before touching message or audio.
  EXPECT_STREQ(msg, "untouched");
  EXPECT_TRUE(audio_double().calls.empty());
}

TEST_F(LifeCycleTest, IncompleteCoreCannotReset) {
  char msg[64] = "";
  EXPECT_EQ(static_core_reset(nullptr, msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "Static core is incomplete.");
  // Value-initialized, so its image pointer is null; such a record is refused with the same text
  // as a null core.
  StaticCore* blank = new StaticCore{};
  // Clears the first message, which would otherwise satisfy the second comparison by itself.
  msg[0] = '\0';
  EXPECT_EQ(static_core_reset(blank, msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "Static core is incomplete.");
  EXPECT_TRUE(audio_double().calls.empty());
  delete blank;
}

TEST_F(LifeCycleTest, ResetRefusedByAudioKeepsRecord) {
  TestCore core;
  ASSERT_NE(core.get(), nullptr) << core.message();
  // Set only after the core exists, because creation claims audio too and would be refused.
  audio_double().acquire_refusal = "Only one Full Static S-SMP AOT instance is supported.";
  char msg[128] = "";
  EXPECT_EQ(static_core_reset(core.get(), msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "Only one Full Static S-SMP AOT instance is supported.");
  EXPECT_NE(core->rom, nullptr);
}

// A failure recorded by the hook of the reset event is not reported as a successful reset.
TEST_F(LifeCycleTest, FailureDuringResetEventFailsTheReset) {
  TestCore core;
  ASSERT_NE(core.get(), nullptr) << core.message();
  HookLog log;
  log.fail_on_type = kEventReset;
  // The mask must include the reset event, or the hook would not run and could not fail.
  log.install(core.get(), kEventMaskReset);
  char msg[64] = "";
  EXPECT_EQ(static_core_reset(core.get(), msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "hook failure");
  // The failure stays latched after the reset returns, so the core is not usable as if freshly
  // reset.
  EXPECT_EQ(core_has_failed(core.get()), 1);
}

TEST_F(LifeCycleTest, RegisterViews) {
  TestCore core;
  ASSERT_NE(core.get(), nullptr) << core.message();
  core->a = 0x1234;
  core->x = 0x0056;
  core->y = 0x789A;
  core->s = 0x01F0;
  core->d = 0x2100;
  core->pc = 0x91D8;
  core->p = 0xA5;
  core->e = 0;
  core->pb = 0x0F;
  core->db = 0x7E;
  CpuRegisters cpu;
  core_get_cpu_registers(core.get(), &cpu);
  // Ties the layout of CpuRegisters to the record from offset 8 onwards, padding included.
  // Reordering fields in one without the other fails here.
  EXPECT_EQ(std::memcmp(&cpu, bytes(core.get()) + 8, sizeof cpu), 0);
  // Nonzero filler, so the zeros expected next must have been written by the call for a null core.
  std::memset(&cpu, 0xCC, sizeof cpu);
  core_get_cpu_registers(nullptr, &cpu);
  const CpuRegisters zero = {};
  EXPECT_EQ(std::memcmp(&cpu, &zero, sizeof cpu), 0);
  core_get_cpu_registers(core.get(), nullptr);
  EXPECT_EQ(core_instruction_count(nullptr), 0u);
  // Larger than 32 bits can hold: a truncated counter would return 3197704724.
  core->instructions = 123456789012ull;
  EXPECT_EQ(core_instruction_count(core.get()), 123456789012ull);
}

TEST_F(LifeCycleTest, SmpViewPrefersTheLiveInstance) {
  TestCore core;
  ASSERT_NE(core.get(), nullptr) << core.message();
  SmpRegisters smp;
  core_get_smp_registers(core.get(), &smp);  // no status: the legacy view after reset
  SmpRegisters legacy = {};
  // The same stack pointer value that the power-on table lists at 0x1B.
  legacy.sp = 0xEF;
  EXPECT_EQ(std::memcmp(&smp, &legacy, sizeof smp), 0);

  auto& status = audio_double().status;
  status.a = 1;
  status.x = 2;
  status.y = 3;
  status.sp = 4;
  status.psw = 5;
  status.pc = 0x0806;
  status.fetched_instructions = 700;
  // One less than the fetched count, so the check for 700 shows which of the two counters feeds
  // the view.
  status.proved_instructions = 699;
  status.smp_cycles_owed = 9000;
  audio_double().status_available = 1;
  core_get_smp_registers(core.get(), &smp);
  EXPECT_EQ(smp.a, 1);
  EXPECT_EQ(smp.x, 2);
  EXPECT_EQ(smp.y, 3);
  EXPECT_EQ(smp.sp, 4);
  EXPECT_EQ(smp.psw, 5);
  EXPECT_EQ(smp.zero, 0);
  EXPECT_EQ(smp.pc, 0x0806);
  EXPECT_EQ(smp.instructions, 700u);
  EXPECT_EQ(smp.cycles, 9000u);

  core->audio_acquired = 0;  // not held: the legacy view, without asking the instance
  // Taken before the call, so an unchanged count proves that the instance was not asked.
  const size_t asked = audio_double().count(AudioCallKind::SmpStatus);
  core_get_smp_registers(core.get(), &smp);
  EXPECT_EQ(std::memcmp(&smp, &legacy, sizeof smp), 0);
  EXPECT_EQ(audio_double().count(AudioCallKind::SmpStatus), asked);
}

TEST_F(LifeCycleTest, TimeTrialHandOver) {
  TestCore core;
  ASSERT_NE(core.get(), nullptr) << core.message();
  TimeTrialResult out;
  EXPECT_EQ(core_time_trial_result_pending(core.get()), 0);
  EXPECT_EQ(core_get_time_trial_result(core.get(), &out), 0);
  EXPECT_EQ(core_ack_time_trial_result(core.get()), 0);

  // Ascending bytes from 1 make a shifted or partial copy visible.
  for (size_t i = 0; i < sizeof(TimeTrialResult); ++i) bytes(core.get())[kTimeTrialResultAt + i] = uint8_t(i + 1);
  bytes(core.get())[kTimeTrialPending] = 1;  // pending without a finished run counts for nothing
  EXPECT_EQ(core_time_trial_result_pending(core.get()), 0);
  EXPECT_EQ(core_ack_time_trial_result(core.get()), 0);
  bytes(core.get())[kTimeTrialFinished] = 1;
  EXPECT_EQ(core_time_trial_result_pending(core.get()), 1);
  ASSERT_EQ(core_get_time_trial_result(core.get(), &out), 1);
  EXPECT_EQ(std::memcmp(&out, bytes(core.get()) + kTimeTrialResultAt, sizeof out), 0);

  // Acknowledging clears the pending flag and asks for a menu redraw. It works once per result:
  // the repeat below returns 0.
  EXPECT_EQ(core_ack_time_trial_result(core.get()), 1);
  EXPECT_EQ(bytes(core.get())[kTimeTrialPending], 0);
  EXPECT_EQ(bytes(core.get())[kMenuRedrawRequest], 1);
  EXPECT_EQ(core_time_trial_result_pending(core.get()), 0);
  EXPECT_EQ(core_get_time_trial_result(core.get(), &out), 1);  // still held
  EXPECT_EQ(core_ack_time_trial_result(core.get()), 0);

  EXPECT_EQ(core_get_time_trial_result(core.get(), nullptr), 0);
  EXPECT_EQ(core_get_time_trial_result(nullptr, &out), 0);
  EXPECT_EQ(core_time_trial_result_pending(nullptr), 0);
  EXPECT_EQ(core_ack_time_trial_result(nullptr), 0);
}

struct LeaderboardCall {
  int calls = 0;
  uint32_t track = 0;
  int32_t car = 0;
  uint32_t rank = 0;
  TimeTrialResult* out = nullptr;
};

// Stores its arguments for comparison and returns 7, a value distinct from a plain 0 or 1, so the
// test can tell that the result is passed through.
int record_query(void* user, uint32_t track, int32_t car, uint32_t rank, TimeTrialResult* out) {
  auto* call = static_cast<LeaderboardCall*>(user);
  ++call->calls;
  call->track = track;
  call->car = car;
  call->rank = rank;
  call->out = out;
  return 7;
}

struct QueryCase {
  uint32_t track;
  int32_t car;
  uint32_t rank;
  // Doubles as the expected number of callback calls, so it must be 0 or 1.
  int passed_on;
};
// The rows sit on the edges of the accepted ranges: track 0 to 31, car -1 to 3, rank 0 to 4. For
// example {31, 3, 4} goes through, while track 32, car 4, car -2 or rank 5 alone is enough to stop
// the query.
const QueryCase kQueryCases[] = {
    {0, 0, 0, 1},   {31, 3, 4, 1},  {5, -1, 2, 1},  {32, 0, 0, 0},
    {0, 4, 0, 0},   {0, -2, 0, 0},  {0, 0, 5, 0},   {0xFFFFFFFFu, 0, 0, 0},
};

TEST_F(LifeCycleTest, LeaderboardQueryIsCheckedAndPassedOn) {
  TestCore core;
  ASSERT_NE(core.get(), nullptr) << core.message();
  TimeTrialResult out;
  EXPECT_EQ(core_query_leaderboard(core.get(), 0, 0, 0, &out), 0);  // no callback yet

  LeaderboardCall call;
  core_set_leaderboard_callback(core.get(), record_query, &call);
  // Installing a callback also requests a menu redraw.
  EXPECT_EQ(bytes(core.get())[kMenuRedrawRequest], 1);
  for (const auto& c : kQueryCases) {
    // Assigned in place, because the core holds the address of this object as the callback's user
    // pointer.
    call = LeaderboardCall{};
    const int result = core_query_leaderboard(core.get(), c.track, c.car, c.rank, &out);
    EXPECT_EQ(result, c.passed_on ? 7 : 0) << c.track << " " << c.car << " " << c.rank;
    EXPECT_EQ(call.calls, c.passed_on);
    if (c.passed_on) {
      EXPECT_EQ(call.track, c.track);
      EXPECT_EQ(call.car, c.car);
      EXPECT_EQ(call.rank, c.rank);
      EXPECT_EQ(call.out, &out);
    }
  }
  call = LeaderboardCall{};
  EXPECT_EQ(core_query_leaderboard(core.get(), 0, 0, 0, nullptr), 0);
  EXPECT_EQ(core_query_leaderboard(nullptr, 0, 0, 0, &out), 0);
  // Neither a null result pointer nor a null core may reach the callback, even with track, car and
  // rank in range.
  EXPECT_EQ(call.calls, 0);
  core_set_leaderboard_callback(nullptr, record_query, &call);
}

}  // namespace
