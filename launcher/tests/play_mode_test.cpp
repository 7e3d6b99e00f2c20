// Loading, playing and resetting a game in the main window, driven with real messages: the
// refusals of wrong images with their box and status texts, the synthetic cartridge installed
// and running on the frame timer with its picture in the computed rectangle, the launcher and
// play layouts (maximised and borderless), the pause on focus loss, Reset, an unreadable timing
// database, a close during a slowed load, and the Browse dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/rom_verify.h"
#include "harness/window_harness.h"
#include "launcher/audio_settings_window.h"
#include "launcher/controls_window.h"
#include "launcher/settings_window.h"
#include "modal_script.h"
#include "host/game_host.h"
#include "host/host_player_files.h"
#include "host/host_time_trial.h"
#include "launcher/frontend.h"
#include "launcher/launcher_seams.h"
#include "launcher/main_window.h"
#include "launcher/picture_area.h"
#include "launcher/presentation.h"
#include "launcher/rom_loading.h"
#include "launcher/startup.h"
#include "testing/fake_surfaces.h"
#include "testing/synthetic_cartridge.h"

namespace {

using harness::control;
using harness::message_boxes;
using harness::run_until;
using harness::text_of;

// Drives the main window through loading, play, pause, reset and close with keys, clicks and menu
// choices, and checks window state, status texts, boxes and files. The cartridge runs on scripted
// steps: the one at 0x8000 sets the backdrop and the one at 0x8001 spins. The fixture registers
// the steps, start_with writes the files and starts the launcher, and run_load pumps messages
// until the loader thread is gone. Results are read from process-wide state such as current_host
// and game_paused, so tests that need a fresh launcher per round tear the fixture down and set it
// up again.
constexpr ContextKey kPowerOn = fake_key(1, 1, 1, 0x00, 0x8000);
// The address that set_backdrop and run_past_the_budget hand to fake_retire, so it is the step
// that runs after power-on and then over and over.
constexpr ContextKey kSpin = fake_key(1, 1, 1, 0x00, 0x8001);
constexpr uint16_t kBackdrop = 0x121F;  // BGR555: red 31, green 16, blue 4
constexpr wchar_t kWrongImage[] = L"The exact 524,288-byte Vantorix (USA) NTSC ROM is required.";
constexpr wchar_t kProduct[] = L"Vantorix: Belmorrian Edition (SNES)";
constexpr wchar_t kTimeTrialSaveFailed[] =
    L"Time Trial Data save failed. The completed result is not committed; the Results page will remain locked while "
    L"saving is retried.";
constexpr wchar_t kStoppingTheLoad[] = L"Stopping the ROM load, then closing...";
// Each id must be hidden in play and visible again after Escape. 1001 is Browse/Run, 1003 Play,
// 1018 Reset, 1020 the full-screen box and 1007 the status line.
constexpr UINT kToolbarShown[] = {1001, 1003, 1018, 1004, 1005, 1090, 1091, 1012, 1020, 1022, 1092, 1007};

// The power-on instruction sets the backdrop colour and full brightness; the next one spins.
int set_backdrop(StaticCore* core) {
  // Colour 0 is selected first, then the colour goes through one port in two halves, low byte 0x1F
  // before high byte 0x12. The last write ends forced blanking at full brightness; without it the
  // picture would stay black. A refused write makes the step return 0.
  if (!bus_write8(core, 0x002121, 0) || !bus_write8(core, 0x002122, kBackdrop & 0xFF) ||
      !bus_write8(core, 0x002122, kBackdrop >> 8) || !bus_write8(core, 0x002100, 0x0F)) {
    return 0;
  }
  return fake_retire(core, 0x8001);
}

// Built from iterators, so zero bytes in the image do not end the string.
std::string bytes_of(const std::vector<uint8_t>& image) { return std::string(image.begin(), image.end()); }

// The file chosen in the Browse dialog, opened from the menu as a player opens it.
void browse_to(const std::wstring& file) {
  // The answer is queued before the menu item is chosen, because the dialog runs inside that call
  // or the pump after it and needs its answer ready.
  harness::answer_open_file({file});
  harness::choose_menu_item(1019);
  harness::pump();
  ASSERT_EQ(harness::text_of(harness::control(1006)), file);
}

// Gives 0 without a host, so a wait condition can call it before a game is installed.
uint64_t frames() { return current_host ? host_frame_number(current_host) : 0; }

// Every text the status line is given, recorded through its window procedure.
std::vector<std::wstring> g_status_texts;
// The status line's own procedure, to which recording_proc passes each message. It is set in
// start_with and must stay valid for as long as the control exists.
WNDPROC g_status_proc = nullptr;
LRESULT CALLBACK recording_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  // Recorded before the message is passed on. A text that is replaced within the same pump is
  // therefore still found by saw_status, though text_of would miss it.
  if (message == WM_SETTEXT && param) g_status_texts.emplace_back(reinterpret_cast<const wchar_t*>(param));
  return CallWindowProcW(g_status_proc, window, message, word, param);
}

// A window of another program: its own thread and message queue, shown over the game without
// taking the focus, until the object goes.
class OtherProgramWindow {
 public:
  OtherProgramWindow() {
    HANDLE shown = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, shown] {
      // Created on the new thread, because a window belongs to the thread that creates it and
      // takes its messages from that thread's queue.
      window_ = CreateWindowExW(0, L"BUTTON", L"Elsewhere", WS_POPUP, 40, 40, 200, 100, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
      // Shown on top with SWP_NOACTIVATE, so the game keeps the foreground until the test clicks
      // this window.
      if (window_) SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
      SetEvent(shown);
      MSG m;
      while (window_ && GetMessageW(&m, nullptr, 0, 0) > 0) {
        if (m.message == WM_APP) {  // the end, from the test's thread
          // DestroyWindow works only on the thread that created the window, which is why the
          // destructor posts a message instead of calling it.
          DestroyWindow(window_);
          break;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
    });
    // Waits until the thread has tried to create the window, so that window() can be read straight
    // after construction. The event is set even when creation failed, and window() is then null.
    WaitForSingleObject(shown, 5000);
    CloseHandle(shown);
  }
  ~OtherProgramWindow() {
    // Without a window the thread has already left its loop, so the join needs no message in that
    // case.
    if (window_) PostMessageW(window_, WM_APP, 0, 0);
    thread_.join();
  }
  HWND window() const { return window_; }

 private:
  std::thread thread_;
  // Written by the thread and read by the test after the event. Its initialiser runs before the
  // constructor's body starts the thread, so it cannot overwrite the handle.
  HWND window_ = nullptr;
};

// Adds the scripted cartridge and the status recorder to the launcher fixture. Its helpers use
// ASSERT, which leaves the helper alone and not the calling test, so callers check again whatever
// they depend on.
class PlayMode : public harness::FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    // The reset drops the registered steps, so it has to come before the two fake_case calls.
    fake_surfaces_reset();
    fake_case(kFakeRomWide, kPowerOn, set_backdrop, 4);
    fake_case(kFakeRomWide, kSpin, fake_spin, 4);
    g_status_texts.clear();
  }
  void TearDown() override {
    // The base goes first: while it takes the window down, the status line may still receive
    // messages, and recording_proc needs g_status_proc for them.
    FrontendTest::TearDown();
    g_status_proc = nullptr;
  }
  // Starts with the image (when given) in Rom and the extra settings lines.
  void start_with(const std::string* image, const std::string& settings = "") {
    // WelcomeShown=1 is set for every start, and the extra lines follow under [General].
    write("settings.ini", "[General]\r\nWelcomeShown=1\r\n" + settings);
    if (image) write("Rom\\game.sfc", *image);
    ASSERT_EQ(start(), 1);
    HWND status = control(1007);
    // Hooked after start, so texts set while the launcher was starting are not in g_status_texts.
    g_status_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_proc)));
  }
  // Run, then the loop until the load has ended.
  void run_load() {
    harness::click_now(harness::control(1001));
    harness::pump();
    // Both conditions are needed. Under a modal window the thread handle is already null while
    // rom_load_active is still 1, because the result has not been taken over yet.
    ASSERT_TRUE(run_until([] { return rom_load_active() == 0 && !g_loader_thread; }, 10000));
  }
  // A load over the installed game. No player can start one: with a game installed Browse, Run
  // and their menu items are disabled and F7 is refused, so the load's own entry is called; it
  // retires the game before the loader makes the next one.
  void load_over_the_game() {
    // The precondition that separates this helper from run_load: a host must be installed, or
    // there is nothing to retire.
    ASSERT_NE(current_host, nullptr);
    start_rom_load();
    harness::pump();
    ASSERT_TRUE(run_until([] { return rom_load_active() == 0 && !g_loader_thread; }, 10000));
  }
  void load_and_play() {
    run_load();
    ASSERT_NE(current_host, nullptr) << text_of(control(1007));
    // A host alone does not show that the timer drives it; five frames do.
    ASSERT_TRUE(run_until([] { return frames() >= 5; }, 5000)) << frames();
  }
  // Escape, as a player leaves play for the launcher, whose buttons and menu play hides.
  static void back_to_launcher() {
    harness::press_keys({VK_ESCAPE});
    harness::pump();
    // Escape toggles, so this helper belongs after play has begun. Called while paused it would
    // resume the game, and this check would fail.
    ASSERT_EQ(game_paused, 1u);
  }
  // Compares whole texts and looks at all of them since the last clear, not just the one now
  // shown.
  bool saw_status(const std::wstring& text) const {
    for (const auto& t : g_status_texts)
      if (t == text) return true;
    return false;
  }
};

