// Win32 backend of the worker thread.
#include "platform/thread.h"

#include <new>
#include <windows.h>

struct PlatformThread {
  HANDLE handle;
  PlatformThreadFn fn;
  void* user;
  int result;
  volatile LONG done;
};

namespace {

DWORD WINAPI thread_main(LPVOID arg) {
  auto* t = static_cast<PlatformThread*>(arg);
  t->result = t->fn(t->user);
  // The interlocked store comes after `result` is written and acts as a full barrier, so a poller
  // that sees 1 can rely on the result being there.
  InterlockedExchange(&t->done, 1);
  return 0;
}

}  // namespace

PlatformThread* platform_thread_start(PlatformThreadFn fn, void* user) {
  if (!fn) return nullptr;
  auto* t = new (std::nothrow) PlatformThread;
  if (!t) return nullptr;
  t->fn = fn;
  t->user = user;
  t->result = 0;
  t->done = 0;
  // The thread may run before `handle` is stored, which is harmless as thread_main does not read
  // it.
  t->handle = CreateThread(nullptr, 0, thread_main, t, 0, nullptr);
  if (!t->handle) {
    delete t;
    return nullptr;
  }
  return t;
}

int platform_thread_done(const PlatformThread* thread) {
  // Comparing with 0 and storing 0 changes nothing; it serves as an atomic read, and the cast is
  // there because the call takes a non-const pointer.
  return thread && InterlockedCompareExchange(const_cast<volatile LONG*>(&thread->done), 0, 0) != 0;
}

int platform_thread_join(PlatformThread* thread, uint32_t timeout_ms, int* result) {
  if (!thread) return 0;
  // A timeout returns before anything is freed, so the caller can wait again.
  if (WaitForSingleObject(thread->handle, timeout_ms) != WAIT_OBJECT_0) return 0;
  CloseHandle(thread->handle);
  if (result) *result = thread->result;
  delete thread;
  return 1;
}

int platform_thread_join_forever(PlatformThread* thread, int* result) {
  return platform_thread_join(thread, INFINITE, result);
}
