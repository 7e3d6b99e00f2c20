// A worker thread that can be polled and joined with a timeout.
#pragma once
#include <cstdint>

struct PlatformThread;
typedef int (*PlatformThreadFn)(void* user);

// Starts `fn(user)` on a new thread. Null when the thread cannot be created.
PlatformThread* platform_thread_start(PlatformThreadFn fn, void* user);

// 1 once the thread function has returned.
int platform_thread_done(const PlatformThread* thread);

// Waits up to `timeout_ms` for the thread. On 1 the thread has ended, its result is in
// `*result` (when given) and the handle is freed; on 0 (timeout) the handle stays valid.
int platform_thread_join(PlatformThread* thread, uint32_t timeout_ms, int* result);

// Waits for the thread without limit; frees the handle.
int platform_thread_join_forever(PlatformThread* thread, int* result);
