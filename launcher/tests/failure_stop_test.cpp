// The fail-closed stop of a game whose core failed while playing, and the per-frame mirror of
// the game's options, with a game from the synthetic cartridge on fake surfaces: the launcher
// layout back, the failure log in Logs, the status line, the report in the Information window,
// and the options written to settings.ini.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "harness/window_harness.h"
#include "host/game_host.h"
#include "host/host_player_files.h"
#include "launcher/frontend.h"
#include "launcher/info_texts.h"
#include "launcher/info_windows.h"
#include "launcher/presentation.h"
#include "platform/file_faults.h"
#include "testing/fake_surfaces.h"
#include "testing/synthetic_cartridge.h"

namespace {

using harness::control;
using harness::run_until;
using harness::text_of;

// Loads a synthetic cartridge whose faked code spins until a test sets g_fail_now, then checks
// what the launcher shows and writes. start_playing brings the game to a few finished frames and
// fail_and_wait triggers the stop and waits for the pause, so tests call them in that order. The
// globals g_fail_now and g_fail_the_log carry the test's wishes into the faked core, and SetUp
// clears them for each test. Other tests leave the core spinning and watch settings.ini or the
// Data folder while frames pass.
constexpr ContextKey kPowerOn = fake_key(1, 1, 1, 0x00, 0x8000);
constexpr ContextKey kSpin = fake_key(1, 1, 1, 0x00, 0x8001);
constexpr UINT kToolbarShown[] = {1001, 1003, 1018, 1004, 1005, 1090, 1091, 1012, 1020, 1022, 1092, 1007};

// The game spins until the test lets it run into an address outside every surface; the next
// file opened for writing then fails when asked (the failure log's).
int g_fail_now = 0;
// Must be set before g_fail_now, because spin_or_fail looks at it only on the run that fails.
int g_fail_the_log = 0;
int spin_or_fail(StaticCore* core) {
  if (!g_fail_now) return fake_spin(core);
  // Faults are armed by call number: after 7 opens so far, the 8th is made to fail. This hits the
  // log only as long as the log is the next file opened.
  if (g_fail_the_log) file_faults_arm(kFileFaultOpen, file_faults_calls(kFileFaultOpen) + 1);
  // Cleared at once so that a later failing run does not arm a second fault.
  g_fail_the_log = 0;
  return fake_retire(core, 0x9000);
}
// Continues at 0x8001, the address in kSpin, so the game goes from power-on straight into the
// spin.
int power_on(StaticCore* core) { return fake_retire(core, 0x8001); }

// Gives 0 without a host, so waits for a frame count can poll it before a game is installed.
uint64_t frames() { return current_host ? host_frame_number(current_host) : 0; }

std::wstring w(const char16_t* text) { return std::wstring(text, text + std::char_traits<char16_t>::length(text)); }

std::vector<std::filesystem::path> logs_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  // A missing folder, or a plain file of that name, gives an empty list; the overload with an
  // error code keeps the check from throwing.
  if (!std::filesystem::is_directory(folder, error)) return found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(entry.path());
  return found;
}

std::string read_all(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FailureStop : public harness::FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    // Clears the surfaces of an earlier test before this test's two cases are registered.
    fake_surfaces_reset();
    fake_case(kFakeRomWide, kPowerOn, power_on, 4);
    fake_case(kFakeRomWide, kSpin, spin_or_fail, 4);
    g_fail_now = g_fail_the_log = 0;
  }
  void TearDown() override {
    // Disarms a fault that was never reached, so it cannot hit a file opened during the base
    // class's teardown.
    file_faults_reset();
    FrontendTest::TearDown();
  }
  void start_playing(const std::string& settings = "") {
    const std::vector<uint8_t> image = synthetic_cartridge();
    // The extra settings land under [General] unless they open a section of their own. Both files
    // have to exist before start() runs.
    write("settings.ini", "[General]\r\nWelcomeShown=1\r\n" + settings);
    write("Rom\\game.sfc", std::string(image.begin(), image.end()));
    ASSERT_EQ(start(), 1);
    harness::click_now(harness::control(1001));
    harness::pump();
    // Loading runs on its own thread, so current_host is looked at only once the load has ended
    // and the thread is gone.
    ASSERT_TRUE(run_until([] { return rom_load_active() == 0 && !g_loader_thread; }, 10000));
    ASSERT_NE(current_host, nullptr) << text_of(control(1007));
    // Three frames show that the core really runs, not merely that a host was installed.
    ASSERT_TRUE(run_until([] { return frames() >= 3; }, 5000));
    ASSERT_EQ(game_paused, 0u);
  }
  void fail_and_wait() {
    g_fail_now = 1;
    ASSERT_TRUE(run_until([] { return game_paused == 1; }, 5000));
    // The pause flag can be set while messages are still queued; pumping handles them before the
    // tests look at windows and texts.
    harness::pump();
  }
};

