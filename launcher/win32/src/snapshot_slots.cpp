// Snapshot slots: their paths in the Saves folder, their labels, saving and loading a slot with
// the sound output kept clean, and the quick keys on the current slot.
#include <cwchar>

#include "host/game_host.h"
#include "launcher/frontend.h"
#include "launcher/main_window.h"
#include "launcher/presentation.h"
#include "launcher/save_reports.h"
#include "launcher/snapshot_window.h"
#include "launcher/startup.h"
#include "launcher/text16.h"
#include "platform/utf.h"

// A slot command first makes its slot the current one, then builds the path, converts it to UTF-8
// and hands it to the host, and ends with a status text. Failures are reported the same way and
// return 0. The Snapshot window calls the save and load functions directly, while the quick keys
// go through quick, which checks for a game and pauses it. The variable below names the slot last
// loaded with success; its initial -1 matches no slot, since slots count from 1.
int32_t loaded_snapshot_slot = -1;

namespace {

// Three bytes for each of 4096 UTF-16 units, the most UTF-8 needs: a surrogate pair takes four
// bytes for two units.
constexpr size_t kUtf8PathSize = 12288;
// The text after a save includes the whole path, so it needs far more room than the text for an
// empty slot.
constexpr size_t kSaveTextSize = 4224;
constexpr size_t kEmptyTextSize = 160;
constexpr size_t kDateTimeSize = 64;
constexpr wchar_t kNoGame[] = L"Load and run the ROM before using snapshots.";
constexpr wchar_t kSavesFailed[] = L"The Saves folder could not be created beside Launcher.exe.";
constexpr wchar_t kNotUtf8[] = L"The snapshot path could not be converted to UTF-8.";

// 0 after a change of the current slot that settings.ini could not keep.
int g_slot_saved = 1;

// Stores the slot as the current one and writes settings.ini; the clamped slot.
int store_current_slot(int slot) {
  const int32_t clamped = snapshot_slot_clamp(slot);
  // Compared before the next line overwrites the old value.
  const int changed = g_frontend_settings.snapshot_slot != static_cast<uint32_t>(clamped);
  g_frontend_settings.snapshot_slot = static_cast<uint32_t>(clamped);
  // The write is tried even when the slot is unchanged, but its failure counts only if this call
  // changed the slot. Going from slot 2 to 3 with a failed write gives 0; choosing 2 again with a
  // failed write gives 1.
  g_slot_saved = settings_frontend_save(&g_frontend_settings, utf16(g_settings_path)) || !changed;
  return clamped;
}

// A snapshot command's status, followed by what a failed write of the current slot lost.
void slot_status(const wchar_t* text, int slot) {
  if (g_slot_saved) {
    set_status(text);
    return;
  }
  wchar_t what[kEmptyTextSize];
  swprintf(what, kEmptyTextSize, L"Snapshot slot %d stays the current slot", slot);
  char16_t unsaved[kEmptyTextSize * 2];
  unsaved_settings_text(unsaved, kEmptyTextSize * 2, utf16(what));
  char16_t both[kSaveTextSize + kEmptyTextSize * 2];
  // The copy is bounded by the first part of the buffer alone, which keeps the rest free for the
  // space and the unsaved notice.
  text16_copy(both, kSaveTextSize, utf16(text));
  text16_append(both, sizeof both / sizeof both[0], u" ");
  text16_append(both, sizeof both / sizeof both[0], unsaved);
  say_unsaved(wide(both), wide(unsaved));
}

int utf8_path(const wchar_t* path, char* out) { return utf16_to_utf8(utf16(path), out, kUtf8PathSize, nullptr); }

uint32_t frame_now() { return static_cast<uint32_t>(host_frame_number(current_host)); }

void warn(const wchar_t* text) {
  set_status(text);
  MessageBeep(MB_ICONWARNING);
}

// Pauses a running game around a quick save or load, then resumes it.
void quick(const wchar_t* pause_text, int (*action)(int)) {
  // The save and load functions use current_host without testing it, so the quick keys must stop
  // here when no game is loaded.
  if (!current_host) {
    warn(kNoGame);
    return;
  }
  const int32_t slot = snapshot_slot_clamp(g_frontend_settings.snapshot_slot);
  // The result is handed to resume_if, so the game resumes only if this call paused it. The
  // action's own result is not needed: it has already set the status, and the game resumes after a
  // failure too.
  const int paused = pause_running_game(pause_text);
  action(slot);
  resume_if(paused);
}

}  // namespace

// Gives 0 and an empty string for a slot outside 1 to kSnapshotSlotCount or a Saves folder that
// cannot be made. Asking for a path creates that folder, even when the caller only wants a label.
int snapshot_slot_path(int slot, wchar_t* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return 0;
  buffer[0] = 0;
  if (slot < 1 || slot > kSnapshotSlotCount) return 0;
  if (!ensure_directory_tree(g_saves_folder)) return 0;
  return snapshot_slot_file_path(utf16(buffer), capacity, utf16(g_saves_folder), slot);
}

