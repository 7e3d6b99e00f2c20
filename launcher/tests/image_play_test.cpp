// Launcher.exe on the image that it was built from, as a player starts it: the image in Rom is
// found at start-up, verified, installed and played for ten seconds, its picture lit; a stop
// fail-closed must say itself in the status line, the diagnostic log and the Information window,
// and a refusal in a box fails. The window is saved in the build folder,
// whatever happened. Without an image (no VANTORIX_PLAY_IMAGE) the same check runs on the
// synthetic cartridge, on programs built over its digest (VANTORIX_PLAY_STOPS, _PLAYS).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness/window_harness.h"
#include "launcher_process.h"
#include "testing/synthetic_cartridge.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using launcher_process::child_text;
using launcher_process::window_text;

constexpr int kStatus = 1007;
constexpr int kReport = 5300;
const std::wstring kProduct = L"Vantorix: Belmorrian Edition (SNES)";
const std::wstring kStopped = L"Static core stopped fail-closed. Diagnostic log: ";

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The value of "key=" in the log, up to its line's end.
std::string log_field(const std::string& log, const std::string& key) {
  const size_t at = log.find("\r\n" + key + "=");
  if (at == std::string::npos) return "<none>";
  const size_t from = at + key.size() + 3;
  return log.substr(from, log.find("\r\n", from) - from);
}

std::vector<fs::path> logs_in(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code error;
  if (fs::is_directory(folder, error))
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path());
  return found;
}

enum class Outcome { Pending, Refused, Playing, Stopped, Ended };

struct Watch {
  DWORD process;
  HWND window;
  std::wstring box, caption;

  bool ended(HANDLE handle) const { return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0; }
  HWND info() const { return launcher_process::find_window(process, nullptr, L"Static Recompilation Error"); }

  Outcome now(HANDLE handle) {
    if (ended(handle)) return Outcome::Ended;
    if (child_text(window, kStatus).rfind(kStopped, 0) == 0 || info()) return Outcome::Stopped;
    box = launcher_process::take_box(process, &caption);
    if (!box.empty()) return Outcome::Refused;
    if (window_text(window).rfind(kProduct + L" - ", 0) == 0) return Outcome::Playing;
    return Outcome::Pending;
  }
};

// The frames per second that the playing title shows ("... - 59.9 FPS").
double title_fps(HWND window) {
  const std::wstring title = window_text(window);
  return std::wcstod(title.c_str() + std::min(title.size(), kProduct.size() + 3), nullptr);
}

// The stop says itself everywhere: the status line names the log, the log holds the failure and
// its reason, and the Information window reports both.
void expect_a_said_stop(const Watch& w, const fs::path& folder) {
  const std::wstring status = child_text(w.window, kStatus);
  ASSERT_EQ(status.rfind(kStopped, 0), 0u) << narrow(status);
  const std::wstring log_path = status.substr(kStopped.size());
  const auto logs = logs_in(folder / "Logs");
  ASSERT_EQ(logs.size(), 1u) << "one diagnostic log in Logs";
  std::error_code error;
  EXPECT_TRUE(fs::equivalent(fs::path(log_path), logs[0], error)) << narrow(log_path);
  const std::string log = read_all(logs[0]);
  EXPECT_EQ(log.rfind("Vantorix Static Recomp - Screenshot Static-Core Log\r\n", 0), 0u) << log.substr(0, 80);
  EXPECT_EQ(log_field(log, "failed"), "1");
  const std::string reason = log_field(log, "reason");
  EXPECT_FALSE(reason.empty() || reason == "<none>") << "a stop without its reason:\n" << log;

  HWND info = nullptr;
  for (int i = 0; i < 100 && !info; ++i, Sleep(50)) info = w.info();
  ASSERT_NE(info, nullptr) << "no Information window";
  const std::wstring report = child_text(info, kReport);
  EXPECT_NE(report.find(L"Diagnostic log\r\n--------------\r\n" + log_path + L"\r\n"), std::wstring::npos)
      << narrow(report);
  EXPECT_NE(narrow(report).find(reason), std::string::npos) << "the report lacks the log's reason " << reason;
  std::printf("the game stopped fail-closed: %s\n%s", narrow(status).c_str(), log.c_str());
}

