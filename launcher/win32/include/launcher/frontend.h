// The front end's globals: one instance each, owned by the UI thread. rom_load_in_progress is
// the only value shared with the ROM loader thread.
//
// Where the front end lives (launcher/win32/src):
//   frontend_globals.cpp  these globals
//   startup.cpp           the start-up steps, paths and settings, the start-up continuation
//   message_loop.cpp      the message loop and the routing of queued messages
//   main_window.cpp       the main window procedure, its toolbar, layout, keys and the close
//   main_commands.cpp     the menu, its commands, update_controls and the settings commands
//                         (settings_written_at_exit is defined there)
//   window_helpers.cpp    focus, centring, dialog navigation, fonts, the status line
//   folders.cpp           ensure_directory_tree, find_rom_in_folder
//   settings_file.cpp     the start-up check that settings.ini can be read
//   frame_loop.cpp        the frame timer's tick and re-arming, one game frame, the title
//   presentation.cpp      painting, the launcher and play layouts, the pause on focus loss
//   rom_loading.cpp       Browse, the loader thread, the install of its result, Reset
//   leaderboard_window.cpp, profile_window.cpp  the Leaderboard and Profile windows
//   info_window.cpp, welcome_window.cpp, fps60_notice.cpp
//                         the Information and Welcome windows and the 60 FPS notice
//   failure_stop.cpp      the fail-closed stop and its failure log
//   option_persistence.cpp  the per-frame mirror of the game's options, the player files
// The windows and steps of the other parts are declared in their own headers (frame_loop.h,
// presentation.h, rom_loading.h, ...).
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "launcher/audio_output.h"
#include "launcher/audio_settings.h"
#include "launcher/frame_pacer.h"
#include "launcher/frontend_settings.h"
#include "launcher/gamepad.h"
#include "launcher/geometry.h"
#include "launcher/keypad.h"
#include "launcher/paths.h"
#include "host/host_time_trial.h"

struct GameHost;

// The product's name: the caption of every message box and the title while playing.
constexpr wchar_t kProductName[] = L"Vantorix: Belmorrian Edition (SNES)";
// The main window's title in launcher mode.
constexpr wchar_t kMainTitle[] = L"Launcher";
constexpr uint32_t kPlayerSettingsPathSize = 16384;

// Main window messages.
constexpr UINT kMsgLoaderResult = WM_APP + 1;
constexpr UINT kMsgStartupContinue = WM_APP + 2;

extern HINSTANCE g_instance;
extern HWND g_main_window;
extern HMENU g_main_menu;
// The toolbar's children in the order of kToolbarControls; null until created.
extern HWND g_toolbar[kToolbarCount];
// The two modeless windows, null (or stale) when closed.
extern HWND g_welcome_window;
extern HWND g_info_window;

extern GameHost* current_host;
// 1 while the ROM loader thread runs.
extern std::atomic<int32_t> rom_load_in_progress;
extern HANDLE g_loader_thread;
// Set by a close during a load; the loader reads no further piece of the image once it is set.
extern std::atomic<uint32_t> rom_load_stop;

extern uint32_t game_paused;          // 1 in launcher mode; starts at 1
extern uint32_t startup_pending;      // startup_continue has not run yet
extern uint32_t rom_found_at_startup; // start-up put an image path into the path field
extern uint32_t welcome_save_failed;  // the first-run Welcome window could not store WelcomeShown
extern uint32_t settings_unreadable;  // settings.ini exists but could not be read: nothing is written to it
extern uint64_t settings_unreadable_size;  // ... since it was this many bytes, too large to read (0: held open)
extern uint32_t close_pending;        // a close waits for the running load
extern uint32_t closing;              // a close was accepted
extern uint32_t settings_written_at_exit;  // save_settings_at_exit has run
extern uint32_t settings_failed_at_exit;   // ... and settings.ini could not be written

extern wchar_t g_program_folder[kFrontendPathSize];
extern wchar_t g_rom_folder[kFrontendPathSize];
extern wchar_t g_saves_folder[kFrontendPathSize];
extern wchar_t g_data_folder[kFrontendPathSize];
extern wchar_t g_time_trial_path[kFrontendPathSize];
extern char g_player_settings_path[kPlayerSettingsPathSize];  // UTF-8
extern wchar_t g_settings_path[kFrontendPathSize];

extern FrontendSettings g_frontend_settings;
extern AudioSettings g_audio_settings;
extern AudioOutput g_audio_output;  // the process's one sound output
extern KeypadState g_keypad;
extern GamepadState g_gamepad;
extern FramePacer g_frame_pacer;
extern FpsStats g_fps_stats;
// The joypad word the gamepad produced at the last tick.
extern uint16_t g_gamepad_word;
// The flag host_load_time_trial gave the installed game; every time-trial write needs it. A save
// that failed is retried only as the back-off allows.
extern int time_trial_saves_allowed;
extern TimeTrialSaveRetry g_time_trial_retry;

// The loading flag, read with a compare-exchange of 0 with 0 and set with an exchange.
inline int32_t rom_load_active() {
  int32_t expected = 0;
  rom_load_in_progress.compare_exchange_strong(expected, 0);
  return expected;
}
inline void rom_load_set(int32_t value) { rom_load_in_progress.exchange(value); }

// Portable text is char16_t; the platform's wide text is the same 16-bit units.
inline const wchar_t* wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
inline wchar_t* wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
inline const char16_t* utf16(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }
inline char16_t* utf16(wchar_t* text) { return reinterpret_cast<char16_t*>(text); }
