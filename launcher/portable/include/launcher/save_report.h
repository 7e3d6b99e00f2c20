// What the player is told about saving: a settings.ini write that failed, the Data files a
// game could not read when it was installed, and what a game's last save (at exit or when
// another game replaces it) could not write, with its log.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/player_file_status.h"
#include "launcher/settings_startup.h"

// The start-up's status after an unreadable settings.ini.
constexpr char16_t kSettingsUnreadableText[] = u"settings.ini could not be read; settings will not be saved this time.";

// Why settings.ini is not being written, for the texts below.
struct SettingsWriteFault {
  uint32_t unreadable_at_start;  // start-up could not read it: every write is refused for the run
  uint64_t size_at_start;        // ... since it was this many bytes, past kSettingsFileMaxBytes (0: held open)
  uint64_t refused_size;         // the last write was refused: the file would have been this many bytes
};

// The start-up's status after an unreadable settings.ini: kSettingsUnreadableText, or for a file
// too large to read ("settings.ini is <size> bytes, more than the 1,048,576 that a start reads;
// settings will not be saved this time.").
void settings_unreadable_text(char16_t* out, size_t capacity, uint64_t size_at_start);
// "settings.ini would be <size> bytes, more than the 1,048,576 that a start reads, so it was not
// written."
void settings_too_large_text(char16_t* out, size_t capacity, uint64_t size);

// The box at start-up about what settings.ini or the legacy files lost: a damaged settings.ini's
// lines left out (or that it held no text), where its copy is or that it is left as it is, and
// a new text refused for its size; the lines of a legacy file that could not be carried over,
// or that it could not be read, and where its copy is. 0 (and `out` emptied) when nothing was
// lost.
int settings_startup_text(char16_t* out, size_t capacity, const SettingsStartupReport* report);

// "<what> for this run only; settings.ini could not be written." or, for a write refused for its
// size, "<what> for this run only; " and settings_too_large_text, or, while settings.ini could not
// be read at start-up, "<what> for this run only. " and the start-up's own text.
void settings_unsaved_text(char16_t* out, size_t capacity, const char16_t* what, const SettingsWriteFault* fault);

// The box after a game's install when a player file was damaged or could not be read: one
// paragraph per such file, with where a damaged file's copy is (UTF-8 in the statuses). 0 (and
// `out` emptied) when both files were read.
int install_report_text(char16_t* out, size_t capacity, const PlayerFileStatus* player, const PlayerFileStatus* music);

// A game's last save.
struct LastSaveReport {
  uint32_t time_trial_save;    // kPlayerSave* of time-trial.dat (kept: its saves were blocked at load)
  uint32_t settings_failed;    // settings.ini could not be written (at exit)
  uint32_t player_save;        // kPlayerSave* of player-settings.dat
  uint32_t music_save;         // kPlayerSave* of music-state.dat
  char player_reason[kPlayerFileReasonSize];  // why a record was refused (UTF-8)
  char music_reason[kPlayerFileReasonSize];
  uint32_t no_game;            // no game was installed: none of its files was attempted
  uint64_t settings_too_large; // settings.ini was refused: it would have been this many bytes (0: failed otherwise)
};
constexpr size_t kLastSaveLogSize = 8192;
constexpr size_t kLastSaveTextSize = 4352;

// 1 when the last save lost anything.
int last_save_lost(const LastSaveReport* report);
// The box: what could not be written, one line per file, and the log's path (none when
// `log_path` is null or empty).
void last_save_failed_text(char16_t* out, size_t capacity, const LastSaveReport* report, const char16_t* log_path);
// The log, CR LF lines of "key=value": when ("exit", "replace" or "play"), each file's outcome
// (written, unchanged, failed, kept, refused, or "not attempted" for a game's files without a
// game) with a refusal's reason, and the Data folder. The time-trial and settings lines only at
// exit and on replace. 1 when it fit.
int save_failure_log_text(char* out, size_t capacity, const char* when, const LastSaveReport* report,
                          const char* data_folder_utf8);