// Each case overwrites the same file and runs it again in one launcher, which also shows that a
// refusal leaves the window ready for the next attempt.
TEST_F(PlayMode, ImagesOfTheWrongSizeAreRefusedWithTheBoxAndTheStatusLine) {
  const std::vector<uint8_t> image = synthetic_cartridge();
  const std::string exact = bytes_of(image);
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The right size is 524,288 bytes. The first two rows miss it by one on either side, and the
  // third begins with a complete valid image, so a loader that read just the expected length and
  // ignored the rest would wrongly accept it.
  const Case cases[] = {
      {"524,287 bytes", exact.substr(0, 524287)},
      {"524,289 bytes", std::string(524289, '\x5A')},
      {"the image and one byte more", exact + '\0'},
  };
  write("settings.ini", "[General]\r\nWelcomeShown=1\r\n");
  // An empty file is enough for the launcher to find an image at start and label the button Run;
  // its contents are replaced before each load.
  write("Rom\\game.sfc", "");
  ASSERT_EQ(start(), 1);
  for (const Case& c : cases) {
    write("Rom\\game.sfc", c.bytes);
    // The count of 1 below is per case, so boxes from the case before must go first.
    harness::clear_message_boxes();
    run_load();
    ASSERT_EQ(message_boxes().size(), 1u) << c.name;
    EXPECT_EQ(message_boxes()[0].text, kWrongImage) << c.name;
    EXPECT_EQ(message_boxes()[0].caption, kProduct) << c.name;
    EXPECT_EQ(message_boxes()[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR)) << c.name;
    EXPECT_EQ(message_boxes()[0].owner, g_main_window) << c.name;
    EXPECT_EQ(text_of(control(1007)), kWrongImage) << c.name;
    EXPECT_EQ(current_host, nullptr) << c.name;
    EXPECT_EQ(game_paused, 1u) << c.name;
    EXPECT_EQ(text_of(control(1006)), path(L"Rom\\game.sfc")) << c.name << ": kept for Run";
    EXPECT_EQ(text_of(control(1001)), L"&Run") << c.name;
    EXPECT_TRUE(harness::enabled(control(1001))) << c.name << ": the window stays usable";
  }
}

TEST_F(PlayMode, AnotherCartridgeGetsTheVerificationTextAndAMissingFileItsOwn) {
  // An image made with another argument passes the size check and reaches the verification of its
  // contents.
  const std::vector<uint8_t> other = synthetic_cartridge(2);
  char expected[256] = "";
  // The expected text comes from the verifier itself. The test thus pins down that the reason
  // reaches the box and the status line unchanged, and does not repeat its wording.
  ASSERT_EQ(rom_verify_image(other.data(), other.size(), nullptr, expected, sizeof expected), 0);
  const std::string bytes = bytes_of(other);
  start_with(&bytes);
  run_load();
  const std::wstring reason(expected, expected + strlen(expected));
  ASSERT_EQ(message_boxes().size(), 1u);
  EXPECT_EQ(message_boxes()[0].text, reason);
  EXPECT_EQ(text_of(control(1007)), reason);
  EXPECT_EQ(current_host, nullptr);

  harness::clear_message_boxes();
  // The file has to exist while it is being chosen; it is removed afterwards so that the open in
  // the loader is what fails.
  write("Rom\\missing.sfc", "");
  browse_to(path(L"Rom\\missing.sfc"));
  std::filesystem::remove(dir.path() / "Rom" / "missing.sfc");  // gone after the choice
  run_load();
  ASSERT_EQ(message_boxes().size(), 1u);
  EXPECT_EQ(message_boxes()[0].text, L"Unable to open the selected ROM file.");
  EXPECT_EQ(text_of(control(1007)), L"Unable to open the selected ROM file.");
  EXPECT_TRUE(saw_status(L"Loading and verifying the exact Vantorix ROM..."));
  EXPECT_EQ(text_of(control(1006)), path(L"Rom\\missing.sfc"));
}

TEST_F(PlayMode, TheSyntheticCartridgeInstallsPlaysMaximisedAndPaintsItsPicture) {
  const std::string image = bytes_of(synthetic_cartridge());
  // IntegerScale=2 fixes the picture at 512 wide, so its edges can be computed exactly for the
  // pixel checks.
  start_with(&image, "IntegerScale=2\r\n");
  load_and_play();
  EXPECT_EQ(game_paused, 0u);
  EXPECT_EQ(GetMenu(g_main_window), nullptr) << "menu detached";
  for (UINT id : kToolbarShown) EXPECT_FALSE(harness::visible(control(id))) << id;
  EXPECT_TRUE(IsZoomed(g_main_window));
  EXPECT_EQ(play_layout_active, 1u);
  EXPECT_EQ(text_of(g_main_window), kProduct);
  // Which of the two texts appears depends on whether sound output is enabled, so either is
  // accepted.
  EXPECT_TRUE(saw_status(L"Vantorix is running.") ||
              saw_status(L"Running generated static code. Audio output is disabled in Audio Settings."));
  EXPECT_TRUE(message_boxes().empty());

  // Frames follow the timer: about 60 a second, never a burst.
  const uint64_t before = frames();
  // 30 frames at about 16.6 ms take some 500 ms. The bound of 400 leaves room for timer jitter and
  // still catches frames that run back to back to make up for lost time.
  const ULONGLONG started = GetTickCount64();
  ASSERT_TRUE(run_until([&] { return frames() >= before + 30; }, 5000));
  const ULONGLONG took = GetTickCount64() - started;
  EXPECT_GE(took, 400u) << "30 frames at 60 Hz take half a second";
  EXPECT_GT(g_fps_stats.presented_count, 0u);

  // The pixel in row 128 and column 128 of a 256-wide buffer. The mask drops the top byte, because
  // the captured pixels are compared as plain RRGGBB values.
  const uint32_t colour = host_framebuffer(current_host)[128 * 256 + 128] & 0xFFFFFFu;
  EXPECT_NE(colour, 0u) << "the scripted backdrop";
  const harness::Picture shot = harness::capture_client(g_main_window);
  ASSERT_FALSE(shot.pixels.empty());
  // Pictures are written when the environment variable names a folder; the checks do not depend on
  // it.
  if (const char* folder = std::getenv("VANTORIX_SHOTS")) harness::save_png(shot, std::string(folder) + "/play-mode.png");
  Rect32 r;
  // The expected place comes from the same function the geometry tests pin down, with play at 1
  // and scale 2, applied to the client size that was captured.
  ASSERT_EQ(picture_rect(shot.width, shot.height, 1, 2, 256, &r), 1);
  EXPECT_EQ(r.right - r.left, 512);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  EXPECT_EQ(shot.at(cx, cy), colour);
  EXPECT_EQ(shot.at(r.left + 1, r.top + 1), colour);
  EXPECT_EQ(shot.at(r.right - 2, r.bottom - 2), colour);
  // The right and bottom edges are exclusive: right - 2 is still inside the picture, and right + 1
  // is the second pixel outside it.
  EXPECT_EQ(shot.at(r.left - 2, cy), 0u) << "black beside the picture";
  EXPECT_EQ(shot.at(r.right + 1, cy), 0u);
  // With less than two rows above the picture, the sample would lie outside the capture.
  if (r.top >= 2) {
    EXPECT_EQ(shot.at(cx, r.top - 2), 0u) << "black above the picture";
  }

  // Escape: back to launcher mode and the normal window.
  harness::press_keys({VK_ESCAPE});
  harness::pump();
  EXPECT_EQ(game_paused, 1u);
  EXPECT_EQ(play_layout_active, 0u);
  EXPECT_EQ(GetMenu(g_main_window), g_main_menu);
  for (UINT id : kToolbarShown) EXPECT_TRUE(harness::visible(control(id))) << id;
  EXPECT_FALSE(IsZoomed(g_main_window));
  EXPECT_EQ(text_of(g_main_window), L"Launcher");
  EXPECT_EQ(text_of(control(1007)), L"Paused. Choose Play or press Escape to continue.");
  EXPECT_EQ(GetForegroundWindow(), g_main_window);
  EXPECT_EQ(GetFocus(), control(1003)) << "Escape puts the focus on Play at once";
  const uint64_t paused_at = frames();
  // The condition never holds, so this simply pumps messages for 200 ms, time enough for about 12
  // frames if the timer still ran the game.
  run_until([] { return false; }, 200);
  EXPECT_EQ(frames(), paused_at) << "no frame runs while paused";

  // The launcher layout draws the picture below the toolbar.
  const harness::Picture launcher = harness::capture_client(g_main_window);
  if (const char* folder = std::getenv("VANTORIX_SHOTS")) harness::save_png(launcher, std::string(folder) + "/launcher-mode.png");
  // Play is now 0, so the rectangle is centred in the area that starts at 80.
  ASSERT_EQ(picture_rect(launcher.width, launcher.height, 0, 2, 256, &r), 1);
  EXPECT_EQ(launcher.at((r.left + r.right) / 2, (r.top + r.bottom) / 2), colour);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // A COLORREF keeps red in its low byte, so the parts are put back together as RRGGBB to match
  // the captured pixel.
  EXPECT_EQ(launcher.at(4, 4), static_cast<uint32_t>(GetRValue(face)) << 16 | GetGValue(face) << 8 | GetBValue(face))
      << "the toolbar's band again";
}

