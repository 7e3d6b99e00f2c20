// Launcher.exe end to end: started from a temporary folder, it shows the "Launcher" window
// with its status line, and a WM_CLOSE ends it with exit code 0 and settings.ini complete; an
// image in Rom loaded at start-up is refused with its text in a real message box and in the
// status line.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "core/rom_verify.h"
#include "harness/window_harness.h"
#include "testing/synthetic_cartridge.h"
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

struct Started {
  PROCESS_INFORMATION process = {};
  HWND window = nullptr;
};

Started start_launcher(const fs::path& folder) {
  Started s;
  const fs::path exe = folder / L"Launcher.exe";
  if (!fs::exists(exe)) fs::copy_file(built_launcher(), exe);
  std::wstring command = L"\"" + exe.wstring() + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &s.process)) {
    return s;
  }
  s.window = wait_for_window(s.process.dwProcessId);
  return s;
}

void close_launcher(Started& s) {
  if (s.window) PostMessageW(s.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(s.process.hProcess, 30000), WAIT_OBJECT_0);
  CloseHandle(s.process.hThread);
  CloseHandle(s.process.hProcess);
}

struct BoxSearch {
  DWORD process;
  HWND found;
};

BOOL CALLBACK find_box(HWND window, LPARAM param) {
  BoxSearch* s = reinterpret_cast<BoxSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (process == s->process && IsWindowVisible(window) && std::wstring(name) == L"#32770") {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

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

// The text and caption of the program's message box once it shows; the box is then closed.
std::wstring read_and_close_box(DWORD process, std::wstring* caption) {
  for (int i = 0; i < 600; ++i) {
    BoxSearch s = {process, nullptr};
    EnumWindows(find_box, reinterpret_cast<LPARAM>(&s));
    if (s.found) {
      std::wstring text;
      EnumChildWindows(s.found, longest_static, reinterpret_cast<LPARAM>(&text));
      wchar_t title[256] = {};
      GetWindowTextW(s.found, title, 256);
      *caption = title;
      PostMessageW(s.found, WM_COMMAND, IDOK, 0);
      return text;
    }
    Sleep(50);
  }
  return L"<no box>";
}

std::wstring status_once_idle(HWND window, const std::wstring& expected) {
  std::wstring status;
  for (int i = 0; i < 200; ++i) {
    status = child_text(window, 1007);
    if (status == expected) break;
    Sleep(50);
  }
  return status;
}

TEST(LauncherExe, AnImageInRomLoadedAtStartUpIsRefusedInABoxAndTheStatusLine) {
  const std::vector<uint8_t> image = synthetic_cartridge(3);
  char mismatch[256] = "";
  ASSERT_EQ(rom_verify_image_against(image.data(), image.size(), nullptr, nullptr, mismatch, sizeof mismatch), 0);
  struct Case {
    const char* name;
    std::string bytes;
    std::wstring text;
  };
  const Case cases[] = {
      {"524,287 bytes", std::string(image.begin(), image.end() - 1),
       L"The exact 524,288-byte Vantorix (USA) NTSC ROM is required."},
      {"524,288 bytes of another image", std::string(image.begin(), image.end()),
       std::wstring(mismatch, mismatch + strlen(mismatch))},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_TRUE(write_file(dir.path() / "settings.ini", "[General]\r\nWelcomeShown=1\r\nAutoRunOnLoad=1\r\n"));
    fs::create_directories(dir.path() / "Rom");
    ASSERT_TRUE(write_file(dir.path() / "Rom" / "image.sfc", c.bytes));
    Started s = start_launcher(dir.path());
    ASSERT_NE(s.window, nullptr) << c.name;
    std::wstring caption;
    EXPECT_EQ(read_and_close_box(s.process.dwProcessId, &caption), c.text) << c.name;
    EXPECT_EQ(caption, L"Vantorix: Belmorrian Edition (SNES)") << c.name;
    EXPECT_EQ(status_once_idle(s.window, c.text), c.text) << c.name;
    EXPECT_EQ(child_text(s.window, 1001), L"&Run") << c.name;
    close_launcher(s);
  }
}

}  // namespace
