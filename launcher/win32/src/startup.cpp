// Start-up: the steps of the program's entry up to the message loop, the folders, paths and
// settings beside the program, and the one-time continuation after the Welcome window.
#include "launcher/startup.h"

#include <commctrl.h>

#include "launcher/frame_loop.h"
#include "launcher/frontend.h"
#include "launcher/info_windows.h"
#include "launcher/launcher_seams.h"
#include "launcher/main_window.h"
#include "launcher/profile_store.h"
#include "launcher/rom_loading.h"
#include "launcher/save_report.h"
#include "launcher/settings_startup.h"
#include "launcher/snapshot_window.h"
#include "launcher/audio_settings_window.h"
#include "launcher/text16.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
// frontend_start goes through the start-up in a fixed order and returns 0 at the first step it
// cannot do without. The main window is created before init_paths_and_settings, because that
// function also fills the window's check boxes and path field. Settings that could not be read are
// reported once the window shows. Then either the Welcome window opens or startup_continue runs at
// once, and startup_pending makes sure the continuation happens a single time.
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// The system's icons and cursor by resource number.
const LPCWSTR kApplicationIcon = MAKEINTRESOURCEW(32512);
const LPCWSTR kInformationIcon = MAKEINTRESOURCEW(32516);
const LPCWSTR kArrowCursor = MAKEINTRESOURCEW(32512);

struct WindowClass {
  const wchar_t* name;
  WNDPROC procedure;
  LPCWSTR icon;
  int background;  // system colour index + 1, 0 for none
};

// The main window has no background brush, so Windows does not erase it before painting. The
// others get the standard window colour.
const WindowClass kStartupClasses[] = {
    {kMainWindowClass, main_wnd_proc, kApplicationIcon, 0},
    {kAudioSettingsClass, audio_settings_wnd_proc, kApplicationIcon, COLOR_WINDOW + 1},
    {kSnapshotWindowClass, snapshot_wnd_proc, kApplicationIcon, COLOR_WINDOW + 1},
    {kInformationWindowClass, info_wnd_proc, kInformationIcon, COLOR_WINDOW + 1},
    {kWelcomeWindowClass, welcome_wnd_proc, kInformationIcon, COLOR_WINDOW + 1},
};

// Stops at the first class that cannot be registered, and frontend_start then gives up before
// creating a window.
int register_startup_classes(HINSTANCE instance) {
  for (const WindowClass& c : kStartupClasses) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = 0;
    wc.lpfnWndProc = c.procedure;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(nullptr, c.icon);
    wc.hCursor = LoadCursorW(nullptr, kArrowCursor);
    // Windows accepts a system colour index plus one in place of a brush. The plus one keeps
    // colour 0 apart from "no brush".
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(c.background));
    wc.lpszClassName = c.name;
    if (!RegisterClassExW(&wc)) return 0;
  }
  return 1;
}

HANDLE create_frame_timer() {
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  // Where the high-resolution timer is refused, an ordinary one takes its place. Both reset
  // themselves when a wait ends, so the waiting code need not know which it has.
  if (!timer) timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  return timer;
}

// "%s\name" of a folder, cut to the path bound.
void beside(wchar_t* out, const wchar_t* folder, const char16_t* name) {
  text16_copy(utf16(out), kFrontendPathSize, utf16(folder));
  text16_append(utf16(out), kFrontendPathSize, u"\\");
  text16_append(utf16(out), kFrontendPathSize, name);
}

void join(wchar_t* out, const wchar_t* folder, const char16_t* name) {
  path_join(utf16(out), kFrontendPathSize, utf16(folder), name);
}