TEST_F(FailureStop, APlayingGameStopsIntoTheLauncherWithItsLogAndReport) {
  start_playing("FullScreenOnPlay=1\r\n");
  ASSERT_EQ(play_layout_active, 1u);
  ASSERT_EQ(borderless_active, 1u);
  // A key is held down across the failure so that the later zero reading proves the stop released
  // it.
  keypad_press(&g_keypad, 0x0800, 0, 0);  // Up held
  ASSERT_NE(keypad_read(&g_keypad), 0);
  fail_and_wait();

  EXPECT_EQ(play_layout_active, 0u) << "launcher layout back";
  EXPECT_EQ(borderless_active, 0u);
  EXPECT_EQ(GetMenu(g_main_window), g_main_menu);
  for (UINT id : kToolbarShown) EXPECT_TRUE(harness::visible(control(id))) << id;
  EXPECT_TRUE(harness::enabled(control(1018))) << "Reset can be reached";
  EXPECT_EQ(keypad_read(&g_keypad), 0);
  EXPECT_EQ(g_gamepad_word, 0);
  ASSERT_NE(current_host, nullptr) << "the game stays installed";

  const auto logs = logs_in(dir.path() / "Logs");
  ASSERT_EQ(logs.size(), 1u);
  const std::string name = logs[0].filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(Static-Core-Failure-\d{8}-\d{6}-\d{3}\.txt)"))) << name;
  const std::string log = read_all(logs[0]);
  // rfind with position 0 can match only at the start, so this tests that the log begins with the
  // header.
  EXPECT_EQ(log.rfind("Vantorix Static Recomp - Screenshot Static-Core Log\r\n", 0), 0u) << log.substr(0, 80);
  // The line breaks on both sides make this match the whole line, so failed=10 would not pass.
  EXPECT_NE(log.find("\r\nfailed=1\r\n"), std::string::npos);

  const std::wstring log_path = path(L"Logs\\" + logs[0].filename().wstring());
  EXPECT_EQ(text_of(control(1007)), L"Static core stopped fail-closed. Diagnostic log: " + log_path);

  ASSERT_NE(g_info_window, nullptr);
  EXPECT_EQ(text_of(g_info_window), L"Static Recompilation Error");
  RECT r;
  GetWindowRect(g_info_window, &r);
  EXPECT_EQ(r.right - r.left, 860);
  EXPECT_EQ(r.bottom - r.top, 640);
  const std::string error = host_last_error(current_host);
  ASSERT_FALSE(error.empty());
  // The error is widened character by character for the comparison, which holds for plain ASCII
  // text.
  const std::wstring report = text_of(GetDlgItem(g_info_window, 5300));
  EXPECT_NE(report.find(L"Error details\r\n-------------\r\n" + std::wstring(error.begin(), error.end()) + L"\r\n"),
            std::wstring::npos)
      << std::string(report.begin(), report.end());
  EXPECT_NE(report.find(L"Diagnostic log\r\n--------------\r\n" + log_path + L"\r\n"), std::wstring::npos);
  // Pictures are saved only when this variable names a folder; the checks do not depend on them.
  if (const char* folder = std::getenv("VANTORIX_SHOTS")) {
    harness::save_png(harness::capture_client(g_info_window), std::string(folder) + "/failure-report.png");
    harness::save_png(harness::capture_client(g_main_window), std::string(folder) + "/failure-main.png");
  }

  // Reset plays on.
  g_fail_now = 0;
  harness::click_now(harness::control(1018));
  harness::pump();
  EXPECT_TRUE(run_until([] { return !game_paused && frames() >= 2; }, 5000));
}