int snapshot_slot_exists(int slot) {
  wchar_t path[kFrontendPathSize];
  if (!snapshot_slot_path(slot, path, kFrontendPathSize)) return 0;
  const DWORD attributes = GetFileAttributesW(path);
  // A folder that bears the slot's file name does not count as a snapshot.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void snapshot_slot_label(int slot, int load_mode, wchar_t* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return;
  wchar_t path[kFrontendPathSize];
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  const int exists = snapshot_slot_path(slot, path, kFrontendPathSize) &&
                     GetFileAttributesExW(path, GetFileExInfoStandard, &data);
  wchar_t date[kDateTimeSize] = L"";
  wchar_t time[kDateTimeSize] = L"";
  int have_date = 0, have_time = 0;
  if (exists) {
    FILETIME local;
    SYSTEMTIME calendar;
    // File times are UTC, so they are turned into local time before formatting. Date and time are
    // formatted separately, and one that fails is passed on as null without losing the other.
    if (FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &calendar)) {
      have_date = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &calendar, nullptr, date, kDateTimeSize) > 0;
      have_time = GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &calendar, nullptr, time, kDateTimeSize) > 0;
    }
  }
  snapshot_label_text(utf16(buffer), capacity, exists, have_date ? utf16(date) : nullptr,
                      have_time ? utf16(time) : nullptr, load_mode, slot == loaded_snapshot_slot);
  buffer[capacity - 1] = 0;
}

int save_snapshot_slot(int slot) {
  // The slot becomes current before the save is tried, so it stays chosen even if the save fails.
  // From here on the slot is in range.
  slot = store_current_slot(slot);
  wchar_t path[kFrontendPathSize];
  if (!snapshot_slot_path(slot, path, kFrontendPathSize)) {
    set_status(kSavesFailed);
    return 0;
  }
  char path8[kUtf8PathSize];
  if (!utf8_path(path, path8)) {
    set_status(kNotUtf8);
    return 0;
  }
  // Starts empty so that a failure without a reason from the host can be told apart and given the
  // general text.
  char message[256] = "";
  if (!host_save_snapshot(current_host, path8, message, sizeof message)) {
    if (message[0]) set_status_utf8(message);
    else set_status(L"Snapshot save failed.");
    return 0;
  }
  wchar_t text[kSaveTextSize];
  swprintf(text, kSaveTextSize, L"Snapshot slot %d saved at frame %u: %ls", slot, frame_now(), path);
  // Ends the text even when it did not fit and swprintf failed.
  text[kSaveTextSize - 1] = 0;
  slot_status(text, slot);
  return 1;
}

int load_snapshot_slot(int slot) {
  slot = store_current_slot(slot);
  // Tested before the sound is touched, so choosing an empty slot does not interrupt it.
  if (!snapshot_slot_exists(slot)) {
    wchar_t text[kEmptyTextSize];
    swprintf(text, kEmptyTextSize, L"Snapshot slot %d is empty.", slot);
    warn(text);
    return 0;
  }
  wchar_t path[kFrontendPathSize];
  char path8[kUtf8PathSize];
  if (!snapshot_slot_path(slot, path, kFrontendPathSize) || !utf8_path(path, path8)) {
    set_status(kNotUtf8);
    return 0;
  }
  // The output is stopped before the queues are emptied, so sound from before the load does not
  // play on while the state is replaced.
  audio_out_pause(&g_audio_output);
  audio_out_flush(&g_audio_output);
  host_audio_flush(current_host);
  char message[256] = "";
  if (!host_load_snapshot(current_host, path8, message, sizeof message)) {
    if (message[0]) set_status_utf8(message);
    else set_status(L"Snapshot load failed.");
    return 0;
  }
  // Nothing of the old state may be heard: the sound resumes with the next play mode.
  host_audio_flush(current_host);
  audio_out_flush(&g_audio_output);
  audio_out_pause(&g_audio_output);

  // The frame number has just jumped to that of the snapshot, so the counter must start again from
  // it and not measure across the jump.
  fps_stats_resume(&g_fps_stats, frame_now());

  // Reached only after a successful load; a failed one keeps the earlier mark, and saving never
  // moves it.
  loaded_snapshot_slot = slot;
  wchar_t text[kEmptyTextSize];
  swprintf(text, kEmptyTextSize, L"Snapshot slot %d loaded at frame %u.", slot, frame_now());
  slot_status(text, slot);
  if (g_main_window) InvalidateRect(g_main_window, nullptr, TRUE);
  return 1;
}

void quick_save_snapshot() { quick(L"Paused while saving the current snapshot.", save_snapshot_slot); }

void quick_load_snapshot() { quick(L"Paused while loading the current snapshot.", load_snapshot_slot); }
