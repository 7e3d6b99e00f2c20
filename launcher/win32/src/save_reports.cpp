// What the front end tells the player about saving.
#include "launcher/save_reports.h"

#include <cstring>

#include "host/game_host.h"
#include "launcher/failure_stop.h"
#include "launcher/frontend.h"
#include "launcher/info_texts.h"
#include "launcher/launcher_seams.h"
#include "launcher/main_window.h"
#include "launcher/profile_store.h"
#include "launcher/save_report.h"
#include "launcher/startup.h"
#include "launcher/text16.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace {

constexpr size_t kStatusSize = 512;

// The reasons already logged of the installed game's two records.
char g_logged_reason[2][kPlayerFileReasonSize] = {};

// Writes the log of a save that lost something; 1 with its path in `path`.
int write_save_log(const char* when, const LastSaveReport* report, char16_t* path) {
  // Emptied first, so a failure at any later step leaves the caller with no path; the real one is
  // copied in once the log is written and closed.
  path[0] = 0;
  char16_t folder[kFrontendPathSize];
  char16_t file[kFrontendPathSize];
  char data[kFailureLogPathUtf8Size];
  char text[kLastSaveLogSize];
  const FailureTime time = failure_local_time();
  // The steps run in this order because each feeds the next: the folder is needed for the file
  // name, and the UTF-8 data folder for the text. The first failure ends the chain before a file
  // is opened.
  if (!make_logs_folder(folder) || !save_failure_log_file(file, kFrontendPathSize, folder, &time) ||
      !utf16_to_utf8(utf16(g_data_folder), data, sizeof data, nullptr) ||
      !save_failure_log_text(text, sizeof text, when, report, data)) {
    return 0;
  }
  FILE* log = platform_fopen_utf16(file, "wb");
  if (!log) return 0;
  const int written = platform_file_write(log, text, std::strlen(text));
  // The close stands on the left of the `||`, so it runs even after a failed write. A close that
  // fails also counts as no log.
  if (!platform_file_close(log) || !written) return 0;
  text16_copy(path, kFrontendPathSize, file);
  return 1;
}

}  // namespace

// Combines what the start-up check found (unreadable flag and size) with what the profile store
// says now about refused writes and size, then lets settings_unsaved_text word the reason.
void unsaved_settings_text(char16_t* out, size_t capacity, const char16_t* what) {
  const char16_t* path = utf16(g_settings_path);
  SettingsWriteFault fault = {};
  fault.unreadable_at_start = settings_unreadable || profile_writes_refused(path);
  fault.size_at_start = settings_unreadable_size;
  fault.refused_size = profile_refused_size(path);
  settings_unsaved_text(out, capacity, what, &fault);
}

// On success a null `saved_text` leaves the status line as it was. On failure the text goes
// through say_unsaved, so a player with a game installed also gets a message box.
void say_settings_saved(int saved, const wchar_t* saved_text, const char16_t* what) {
  if (saved) {
    if (saved_text) set_status(saved_text);
    return;
  }
  char16_t text[kStatusSize];
  unsaved_settings_text(text, kStatusSize, what);
  say_unsaved(wide(text));
}

// A null `box_text` repeats the status text in the box. The status is set first, so it already
// shows while the box is open.
void say_unsaved(const wchar_t* status, const wchar_t* box_text) {
  set_status(status);
  // With a game the status line is hidden once play resumes, and its text is replaced.
  if (current_host) {
    launcher_message_box(g_main_window, box_text ? box_text : status, kProductName, MB_OK | MB_ICONWARNING);
  }
}

// Needs the statuses that loading the player files leaves in the host, so install_host calls it
// after host_load_player_files. No box opens when install_report_text returns 0.
void report_unread_player_files(const GameHost* host) {
  if (!host) return;
  char16_t text[3 * kFrontendPathSize];
  if (!install_report_text(text, sizeof text / sizeof text[0], &host->player_status, &host->music_status)) return;
  launcher_message_box(g_main_window, wide(text), kProductName, MB_OK | MB_ICONWARNING);
}

// Logs a record's reason when it is non-empty and differs from the one last logged for that
// record. With reasons A, A, B in successive calls, the first and third write a log. An empty
// reason does not clear the remembered one, so A, empty, A is logged once.
void log_refused_records(const GameHost* host) {
  if (!host) return;
  const PlayerFileStatus* statuses[2] = {&host->player_status, &host->music_status};
  for (int i = 0; i < 2; ++i) {
    const char* reason = statuses[i]->reason;
    if (!reason[0] || std::strcmp(reason, g_logged_reason[i]) == 0) continue;
    // The report carries both records even when just one has a new reason; two new reasons in one
    // call therefore write twice with the same report.
    LastSaveReport report = {};
    report.player_save = host->player_status.save;
    report.music_save = host->music_status.save;
    std::memcpy(report.player_reason, host->player_status.reason, sizeof report.player_reason);
    std::memcpy(report.music_reason, host->music_status.reason, sizeof report.music_reason);
    char16_t path[kFrontendPathSize];
    // Remembered only after the log was written, so a failed write is tried again at the next
    // call.
    if (write_save_log("play", &report, path)) std::memcpy(g_logged_reason[i], reason, kPlayerFileReasonSize);
  }
}

// install_host calls this for each newly installed game; otherwise a reason already logged for the
// previous game would be skipped for the new one.
void forget_logged_refusals() { std::memset(g_logged_reason, 0, sizeof g_logged_reason); }

// The log is written before the box text is made, so the text can name its path; when logging
// fails, a null path is passed and the box still appears.
void report_lost_last_save(const LastSaveReport* report, int at_exit) {
  if (!last_save_lost(report)) return;
  char16_t log[kFrontendPathSize];
  const int logged = write_save_log(at_exit ? "exit" : "replace", report, log);
  char16_t text[kLastSaveTextSize];
  last_save_failed_text(text, kLastSaveTextSize, report, logged ? log : nullptr);
  // At exit the main window is going: the box has no owner.
  launcher_message_box(at_exit ? nullptr : g_main_window, wide(text), kProductName, MB_OK | MB_ICONERROR);
}