// Entering borderless play changes the style, the extended style and the rectangle. All three are
// noted before Play and must be the same after Escape, since a leftover in any of them would
// change the launcher's frame.
TEST_F(PlayMode, FullScreenCoversTheMonitorWithAPopupAndEscapeRestoresTheWindow) {
  const std::string image = bytes_of(synthetic_cartridge());
  start_with(&image, "FullScreenOnPlay=1\r\n");
  ASSERT_EQ(harness::check_state(control(1020)), BST_CHECKED);
  const LONG style = harness::style_of(g_main_window);
  const LONG ex_style = harness::ex_style_of(g_main_window);
  RECT before;
  GetWindowRect(g_main_window, &before);
  load_and_play();
  EXPECT_EQ(borderless_active, 1u);
  // Masked to three bits, the style must be WS_POPUP alone: the caption and the sizing frame have
  // to be gone, not just covered.
  EXPECT_EQ(static_cast<DWORD>(harness::style_of(g_main_window)) & (WS_POPUP | WS_CAPTION | WS_THICKFRAME),
            static_cast<DWORD>(WS_POPUP));
  EXPECT_EQ(harness::ex_style_of(g_main_window) & WS_EX_WINDOWEDGE, 0);
  RECT full;
  GetWindowRect(g_main_window, &full);
  // The expected rectangle is that of a 1280 x 1024 screen with its origin at 0,0, which this test
  // requires.
  EXPECT_EQ(full.left, 0);
  EXPECT_EQ(full.top, 0);
  EXPECT_EQ(full.right, 1280);
  EXPECT_EQ(full.bottom, 1024);
  const harness::Picture shot = harness::capture_client(g_main_window);
  if (const char* folder = std::getenv("VANTORIX_SHOTS")) harness::save_png(shot, std::string(folder) + "/full-screen.png");
  EXPECT_EQ(shot.width, 1280);

  harness::press_keys({VK_ESCAPE});
  harness::pump();
  EXPECT_EQ(borderless_active, 0u);
  EXPECT_EQ(GetFocus(), control(1003)) << "Escape puts the focus on Play at once";
  EXPECT_EQ(harness::style_of(g_main_window), style);
  EXPECT_EQ(harness::ex_style_of(g_main_window), ex_style);
  RECT after;
  GetWindowRect(g_main_window, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);

  // Play again: the same popup.
  harness::click_now(harness::control(1003));
  // A second entry has to work from the restored window, so whatever Escape cleared must be set up
  // again by Play.
  harness::pump();
  EXPECT_EQ(borderless_active, 1u);
  EXPECT_EQ(game_paused, 0u);
}

// Each row runs a complete launcher. The three switches are combined because leaving play has to
// restore a different window for each: normal or maximised, reached from maximised or borderless
// play.
TEST_F(PlayMode, FocusLossPausesOnlyWithPauseOnFocusLoss) {
  const struct {
    int pause;
    int full_screen;
    int maximised;  // the launcher's window maximised before Play
  } rows[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.pause ? "PauseOnFocusLoss" : "no pause") +
                 (row.full_screen ? ", full screen" : ", maximised") + (row.maximised ? ", from a maximised window" : ""));
    const std::string image = bytes_of(synthetic_cartridge());
    start_with(&image, std::string(row.pause ? "PauseOnFocusLoss=1\r\n" : "") +
                           (row.full_screen ? "FullScreenOnPlay=1\r\n" : ""));
    if (row.maximised) {
      harness::click_maximise_box(g_main_window);
      ASSERT_TRUE(IsZoomed(g_main_window));
    }
    RECT before;
    // Taken before the load, because Play itself resizes the window; this is the rectangle the
    // pause has to bring back.
    GetWindowRect(g_main_window, &before);
    load_and_play();
    ASSERT_EQ(borderless_active, static_cast<uint32_t>(row.full_screen));
    // Stands for a button held at the moment the focus goes. Without a held bit, the check that
    // the keypad is cleared would pass even if nothing cleared it.
    g_keypad.held = 0x0080;
    // Another program's window shows over the game without taking the focus; the player clicks it.
    OtherProgramWindow other;
    HWND elsewhere = other.window();
    ASSERT_NE(elsewhere, nullptr);
    // Preconditions for the click: the other window is visible, yet the launcher is still in front
    // and playing. Otherwise the pause could have come from showing the window.
    ASSERT_EQ(GetForegroundWindow(), g_main_window);
    ASSERT_EQ(game_paused, 0u);
    harness::click(elsewhere);
    EXPECT_TRUE(run_until([] { return g_keypad.held == 0; }, 3000)) << "the launcher loses the focus";
    // A fixed settling time, so that the rows without a pause would also notice one that arrives
    // late.
    run_until([] { return false; }, 300);  // whatever the loss sets off, taken to its end
    EXPECT_EQ(g_keypad.held, 0u) << "the keyboard state is cleared either way";
    EXPECT_EQ(game_paused, static_cast<uint32_t>(row.pause));
    EXPECT_EQ(saw_status(L"Paused because the launcher lost keyboard focus."), row.pause == 1);
    // Restoring the launcher layout must not pull the launcher back in front of the window the
    // player has just chosen.
    EXPECT_EQ(GetForegroundWindow(), elsewhere) << "the clicked window keeps the foreground";
    if (row.pause) {
      EXPECT_EQ(play_layout_active, 0u) << "the launcher layout is back";
      EXPECT_EQ(borderless_active, 0u);
      // A launcher that was maximised before Play returns maximised, and any other returns to a
      // normal window.
      EXPECT_EQ(IsZoomed(g_main_window) != 0, row.maximised == 1);
      RECT after;
      GetWindowRect(g_main_window, &after);
      EXPECT_TRUE(EqualRect(&after, &before)) << "the window as it was before Play: " << after.left << "," << after.top
                                              << " " << after.right << "," << after.bottom;
      if (const char* folder = std::getenv("VANTORIX_SHOTS")) {
        // A maximised window reaches past the screen, whose copy then fails: its client area.
        harness::save_png(row.maximised ? harness::capture_client(g_main_window) : harness::capture_screen_of(g_main_window),
                          std::string(folder) + "/focus-loss-pause" + (row.full_screen ? "-full" : "") +
                              (row.maximised ? "-maximised" : "") + ".png");
      }
      // The player clicks the launcher's picture area: the Play button has the focus.
      harness::click(g_main_window);
      EXPECT_TRUE(run_until([] { return GetForegroundWindow() == g_main_window; }, 3000));
      harness::pump();
      EXPECT_EQ(GetForegroundWindow(), g_main_window);
      EXPECT_EQ(GetFocus(), control(1003)) << "the Play button holds the focus";
    }
    // Repeats PlayMode::SetUp step by step between rows: the base is torn down and rebuilt, then
    // the scripted steps are registered again and the recorded texts cleared, so no status text
    // carries over.
    FrontendTest::TearDown();
    FrontendTest::SetUp();
    fake_surfaces_reset();
    fake_case(kFakeRomWide, kPowerOn, set_backdrop, 4);
    fake_case(kFakeRomWide, kSpin, fake_spin, 4);
    g_status_texts.clear();
  }
}