TEST_F(FailureStop, AFileNamedLogsGivesTheTextsWithoutALog) {
  // Written before the game starts, this plain file takes the name and keeps the folder from being
  // created.
  write("Logs", "not a folder");
  start_playing();
  fail_and_wait();
  EXPECT_EQ(text_of(control(1007)), w(kFailureStatusNoLog));
  ASSERT_NE(g_info_window, nullptr);
  const std::wstring report = text_of(GetDlgItem(g_info_window, 5300));
  EXPECT_NE(report.find(L"The Logs folder or diagnostic text file could not be created. Check that this folder is "
                        L"writable, then reproduce the error."),
            std::wstring::npos);
  // The heading is searched with its line break, so the report must lack the whole log section and
  // not just the path.
  EXPECT_EQ(report.find(L"Diagnostic log\r\n"), std::wstring::npos);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "Logs"));
}

TEST_F(FailureStop, ALogThatCannotBeWrittenGivesTheTextsWithoutALog) {
  start_playing();
  g_fail_the_log = 1;
  fail_and_wait();
  EXPECT_EQ(text_of(control(1007)), w(kFailureStatusNoLog));
  ASSERT_NE(g_info_window, nullptr);
  const std::wstring report = text_of(GetDlgItem(g_info_window, 5300));
  EXPECT_NE(report.find(L"The Logs folder or diagnostic text file could not be created."), std::wstring::npos);
  EXPECT_EQ(report.find(L"Diagnostic log\r\n"), std::wstring::npos);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Logs")) << "the folder was there";
  // The folder is made but opening the file fails, so not even an empty log may remain.
  EXPECT_TRUE(logs_in(dir.path() / "Logs").empty());
}

TEST_F(FailureStop, AnOpenInformationWindowIsReplacedByTheReport) {
  start_playing();
  open_info_window(L"About Vantorix", L"about", 520, 320);
  // The old handle is kept because g_info_window will hold the report's window after the failure.
  HWND about = g_info_window;
  ASSERT_NE(about, nullptr);
  fail_and_wait();
  EXPECT_FALSE(IsWindow(about));
  ASSERT_NE(g_info_window, nullptr);
  EXPECT_EQ(text_of(g_info_window), L"Static Recompilation Error");
}

TEST_F(FailureStop, TheGamesOptionsAreMirroredIntoSettingsIniThroughTheProfileFunctions) {
  start_playing();
  const std::wstring bottom = host_get_bottom_screen(current_host) ? L"1" : L"0";
  // start_playing wrote no BottomScreen key, so the value found here was put there by the program.
  EXPECT_EQ(ini(L"General", L"BottomScreen"), bottom);
  EXPECT_EQ(ini(L"General", L"ExtraCPUDrivers"), host_get_extra_cpu_drivers(current_host) ? L"1" : L"0");
  EXPECT_EQ(ini(L"General", L"CenterScreen"), host_get_center_screen(current_host) ? L"1" : L"0");
  EXPECT_EQ(g_frontend_settings.bottom_screen_present, 1u);

  host_set_bottom_screen(current_host, bottom == L"1" ? 0 : 1);
  const uint64_t at = frames();
  // Frame at may already be under way when the option changes. Waiting for two more, say from 10
  // to 12, leaves a full frame in which the change is mirrored.
  ASSERT_TRUE(run_until([&] { return frames() >= at + 2; }, 5000));
  EXPECT_EQ(ini(L"General", L"BottomScreen"), bottom == L"1" ? L"0" : L"1");
  EXPECT_EQ(text_of(control(1007)).find(L"could not be saved"), std::wstring::npos);
}

TEST_F(FailureStop, AMissingDataFolderIsMadeAgainBeforeThePlayerFilesAreSaved) {
  start_playing();
  // A music write still running could bring the folder back or hold a file in it, so the writer
  // must be finished before the folder is removed.
  ASSERT_TRUE(run_until([] { return host_join_music_writer(current_host, 0) && !current_host->music_writer; }, 5000));
  std::filesystem::remove_all(dir.path() / "Data");
  ASSERT_FALSE(std::filesystem::exists(dir.path() / "Data"));
  // Flipping all eight bits gives a different byte whatever it held, so the record surely counts
  // as changed and a new save is due.
  current_host->music_committed[8] ^= 0xFF;  // the game's music record changed since it was written
  EXPECT_TRUE(run_until([this] { return std::filesystem::is_regular_file(dir.path() / "Data" / "music-state.dat"); },
                        5000));
  EXPECT_EQ(text_of(control(1007)).find(L"could not be saved"), std::wstring::npos);
}

}  // namespace