// A folder of that name does not count as a file.
int is_file(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// What the start-up found wrong with settings.ini, told once the window shows.
SettingsStartupReport g_settings_report = {};

// A box that does not exist is passed over.
void set_check(uint32_t id, uint32_t checked) {
  if (HWND box = toolbar_window(id)) SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The stored image path when it names a file, else the first image of the Rom folder.
void discover_image() {
  wchar_t path[kFrontendPathSize];
  profile_read_string(u"ROM", u"Path", u"", utf16(path), kFrontendPathSize, utf16(g_settings_path));
  // An empty string means that no path is stored. A stored path whose file has gone is treated
  // alike, and the search then overwrites it.
  if (!path[0] || !is_file(path)) {
    // When nothing is found, the flag and the path field stay as they were.
    if (!find_rom_in_folder(g_rom_folder, path, kFrontendPathSize)) return;
  }
  // startup_continue reads this to choose between loading, offering Run and asking for a ROM.
  rom_found_at_startup = 1;
  if (HWND field = toolbar_window(kIdPathField)) SetWindowTextW(field, path);
}

}  // namespace

int frontend_start(HINSTANCE instance) {
  g_instance = instance;
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
  if (!InitCommonControlsEx(&controls)) return 0;

  LARGE_INTEGER frequency;
  // The pacer needs the counter's ticks per second to measure frame times, so a frequency it does
  // not accept ends the start-up.
  if (!QueryPerformanceFrequency(&frequency) || !frame_pacer_set_frequency(&g_frame_pacer, frequency.QuadPart)) return 0;
  g_frame_pacer.timer = create_frame_timer();
  if (!g_frame_pacer.timer) return 0;

  // The menu and the window class must both exist before CreateWindowExW, which takes them as
  // arguments.
  g_main_menu = build_main_menu();
  if (!g_main_menu) return 0;
  if (!register_startup_classes(instance)) return 0;
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, kMainWindowClass, kMainTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 1024, 820, nullptr, g_main_menu, instance, nullptr);
  if (!window) return 0;
  g_main_window = window;
  place_inside_work_area(window);

  // Done while the window is still hidden, so it first appears with its boxes, path and controls
  // already set.
  init_paths_and_settings();
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  char16_t lost[3 * kFrontendPathSize];
  if (settings_startup_text(lost, sizeof lost / sizeof lost[0], &g_settings_report))
    launcher_message_box(window, wide(lost), kProductName, MB_OK | MB_ICONWARNING);

  // Set before either branch, because startup_continue does nothing without it.
  startup_pending = 1;
  // With an unreadable settings.ini the first-run window could not be marked as shown.
  if (!g_frontend_settings.welcome_shown && !settings_unreadable) {
    open_welcome_window(1);
  } else {
    startup_continue();
  }
  return 1;
}

