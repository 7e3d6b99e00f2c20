// POSIX backend of the clocks.
#include "platform/clock.h"

#include <ctime>
#include <unistd.h>

uint32_t platform_process_id() { return static_cast<uint32_t>(getpid()); }

// A millisecond is 1,000,000 of the counter's nanoseconds.
uint64_t platform_ticks_ms() { return platform_counter() / 1000000u; }

uint64_t platform_counter() {
  timespec ts;
  // The monotonic clock does not jump when the wall clock is set.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t platform_counter_frequency() { return 1000000000u; }

void platform_sleep_ms(uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // An interrupted nanosleep stores the time left in `ts`, so the loop sleeps only the rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}
