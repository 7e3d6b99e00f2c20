// ROM loading: the Browse dialog, the load started on the UI thread, the loader thread that
// reads the image and creates the game host, the install of its result, and Reset.
#include "launcher/rom_loading.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/game_host.h"
#include "host/host_player_files.h"
#include "host/host_time_trial.h"
#include "launcher/audio_settings_window.h"
#include "launcher/failure_stop.h"
#include "launcher/frontend.h"
#include "launcher/info_texts.h"
#include "launcher/launcher_seams.h"
#include "launcher/main_window.h"
#include "launcher/option_persistence.h"
#include "launcher/presentation.h"
#include "launcher/profile_store.h"
#include "launcher/save_report.h"
#include "launcher/save_reports.h"
#include "launcher/snapshot_window.h"
#include "launcher/startup.h"
#include "launcher/text16.h"
#include "platform/utf.h"

namespace {

constexpr size_t kReasonSize = 256;

const wchar_t kWrongImage[] = L"The exact 524,288-byte Vantorix (USA) NTSC ROM is required.";
const wchar_t kTimingDatabaseUnreadable[] =
    L"The timing database could not be loaded. Its existing file has been left unchanged and timing saves are "
    L"blocked. Close the game, restore a valid Data/time-trial.dat, then load the ROM again.";

void error_box(const wchar_t* text) {
  launcher_message_box(g_main_window, text, kProductName, MB_OK | MB_ICONERROR);
}

HWND path_field() { return toolbar_window(kIdPathField); }

// After a failed load: the toolbar as it is now, and the focus back on Browse/Run.
void back_to_browse() {
  update_controls();
  focus_with_event(toolbar_window(kIdBrowseRun));
}

void set_message(LoaderResult* result, const wchar_t* text) {
  text16_copy(result->message, kLoaderMessageSize, utf16(text));
}

constexpr DWORD kReadPiece = 16 * 1024;

// Reads up to `size` bytes in pieces, stopping early at the end of the file, on an error or
// when asked to stop. 0 on a read error.
int read_pieces(HANDLE file, uint8_t* buffer, DWORD size, DWORD* got) {
  *got = 0;
  while (*got < size && !rom_load_stop.load()) {
    const DWORD want = size - *got < kReadPiece ? size - *got : kReadPiece;
    DWORD n = 0;
    if (!ReadFile(file, buffer + *got, want, &n, nullptr)) return GetLastError() == ERROR_BROKEN_PIPE;
    if (n == 0) break;
    *got += n;
  }
  return 1;
}

// 1 when nothing follows: a read of one more byte meets the end of the file.
int at_end(HANDLE file) {
  uint8_t extra;
  DWORD n = 0;
  if (ReadFile(file, &extra, 1, &n, nullptr)) return n == 0;
  const DWORD error = GetLastError();
  return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE;
}

// Reads exactly the image: 524,288 bytes and then the end of the file. Null with the reason,
// or null with no reason when the load was stopped.
uint8_t* read_image(const char16_t* path, LoaderResult* result) {
  HANDLE file = CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    set_message(result, L"Unable to open the selected ROM file.");
    return nullptr;
  }
  uint8_t* buffer = static_cast<uint8_t*>(launcher_loader_alloc(kLoaderAllocImage, 1, kLoaderImageSize));
  if (!buffer) {
    CloseHandle(file);
    set_message(result, L"Not enough memory to load the ROM.");
    return nullptr;
  }
  DWORD got = 0;
  const int read = read_pieces(file, buffer, kLoaderImageSize, &got);
  const int stopped = rom_load_stop.load() != 0;
  const int ended = read && !stopped && got == kLoaderImageSize && at_end(file);
  const int closed = CloseHandle(file) != 0;
  if (stopped || !ended || !closed) {
    std::free(buffer);
    if (!stopped) set_message(result, kWrongImage);
    return nullptr;
  }
  return buffer;
}

// Posts the result; while the window exists a refused post is tried again. 1 when posted.
int post_result(HWND window, LoaderResult* result) {
  while (window && IsWindow(window)) {
    if (PostMessageW(window, kMsgLoaderResult, 0, reinterpret_cast<LPARAM>(result))) return 1;
    Sleep(10);
  }
  return 0;
}

void deliver(HWND window, LoaderResult* result) {
  if (post_result(window, result) || !result) return;
  host_destroy(result->host);
  std::free(result);
}

DWORD WINAPI loader_entry(LPVOID parameter) { return rom_loader_thread(static_cast<LoaderRequest*>(parameter)); }

void free_request(LoaderRequest* request) {
  if (!request) return;
  std::free(request->path);
  std::free(request);
}

// Writes the installed game's time-trial file when saving is allowed: what became of it (kPlayerSave*).
uint32_t write_time_trials_of_installed() {
  if (!g_time_trial_path[0] || !time_trial_saves_allowed) return kPlayerSaveKept;
  const int needed = host_time_trial_needs_save(current_host);
  const int saved = ensure_directory_tree(g_data_folder) &&
                    host_save_time_trial_file(current_host, utf16(g_time_trial_path), &time_trial_saves_allowed);
  return saved ? kPlayerSaveWritten : needed ? kPlayerSaveFailed : kPlayerSaveUnchanged;
}

