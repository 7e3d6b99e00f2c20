// The fail-closed stop of a game whose core failed: back to the launcher, the diagnostic log
// in Logs, the status line and the report in the Information window. The report of a retired
// game whose last save failed: its log in Logs and the text.
#include "launcher/failure_stop.h"

#include <cstring>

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
#include "platform/files.h"
#include "platform/utf.h"

namespace {

// The Information window keeps only a pointer to its text.
char16_t g_failure_report[kFailureReportSize];

// The Logs folder, created; 0 without a program folder or when it cannot be made.
int logs_folder(char16_t* folder) {
  return g_program_folder[0] && failure_log_folder(folder, kFrontendPathSize, utf16(g_program_folder)) &&
         ensure_directory_tree(wide(folder));
}

FailureTime local_time() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

// Writes the log of a failed last save; 1 with its path in `path`.
int write_save_failure_log(uint32_t lost, int at_exit, char16_t* path) {
  path[0] = 0;
  char16_t folder[kFrontendPathSize];
  const FailureTime time = local_time();
  char16_t file[kFrontendPathSize];
  char data[kFailureLogPathUtf8Size];
  char text[kLastSaveLogSize];
  if (!logs_folder(folder) || !save_failure_log_file(file, kFrontendPathSize, folder, &time) ||
      !utf16_to_utf8(utf16(g_data_folder), data, sizeof data, nullptr) ||
      !save_failure_log_text(text, sizeof text, static_cast<uint32_t>(at_exit), lost, data)) {
    return 0;
  }
  FILE* log = platform_fopen_utf16(file, "wb");
  if (!log) return 0;
  const int written = platform_file_write(log, text, std::strlen(text));
  if (!platform_file_close(log) || !written) return 0;
  text16_copy(path, kFrontendPathSize, file);
  return 1;
}

}  // namespace

void report_lost_last_save(uint32_t lost, int at_exit) {
  if (!lost) return;
  char16_t log[kFrontendPathSize];
  const int logged = write_save_failure_log(lost, at_exit, log);
  char16_t text[kFailureStatusSize];
  last_save_failed_text(text, kFailureStatusSize, logged ? log : nullptr);
  // At exit the main window is going: the box has no owner.
  if (at_exit) launcher_message_box(nullptr, wide(text), kProductName, MB_OK | MB_ICONERROR);
  else set_status(wide(text));
}

int write_failure_log(wchar_t* path, size_t capacity) {
  if (path && capacity) path[0] = 0;
  if (!current_host) return 0;
  char16_t folder[kFrontendPathSize];
  if (!logs_folder(folder)) return 0;
  const FailureTime time = local_time();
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
