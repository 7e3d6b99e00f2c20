// Launcher.exe as a process of its own: started from a folder, its windows found and read by
// their messages, closed as a user closes it.
#pragma once
#include <windows.h>

#include <filesystem>
#include <string>

namespace launcher_process {

// Launcher.exe of this build, beside the test folder.
std::filesystem::path built();

struct Started {
  PROCESS_INFORMATION process = {};
  HWND window = nullptr;  // the visible "Launcher" window, once it shows (30 seconds at most)
};

// Copies the program (this build's Launcher.exe by default) into `folder` as Launcher.exe
// (unless it is there) and starts it there.
Started start(const std::filesystem::path& folder, const std::filesystem::path& program = built());

// Starts the program in `folder` (as start() does) and waits for it to end without a window;
// its exit code (99 when it does not end within `ms`, after which it is ended).
DWORD run_to_end(const std::filesystem::path& folder, DWORD ms);

// WM_CLOSE to the window; the process's exit code once it ends (99 when it does not in 30 s).
DWORD close(Started& s);

// Ends the process if a failed check left it running (close() not reached).
void end_if_running(Started& s);

// The text of a control of `window` by its id (WM_GETTEXT).
std::wstring child_text(HWND window, int id);
std::wstring window_text(HWND window);

// A visible top-level window of the process of this class (and title, when given), or null.
HWND find_window(DWORD process, const wchar_t* class_name, const wchar_t* title = nullptr);

// The text and caption of the program's message box once it shows (30 seconds at most); the box
// is then closed. "<no box>" when none shows.
std::wstring read_and_close_box(DWORD process, std::wstring* caption);

// The box's text and caption if one shows now (and closes it); else empty.
std::wstring take_box(DWORD process, std::wstring* caption);

}  // namespace launcher_process
