// What the front end tells the player about saving: a settings.ini write that failed (the
// status line), the Data files a game could not read (a box at its install), a record the next
// start would refuse (a log once per reason), and what a retired game's last save could not
// write (a log and a box).
#pragma once
#include <cstddef>
#include <cstdint>

struct GameHost;
struct LastSaveReport;

// The status after a write of settings.ini: `saved_text` when it was written (nothing when
// null), else "<what> for this run only; ..." (launcher/save_report.h), which keeps the
// start-up's warning when settings.ini could not be read; with a game installed the failure is
// said in a box too (say_unsaved).
void say_settings_saved(int saved, const wchar_t* saved_text, const char16_t* what);
// A failed write's status and, with a game installed, a warning box (of `box_text`, else of
// the status).
void say_unsaved(const wchar_t* status, const wchar_t* box_text = nullptr);
// The text of that status for a failed write.
void unsaved_settings_text(char16_t* out, size_t capacity, const char16_t* what);
// The box of a newly installed game whose player files were damaged or unreadable.
void report_unread_player_files(const GameHost* host);
// Writes the log of each record the game refused since the last call, once per reason.
void log_refused_records(const GameHost* host);
// Forgets the reasons logged (a new game).
void forget_logged_refusals();
// What a retired game's last save lost (nothing when it lost nothing): a log in Logs, then a
// box, owned by the main window on replace and by none at exit.
void report_lost_last_save(const LastSaveReport* report, int at_exit);
