// Process id and clocks.
#pragma once
#include <cstdint>

uint32_t platform_process_id();
// Monotonic milliseconds since an arbitrary start.
uint64_t platform_ticks_ms();
// High-resolution monotonic counter and its ticks per second.
uint64_t platform_counter();
uint64_t platform_counter_frequency();
// Sleeps the calling thread for at least `ms` milliseconds.
void platform_sleep_ms(uint32_t ms);
