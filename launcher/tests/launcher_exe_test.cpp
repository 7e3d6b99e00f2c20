// Launcher.exe end to end: started from a temporary folder, it shows the "Launcher" window
// with its status line, and a WM_CLOSE ends it with exit code 0 and settings.ini complete; an
// image in Rom loaded at start-up is refused with its text in a real message box and in the
// status line; the run command's picture of a first start shows the Welcome window over it.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "core/rom_verify.h"
#include "harness/window_harness.h"
#include "launcher_process.h"
#include "png_read_back.h"
#include "testing/synthetic_cartridge.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using launcher_process::child_text;

TEST(LauncherExe, StartsShowsItsWindowAndClosesWithExitCodeZero) {
  TempDir dir;
  ASSERT_TRUE(fs::exists(launcher_process::built())) << launcher_process::built().string();
  ASSERT_TRUE(write_file(dir.path() / "settings.ini", "[General]\r\nWelcomeShown=1\r\n"));

  launcher_process::Started s = launcher_process::start(dir.path());
  ASSERT_NE(s.window, nullptr) << "no Launcher window appeared";
  wchar_t name[128] = {};
  GetClassNameW(s.window, name, 128);
  EXPECT_EQ(std::wstring(name), L"VantorixStaticRecompWindow");
  EXPECT_EQ(child_text(s.window, 1007), L"Browse for the required Vantorix ROM.");
  EXPECT_EQ(child_text(s.window, 1001), L"&Browse");
  EXPECT_EQ(launcher_process::close(s), 0u);

  const auto missing = harness::missing_settings_keys((dir.path() / L"settings.ini").wstring());
  EXPECT_TRUE(missing.empty()) << std::string(missing.front().begin(), missing.front().end());
  EXPECT_TRUE(fs::is_directory(dir.path() / "Data"));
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
    launcher_process::Started s = launcher_process::start(dir.path());
    ASSERT_NE(s.window, nullptr) << c.name;
    std::wstring caption;
    EXPECT_EQ(launcher_process::read_and_close_box(s.process.dwProcessId, &caption), c.text) << c.name;
    EXPECT_EQ(caption, L"Vantorix: Belmorrian Edition (SNES)") << c.name;
    EXPECT_EQ(status_once_idle(s.window, c.text), c.text) << c.name;
    EXPECT_EQ(child_text(s.window, 1001), L"&Run") << c.name;
    EXPECT_EQ(launcher_process::close(s), 0u) << c.name;
  }
}

// INI text as UTF-16 units in either byte order, with or without the mark.
std::string utf16_bytes(const std::wstring& text, bool big_endian, bool mark) {
  std::string bytes = mark ? (big_endian ? "\xFE\xFF" : "\xFF\xFE") : "";
  for (wchar_t c : text) {
    bytes += char(big_endian ? c >> 8 : c & 0xFF);
    bytes += char(big_endian ? c & 0xFF : c >> 8);
  }
  return bytes;
}

std::wstring profile_value(const fs::path& ini, const wchar_t* section, const wchar_t* key) {
  wchar_t value[512];
  GetPrivateProfileStringW(section, key, L"<missing>", value, 512, ini.c_str());
  return value;
}

// The text of 8-bit bytes in the system's ANSI code page.
std::wstring in_ansi(const std::string& bytes) {
  wchar_t text[256];
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text, 256);
  return std::wstring(text, n > 0 ? n : 0);
}

