// Stand-in for the failure stop: nothing is stopped or logged.
#include "launcher/failure_stop.h"

void stop_on_core_failure() {}

int write_failure_log(wchar_t* path, size_t capacity) {
  if (path && capacity) path[0] = 0;
  return 0;
}