void hand_options_to_game() {
  const FrontendSettings& s = g_frontend_settings;
  host_set_experimental_60fps(current_host, static_cast<int>(s.experimental_60fps));
  if (s.bottom_screen_present) host_set_bottom_screen(current_host, static_cast<int>(s.bottom_screen));
  if (s.extra_cpu_drivers_present) host_set_extra_cpu_drivers(current_host, static_cast<int>(s.extra_cpu_drivers));
  if (s.center_screen_present) host_set_center_screen(current_host, static_cast<int>(s.center_screen));
}

// Retires the installed game and says at once what its last save lost.
void retire_and_report() {
  LastSaveReport report;
  retire_installed_game(&report);
  report_lost_last_save(&report, 0);
}

void install_host(LoaderResult* result) {
  launcher_audio_stop();
  retire_and_report();  // a load retires the game when it starts
  current_host = result->host;
  time_trial_saves_allowed = 0;
  g_time_trial_retry = {};
  if (!host_load_time_trial(current_host, utf16(g_time_trial_path), &time_trial_saves_allowed)) {
    update_controls();
    error_box(kTimingDatabaseUnreadable);
  }
  forget_logged_refusals();
  host_load_player_files(current_host, g_player_settings_path);
  update_controls();
  report_unread_player_files(current_host);
  hand_options_to_game();
  persist_options();
  loaded_snapshot_slot = -1;
  fps_stats_clear(&g_fps_stats);
  result->host = nullptr;
  std::free(result);
  game_paused = 1;
  keypad_clear(&g_keypad);
  launcher_audio_restart(1);
  InvalidateRect(g_main_window, nullptr, TRUE);
  update_controls();
  enter_play_mode();
}

// A load's result that waits for the modal windows, and whether there is one (it may be null).
LoaderResult* waiting_result = nullptr;
uint32_t waiting = 0;

int window_over_main() { return g_main_window && !IsWindowEnabled(g_main_window); }

}  // namespace

void install_waiting_load() {
  if (!waiting || !g_main_window || window_over_main()) return;
  if (!PostMessageW(g_main_window, kMsgLoaderResult, 0, reinterpret_cast<LPARAM>(waiting_result))) return;
  waiting = 0;
  waiting_result = nullptr;
}

void retire_installed_game(LastSaveReport* report) {
  *report = {};
  if (!current_host) {
    report->no_game = 1;
    return;
  }
  report->time_trial_save = write_time_trials_of_installed();
  persist_options();
  PlayerFilesReport files;
  host_destroy(current_host, &files);
  current_host = nullptr;
  report->player_save = files.player.save;
  report->music_save = files.music.save;
  std::memcpy(report->player_reason, files.player.reason, sizeof report->player_reason);
  std::memcpy(report->music_reason, files.music.reason, sizeof report->music_reason);
}

int browse_for_rom() {
  wchar_t file[kFrontendPathSize] = {};
  if (HWND field = path_field()) GetWindowTextW(field, file, kFrontendPathSize);
  wchar_t folder[kFrontendPathSize] = {};
  if (!file[0]) {
    text16_copy(utf16(folder), kFrontendPathSize, utf16(g_rom_folder));
  } else if (const wchar_t* cut = wcsrchr(file, L'\\')) {
    const size_t n = static_cast<size_t>(cut - file);
    wcsncpy(folder, file, n < kFrontendPathSize - 1 ? n : kFrontendPathSize - 1);
  }
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = g_main_window;
  dialog.lpstrFilter = L"SNES ROM images (*.sfc)\0*.sfc\0All files (*.*)\0*.*\0";
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file;
  dialog.nMaxFile = kFrontendPathSize;
  dialog.lpstrInitialDir = folder[0] ? folder : nullptr;
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
  if (!launcher_open_file_dialog(&dialog)) return 0;
  file[kFrontendPathSize - 1] = 0;

  if (HWND field = path_field()) SetWindowTextW(field, file);
  const int saved = profile_write_string(u"ROM", u"Path", utf16(file), utf16(g_settings_path)) &&
                    profile_flush(utf16(g_settings_path));
  update_controls();
  if (g_frontend_settings.auto_run_on_load) {
    say_settings_saved(saved, L"ROM selected. Starting now.", u"The ROM's path is kept");
    start_rom_load();
  } else {
    say_settings_saved(saved, L"ROM selected. Choose Run or press F7.", u"The ROM's path is kept");
    update_controls();
    focus_with_event(toolbar_window(kIdBrowseRun));
  }
  return 1;
}

