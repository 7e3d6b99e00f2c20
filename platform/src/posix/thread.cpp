// POSIX backend of the worker thread.
#include "platform/thread.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <new>
#include <pthread.h>

struct PlatformThread {
  pthread_t handle;
  PlatformThreadFn fn;
  void* user;
  int result;
  std::atomic<int> done;
};

namespace {

void* thread_main(void* arg) {
  auto* t = static_cast<PlatformThread*>(arg);
  t->result = t->fn(t->user);
  // The release store follows the write of `result` and pairs with the acquire load in
  // platform_thread_done, so whoever reads 1 also sees the result.
  t->done.store(1, std::memory_order_release);
  return nullptr;
}

}  // namespace

PlatformThread* platform_thread_start(PlatformThreadFn fn, void* user) {
  if (!fn) return nullptr;
  auto* t = new (std::nothrow) PlatformThread;
  if (!t) return nullptr;
  t->fn = fn;
  t->user = user;
  t->result = 0;
  t->done.store(0);
  // All fields that thread_main uses are set by now, because the new thread may run before
  // pthread_create returns.
  if (pthread_create(&t->handle, nullptr, thread_main, t) != 0) {
    delete t;
    return nullptr;
  }
  return t;
}

int platform_thread_done(const PlatformThread* thread) {
  return thread && thread->done.load(std::memory_order_acquire);
}

int platform_thread_join(PlatformThread* thread, uint32_t timeout_ms, int* result) {
  if (!thread) return 0;
  timespec deadline;
  // The timed join takes an absolute CLOCK_REALTIME time, not a duration.
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += timeout_ms / 1000;
  deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
  // Nanoseconds must stay below one second: 800,000,000 plus 500,000,000 becomes one more second
  // and 300,000,000.
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  int rc;
  do {
    rc = pthread_timedjoin_np(thread->handle, nullptr, &deadline);
  } while (rc == EINTR);
  if (rc != 0) return 0;
  if (result) *result = thread->result;
  // The joined thread has ended, so nothing else writes to the block; the caller's handle is dead
  // from here.
  delete thread;
  return 1;
}

int platform_thread_join_forever(PlatformThread* thread, int* result) {
  if (!thread || pthread_join(thread->handle, nullptr) != 0) return 0;
  if (result) *result = thread->result;
  delete thread;
  return 1;
}
