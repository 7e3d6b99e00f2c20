/*
 * Runs Launcher.exe as a separate process and drives it through window messages. start() and
 * run_to_end() both launch it with spawn(); the first then polls for the window, the second waits
 * for the exit. The handles in Started are owned by the caller until close() or end_if_running()
 * closes and nulls them, which makes a later end_if_running() do nothing. Message boxes are found
 * by process id and window class, then read and closed.
 */
#include "launcher_process.h"

#include <gtest/gtest.h>

#include <vector>

#include "harness/window_harness.h"

namespace launcher_process {

namespace fs = std::filesystem;

fs::path built() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The first parent_path() drops the executable's name, the second its folder:
  // C:\\b\\tests\\t.exe leads to C:\\b\\Launcher.exe.
  return fs::path(self).parent_path().parent_path() / L"Launcher.exe";
}

std::wstring window_text(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

std::wstring child_text(HWND window, int id) {
  HWND child = GetDlgItem(window, id);
  const LRESULT length = SendMessageW(child, WM_GETTEXTLENGTH, 0, 0);
  // The extra zeroed element keeps the text terminated, and makes it empty when the length is 0.
  std::vector<wchar_t> text(size_t(length > 0 ? length : 0) + 1, L'\0');
  SendMessageW(child, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  return text.data();
}

namespace {

struct Search {
  DWORD process;
  const wchar_t* class_name;
  const wchar_t* title;
  HWND found;
};

// TRUE goes on to the next window, FALSE stops at the first match. A null class or title in the
// search matches any window.
BOOL CALLBACK find_in_process(HWND window, LPARAM param) {
  Search* s = reinterpret_cast<Search*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != s->process || !IsWindowVisible(window)) return TRUE;
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (s->class_name && std::wstring(name) != s->class_name) return TRUE;
  if (s->title && window_text(window) != s->title) return TRUE;
  s->found = window;
  return FALSE;
}

// The icon of a message box is a Static control too, so the longest text is kept to pick out the
// message.
BOOL CALLBACK longest_static(HWND child, LPARAM param) {
  wchar_t name[64] = {};
  GetClassNameW(child, name, 64);
  if (_wcsicmp(name, L"Static") != 0) return TRUE;
  wchar_t text[1024] = {};
  SendMessageW(child, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
  std::wstring* longest = reinterpret_cast<std::wstring*>(param);
  if (wcslen(text) > longest->size()) *longest = text;
  return TRUE;
}

}  // namespace

HWND find_window(DWORD process, const wchar_t* class_name, const wchar_t* title) {
  Search s = {process, class_name, title, nullptr};
  EnumWindows(find_in_process, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

namespace {

// Copies the program into the folder (unless it is there) and starts it there.
bool spawn(const fs::path& folder, const fs::path& program, PROCESS_INFORMATION* process) {
  const fs::path exe = folder / L"Launcher.exe";
  if (!fs::exists(exe)) fs::copy_file(program, exe);
  // Quoted so that a path with spaces stays one argument, and held in a writable string because
  // CreateProcessW may change the buffer.
  std::wstring command = L"\"" + exe.wstring() + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  return CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        process) != 0;
}

}  // namespace

Started start(const fs::path& folder, const fs::path& program) {
  Started s;
  if (!spawn(folder, program, &s.process)) return s;
  // 600 tries 50 ms apart make about 30 seconds. If no window shows, the process is still returned
  // and the caller has to end it.
  for (int i = 0; i < 600 && !s.window; ++i) {
    s.window = find_window(s.process.dwProcessId, nullptr, L"Launcher");
    if (!s.window) Sleep(50);
  }
  return s;
}

// Returns 97 when the program could not be started. After a timeout the result stays 99, since the
// code is read before end_if_running() terminates the process with 98.
DWORD run_to_end(const fs::path& folder, DWORD ms) {
  Started s;
  if (!spawn(folder, built(), &s.process)) return 97;
  DWORD code = 99;
  if (WaitForSingleObject(s.process.hProcess, ms) == WAIT_OBJECT_0) GetExitCodeProcess(s.process.hProcess, &code);
  end_if_running(s);
  return code;
}

DWORD close(Started& s) {
  // Without a window nothing is posted, and the wait is for the process to end by itself.
  if (s.window) PostMessageW(s.window, WM_CLOSE, 0, 0);
  DWORD code = 99;
  if (WaitForSingleObject(s.process.hProcess, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(s.process.hProcess, &code);
  CloseHandle(s.process.hThread);
  CloseHandle(s.process.hProcess);
  s.process.hThread = s.process.hProcess = nullptr;
  return code;
}

void end_if_running(Started& s) {
  if (!s.process.hProcess) return;
  if (WaitForSingleObject(s.process.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(s.process.hProcess, 98);
  // TerminateProcess returns before the process is gone, hence this second wait.
  WaitForSingleObject(s.process.hProcess, 10000);
  CloseHandle(s.process.hThread);
  CloseHandle(s.process.hProcess);
  s.process.hThread = s.process.hProcess = nullptr;
}

std::wstring take_box(DWORD process, std::wstring* caption) {
  // #32770 is the system's dialog class, which message boxes use.
  HWND box = find_window(process, L"#32770");
  if (!box) return L"";
  std::wstring text;
  EnumChildWindows(box, longest_static, reinterpret_cast<LPARAM>(&text));
  *caption = window_text(box);
  // Closed as a player closes it: a click on its OK button, then the wait for the box to go.
  harness::click(GetDlgItem(box, IDOK));
  // Waits up to 10 seconds (500 times 20 ms), as a box still open could be found again by the next
  // search.
  for (int i = 0; i < 500 && IsWindow(box); ++i) Sleep(20);
  EXPECT_FALSE(IsWindow(box)) << "the click on OK left the box open";
  return text;
}

// An empty text counts as no box yet and is tried again. The caption is left untouched if no box
// is ever found.
std::wstring read_and_close_box(DWORD process, std::wstring* caption) {
  for (int i = 0; i < 600; ++i) {
    const std::wstring text = take_box(process, caption);
    if (!text.empty()) return text;
    Sleep(50);
  }
  return L"<no box>";
}

}  // namespace launcher_process