TEST_F(PlayMode, ResetReturnsToPowerOnAndPlaysAgain) {
  const std::string image = bytes_of(synthetic_cartridge());
  start_with(&image);
  load_and_play();
  // At least 20 frames first, so that the check for fewer than 20 after the reset proves that the
  // count began again.
  ASSERT_TRUE(run_until([] { return frames() >= 20; }, 5000));
  // Kept to show that Reset reuses the installed host rather than creating a second one.
  GameHost* host = current_host;
  back_to_launcher();
  g_status_texts.clear();
  harness::click_now(control(1018));
  EXPECT_EQ(current_host, host) << "the same host";
  EXPECT_TRUE(saw_status(L"ROM returned to the real cold-reset frame."));
  EXPECT_LT(frames(), 20u) << "from power-on";
  EXPECT_EQ(game_paused, 0u);
  // The counter must forget the old run. The value 0xFFFFFFFF stands for no frame presented yet,
  // since 0 would be a valid frame number.
  EXPECT_EQ(g_fps_stats.presented_count, 0u);
  EXPECT_EQ(g_fps_stats.last_presented_frame, 0xFFFFFFFFu);
  ASSERT_TRUE(run_until([] { return frames() >= 5; }, 5000));
  EXPECT_TRUE(message_boxes().empty());
}

// Checks the order inside a replace: the old game's data is written first, and the new host is
// created after that. Reversed, the new game would start from a file without the last result.
TEST_F(PlayMode, ASecondLoadRetiresTheGameWithItsSavesAndPlaysTheNewOne) {
  const std::string image = bytes_of(synthetic_cartridge());
  start_with(&image);
  load_and_play();
  // 60 frames here against fewer than 30 afterwards separate the old game's count from the new
  // one's.
  ASSERT_TRUE(run_until([] { return frames() >= 60; }, 5000));
  // A finished time trial not yet written: the retire writes it before the next game is made.
  current_host->time_trials.needs_save = 1;
  // The next attempt is put at the largest time there is, so the per-frame retry cannot write the
  // file. If it appears, the retire wrote it.
  g_time_trial_retry.next_attempt_ms = ~0ull;
  const std::filesystem::path trials = dir.path() / "Data" / "time-trial.dat";
  std::filesystem::remove(trials);
  bool written_first = false;
  // Runs just before a host is made and notes whether the file exists at that moment. It captures
  // a local by reference, so the hook is cleared again before the test ends.
  harness::before_host_create([&] { written_first = std::filesystem::exists(trials); });
  g_status_texts.clear();
  load_over_the_game();
  harness::before_host_create(nullptr);
  EXPECT_TRUE(written_first) << "the old game's last save comes before the new game";
  ASSERT_NE(current_host, nullptr) << text_of(control(1007));
  EXPECT_LT(frames(), 30u) << "a new game from power-on";
  EXPECT_TRUE(message_boxes().empty());
  const uint64_t at = frames();
  ASSERT_TRUE(run_until([&] { return frames() >= at + 5; }, 5000)) << "the new game plays";
  EXPECT_EQ(game_paused, 0u);
}

