// The fail-closed stop of a game whose core failed: back to the launcher, the diagnostic log
// in Logs, the status line and the report in the Information window.
#include "launcher/failure_stop.h"

#include "host/diagnostic_log.h"
#include "host/game_host.h"
#include "launcher/frontend.h"
#include "launcher/info_texts.h"
#include "launcher/info_windows.h"
#include "launcher/launcher_seams.h"
#include "launcher/main_window.h"
#include "launcher/presentation.h"
#include "launcher/startup.h"
#include "launcher/text16.h"
#include "platform/utf.h"

namespace {

// The Information window keeps only a pointer to its text.
char16_t g_failure_report[kFailureReportSize];

}  // namespace

int make_logs_folder(char16_t* folder) {
  return g_program_folder[0] && failure_log_folder(folder, kFrontendPathSize, utf16(g_program_folder)) &&
         ensure_directory_tree(wide(folder));
}

FailureTime failure_local_time() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

int write_failure_log(wchar_t* path, size_t capacity) {
  if (path && capacity) path[0] = 0;
  if (!current_host) return 0;
  char16_t folder[kFrontendPathSize];
  if (!make_logs_folder(folder)) return 0;
  const FailureTime time = failure_local_time();
  char16_t file[kFrontendPathSize];
  if (!failure_log_file(file, kFrontendPathSize, folder, &time)) return 0;
  char utf8[kFailureLogPathUtf8Size];
  if (!utf16_to_utf8(file, utf8, sizeof utf8, nullptr)) return 0;
  char reason[kFailureLogReasonSize] = {};
  if (!host_write_diagnostic_log(current_host, utf8, nullptr, reason, sizeof reason)) return 0;
  if (path && capacity) text16_copy(utf16(path), capacity, file);
  return 1;
}

void stop_on_core_failure() {
  // Silence, pause, clear the keys and the gamepad word, and show the launcher layout, from
  // which Reset is reachable.
  enter_launcher_mode(nullptr);
  char16_t error[kFailureErrorSize];
  failure_error_text(error, kFailureErrorSize, host_last_error(current_host));

  wchar_t log[kFrontendPathSize];
  const int logged = write_failure_log(log, kFrontendPathSize);
  char16_t status[kFailureStatusSize];
  failure_status_text(status, kFailureStatusSize, logged ? utf16(log) : nullptr);
  set_status(wide(status));
  failure_report_text(g_failure_report, kFailureReportSize, error, logged ? utf16(log) : nullptr);

  if (g_main_window) {
    InvalidateRect(g_main_window, nullptr, FALSE);
    UpdateWindow(g_main_window);
  }
  if (g_info_window && IsWindow(g_info_window)) DestroyWindow(g_info_window);
  open_info_window(L"Static Recompilation Error", wide(g_failure_report), 860, 640);
}
