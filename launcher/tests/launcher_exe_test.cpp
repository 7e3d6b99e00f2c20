// Launcher.exe end to end: started from a temporary folder, it shows the "Launcher" window
// with its status line, and a WM_CLOSE ends it with exit code 0 and settings.ini complete.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "harness/window_harness.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

fs::path built_launcher() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(self).parent_path().parent_path() / L"Launcher.exe";
}

struct Search {
  DWORD process;
  HWND found;
};

BOOL CALLBACK find_main_window(HWND window, LPARAM param) {
  Search* s = reinterpret_cast<Search*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  if (process == s->process && IsWindowVisible(window) && std::wstring(title) == L"Launcher") {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND wait_for_window(DWORD process) {
  for (int i = 0; i < 600; ++i) {
    Search s = {process, nullptr};
    EnumWindows(find_main_window, reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
    Sleep(50);
  }
  return nullptr;
}

std::wstring child_text(HWND window, int id) {
  wchar_t text[512] = {};
  SendMessageW(GetDlgItem(window, id), WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
  return text;
}

TEST(LauncherExe, StartsShowsItsWindowAndClosesWithExitCodeZero) {
  TempDir dir;
  const fs::path exe = dir.path() / L"Launcher.exe";
  ASSERT_TRUE(fs::exists(built_launcher())) << built_launcher().string();
  fs::copy_file(built_launcher(), exe);
  ASSERT_TRUE(write_file(dir.path() / "settings.ini", "[General]\r\nWelcomeShown=1\r\n"));

  std::wstring command = L"\"" + exe.wstring() + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.path().c_str(),
                             &startup, &process));
  HWND window = wait_for_window(process.dwProcessId);
  ASSERT_NE(window, nullptr) << "no Launcher window appeared";
  wchar_t name[128] = {};
  GetClassNameW(window, name, 128);
  EXPECT_EQ(std::wstring(name), L"VantorixStaticRecompWindow");
  EXPECT_EQ(child_text(window, 1007), L"Browse for the required Vantorix ROM.");
  EXPECT_EQ(child_text(window, 1001), L"&Browse");

  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(process.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  const auto missing = harness::missing_settings_keys((dir.path() / L"settings.ini").wstring());
  EXPECT_TRUE(missing.empty()) << std::string(missing.front().begin(), missing.front().end());
  EXPECT_TRUE(fs::is_directory(dir.path() / "Data"));
}

}  // namespace
