// Stand-in for the failure stop: the game is paused with the host's failure text in the status
// line; no log is written.
#include "launcher/failure_stop.h"

#include "host/game_host.h"
#include "launcher/frontend.h"
#include "launcher/main_window.h"
#include "launcher/presentation.h"

void stop_on_core_failure() {
  g_gamepad_word = 0;
  enter_launcher_mode(nullptr);
  set_status_utf8(host_last_error(current_host));
}

int write_failure_log(wchar_t* path, size_t capacity) {
  if (path && capacity) path[0] = 0;
  return 0;
}
