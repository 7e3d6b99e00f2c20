// ROM loading: the Browse dialog, the loader thread, its result and the Reset command.
#pragma once
#include <windows.h>

#include <cstdint>

struct GameHost;
struct LastSaveReport;

constexpr uint32_t kLoaderImageSize = 524288;
constexpr uint32_t kLoaderMessageSize = 512;

// The loader thread's parameter, freed by the thread: the image path on the heap and the
// window its result is posted to.
struct LoaderRequest {
  char16_t* path;
  HWND window;
};

// The loader thread's result, posted to the main window with WM_APP+1 and freed by the UI
// thread: the created host or null, and the reason for a failure (empty or terminated).
struct LoaderResult {
  GameHost* host;
  char16_t message[kLoaderMessageSize];
};

// The Browse dialog; 0 when cancelled.
int browse_for_rom();
// Starts a load of the path in the hidden path field, or browses when it is empty; an installed
// game is retired first.
void start_rom_load();
// The thread's body: exit code 0 when a game host was created, else 1. It posts its one result;
// when the window is gone it destroys the host and frees the result itself.
DWORD rom_loader_thread(LoaderRequest* request);
// The main window's WM_APP+1 (the result may be null): installs the loaded game. While the main
// window is disabled (a modal window, the Welcome window or a message box is over it) the
// result waits, the load still counted as running.
void install_loader_result(LoaderResult* result);
// The main window's WM_ENABLE: a result that waits is posted to it again.
void install_waiting_load();
// Retires the installed game: its time-trial file, options and player files written, then
// destroyed. What its last save did goes to `report` (all zero without a game).
void retire_installed_game(LastSaveReport* report);
// Asks a running loader to stop: it reads no further piece and creates no host; its result
// (no host, no message) is still posted.
void stop_rom_load();
// How long a close waits for a running loader in all, in ms.
constexpr DWORD kLoaderStopWaitMs = 500;
// On WM_DESTROY: waits for a running loader thread (at most `wait_ms`) and discards a result it
// already posted.
void finish_rom_loader(HWND window, DWORD wait_ms);
// The Reset command.
void reset_rom();