void place_inside_work_area(HWND window) {
  RECT r;
  MONITORINFO monitor = {};
  // GetMonitorInfoW fails unless the size is filled in first.
  monitor.cbSize = sizeof monitor;
  HMONITOR handle = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  if (!GetWindowRect(window, &r) || !handle || !GetMonitorInfoW(handle, &monitor)) return;
  const Rect32 now = {r.left, r.top, r.right, r.bottom};
  const Rect32 work = {monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom};
  const Rect32 placed = fit_in_work_area(&now, &work);
  // A window that already fits is left alone.
  if (placed.left == now.left && placed.top == now.top && placed.right == now.right && placed.bottom == now.bottom) {
    return;
  }
  SetWindowPos(window, nullptr, placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Defaults come first, so the early returns below leave usable settings even when the program's
// folder is unknown. In that case no paths are set and no files are read.
void init_paths_and_settings() {
  wchar_t module[kFrontendPathSize];
  const DWORD length = launcher_module_file_name(module, kFrontendPathSize);
  settings_audio_defaults(&g_audio_settings);
  audio_out_init(&g_audio_output);
  settings_frontend_defaults(&g_frontend_settings);
  // A length equal to the buffer size means that the name was cut off, so it is treated like a
  // failure.
  if (length == 0 || length >= kFrontendPathSize) return;
  module[length] = 0;

  DWORD cut = length;
  while (cut > 0 && module[cut - 1] != L'\\') --cut;
  if (cut == 0) return;  // no folder in the name: as when it cannot be read
  // The cut is just past the last backslash, and ending the string there drops that backslash too.
  // "C:\Games\Launcher.exe" has its cut at 9, and index 8 becomes the end, which leaves
  // "C:\Games".
  module[cut - 1] = 0;
  text16_copy(utf16(g_program_folder), kFrontendPathSize, utf16(module));
  // Relative paths used from now on start at the program's folder, wherever it was launched from.
  SetCurrentDirectoryW(g_program_folder);

  join(g_rom_folder, g_program_folder, u"Rom");
  join(g_saves_folder, g_program_folder, u"Saves");
  join(g_data_folder, g_program_folder, u"Data");
  ensure_directory_tree(g_data_folder);
  ensure_directory_tree(g_rom_folder);  // the Welcome text and the README send the player there
  join(g_time_trial_path, g_data_folder, u"time-trial.dat");
  wchar_t player_settings[kFrontendPathSize];
  join(player_settings, g_data_folder, u"player-settings.dat");
  // The length -1 converts the ending zero as well. A result of 0 means failure, including a
  // buffer that is too small, and the path is then emptied so that no partial one is used.
  if (!WideCharToMultiByte(CP_UTF8, 0, player_settings, -1, g_player_settings_path, kPlayerSettingsPathSize, nullptr,
                           nullptr)) {
    g_player_settings_path[0] = 0;
  }
  beside(g_settings_path, g_program_folder, u"settings.ini");
  wchar_t legacy_audio[kFrontendPathSize], legacy_frontend[kFrontendPathSize];
  beside(legacy_audio, g_program_folder, u"Launcher-Audio.ini");
  beside(legacy_frontend, g_program_folder, u"Launcher-Frontend.ini");

  SettingsFileRead found;
  // The result of this check feeds the load below and supplies the size for the later notice, so
  // it is freed only after both.
  settings_file_check(g_settings_path, &found);
  launcher_settings_checked(g_settings_path);
  settings_startup_load(&g_frontend_settings, &g_audio_settings, utf16(g_settings_path), &found, utf16(legacy_frontend),
                        utf16(legacy_audio), &g_settings_report);
  settings_unreadable_size = found.state == kSettingsFileTooLarge ? found.size : 0;
  settings_file_read_free(&found);
  settings_unreadable = profile_writes_refused(utf16(g_settings_path)) ? 1 : 0;
  wchar_t mapping[kFrontendPathSize];
  beside(mapping, g_program_folder, u"gamecontrollerdb.txt");
  gamepad_init(&g_gamepad, utf16(mapping));

  set_check(kIdAutoRun, g_frontend_settings.auto_run_on_load);
  // Needs the settings path and the Rom folder set above, and runs before update_controls so that
  // the controls can reflect the image found.
  discover_image();
  set_check(kIdFullScreen, g_frontend_settings.full_screen_on_play);
  update_controls();
}

void startup_continue() {
  // A second call returns here, so the ROM load cannot be started twice by this function.
  if (!startup_pending) return;
  startup_pending = 0;
  // The option can be on without its notice having been shown; it is then switched on again
  // through its setter.
  if (g_frontend_settings.experimental_60fps && !g_frontend_settings.experimental_60fps_notice_shown) {
    set_experimental_60fps(1);
  }
  // Time spent in the Welcome window or a message box must not count as time owed to the frame
  // loop.
  frame_timer_reset();
  if (rom_found_at_startup && g_frontend_settings.auto_run_on_load) {
    set_status(L"ROM found in the Rom folder. Loading and starting Vantorix.");
    start_rom_load();
  } else {
    set_status(rom_found_at_startup ? L"ROM found in the Rom folder. Choose Run to start."
                                    : L"Browse for the required Vantorix ROM.");
    update_controls();
    focus_with_event(toolbar_window(kIdBrowseRun));
  }
  // The notices from here on come last because each set_status replaces the text before it. If
  // both apply, the Welcome notice is the one left showing.
  if (settings_unreadable) {
    char16_t text[256];
    settings_unreadable_text(text, 256, settings_unreadable_size);
    set_status(wide(text));
  }
  if (welcome_save_failed) {
    char16_t text[384];
    text16_copy(text, 384, u"Welcome closed, but its one-time setting could not be saved; it will appear again next launch.");
    // A nonzero size means that the settings file was refused for being too large, so the reason
    // is added to the text.
    if (const uint64_t refused = profile_refused_size(utf16(g_settings_path))) {
      char16_t why[256];
      settings_too_large_text(why, 256, refused);
      text16_append(text, 384, u" ");
      text16_append(text, 384, why);
    }
    set_status(wide(text));
    welcome_save_failed = 0;
  }
}