// settings.ini as editors save it, with a line in the ANSI code page, and damaged: the player's
// settings are in use (no first-run Welcome), a damaged line is said in a box that names the line
// and the copy of the file, and the exit leaves every setting that was read in the file.
TEST(LauncherExe, SettingsInEveryEncodingAreKeptAndADamagedLineIsSaid) {
  const std::wstring ini = L"[General]\r\nWelcomeShown=1\r\nIntegerScale=3\r\n[Audio]\r\nVolumePercent=77\r\n"
                           L"[ROM]\r\nPath=C:\\Jeux\\caf\u00E9\\Vantorix.sfc\r\n";
  const std::string ansi_line = "[General]\r\nWelcomeShown=1\r\nIntegerScale=3\r\n[Audio]\r\nVolumePercent=77\r\n"
                                "DeviceName=R\xE9" "altek\r\n[ROM]\r\nPath=C:\\Jeux\\caf\xC3\xA9\\Vantorix.sfc\r\n";
  const struct {
    const char* name;
    std::string bytes;
    const wchar_t* box;  // the start of the box's text, or null for none
    std::wstring device;   // the DeviceName afterwards
  } cases[] = {
      {"UTF-16 BE with its mark", utf16_bytes(ini, true, true), nullptr, L""},
      {"UTF-16 LE without a mark", utf16_bytes(ini, false, false), nullptr, L""},
      {"a line in the ANSI code page among UTF-8 ones", ansi_line, nullptr, in_ansi("R\xE9" "altek")},
      {"a line of 8-bit text after the UTF-8 mark", "\xEF\xBB\xBF" + ansi_line,
       L"settings.ini was damaged: line 6 (DeviceName) could not be read and is left out", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_TRUE(write_file(dir.path() / "settings.ini", c.bytes));
    launcher_process::Started s = launcher_process::start(dir.path());
    ASSERT_NE(s.window, nullptr);
    std::wstring caption;
    if (c.box) {
      const std::wstring told = launcher_process::read_and_close_box(s.process.dwProcessId, &caption);
      EXPECT_EQ(told.rfind(c.box, 0), 0u) << std::string(told.begin(), told.end());
      EXPECT_EQ(caption, L"Vantorix: Belmorrian Edition (SNES)");
      bool copied = false;
      for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::wstring name = entry.path().filename().wstring();
        if (name.rfind(L"settings.ini.damaged-", 0) != 0) continue;
        copied = read_file(entry.path()) == c.bytes;
        EXPECT_NE(told.find(entry.path().filename().wstring()), std::wstring::npos) << "the box names the copy";
      }
      EXPECT_TRUE(copied) << "the file as it was is kept aside";
    }
    EXPECT_EQ(status_once_idle(s.window, L"Browse for the required Vantorix ROM."), L"Browse for the required Vantorix ROM.");
    EXPECT_EQ(launcher_process::find_window(s.process.dwProcessId, L"VantorixGettingStartedWindow"), nullptr)
        << "a first-run Welcome over the player's settings";
    EXPECT_EQ(launcher_process::take_box(s.process.dwProcessId, &caption), L"");
    EXPECT_EQ(launcher_process::close(s), 0u);
    const fs::path file = dir.path() / "settings.ini";
    EXPECT_EQ(read_file(file).substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(profile_value(file, L"General", L"IntegerScale"), L"3");
    EXPECT_EQ(profile_value(file, L"Audio", L"VolumePercent"), L"77");
    EXPECT_EQ(profile_value(file, L"ROM", L"Path"), L"C:\\Jeux\\caf\u00E9\\Vantorix.sfc");
    EXPECT_EQ(profile_value(file, L"Audio", L"DeviceName"), c.device);
  }
}

// The older program's files, as it wrote them through the profile functions (the system's ANSI
// code page), carried over at a first start: settings.ini holds what the functions read from
// them, a line that cannot be carried over is named in a box with the file's copy, and both files
// are copied aside before they go.
TEST(LauncherExe, TheOlderProgramsFilesAreCarriedOverInTheSystemsCodePage) {
  TempDir dir;
  const fs::path front = dir.path() / "Launcher-Frontend.ini", sound = dir.path() / "Launcher-Audio.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(L"General", L"WelcomeShown", L"1", front.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(L"ROM", L"Path", L"C:\\Spiele\\\u00DCn\u00EFc\u00F8d\u00E9 \u2013 \u0152uvre\\game.sfc",
                                         front.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(L"Audio", L"DeviceName", L"\u201EUSB\u201C \u20AC", sound.c_str()));
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, front.c_str());
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, sound.c_str());
  const std::wstring path_read = profile_value(front, L"ROM", L"Path");
  const std::wstring device_read = profile_value(sound, L"Audio", L"DeviceName");
  // A line the old file could hold but no code page reads: a NUL in it.
  std::string front_bytes = read_file(front);
  front_bytes += std::string("Source=1\0\r\n", 11);
  ASSERT_TRUE(write_file(front, front_bytes));
  const std::string sound_bytes = read_file(sound);

  launcher_process::Started s = launcher_process::start(dir.path());
  ASSERT_NE(s.window, nullptr);
  std::wstring caption;
  const std::wstring told = launcher_process::read_and_close_box(s.process.dwProcessId, &caption);
  const std::string told8(told.begin(), told.end());
  EXPECT_EQ(told.rfind(L"Launcher-Frontend.ini, the older program's settings, was carried over into settings.ini but "
                       L"for line ", 0), 0u) << told8;
  EXPECT_NE(told.find(L" (Source), which could not be read in the system's code page, " + std::to_wstring(GetACP()) +
                      L": its setting is at its default. A copy of the file is kept as "),
            std::wstring::npos) << told8;
  EXPECT_EQ(told.find(L"Launcher-Audio.ini"), std::wstring::npos) << "carried over whole";
  EXPECT_FALSE(fs::exists(front));
  EXPECT_FALSE(fs::exists(sound));
  int copies = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::wstring name = entry.path().filename().wstring();
    if (name.rfind(L"Launcher-Frontend.ini.migrated-", 0) == 0) {
      EXPECT_EQ(read_file(entry.path()), front_bytes);
      EXPECT_NE(told.find(name), std::wstring::npos) << "the box names the copy";
      ++copies;
    }
    if (name.rfind(L"Launcher-Audio.ini.migrated-", 0) == 0) {
      EXPECT_EQ(read_file(entry.path()), sound_bytes);
      ++copies;
    }
  }
  EXPECT_EQ(copies, 2);
  EXPECT_EQ(launcher_process::find_window(s.process.dwProcessId, L"VantorixGettingStartedWindow"), nullptr);
  EXPECT_EQ(launcher_process::close(s), 0u);
  const fs::path file = dir.path() / "settings.ini";
  EXPECT_EQ(profile_value(file, L"ROM", L"Path"), path_read);
  EXPECT_EQ(profile_value(file, L"Audio", L"DeviceName"), device_read);
  if (GetACP() == 1252) {
    EXPECT_EQ(path_read, L"C:\\Spiele\\\u00DCn\u00EFc\u00F8d\u00E9 \u2013 \u0152uvre\\game.sfc");
  }
}

