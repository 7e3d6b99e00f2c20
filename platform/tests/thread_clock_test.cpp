#include <gtest/gtest.h>

#include <atomic>

#include "platform/clock.h"
#include "platform/thread.h"

namespace {

struct Gate {
  std::atomic<int> open{0};
  int value = 0;
};

int wait_for_gate(void* user) {
  auto* g = static_cast<Gate*>(user);
  while (!g->open.load()) platform_sleep_ms(1);
  return g->value;
}

TEST(PlatformThread, PollsAndJoinsWithTimeout) {
  Gate gate;
  gate.value = 42;
  PlatformThread* t = platform_thread_start(wait_for_gate, &gate);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(platform_thread_done(t), 0);
  int result = -1;
  EXPECT_EQ(platform_thread_join(t, 20, &result), 0);  // still blocked: times out
  EXPECT_EQ(result, -1);
  gate.open.store(1);
  EXPECT_EQ(platform_thread_join(t, 10000, &result), 1);
  EXPECT_EQ(result, 42);
}

TEST(PlatformThread, DoneBecomesTrueAndJoinForeverReturnsResult) {
  Gate gate;
  gate.value = 7;
  gate.open.store(1);
  PlatformThread* t = platform_thread_start(wait_for_gate, &gate);
  ASSERT_NE(t, nullptr);
  while (!platform_thread_done(t)) platform_sleep_ms(1);
  int result = 0;
  EXPECT_EQ(platform_thread_join_forever(t, &result), 1);
  EXPECT_EQ(result, 7);
}

TEST(PlatformThread, NullArguments) {
  EXPECT_EQ(platform_thread_start(nullptr, nullptr), nullptr);
  EXPECT_EQ(platform_thread_done(nullptr), 0);
  EXPECT_EQ(platform_thread_join(nullptr, 0, nullptr), 0);
}

TEST(PlatformClock, CountersAdvanceMonotonically) {
  EXPECT_NE(platform_process_id(), 0u);
  EXPECT_GE(platform_counter_frequency(), 1000u);
  const uint64_t c0 = platform_counter();
  const uint64_t t0 = platform_ticks_ms();
  platform_sleep_ms(30);
  const uint64_t c1 = platform_counter();
  const uint64_t t1 = platform_ticks_ms();
  EXPECT_GT(c1, c0);
  // The counter measured at least the sleep, in its own units.
  EXPECT_GE((c1 - c0) * 1000 / platform_counter_frequency(), 20u);
  // The tick count advances in steps of about 16 ms and, under Wine, can lag the counter on a
  // busy machine: it follows within seconds and never goes back.
  uint64_t t = t1;
  EXPECT_GE(t, t0);
  for (int i = 0; i < 500 && t < t0 + 14; ++i) {
    platform_sleep_ms(10);
    const uint64_t now = platform_ticks_ms();
    EXPECT_GE(now, t);
    t = now;
  }
  EXPECT_GE(t, t0 + 14);
}

}  // namespace
