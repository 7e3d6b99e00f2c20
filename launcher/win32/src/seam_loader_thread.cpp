// The ROM loader's thread: the platform's own.
#include "launcher/launcher_seams.h"

HANDLE launcher_create_thread(LPTHREAD_START_ROUTINE entry, void* parameter) {
  return CreateThread(nullptr, 0, entry, parameter, 0, nullptr);
}