// The player moves on from `window`: another window comes to the front and `window` is
// minimised. `elsewhere` is the other window, for the caller to destroy.
void move_on_from(HWND window, HWND* elsewhere_out) {
  HWND elsewhere = *elsewhere_out = CreateWindowExW(0, L"STATIC", L"elsewhere", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                                    0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(elsewhere, nullptr);
  ShowWindow(window, SW_MINIMIZE);
  SetForegroundWindow(elsewhere);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  ASSERT_NE(GetForegroundWindow(), window);
}

// A second copy started in the same folder brings the first to the front and ends at once,
// touching none of its files; a copy in another folder runs beside it.
TEST(LauncherExe, ASecondCopyInTheSameFolderBringsTheFirstToTheFrontAndEnds) {
  TempDir dir, other;
  ASSERT_TRUE(write_file(dir.path() / "settings.ini", "[General]\r\nWelcomeShown=1\r\n"));
  ASSERT_TRUE(write_file(other.path() / "settings.ini", "[General]\r\nWelcomeShown=1\r\n"));
  launcher_process::Started first = launcher_process::start(dir.path());
  ASSERT_NE(first.window, nullptr);
  const std::string settings = read_file(dir.path() / "settings.ini");

  // The player has moved on to another window and minimised the first.
  HWND elsewhere = nullptr;
  ASSERT_NO_FATAL_FAILURE(move_on_from(first.window, &elsewhere));

  const ULONGLONG started = GetTickCount64();
  EXPECT_EQ(launcher_process::run_to_end(dir.path(), 20000), 0u);
  EXPECT_LT(GetTickCount64() - started, 10000u);
  EXPECT_EQ(GetForegroundWindow(), first.window);
  EXPECT_FALSE(IsIconic(first.window));
  EXPECT_EQ(read_file(dir.path() / "settings.ini"), settings);
  EXPECT_TRUE(IsWindow(first.window)) << "the first copy runs on";

  launcher_process::Started beside = launcher_process::start(other.path());
  EXPECT_NE(beside.window, nullptr) << "another folder, another copy";
  if (beside.window) {
    EXPECT_EQ(launcher_process::close(beside), 0u);
  }
  launcher_process::end_if_running(beside);
  DestroyWindow(elsewhere);
  EXPECT_EQ(launcher_process::close(first), 0u);
}

// A second start through a symbolic link to the folder of a running copy brings that copy to
// the front and ends: one copy per folder, whatever the path that reaches it.
TEST(LauncherExe, ASecondStartThroughALinkToTheFolderBringsTheFirstToTheFront) {
  const fs::path base = fs::path(VANTORIX_FOLDER_LINK).make_preferred();
  const fs::path folder = base / L"folder", link = base / L"link";
  ASSERT_TRUE(fs::is_directory(link)) << "the link is made by the test's fixture (LauncherExe.AFolderAndALinkToIt)";
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
  ASSERT_TRUE(write_file(folder / "settings.ini", "[General]\r\nWelcomeShown=1\r\n"));
  ASSERT_TRUE(fs::exists(link / "settings.ini")) << "the link reaches the folder";
  launcher_process::Started first = launcher_process::start(folder);
  ASSERT_NE(first.window, nullptr);
  const std::string settings = read_file(folder / "settings.ini");

  HWND elsewhere = nullptr;
  ASSERT_NO_FATAL_FAILURE(move_on_from(first.window, &elsewhere));

  EXPECT_EQ(launcher_process::run_to_end(link, 20000), 0u) << "the second start runs on beside the first";
  EXPECT_EQ(GetForegroundWindow(), first.window);
  EXPECT_FALSE(IsIconic(first.window));
  EXPECT_EQ(read_file(folder / "settings.ini"), settings);
  EXPECT_TRUE(IsWindow(first.window)) << "the first copy runs on";
  DestroyWindow(elsewhere);
  EXPECT_EQ(launcher_process::close(first), 0u);
}

// What the run command does on a machine without a display: a first start, pictured by
// window_capture.exe, then closed by it. The Welcome window stands over the launcher's black
// picture area, so the middle of the picture is its white text box.
TEST(LauncherExe, TheRunCommandsPictureOfAFirstStartShowsTheWelcomeOverTheLauncher) {
  TempDir dir;
  launcher_process::Started s = launcher_process::start(dir.path());
  ASSERT_NE(s.window, nullptr);

  const fs::path capture = launcher_process::built().parent_path() / L"tools" / L"window_capture.exe";
  const fs::path picture = dir.path() / L"window.png";
  std::wstring command = L"\"" + capture.wstring() + L"\" Launcher \"" + picture.wstring() + L"\" --close";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION tool = {};
  ASSERT_TRUE(CreateProcessW(capture.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &tool))
      << capture.string();
  DWORD code = 99;
  if (WaitForSingleObject(tool.hProcess, 90000) == WAIT_OBJECT_0) GetExitCodeProcess(tool.hProcess, &code);
  CloseHandle(tool.hThread);
  CloseHandle(tool.hProcess);
  EXPECT_EQ(code, 0u) << "window_capture's exit code";
  DWORD launcher_code = 99;
  if (WaitForSingleObject(s.process.hProcess, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(s.process.hProcess, &launcher_code);
  EXPECT_EQ(launcher_code, 0u) << "closed by the capture";
  launcher_process::end_if_running(s);

  const std::string png = read_file(picture);
  uint32_t width = 0, height = 0;
  int blocks = 0;
  const std::vector<uint32_t> pixels =
      png_read::read_back(std::vector<uint8_t>(png.begin(), png.end()), &width, &height, &blocks);
  ASSERT_GE(width, 200u);
  ASSERT_GE(height, 200u);
  int white = 0, total = 0;
  for (uint32_t y = height / 2 - 40; y < height / 2 + 40; ++y) {
    for (uint32_t x = width / 2 - 40; x < width / 2 + 40; ++x, ++total) white += pixels[y * width + x] == 0xFFFFFFu;
  }
  EXPECT_GT(white, total * 9 / 10) << "the middle of the picture is not the Welcome window's text";
}

}  // namespace
