// Win32 backend of the clocks.
#include "platform/clock.h"

#include <windows.h>

uint32_t platform_process_id() { return static_cast<uint32_t>(GetCurrentProcessId()); }

// This clock and platform_counter are separate sources here, so their values must not be mixed.
uint64_t platform_ticks_ms() { return GetTickCount64(); }

uint64_t platform_counter() {
  LARGE_INTEGER value;
  QueryPerformanceCounter(&value);
  // Raw counts, not nanoseconds: a difference divided by platform_counter_frequency gives seconds.
  return static_cast<uint64_t>(value.QuadPart);
}

uint64_t platform_counter_frequency() {
  LARGE_INTEGER value;
  QueryPerformanceFrequency(&value);
  return static_cast<uint64_t>(value.QuadPart);
}

void platform_sleep_ms(uint32_t ms) { Sleep(ms); }
