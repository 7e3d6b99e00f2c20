// Start-up of the front end, the paths beside the program, and the message loop.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

struct SettingsFileRead;

// The start-up steps up to showing the window and the first-run Welcome window (or the
// continuation). 1 when the message loop may run; 0 when a step failed (exit code 1).
int frontend_start(HINSTANCE instance);
// The message loop until WM_QUIT; the quit code, or 1 when waiting failed. Closes the frame
// timer on leaving.
int frontend_message_loop();

// The wait the message loop uses; the program's is MsgWaitForMultipleObjectsEx.
typedef DWORD (*MessageWaitFn)(DWORD count, const HANDLE* handles, DWORD timeout, DWORD mask, DWORD flags);
int frontend_message_loop_with(MessageWaitFn wait);
// Routes one message taken from the queue: the Welcome and Information windows' keys, the keys
// forwarded to the main window, dialog navigation, else translate and dispatch.
void route_queued_message(MSG* msg);

// Cuts and moves a window larger than its monitor's work area (1,024 x 820 on a 1,024 x 768
// screen) to lie inside it; the first main window goes through it.
void place_inside_work_area(HWND window);
// Folders, settings, the gamepad layer and the image path; once, before the window is shown.
void init_paths_and_settings();
// Creates every missing folder of `path`; 1 when it names an existing folder at the end.
int ensure_directory_tree(const wchar_t* path);
// Writes the path of the *.sfc file of `folder` whose name comes first without case;
// 1 when that path exists.
int find_rom_in_folder(const wchar_t* folder, wchar_t* out, size_t capacity);
// What start-up finds at settings.ini (kSettingsFileMissing, ...Readable with its bytes,
// ...Unreadable, ...TooLarge with its size): a file held open by another program is tried again
// for up to two seconds; one over kSettingsFileMaxBytes is too large. The bytes are the file's
// one read: its keys come from them.
void settings_file_check(const wchar_t* path, SettingsFileRead* out);
// The one-time continuation of start-up (WM_APP+2, or at once without the Welcome window).
void startup_continue();

// Window classes registered at start-up: main, Audio Settings, Snapshot, Information, Welcome.
constexpr wchar_t kMainWindowClass[] = L"VantorixStaticRecompWindow";
constexpr wchar_t kAudioSettingsClass[] = L"VantorixStaticRecompAudioSettings";
constexpr wchar_t kSnapshotWindowClass[] = L"VantorixStaticRecompSnapshotWindow";
constexpr wchar_t kInformationWindowClass[] = L"VantorixStaticRecompInformationWindow";
constexpr wchar_t kWelcomeWindowClass[] = L"VantorixGettingStartedWindow";