// Each row arms one failure for the next load, runs it, and checks the box, the status line, the
// focus and the freed state. An empty box text means that no box may appear, and an empty status
// means that the line must keep its text.
TEST_F(PlayMode, EveryRowOfTheLoadFailureTableThroughTheSeams) {
  const std::string image = bytes_of(synthetic_cartridge());
  start_with(&image);
  struct Row {
    const char* what;
    std::function<void()> arrange;
    std::wstring box;     // none when empty
    std::wstring status;  // unchanged when empty
  };
  const Row rows[] = {
      {"no memory for the path", [] { harness::fail_next_loader_alloc(kLoaderAllocPath); },
       L"Not enough memory to start the loader.", L""},
      {"no memory for the request", [] { harness::fail_next_loader_alloc(kLoaderAllocRequest); },
       L"Not enough memory to start the loader.", L""},
      {"thread not created", [] { harness::fail_next_loader_thread(); }, L"", L"Unable to create the loader thread."},
      {"no memory for the image", [] { harness::fail_next_loader_alloc(kLoaderAllocImage); },
       L"Not enough memory to load the ROM.", L"Not enough memory to load the ROM."},
      {"host creation failed without a reason", [] { harness::fail_next_host_create(""); },
       L"The static recompilation could not be started.", L"Run failed."},
      {"host creation failed with its reason", [] { harness::fail_next_host_create("Checksum refused."); },
       L"Checksum refused.", L"Checksum refused."},
      {"no result", [] { harness::fail_next_loader_alloc(kLoaderAllocResult); }, L"",
       L"The loader ended without a result."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    harness::clear_message_boxes();
    SetFocus(control(1003));
    // A known text to start from, so that "unchanged" can be checked.
    set_status(L"Before.");
    row.arrange();
    run_load();
    const std::wstring status = row.status.empty() ? L"Before." : row.status;
    EXPECT_EQ(text_of(control(1007)), status);
    if (row.box.empty()) {
      EXPECT_TRUE(message_boxes().empty());
    } else {
      ASSERT_EQ(message_boxes().size(), 1u);
      EXPECT_EQ(message_boxes()[0].text, row.box);
      EXPECT_EQ(message_boxes()[0].caption, kProduct);
      EXPECT_EQ(message_boxes()[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
      // The recorded call carries the status text and the Browse button's state as they were when
      // the box opened. The box blocks until it is answered, so both must already be right behind
      // it.
      EXPECT_EQ(message_boxes()[0].status, status) << "the status line is set before the box";
      EXPECT_TRUE(message_boxes()[0].browse_enabled) << "and the toolbar";
    }
    EXPECT_EQ(current_host, nullptr);
    EXPECT_EQ(rom_load_active(), 0);
    EXPECT_TRUE(harness::enabled(control(1001)));
    // The two rows with an empty status are left out; they fail before a load is under way.
    if (!row.status.empty()) {
      EXPECT_EQ(GetFocus(), control(1001)) << "the focus goes back to Browse/Run";
    }
  }
  // After them all the same path still loads.
  load_and_play();
}

// Counts past the frame's instruction budget in one step.
int run_past_the_budget(StaticCore* core) {
  // A single step moves the counter by the full budget, so the limit is reached at once and the
  // test need not execute that many instructions.
  core->instructions += 50000000;
  return fake_retire(core, 0x8001);
}

TEST_F(PlayMode, AFrameThatDoesNotEndStopsWithTheBudgetText) {
  // Registered over the spin step from SetUp. The power-on step stays as it was, so the load
  // succeeds and the failure comes in a frame.
  fake_case(kFakeRomWide, kSpin, run_past_the_budget, 4);
  const std::string image = bytes_of(synthetic_cartridge());
  start_with(&image);
  run_load();
  ASSERT_NE(current_host, nullptr);
  // Waits for both the pause and the report window, because the checks that follow read text out
  // of that window.
  ASSERT_TRUE(run_until([] { return game_paused == 1 && g_info_window; }, 10000));
  EXPECT_EQ(std::string(host_last_error(current_host)), "Frame did not end within 50,000,000 instructions.");
  const std::wstring report = text_of(GetDlgItem(g_info_window, 5300));
  EXPECT_NE(report.find(L"Error details\r\n-------------\r\nFrame did not end within 50,000,000 instructions.\r\n"),
            std::wstring::npos);
  // Compared by its beginning, since the log's path follows it.
  EXPECT_EQ(text_of(control(1007)).rfind(L"Static core stopped fail-closed. Diagnostic log: ", 0), 0u);
}

TEST_F(PlayMode, ARefusedResetIsReportedAndTheGameStaysPaused) {
  const std::string image = bytes_of(synthetic_cartridge());
  start_with(&image);
  load_and_play();
  GameHost* host = current_host;
  const struct {
    const char* reason;
    std::wstring status;
  } cases[] = {{"", L"Unable to reset the ROM."}, {"Reset refused.", L"Reset refused."}};
  // Done once, outside the loop: a refused reset leaves the game paused in the launcher layout, so
  // the Reset button is still there for the second case.
  back_to_launcher();
  for (const auto& c : cases) {
    harness::clear_message_boxes();
    // An empty reason has to fall back to a fixed status text, and a given one is shown as it is.
    // The box says the same in both cases.
    harness::fail_next_reset(c.reason);
    harness::click_now(control(1018));
    ASSERT_EQ(message_boxes().size(), 1u) << c.reason;
    EXPECT_EQ(message_boxes()[0].text, L"The ROM could not be reset.");
    EXPECT_EQ(message_boxes()[0].caption, kProduct);
    EXPECT_EQ(message_boxes()[0].status, c.status);
    EXPECT_EQ(text_of(control(1007)), c.status);
    EXPECT_EQ(current_host, host);
    EXPECT_EQ(game_paused, 1u);
    EXPECT_TRUE(harness::enabled(control(1003))) << "Play goes on from here";
  }
}

// Makes the running game's last write of music-state.dat fail: its temporary file's place is
// taken by a folder, and the live record differs from the one on disk.
void block_the_last_music_save(const std::filesystem::path& data) {
  // The background writer is joined first, polled with a wait of 0, so that no earlier write is
  // still running when the folder and the changed byte are put in place.
  ASSERT_TRUE(run_until([] { return host_join_music_writer(current_host, 0) && !current_host->music_writer; }, 5000));
  std::filesystem::create_directories(data / "music-state.dat.tmp");
  // An XOR with 0xFF changes the byte whatever it was, so the record differs from the committed
  // copy and the last save has something to write.
  current_host->music_committed[8] ^= 0xFF;
}

std::vector<std::filesystem::path> save_failure_logs(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> logs;
  // Iterating over a folder that does not exist would throw, and the folder is absent when nothing
  // has been logged, so that case returns an empty list.
  if (!std::filesystem::is_directory(folder / "Logs")) return logs;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "Logs")) {
    if (entry.path().filename().string().rfind("Save-Failure-", 0) == 0) logs.push_back(entry.path());
  }
  return logs;
}

// The box, not the status line, says it: the next status text and play mode would hide a line.
TEST_F(PlayMode, ALostLastSaveIsSaidInABoxOnReplaceAndAtExitAndLogged) {
  const std::string image = bytes_of(synthetic_cartridge());
  start_with(&image);
  load_and_play();
  block_the_last_music_save(dir.path() / "Data");
  harness::clear_message_boxes();
  // First half: the old game goes because another load replaces it. The failed save is reported
  // but must not keep the new game from starting.
  load_over_the_game();
  ASSERT_NE(current_host, nullptr) << "the next game still starts";
  std::vector<std::filesystem::path> logs = save_failure_logs(dir.path());
  ASSERT_EQ(logs.size(), 1u);
  const std::string log = read_file(logs[0]);
  // The first lines must come in exactly this order; later lines are free. Each kind of data
  // reports its own result, so one failure does not hide that the others were written or
  // unchanged.
  EXPECT_EQ(log.rfind("Vantorix Last Save Failure Log\r\nwhen=replace\r\ntime_trial=written\r\n"
                      "player_settings=unchanged\r\nplayer_settings_reason=\r\nmusic_state=failed\r\n",
                      0),
            0u)
      << log;
  ASSERT_EQ(message_boxes().size(), 1u);
  const harness::MessageBoxCall& box = message_boxes()[0];
  EXPECT_EQ(box.owner, g_main_window);
  EXPECT_EQ(box.caption, kProduct);
  EXPECT_EQ(box.flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(box.text,
            L"The game's last save could not be written. The last committed Data files have been preserved; check the "
            L"file and folder permissions.\r\n\r\nData\\music-state.dat: could not be written; the file keeps what "
            L"was saved before.\r\n\r\nLog: " + logs[0].wstring());
  std::filesystem::remove(logs[0]);
  // Clears the way for the second half: with the first log gone, one log again means a new one,
  // and the temporary name is free for the folder that the next block creates.
  std::filesystem::remove_all(dir.path() / "Data" / "music-state.dat.tmp");

  block_the_last_music_save(dir.path() / "Data");
  harness::clear_message_boxes();
  harness::click_close_box(g_main_window);
  harness::pump();
  ASSERT_EQ(message_boxes().size(), 1u);
  EXPECT_EQ(message_boxes()[0].text.rfind(L"The game's last save could not be written.", 0), 0u);
  // At exit the box has no owner, because a box owned by a window that is being destroyed would go
  // with it.
  EXPECT_EQ(message_boxes()[0].owner, nullptr) << "the main window is going";
  EXPECT_EQ(message_boxes()[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  logs = save_failure_logs(dir.path());
  ASSERT_EQ(logs.size(), 1u);
  // The exit log has a line for settings, which the replace log above does not have at that place.
  EXPECT_NE(read_file(logs[0]).find("when=exit\r\ntime_trial=written\r\nsettings=written\r\n"), std::string::npos);
  EXPECT_NE(message_boxes()[0].text.find(logs[0].filename().wstring()), std::wstring::npos) << "the box names its log";
}

// Six rounds: three modal windows, each with maximised and full-screen play. Installing the game
// while such a window is open would change the main window underneath it and take the focus away,
// so the result has to wait.
TEST_F(PlayMode, ALoadThatEndsUnderAModalWindowWaitsForItToClose) {
  const std::string image = bytes_of(synthetic_cartridge());
  const struct {
    UINT key;
    const wchar_t* window_class;
  } windows[] = {{VK_F6, kAudioSettingsClass}, {VK_F4, kSettingsWindowClass}, {VK_F5, kControlsWindowClass}};
  for (const int full_screen : {0, 1}) {
    for (const auto& w : windows) {
      // The label turns the key into its number: VK_F6 - VK_F1 + 1 is 6.
      SCOPED_TRACE(std::string(full_screen ? "full screen, " : "maximised, ") + std::to_string(w.key - VK_F1 + 1));
      // A fresh start each time: a load starts only without a game.
      start_with(&image);
      // The loader is slowed by 300 ms so that the modal window is open before the result arrives.
      harness::set_host_create_delay(300);
      if (full_screen) harness::click_now(control(1020));
      ASSERT_EQ(SendMessageW(control(1020), BM_GETCHECK, 0, 0), full_screen ? BST_CHECKED : BST_UNCHECKED);
      harness::click_now(harness::control(1001));
      harness::pump();
      ASSERT_EQ(rom_load_active(), 1);
      HWND tool = nullptr;
      ModalScript s(w.window_class);
      s.until("the window", [&] { return (tool = FindWindowW(w.window_class, nullptr)) != nullptr; });
      // The thread has finished and its handle is gone, but the load still counts as active. This
      // is the state the test is about.
      s.until("the loader's result", [] { return g_loader_thread == nullptr; });
      s.then([&] {
        EXPECT_EQ(current_host, nullptr) << "not installed under the window";
        EXPECT_EQ(rom_load_active(), 1);
        EXPECT_EQ(borderless_active, 0u);
        EXPECT_FALSE(IsWindowEnabled(g_main_window));
        EXPECT_TRUE(IsWindowVisible(tool));
        EXPECT_EQ(GetForegroundWindow(), tool);
        HWND focus = GetFocus();
        EXPECT_TRUE(focus == tool || IsChild(tool, focus));
        // Closes the tool window from inside the script. The pump that opened it returns only
        // after that.
        harness::press_keys({VK_ESCAPE});
      });
      // Started before the key is pressed, because the key opens a window with its own message
      // loop, and the script has to run inside that loop.
      s.start();
      harness::press_keys({w.key});
      harness::pump();
      // The checks sit in script steps, so a script that stopped early would skip them without a
      // failure; this line catches that.
      EXPECT_TRUE(s.finished());
      ASSERT_TRUE(run_until([] { return current_host && !game_paused && frames() >= 2; }, 5000))
          << "the game starts once the window has closed";
      EXPECT_EQ(borderless_active, static_cast<uint32_t>(full_screen));
      EXPECT_TRUE(IsWindowEnabled(g_main_window));
      EXPECT_EQ(GetForegroundWindow(), g_main_window);
      // These are PlayMode's own versions, so the scripted steps and the recorder are set up again
      // as well.
      TearDown();
      SetUp();
    }
  }
}

// A load started as a player starts it (Enter on Run, F7, a click on Run) takes the focus off
// the Run button it disables and leaves it on the main window, so the function keys still open
// their windows; the result waits for the window to close.
TEST_F(PlayMode, TheKeysWorkDuringALoadStartedFromTheKeyboardOrTheMouse) {
  const std::string image = bytes_of(synthetic_cartridge());
  start_with(&image);
  // Set once for all rounds, since the launcher is not restarted between them.
  harness::set_host_create_delay(300);
  const struct {
    const char* how;
    std::function<void()> run;
    UINT key;
    const wchar_t* window_class;
  } rounds[] = {
      {"Enter on Run", [] { harness::press_keys({VK_RETURN}); }, VK_F6, kAudioSettingsClass},
      {"F7", [] { harness::press_keys({VK_F7}); }, VK_F4, kSettingsWindowClass},
      {"a click on Run", [] { harness::click(control(1001)); }, VK_F5, kControlsWindowClass},
  };
  for (const auto& r : rounds) {
    SCOPED_TRACE(r.how);
    SetForegroundWindow(g_main_window);
    SetFocus(control(1001));
    ASSERT_EQ(text_of(control(1001)), L"&Run");
    // The load is made to fail on purpose: with no game installed, Run is available again for the
    // next round.
    harness::fail_next_host_create("Refused for the test.");
    r.run();
    harness::pump();
    ASSERT_EQ(rom_load_active(), 1);
    EXPECT_FALSE(harness::enabled(control(1001)));
    // Windows does not move the focus by itself when the focused control is disabled, and keys
    // sent to a disabled button would not reach the launcher.
    EXPECT_EQ(GetFocus(), g_main_window) << "not lost with the disabled button";

    // True for the first round alone. Welcome has no message loop of its own, so it needs no
    // script: the pump returns while it is still open.
    if (r.key == VK_F6) {  // the modeless Welcome window too, and Escape closes it
      harness::press_keys({VK_F1});
      harness::pump();
      ASSERT_NE(g_welcome_window, nullptr);
      EXPECT_TRUE(harness::visible(g_welcome_window));
      harness::press_keys({VK_ESCAPE});
      harness::pump();
      EXPECT_EQ(g_welcome_window, nullptr);
      // Closing Welcome may leave the focus elsewhere, so it is put back to where the load had
      // left it.
      SetFocus(g_main_window);
    }
    HWND tool = nullptr;
    ModalScript s(r.window_class);
    s.until("the window", [&] { return (tool = FindWindowW(r.window_class, nullptr)) != nullptr; });
    s.until("the loader's result", [] { return g_loader_thread == nullptr; });
    s.then([&] {
      EXPECT_EQ(rom_load_active(), 1) << "the result waits for the window";
      // No failure box may appear over the open window; it comes after that window closes, where
      // the test counts exactly one.
      EXPECT_TRUE(message_boxes().empty());
      EXPECT_EQ(GetForegroundWindow(), tool);
      EXPECT_EQ(text_of(control(1007)), L"Loading and verifying the exact Vantorix ROM...");
      if (const char* folder = std::getenv("VANTORIX_SHOTS")) {
        const std::string name = std::string(folder) + "/load-under-f" + std::to_string(r.key - VK_F1 + 1) + ".png";
        harness::save_png(harness::capture_screen_of(g_main_window), name);
      }
      harness::press_keys({VK_ESCAPE});
    });
    s.start();
    harness::press_keys({r.key});
    harness::pump();
    EXPECT_TRUE(s.finished());
    ASSERT_TRUE(run_until([] { return rom_load_active() == 0; }, 5000));
    ASSERT_EQ(message_boxes().size(), 1u);
    EXPECT_EQ(message_boxes()[0].text, L"Refused for the test.");
    harness::clear_message_boxes();
    EXPECT_EQ(GetFocus(), control(1001)) << "back on Run";
  }
}

TEST_F(PlayMode, ASoundOutputThatCannotOpenKeepsItsTextWhilePlaying) {
  const std::string image = bytes_of(synthetic_cartridge());
  start_with(&image);
  // Changed after the start and before the load, so opening the output fails when play begins,
  // while sound still counts as enabled.
  g_audio_settings.output_sample_rate = 0;  // a format the device refuses
  load_and_play();
  ASSERT_FALSE(audio_out_is_open(&g_audio_output));
  ASSERT_EQ(message_boxes().size(), 1u);
  // The wording comes from the audio code, so the text is taken from the box and then expected
  // unchanged on the status line. The status line must not claim that output is disabled when it
  // merely failed to open.
  const std::wstring failure = message_boxes()[0].text;
  EXPECT_EQ(message_boxes()[0].caption, L"Audio Settings");
  EXPECT_EQ(failure.rfind(L"Unable to", 0), 0u) << std::string(failure.begin(), failure.end());
  EXPECT_EQ(text_of(control(1007)), failure) << "not that the output is disabled";
  // Paused and played again, the same.
  harness::press_keys({VK_ESCAPE});
  harness::pump();
  // The second Escape enters play again, which sets the status line anew and must choose the
  // failure text once more.
  harness::press_keys({VK_ESCAPE});
  harness::pump();
  EXPECT_EQ(game_paused, 0u);
  EXPECT_EQ(text_of(control(1007)), failure);
  // Disabled, the output says so.
  g_audio_settings.enabled = 0;
  // The restart makes the audio state follow the changed setting, and enter_play_mode then writes
  // the status text that matches it.
  launcher_audio_restart(0);
  enter_play_mode();
  EXPECT_EQ(text_of(control(1007)), L"Running generated static code. Audio output is disabled in Audio Settings.");
}

TEST_F(PlayMode, AnUnreadableTimingDatabaseIsReportedAndTheGamePlaysWithSavesBlocked) {
  const std::string image = bytes_of(synthetic_cartridge());
  // 300 bytes of one value are no readable database. The same bytes are expected at the end, which
  // proves that nothing overwrote the player's file.
  write("Data\\time-trial.dat", std::string(300, '\x7F'));
  start_with(&image);
  load_and_play();
  ASSERT_EQ(message_boxes().size(), 1u);
  EXPECT_EQ(message_boxes()[0].text,
            L"The timing database could not be loaded. Its existing file has been left unchanged and timing saves are "
            L"blocked. Close the game, restore a valid Data/time-trial.dat, then load the ROM again.");
  EXPECT_EQ(message_boxes()[0].caption, kProduct);
  EXPECT_EQ(game_paused, 0u);
  // A failed read blocks saving for this game but does not stop it from being played.
  EXPECT_EQ(time_trial_saves_allowed, 0);

  // A finished run cannot be committed: the status line says so every frame, nothing is written.
  current_host->time_trials.needs_save = 1;
  const uint64_t at = frames();
  ASSERT_TRUE(run_until([&] { return frames() >= at + 10; }, 5000));
  EXPECT_EQ(text_of(control(1007)), kTimeTrialSaveFailed);
  EXPECT_EQ(g_time_trial_retry.failures, 0u) << "no attempt while saves are blocked";
  EXPECT_EQ(read_file(dir.path() / "Data" / "time-trial.dat"), std::string(300, '\x7F'));
}

// With the counter shown, the title shows no rate after a resume or a snapshot load until a full
// second of play has been sampled (the first sample after a pause would span the pause).
TEST_F(PlayMode, TheTitleShowsNoRateAfterAResumeOrASnapshotLoadUntilASecondOfPlay) {
  const std::string image = bytes_of(synthetic_cartridge());
  start_with(&image, "ShowFpsCounter=1\r\n");
  load_and_play();
  // Play has run for a few frames here, well short of the first full second, so the title is the
  // bare product name.
  EXPECT_EQ(text_of(g_main_window), kProduct) << "no rate before the first full second";
  const auto rate_shown = [] { return text_of(g_main_window).find(L" FPS") != std::wstring::npos; };
  ASSERT_TRUE(run_until(rate_shown, 5000)) << "a rate after a second of play";
  // A key of 0 is not pressed; it marks a second of waiting. The first row therefore pauses, waits
  // and resumes, and the second saves and loads the current slot during play.
  const struct {
    const char* what;
    std::initializer_list<UINT> keys;
  } resumes[] = {
      {"Escape, a second paused, Escape", {VK_ESCAPE, 0, VK_ESCAPE}},
      {"the current slot saved and loaded", {'1', '2'}},
  };
  for (const auto& r : resumes) {
    for (UINT key : r.keys) {
      if (key) harness::press_keys({key});
      else run_until([] { return false; }, 1000);
      harness::pump();
    }
    EXPECT_EQ(game_paused, 0u) << r.what;
    // A rate kept from before the pause, or sampled across it, would show here as a title with "
    // FPS".
    EXPECT_EQ(text_of(g_main_window), kProduct) << r.what;
    EXPECT_TRUE(run_until(rate_shown, 5000)) << r.what;
  }
}

TEST_F(PlayMode, AFailingTimeTrialSaveIsRetriedWithTheBackOffNotEveryFrame) {
  const std::string image = bytes_of(synthetic_cartridge());
  start_with(&image);
  load_and_play();
  ASSERT_EQ(time_trial_saves_allowed, 1);
  // The file's place is taken by a folder, so the replace fails.
  const std::filesystem::path file = dir.path() / "Data" / "time-trial.dat";
  // A folder with something in it cannot be replaced by the temporary file, so the write fails
  // without any test hook.
  std::filesystem::create_directories(file / "blocked");
  current_host->time_trials.needs_save = 1;
  const uint64_t at = frames();
  // 30 frames take about half a second, less than the one-second delay after the first failure.
  // The count is therefore 1, where an attempt on every frame would have given about 30.
  ASSERT_TRUE(run_until([&] { return frames() >= at + 30; }, 5000));
  EXPECT_EQ(g_time_trial_retry.failures, 1u) << "one attempt, the next after a second";
  EXPECT_EQ(text_of(control(1007)), kTimeTrialSaveFailed);
  EXPECT_EQ(host_time_trial_needs_save(current_host), 1);

  // With the folder gone, the next due attempt succeeds without further help, clears the pending
  // flag and sets the failure count back to 0.
  std::filesystem::remove_all(file);
  EXPECT_TRUE(run_until([] { return host_time_trial_needs_save(current_host) == 0; }, 5000));
  EXPECT_EQ(g_time_trial_retry.failures, 0u);
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

TEST_F(PlayMode, ACloseDuringASlowedLoadDestroysTheHostAndTheWindow) {
  const std::string image = bytes_of(synthetic_cartridge());
  start_with(&image);
  // Keeps the loader inside host creation when the close arrives, so a finished host has to be
  // destroyed instead of installed.
  harness::set_host_create_delay(100);
  harness::click_now(harness::control(1001));
  harness::pump();
  ASSERT_EQ(rom_load_active(), 1);
  harness::click_close_box(g_main_window);
  HWND window = g_main_window;
  EXPECT_TRUE(run_until([&] { return !IsWindow(window); }, 10000));
  EXPECT_TRUE(saw_status(kStoppingTheLoad));
  EXPECT_EQ(current_host, nullptr) << "never installed";
  EXPECT_EQ(rom_load_active(), 0);
  EXPECT_EQ(g_loader_thread, nullptr);
  // Closing is the player's own choice, so the abandoned load must not report itself in a box.
  EXPECT_TRUE(message_boxes().empty());
}

// Every file under the folder but settings.ini (written at exit), with its bytes.
std::map<std::filesystem::path, std::string> files_but_settings(const std::filesystem::path& folder) {
  std::map<std::filesystem::path, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    // The bytes are kept with the path, so comparing two maps finds files that were added, removed
    // or changed.
    if (e.is_regular_file() && e.path().filename() != "settings.ini") files[e.path()] = read_file(e.path());
  }
  return files;
}

// The image read from a pipe whose writer sends `pieces` pieces of 16 KB (none: the read
// stalls), one each `pause_ms`; the pieces it could send before the reader went away.
class PipedImage {
 public:
  PipedImage(int pieces, DWORD pause_ms)
      : name_(L"\\\\.\\pipe\\vantorix-image-" + std::to_wstring(GetCurrentProcessId())) {
    // One instance in one direction, with the process id in its name so that test programs running
    // at the same time do not meet. Overlapped mode lets the writer wait on an event for each
    // operation.
    server_ = CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_WAIT,
                               1, 65536, 65536, 0, nullptr);
    if (server_ == INVALID_HANDLE_VALUE) return;
    // Listening before the reader comes.
    OVERLAPPED connect = {};
    connect.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const bool pending = !ConnectNamedPipe(server_, &connect) && GetLastError() == ERROR_IO_PENDING;
    writer_ = std::thread([this, pieces, pause_ms, pending, connect]() mutable {
      DWORD n = 0;
      if (pending) GetOverlappedResult(server_, &connect, &n, TRUE);
      CloseHandle(connect.hEvent);
      connected_ = true;
      const std::string piece(16 * 1024, '\x5A');
      // With 0 pieces the loop is skipped and the pipe stays open and silent, so the reader blocks
      // in its first read.
      for (int i = 0; i < pieces; ++i) {
        OVERLAPPED write = {};
        write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // Overlapped writes usually report ERROR_IO_PENDING; the wait then finishes the write
        // before the event and the local OVERLAPPED go away. A failure means that the reader has
        // gone, and it ends the thread.
        const bool ok = WriteFile(server_, piece.data(), static_cast<DWORD>(piece.size()), nullptr, &write) ||
                        (GetLastError() == ERROR_IO_PENDING && GetOverlappedResult(server_, &write, &n, TRUE));
        CloseHandle(write.hEvent);
        if (!ok) return;
        // Counted after the write has completed, so the number leaves out a piece that was cut off
        // by the reader.
        ++sent_;
        Sleep(pause_ms);
      }
    });
  }
  ~PipedImage() { close(); }
  bool opened() const { return server_ != INVALID_HANDLE_VALUE; }
  const std::wstring& name() const { return name_; }
  int sent() const { return sent_; }
  bool connected() const { return connected_; }
  // Ends the pipe: a read still waiting on it fails.
  void close() {
    if (writer_.joinable()) {
      // A writer still waiting for its reader gets one that goes at once.
      HANDLE reader = CreateFileW(name_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
      // Disconnecting comes before the join, because it ends a write or a read still waiting on
      // the pipe. A join first could wait for a writer that never finishes.
      if (server_ != INVALID_HANDLE_VALUE) DisconnectNamedPipe(server_);
      writer_.join();
    }
    if (server_ != INVALID_HANDLE_VALUE) CloseHandle(server_);
    server_ = INVALID_HANDLE_VALUE;
  }

 private:
  std::wstring name_;
  HANDLE server_ = INVALID_HANDLE_VALUE;
  // Atomic because the writer thread changes it while the test's thread reads it.
  std::atomic<int> sent_{0};
  std::atomic<bool> connected_{false};
  std::thread writer_;
};

// A close by Alt+F4 as a player closes, timed: from the key to the window's end, and from its
// WM_DESTROY to the end, in milliseconds.
struct CloseTimes {
  // Stays at -1 when the window did not close in time, so a caller can test for total >= 0.
  double total = -1, destroy = -1;
};
LARGE_INTEGER g_destroyed_at;
WNDPROC g_main_proc = nullptr;
LRESULT CALLBACK destroy_timing_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  // The time is taken before the message is passed on, so whatever the window does in its own
  // WM_DESTROY counts toward the destroy time.
  if (message == WM_DESTROY) QueryPerformanceCounter(&g_destroyed_at);
  return CallWindowProcW(g_main_proc, window, message, word, param);
}
CloseTimes close_by_alt_f4(DWORD ms) {
  HWND window = g_main_window;
  g_main_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(destroy_timing_proc)));
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  harness::press_keys({VK_MENU, VK_F4});
  CloseTimes times;
  // On a timeout the failure is recorded and the -1 values are returned. g_destroyed_at is not
  // read in that case, as it may not have been set.
  if (!run_until([&] { return !IsWindow(window); }, ms)) {
    ADD_FAILURE() << "the window is still open";
    return times;
  }
  QueryPerformanceCounter(&end);
  // For example, at 10,000,000 ticks a second one tick is 0.0001 ms, and 2,500,000 ticks are 250
  // ms.
  const double ms_per_tick = 1000.0 / static_cast<double>(frequency.QuadPart);
  times.total = static_cast<double>(end.QuadPart - start.QuadPart) * ms_per_tick;
  times.destroy = static_cast<double>(end.QuadPart - g_destroyed_at.QuadPart) * ms_per_tick;
  return times;
}

// Run with F7 on the piped image, then Alt+F4 once the loader has opened the pipe and had a
// while to start its read.
CloseTimes run_then_close(const PipedImage& image, DWORD ms) {
  SetForegroundWindow(g_main_window);
  // The pipe's name goes through the Browse dialog like any file name, so the load takes the
  // ordinary way and the loader opens the pipe itself.
  browse_to(image.name());
  SetFocus(control(1001));
  harness::press_keys({VK_F7});
  harness::pump();
  EXPECT_EQ(rom_load_active(), 1);
  // Connected means that the loader has opened the pipe. The 300 ms that follow let it go on into
  // the read, so the close meets a read and not an open.
  EXPECT_TRUE(run_until([&] { return image.connected(); }, 5000));
  run_until([] { return false; }, 300);
  return close_by_alt_f4(ms);
}

// A close during a read that never returns waits once, at most kLoaderStopWaitMs in all, and
// says that the load is being stopped: measured against an idle close of the same run.
TEST_F(PlayMode, ACloseDuringAStalledReadWaitsOnceAndTheLoadLeavesNoTrace) {
  start_with(nullptr);
  SetForegroundWindow(g_main_window);
  // The same close with no load running. Its times are the baseline, so the bounds below hold on
  // slow machines too.
  const CloseTimes idle = close_by_alt_f4(5000);
  TearDown();
  SetUp();

  start_with(nullptr);
  PipedImage pipe(0, 0);
  ASSERT_TRUE(pipe.opened());
  const auto before = files_but_settings(dir.path());
  const CloseTimes stalled = run_then_close(pipe, 5000);
  // Taken as a double for the bounds that follow, which are fractions and multiples of the one
  // wait.
  const double wait = kLoaderStopWaitMs;
  // 20 ms of tolerance, because a timed wait may end slightly early when measured by the
  // performance counter.
  EXPECT_GE(stalled.total, wait - 20) << "the close waits for the loader";
  // A second wait while the window is destroyed would add a whole wait, twice what is allowed
  // here. The total allows one and a half waits over the idle close, where two would break it.
  EXPECT_LT(stalled.destroy, idle.destroy + wait / 2) << "and not again when the window goes (idle: " << idle.destroy
                                                      << " ms)";
  EXPECT_LT(stalled.total, idle.total + wait * 3 / 2) << "one wait in all (idle: " << idle.total << " ms)";
  EXPECT_TRUE(saw_status(kStoppingTheLoad));
  EXPECT_EQ(current_host, nullptr);
  // The wait of 0 asks without waiting: the window has gone, but the loader thread is still stuck
  // in its read, so the close really gave up on it.
  EXPECT_FALSE(harness::loader_threads_ended(0)) << "the read still waits";
  pipe.close();
  // The loader ends as soon as its read fails, and since its window is gone it may leave no box,
  // host or file behind.
  EXPECT_TRUE(harness::loader_threads_ended(5000)) << "the read failed and the loader ended";
  EXPECT_TRUE(message_boxes().empty());
  EXPECT_EQ(files_but_settings(dir.path()), before);
}

TEST_F(PlayMode, ACloseDuringASlowReadStopsTheLoaderBetweenPieces) {
  start_with(nullptr);
  // 32 pieces of 16 KB make the 524,288 bytes of a whole image, so running out of data is not what
  // stops the loader.
  PipedImage pipe(32, 100);  // the whole image in 3.2 seconds
  ASSERT_TRUE(pipe.opened());
  EXPECT_GE(run_then_close(pipe, 5000).total, 0) << "closed";
  EXPECT_TRUE(harness::loader_threads_ended(5000));
  // The writer learns that the reader has gone when a write fails. Fewer than 32 sent pieces prove
  // that the loader left in the middle of the image.
  EXPECT_LT(pipe.sent(), 32) << "the loader stopped reading before the image was sent";
  EXPECT_EQ(current_host, nullptr);
  EXPECT_TRUE(message_boxes().empty());
}

TEST_F(PlayMode, ALoaderWhoseWindowIsGoneCleansUpItself) {
  const std::string image = bytes_of(synthetic_cartridge());
  write("Rom\\game.sfc", image);
  // A handle that was valid and is no longer, as after the main window's end. Posting a message to
  // it fails.
  HWND gone = CreateWindowW(L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  for (const wchar_t* name : {L"Rom\\game.sfc", L"Rom\\missing.sfc"}) {
    // The request and its path come from calloc and are handed over with the call; the test does
    // not free them, whatever the outcome.
    auto* request = static_cast<LoaderRequest*>(std::calloc(1, sizeof(LoaderRequest)));
    const std::wstring file = path(name);
    request->path = static_cast<char16_t*>(std::calloc(file.size() + 1, sizeof(char16_t)));
    std::copy(file.begin(), file.end(), request->path);
    request->window = gone;
    // Called directly on the test's thread, so it has finished when the result is checked: 0 for
    // the good image and 1 for the file that cannot be opened.
    EXPECT_EQ(rom_loader_thread(request), std::wstring(name) == L"Rom\\game.sfc" ? 0u : 1u) << "returns, posting nothing";
  }
  MSG msg;
  // A null window also covers messages posted to the thread itself, where a result sent without a
  // window would land.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, kMsgLoaderResult, kMsgLoaderResult, PM_NOREMOVE));
}

TEST_F(PlayMode, AFailedFirstFrameStopsWithTheLauncherLayoutAndTheReport) {
  fake_surfaces_reset();  // the power-on key is missing: the first frame fails
  const std::string image = bytes_of(synthetic_cartridge());
  start_with(&image);
  run_load();
  ASSERT_NE(current_host, nullptr);
  // The load itself succeeds, so the host stays installed and keeps its error text; it is the
  // first frame on the timer that stops the game.
  ASSERT_TRUE(run_until([] { return game_paused == 1 && g_info_window; }, 5000));
  EXPECT_NE(std::string(host_last_error(current_host)), "");
  EXPECT_EQ(text_of(control(1007)).rfind(L"Static core stopped fail-closed. Diagnostic log: ", 0), 0u);
  EXPECT_EQ(text_of(g_info_window), L"Static Recompilation Error");
  EXPECT_EQ(play_layout_active, 0u);
}

TEST_F(PlayMode, BrowseCancelledChangesNothingAndAChoiceIsKeptForRun) {
  start_with(nullptr);
  const std::wstring status = text_of(control(1007));
  // An empty name stands for Cancel. With no image chosen, the button acts as Browse.
  harness::answer_open_file({L""});
  harness::click_now(harness::control(1001));
  harness::pump();
  ASSERT_EQ(harness::open_file_calls().size(), 1u);
  const harness::OpenFileCall& call = harness::open_file_calls()[0];
  EXPECT_EQ(call.owner, g_main_window);
  EXPECT_EQ(call.filter, L"SNES ROM images (*.sfc)|*.sfc|All files (*.*)|*.*");
  EXPECT_EQ(call.initial_folder, path(L"Rom"));
  EXPECT_EQ(call.file, L"");
  const DWORD flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // The dialog may carry further flags; these three are the ones that must be set.
  EXPECT_EQ(call.flags & flags, flags);
  EXPECT_EQ(text_of(control(1006)), L"");
  EXPECT_EQ(text_of(control(1007)), status);
  EXPECT_EQ(ini(L"ROM", L"Path"), L"<missing>");

  const std::wstring chosen = path(L"Elsewhere\\mine.sfc");
  // One byte is enough: Browse stores the path and does not look at the contents, which are
  // checked when the load runs.
  write("Elsewhere\\mine.sfc", "x");
  harness::answer_open_file({chosen});
  harness::click_now(harness::control(1001));
  harness::pump();
  EXPECT_EQ(text_of(control(1006)), chosen);
  EXPECT_EQ(ini(L"ROM", L"Path"), chosen);
  EXPECT_EQ(text_of(control(1007)), L"ROM selected. Choose Run or press F7.");
  EXPECT_EQ(text_of(control(1001)), L"&Run");
  EXPECT_EQ(rom_load_active(), 0) << "without Auto-Run nothing starts";

  // The next Browse starts in the chosen file's folder.
  harness::answer_open_file({L""});
  harness::choose_menu_item(1019);
  harness::pump();
  // The list keeps all calls of this test, namely the cancelled one, the choice and this one, so
  // the last has index 2.
  ASSERT_EQ(harness::open_file_calls().size(), 3u);
  EXPECT_EQ(harness::open_file_calls()[2].initial_folder, path(L"Elsewhere"));
  EXPECT_EQ(harness::open_file_calls()[2].file, chosen);
}

TEST_F(PlayMode, BrowseWithAutoRunStartsTheLoad) {
  start_with(nullptr, "AutoRunOnLoad=1\r\n");
  const std::string image = bytes_of(synthetic_cartridge());
  // Written after the start, so the launcher began without an image and the load can only come
  // from the dialog's answer.
  write("Rom\\picked.sfc", image);
  harness::answer_open_file({path(L"Rom\\picked.sfc")});
  harness::choose_menu_item(1019);
  harness::pump();
  // The texts follow each other within one pump, so they are looked up in the recorded list and
  // not on the status line.
  EXPECT_TRUE(saw_status(L"ROM selected. Starting now."));
  EXPECT_TRUE(saw_status(L"Loading and verifying the exact Vantorix ROM..."));
  ASSERT_TRUE(run_until([] { return current_host != nullptr && frames() >= 2; }, 10000));
  EXPECT_EQ(game_paused, 0u);
}

}  // namespace
