/*
 * Checks how the core records failures and delivers events to its hook. A failure stores its
 * reason, location and instruction count, raises the failed flag and is itself sent as an event.
 * Events pass a mask before they reach the hook, which may in turn request a stop that fails bus
 * events. The last suite covers guards that record a failure when a certain flag in the record is
 * set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/failure.h"
#include "core_hook_log.h"
#include "testing/audio_double.h"
#include "testing/test_core.h"

namespace {

class FailureTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(core_.get(), nullptr) << core_.message(); }
  StaticCore* core() { return core_.get(); }
  FreshAudioDouble fresh_;  // before the core: its creation is recorded on a clean double
  TestCore core_;
};

struct LocationCase {
  const char* name;
  uint8_t pb;
  uint16_t pc;
  // Null and empty differ: null falls back to bank and program counter, while an empty label is
  // stored as it is.
  const char* location;  // argument
  const char* stored;
};

const LocationCase kLocationCases[] = {
    {"DefaultsToBankAndPc", 0x0F, 0x91D8, nullptr, "0F:91D8"},
    {"DefaultPadsWithZeros", 0x00, 0x0004, nullptr, "00:0004"},
    {"FixedLabel", 0x00, 0x8000, "STATIC-APU", "STATIC-APU"},
    {"EmptyLabelStaysEmpty", 0x00, 0x8000, "", ""},
    {"LabelCutTo15", 0x00, 0x8000, "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
};

class FailureLocation : public FailureTest, public ::testing::WithParamInterface<LocationCase> {};

TEST_P(FailureLocation, IsStoredInTheRecord) {
  const auto& c = GetParam();
  core()->pb = c.pb;
  core()->pc = c.pc;
  // The recorded count is the sum of the two counters, 41 + 1 = 42, so both are set here.
  core()->instructions = 41;
  core()->smp_instructions = 1;
  EXPECT_EQ(core_fail(core(), "reason", c.location), 0);
  CoreFailureRecord record;
  core_get_failure(core(), &record);
  EXPECT_EQ(record.present, 1);
  EXPECT_EQ(record.instruction_count, 42u);
  EXPECT_STREQ(record.location, c.stored);
  EXPECT_STREQ(record.reason, "reason");
  EXPECT_STREQ(core_last_error(core()), "reason");
  EXPECT_EQ(core_has_failed(core()), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailureLocation, ::testing::ValuesIn(kLocationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FailureTest, LongReasonIsCutToEachField) {
  // The reason is kept twice at different lengths, 191 and 255 characters. A long message may
  // therefore be more complete in the last error than in the failure record.
  const std::string reason(300, 'r');
  core_fail(core(), reason.c_str(), nullptr);
  EXPECT_EQ(std::strlen(core()->failure.reason), 191u);
  EXPECT_EQ(std::strlen(core_last_error(core())), 255u);
}

TEST_F(FailureTest, NullReasonRecordsEmptyText) {
  core_fail(core(), "first", nullptr);
  // A null reason clears the earlier text instead of keeping it, so an empty error text does not
  // mean that the core is running well; only the failed flag tells.
  core_fail(core(), nullptr, nullptr);
  EXPECT_STREQ(core()->failure.reason, "");
  EXPECT_STREQ(core_last_error(core()), "");
  EXPECT_EQ(core_has_failed(core()), 1);
}

TEST_F(FailureTest, LaterFailureOverwritesEarlierOne) {
  core()->instructions = 5;
  core_fail(core(), "first", "ONE");
  core()->instructions = 9;
  // The second failure passes no label, so its location has to come from the new program counter
  // and not from the earlier "ONE".
  core()->pc = 0x8123;
  core_fail(core(), "second", nullptr);
  EXPECT_STREQ(core()->failure.reason, "second");
  EXPECT_STREQ(core()->failure.location, "00:8123");
  EXPECT_EQ(core()->failure.instruction_count, 9u);
  EXPECT_STREQ(core_last_error(core()), "second");
}

TEST_F(FailureTest, FailureRaisesEventSeven) {
  HookLog log;
  log.install(core(), kEventMaskFailure);
  core()->pb = 0x07;
  core()->pc = 0x8186;
  core()->instructions = 77;
  core_fail(core(), "stop", nullptr);
  ASSERT_EQ(log.events.size(), 1u);
  EXPECT_EQ(log.events[0].type, kEventFailure);
  // The event value is the address of the failure: bank 0x07 above program counter 0x8186.
  EXPECT_EQ(log.events[0].value, 0x078186u);
  EXPECT_EQ(log.events[0].instructions, 77u);
}

TEST(FailureNoCore, QueriesOfANullRecord) {
  EXPECT_EQ(core_fail(nullptr, "x", nullptr), 0);
  // A missing core counts as failed, so a caller that tests only this flag stops instead of going
  // on with a null pointer.
  EXPECT_EQ(core_has_failed(nullptr), 1);
  EXPECT_STREQ(core_last_error(nullptr), "No Vantorix static core instance.");
  CoreFailureRecord record;
  // Filling the record first proves that the query overwrites all of it with zeros and does not
  // merely return early.
  std::memset(&record, 0xCC, sizeof record);
  core_get_failure(nullptr, &record);
  const CoreFailureRecord zero = {};
  EXPECT_EQ(std::memcmp(&record, &zero, sizeof record), 0);
  core_get_failure(nullptr, nullptr);
}

TEST(CopyText, BoundedAndTerminated) {
  char buffer[6];
  std::memset(buffer, 'x', sizeof buffer);
  // Six bytes hold five characters and the terminator, so "abcdefgh" ends after the e.
  core_copy_text(buffer, sizeof buffer, "abcdefgh");
  EXPECT_STREQ(buffer, "abcde");
  core_copy_text(buffer, sizeof buffer, nullptr);
  EXPECT_STREQ(buffer, "");
  buffer[0] = 'q';
  // With a size of 0 there is no room even for the terminator, so the buffer must stay as it was.
  core_copy_text(buffer, 0, "abc");
  EXPECT_EQ(buffer[0], 'q');
  core_copy_text(nullptr, 8, "abc");
}

// Event types against the mask bit that admits them.
struct MaskCase {
  uint32_t type;
  uint32_t admitting_bit;  // 0: never delivered
};
const MaskCase kMaskCases[] = {
    {kEventReset, kEventMaskReset},
    {kEventBeforeInstruction, kEventMaskInstruction},
    {kEventAfterInstruction, kEventMaskInstruction},
    {kEventBusRead, kEventMaskBus},
    {kEventBusWrite, kEventMaskBus},
    {kEventFrameEnd, kEventMaskFrameEnd},
    {kEventFailure, kEventMaskFailure},
    {0, 0},
    {8, 0},
};

TEST_F(FailureTest, EventMaskAdmitsEachTypeByItsBit) {
  for (const auto& c : kMaskCases) {
    // Tries the eight single-bit masks from 0x01 to 0x80, so a type that is let through by a
    // second bit would be noticed as well.
    for (uint32_t bit = 1; bit <= 0x80; bit <<= 1) {
      HookLog log;
      log.install(core(), bit);
      core_emit_event(core(), c.type, 0x1234, 0, 1);
      EXPECT_EQ(log.events.size(), bit == c.admitting_bit ? 1u : 0u) << "type " << c.type << " mask " << bit;
    }
    // Even with all mask bits set, types 0 and 8 are not delivered: an unknown type is dropped
    // whatever the mask says.
    HookLog all;
    all.install(core(), 0xFFFFFFFFu);
    core_emit_event(core(), c.type, 0x1234, 0, 1);
    EXPECT_EQ(all.events.size(), c.admitting_bit ? 1u : 0u) << "type " << c.type;
  }
}

TEST_F(FailureTest, EventCarriesTheRecordsCounters) {
  HookLog log;
  log.install(core(), 0xFF);
  core()->instructions = 123;
  // The two clocks differ so that the event shows which one it took. The first event is sent while
  // the scheduler is inactive and carries 4444; the second follows after `active` is set and
  // carries 9999.
  core()->master_clock_copy = 4444;
  core()->sched.master_clock = 9999;
  core()->sched.cpu_cycles = 55;
  core_emit_event(core(), kEventBusWrite, 0x7E0010, 0xA5, 1);
  core()->sched.active = 1;
  core_emit_event(core(), kEventFrameEnd, 0x008000, 0, 1);
  ASSERT_EQ(log.events.size(), 2u);
  const CoreEvent& idle = log.events[0];
  EXPECT_EQ(idle.type, kEventBusWrite);
  EXPECT_EQ(idle.value, 0x7E0010u);
  EXPECT_EQ(idle.instructions, 123u);
  EXPECT_EQ(idle.master_clock, 4444u);   // scheduler inactive: the copy
  EXPECT_EQ(idle.master_clock2, 4444u);
  EXPECT_EQ(idle.cpu_cycles, 55u);
  EXPECT_EQ(idle.data, 0xA5);
  EXPECT_EQ(idle.flag, 1);
  EXPECT_EQ(log.events[1].master_clock, 9999u);
  EXPECT_EQ(log.events[1].master_clock2, 9999u);
  EXPECT_EQ(core()->events_delivered, 2u);
}

TEST_F(FailureTest, HookSeesNoEventsOfItsOwnMaking) {
  HookLog log;
  // The hook emits an event while it is handling one. The nested event is neither logged nor
  // counted, and the marker is cleared afterwards so that the next outside event gets through.
  log.emit_inside = 1;
  log.install(core(), 0xFF);
  core_emit_event(core(), kEventFrameEnd, 0, 0, 1);
  EXPECT_EQ(log.events.size(), 1u);
  EXPECT_EQ(core()->events_delivered, 1u);
  EXPECT_EQ(core()->inside_hook, 0);
  core_emit_event(core(), kEventFrameEnd, 0, 0, 1);
  EXPECT_EQ(log.events.size(), 2u);
}

TEST_F(FailureTest, StopRequestFailsThisAndLaterBusEvents) {
  HookLog log;
  log.stop_on_type = kEventBusWrite;
  log.install(core(), kEventMaskBus);
  EXPECT_EQ(core_emit_bus_event(core(), kEventBusRead, 0x7E0000, 0), 1);
  EXPECT_EQ(core_emit_bus_event(core(), kEventBusWrite, 0x017E0000, 0), 0);
  EXPECT_EQ(log.events.back().value, 0x7E0000u);  // 24 bits
  EXPECT_EQ(core()->stop_requested, 1);
  // The hook stops only on writes, yet this read fails too: the request stays in the record and
  // holds for later bus events.
  EXPECT_EQ(core_emit_bus_event(core(), kEventBusRead, 0x7E0001, 0), 0);
  // A stop is no failure.
  EXPECT_EQ(core_has_failed(core()), 0);
  EXPECT_STREQ(core_last_error(core()), "");
}

TEST_F(FailureTest, RemovedHookSeesNothing) {
  HookLog log;
  log.install(core(), 0xFF);
  // The mask still admits everything, so it is the null callback alone that silences delivery.
  core_set_event_hook(core(), nullptr, nullptr, 0xFF);
  core_emit_event(core(), kEventReset, 0, 0, 1);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(core()->events_delivered, 0u);
}

struct RetiredCase {
  const char* name;
  // A byte offset into the record, so that one test body can raise either flag.
  size_t flag_offset;
  int (*guard)(StaticCore*);
  const char* text;
};
const RetiredCase kRetiredCases[] = {
    {"LegacyTiming", kRetiredRouteV13, core_fail_if_legacy_timing,
     "Version 13 timing mode is unavailable in the Version 26 current-runtime build."},
    {"DmaTimingCapture", offsetof(StaticCore, dma_timing_capture), fail_if_dma_timing_capture,
     "Version 15/16 DMA timing capture is unavailable in the current-runtime build."},
};

class RetiredGuard : public FailureTest, public ::testing::WithParamInterface<RetiredCase> {};

TEST_P(RetiredGuard, FailsOnlyWhenItsFlagIsSet) {
  const auto& c = GetParam();
  // A null record gives 0, the same answer as a raised flag, so callers need only one check to
  // stop.
  EXPECT_EQ(c.guard(nullptr), 0);
  EXPECT_EQ(c.guard(core()), 1);
  EXPECT_EQ(core_has_failed(core()), 0);
  core()->pb = 0x00;
  core()->pc = 0x8010;
  core_byte_at(core(), c.flag_offset) = 1;
  EXPECT_EQ(c.guard(core()), 0);
  EXPECT_STREQ(core_last_error(core()), c.text);
  EXPECT_STREQ(core()->failure.location, "00:8010");
}

INSTANTIATE_TEST_SUITE_P(Cases, RetiredGuard, ::testing::ValuesIn(kRetiredCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