// Starts `program` on `image` in Rom and checks what happened against what the program says;
// `expected` (Pending: either) is the outcome after ten seconds of play. The pictures go to
// SHOT.png and, after a stop, SHOT-report.png in the build folder; the window's picture goes to
// `shown` too when given.
void play_and_check(const fs::path& program, const std::string& image, Outcome expected, const std::string& shot,
                    harness::Picture* shown = nullptr) {
  TempDir dir;
  // The game plays on when other tests' windows take the focus.
  ASSERT_TRUE(write_file(dir.path() / "settings.ini",
                         "[General]\r\nWelcomeShown=1\r\nAutoRunOnLoad=1\r\nShowFpsCounter=1\r\nPauseOnFocusLoss=0\r\n"));
  fs::create_directories(dir.path() / "Rom");
  ASSERT_TRUE(write_file(dir.path() / "Rom" / "game.sfc", image));

  launcher_process::Started s = launcher_process::start(dir.path(), program);
  struct Ends {
    launcher_process::Started& s;
    ~Ends() { launcher_process::end_if_running(s); }
  } ends{s};
  ASSERT_NE(s.window, nullptr) << "no Launcher window appeared";
  Watch w = {s.process.dwProcessId, s.window, L"", L""};
  Outcome outcome = Outcome::Pending;
  // Verifying and installing: a minute at most.
  for (int i = 0; i < 1200 && (outcome = w.now(s.process.hProcess)) == Outcome::Pending; ++i) Sleep(50);
  ASSERT_NE(outcome, Outcome::Pending) << "neither played, stopped nor refused; the status line: "
                                       << narrow(child_text(s.window, kStatus));
  if (outcome == Outcome::Playing) {
    // Ten seconds of play, unless it stops or the process ends first.
    const ULONGLONG start = GetTickCount64();
    while (GetTickCount64() - start < 10000 && (outcome = w.now(s.process.hProcess)) == Outcome::Playing) Sleep(100);
  }
  ASSERT_NE(outcome, Outcome::Ended) << "Launcher.exe ended by itself";
  if (expected != Outcome::Pending) {
    EXPECT_EQ(int(outcome), int(expected)) << "2: plays on, 3: stopped";
  }

  if (outcome == Outcome::Refused) {
    EXPECT_EQ(w.caption, kProduct);
    EXPECT_EQ(child_text(s.window, kStatus), w.box) << "the status line says what the box said";
    ADD_FAILURE() << "the program refuses the image it was built for: " << narrow(w.box);
  } else if (outcome == Outcome::Stopped) {
    expect_a_said_stop(w, dir.path());
  } else {
    EXPECT_EQ(child_text(s.window, kStatus), L"Vantorix is running.");
    EXPECT_GT(title_fps(s.window), 1.0) << "frames presented: " << narrow(window_text(s.window));
    EXPECT_TRUE(logs_in(dir.path() / "Logs").empty()) << "a log without a stop";
    std::printf("the game kept running for ten seconds: %s\n", narrow(window_text(s.window)).c_str());
  }
  // The pictures once the program has painted: the window, and the report of a stop beside it.
  Sleep(500);
  const std::string folder = VANTORIX_PLAY_SHOTS;
  const harness::Picture picture = harness::capture_client(s.window);
  EXPECT_TRUE(harness::save_png(picture, folder + "/" + shot + ".png")) << shot;
  if (shown) *shown = picture;
  if (HWND info = w.info()) {
    EXPECT_TRUE(harness::save_png(harness::capture_client(info), folder + "/" + shot + "-report.png")) << shot;
  }
  EXPECT_EQ(launcher_process::close(s), 0u) << "the exit code";
}

#ifdef VANTORIX_PLAY_IMAGE
// The image plays on for ten seconds with its picture lit in the window.
TEST(ImagePlay, TheImagePlaysTenSecondsWithALitPicture) {
  std::ifstream in(VANTORIX_PLAY_IMAGE, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(image.size(), 524288u) << VANTORIX_PLAY_IMAGE;
  harness::Picture shown;
  play_and_check(launcher_process::built(), image, Outcome::Playing, "game-image-play", &shown);
  ASSERT_GT(shown.width, 0) << "no picture of the window";
  const uint32_t middle = shown.at(shown.width / 2, shown.height / 2);
  EXPECT_NE(middle, 0u) << "the game's picture in the window is black (its middle pixel); game-image-play.png";
  std::printf("the picture's middle pixel: %06X\n", middle);
}
#else
// The synthetic cartridge on the program built over its digest and the fake surfaces: with no
// case it stops at its first instruction; with its power-on and a branch to itself it plays on.
TEST(ImagePlay, TheSyntheticCartridgeStopsOrPlaysOnAsItsTextsSay) {
  const std::vector<uint8_t> bytes = synthetic_cartridge();
  const std::string image(bytes.begin(), bytes.end());
  play_and_check(VANTORIX_PLAY_STOPS, image, Outcome::Stopped, "synthetic-stops");
  play_and_check(VANTORIX_PLAY_PLAYS, image, Outcome::Playing, "synthetic-plays");
}
#endif

}  // namespace