void start_rom_load() {
  if (rom_load_active()) return;
  HWND field = path_field();
  const int length = field ? GetWindowTextLengthW(field) : 0;
  if (length <= 0) {
    browse_for_rom();
    return;
  }
  auto* path = static_cast<char16_t*>(launcher_loader_alloc(kLoaderAllocPath, static_cast<size_t>(length) + 1,
                                                               sizeof(char16_t)));
  auto* request = path ? static_cast<LoaderRequest*>(launcher_loader_alloc(kLoaderAllocRequest, 1,
                                                                           sizeof(LoaderRequest)))
                       : nullptr;
  if (!path || !request) {
    std::free(path);
    std::free(request);
    error_box(L"Not enough memory to start the loader.");
    return;
  }
  GetWindowTextW(field, wide(path), length + 1);
  request->path = path;
  request->window = g_main_window;

  // The game's one audio instance must be free before the loader creates the next game: an
  // installed game is retired now, its last save written first.
  enter_launcher_mode(nullptr);
  launcher_audio_stop();
  retire_and_report();
  rom_load_set(1);
  set_status(L"Loading and verifying the exact Vantorix ROM...");
  InvalidateRect(g_main_window, nullptr, TRUE);
  update_controls();

  rom_load_stop = 0;
  g_loader_thread = launcher_create_thread(loader_entry, request);
  if (!g_loader_thread) {
    free_request(request);
    rom_load_set(0);
    launcher_audio_restart(1);
    set_status(L"Unable to create the loader thread.");
    back_to_browse();
  }
}

DWORD rom_loader_thread(LoaderRequest* request) {
  auto* result = static_cast<LoaderResult*>(launcher_loader_alloc(kLoaderAllocResult, 1, sizeof(LoaderResult)));
  HWND window = request ? request->window : nullptr;
  if (!request || !result) {
    free_request(request);
    std::free(result);
    deliver(window, nullptr);
    return 1;
  }
  if (!request->path || !request->path[0]) {
    free_request(request);
    deliver(window, result);
    return 1;
  }
  uint8_t* image = read_image(request->path, result);
  if (image && rom_load_stop.load()) {  // stopped after the read: no host is made
    std::free(image);
    image = nullptr;
  }
  if (image) {
    char reason[kReasonSize] = {};
    if (!launcher_host_create(&result->host, image, kLoaderImageSize, reason, sizeof reason)) {
      result->host = nullptr;
      if (reason[0]) {
        reason[kReasonSize - 1] = 0;
        if (!utf8_to_utf16(reason, result->message, kLoaderMessageSize, nullptr)) result->message[0] = 0;
      }
    }
    std::free(image);
  }
  result->message[kLoaderMessageSize - 1] = 0;
  const DWORD code = result->host ? 0 : 1;
  free_request(request);
  deliver(window, result);
  return code;
}

void install_loader_result(LoaderResult* result) {
  if (g_loader_thread) {
    CloseHandle(g_loader_thread);
    g_loader_thread = nullptr;
  }
  if (close_pending) {
    rom_load_set(0);
    if (result) host_destroy(result->host);
    std::free(result);
    DestroyWindow(g_main_window);
    return;
  }
  if (window_over_main()) {
    // Installed when the window closes: the game never starts under it.
    waiting_result = result;
    waiting = 1;
    return;
  }
  rom_load_set(0);
  if (!result) {
    set_status(L"The loader ended without a result.");
    launcher_audio_restart(1);
    back_to_browse();
    return;
  }
  if (!result->host) {
    const wchar_t* message = result->message[0] ? wide(result->message) : nullptr;
    set_status(message ? message : L"Run failed.");
    update_controls();
    error_box(message ? message : L"The static recompilation could not be started.");
    std::free(result);
    launcher_audio_restart(1);
    back_to_browse();
    return;
  }
  install_host(result);
}

void stop_rom_load() { rom_load_stop = 1; }

void finish_rom_loader(HWND window, DWORD wait_ms) {
  if (g_loader_thread) {
    // A read that never returns is left behind: it frees its own request, and its result
    // finds the window gone.
    WaitForSingleObject(g_loader_thread, wait_ms);
    CloseHandle(g_loader_thread);
    g_loader_thread = nullptr;
  }
  // A result posted to a window that is going away, or one that waits, is never delivered.
  if (waiting) {
    if (waiting_result) host_destroy(waiting_result->host);
    std::free(waiting_result);
    waiting_result = nullptr;
    waiting = 0;
  }
  MSG msg;
  while (window && PeekMessageW(&msg, window, kMsgLoaderResult, kMsgLoaderResult, PM_REMOVE)) {
    LoaderResult* result = reinterpret_cast<LoaderResult*>(msg.lParam);
    if (result) host_destroy(result->host);
    std::free(result);
  }
  rom_load_set(0);
}

void reset_rom() {
  if (!current_host) return;
  enter_launcher_mode(nullptr);
  audio_out_close(&g_audio_output);
  host_audio_flush(current_host);
  char reason[kReasonSize] = {};
  if (!launcher_host_reset(current_host, reason, sizeof reason)) {
    reason[kReasonSize - 1] = 0;
    if (reason[0]) set_status_utf8(reason);
    else set_status(L"Unable to reset the ROM.");
    error_box(L"The ROM could not be reset.");
    launcher_audio_restart(1);
    update_controls();
    return;
  }
  launcher_audio_restart(1);
  loaded_snapshot_slot = -1;
  fps_stats_restart(&g_fps_stats);
  set_status(L"ROM returned to the real cold-reset frame.");
  InvalidateRect(g_main_window, nullptr, TRUE);
  enter_play_mode();
}
