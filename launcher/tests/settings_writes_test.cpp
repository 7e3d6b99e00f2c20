// Every write of settings.ini while another program holds the file (taken right after the
// start-up check) or while it is read-only: each write says that its change holds for this run
// only, the exit says it in a box, and the file stays byte for byte as it was. And a file taken
// right after the check, twenty times over, never gives the run its defaults.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game_window_fixture.h"
#include "held_file.h"
#include "launcher/audio_settings_window.h"
#include "launcher/controls_window.h"
#include "launcher/main_commands.h"
#include "launcher/profile_store.h"
#include "launcher/settings_window.h"
#include "launcher/snapshot_window.h"
#include "launcher/text16.h"

namespace {

using harness::control;
using harness::message_boxes;
using harness::text_of;

constexpr wchar_t kNotWritten[] = L" for this run only; settings.ini could not be written.";
// After WelcomeShown: the 60 FPS notice seen, and the game's options, so that they have nothing
// to mirror.
const char kExtraSettings[] = "Experimental60FPSNoticeShown=1\r\nBottomScreen=1\r\nExtraCPUDrivers=1\r\nCenterScreen=0\r\n";
const std::string kSettings = "[General]\r\nWelcomeShown=1\r\n" + std::string(kExtraSettings);

enum Block { kHeld, kReadOnly };

class SettingsWrites : public GameWindowTest {
 public:
  using harness::FrontendTest::path;
  // Starts with settings.ini blocked right after the start-up check: held by a reader that
  // denies writing, or made read-only. The file's bytes then.
  std::string start_blocked(Block block, bool image) {
    const std::wstring file = path(L"settings.ini");
    harness::after_settings_check([this, block, file] {
      if (block == kReadOnly) SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
      if (block == kHeld) {
        holder = std::make_unique<HeldFile>(file, kHoldUntilReleased, true);
        EXPECT_TRUE(holder->holding());
      }
    });
    start_with(kExtraSettings, image);
    return read_file(dir.path() / "settings.ini");
  }
  void release() {
    holder.reset();
    SetFileAttributesW(path(L"settings.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  void TearDown() override {
    release();
    GameWindowTest::TearDown();
  }
  // Runs `steps` inside the modal window of `window_class` that `key` opens.
  void in_window(const wchar_t* window_class, UINT key, std::function<void(HWND)> steps) {
    ModalScript s(window_class);
    HWND window = nullptr;
    s.until("the window", [&] { return (window = FindWindowW(window_class, nullptr)) != nullptr; });
    s.then([&] { steps(window); });
    s.start();
    press(key);
    EXPECT_TRUE(s.finished());
  }

  // Each write of kWrites on a fresh start with the file blocked, then the exit.
  void run_every_write(Block block);

  std::unique_ptr<HeldFile> holder;
};

struct Write {
  const char* name;
  bool game;       // needs a game installed and playing
  bool per_frame;  // written by the frame step, not by a command
  std::function<void(SettingsWrites&)> act;
  std::wstring status;  // the status line afterwards (a playing game's too, though play mode hides it)
};

// Volume 77 in Audio Settings, then OK.
void audio_ok(SettingsWrites& t) {
  t.in_window(kAudioSettingsClass, VK_F6, [](HWND w) {
    harness::choose_entry(GetDlgItem(w, 2004), 77);
    harness::click_now(GetDlgItem(w, 2006));
  });
}

const Write kWrites[] = {
    {"the Full screen box", false, false, [](SettingsWrites&) { harness::click_now(control(1020)); },
     std::wstring(L"Full screen when playing turned on") + kNotWritten},
    {"the Auto-Run box", false, false, [](SettingsWrites&) { harness::click_now(control(1022)); },
     std::wstring(L"Auto-Run enabled") + kNotWritten},
    {"the Experimental 60 FPS box", false, false, [](SettingsWrites&) { harness::click_now(control(1092)); },
     std::wstring(L"Experimental 60 FPS enabled") + kNotWritten},
    {"the Settings window's Apply", false, false,
     [](SettingsWrites& t) {
       t.in_window(kSettingsWindowClass, VK_F4, [](HWND w) {
         harness::choose_entry(GetDlgItem(w, 3101), 2);
         harness::click_now(GetDlgItem(w, 3108));
       });
     },
     std::wstring(L"Settings changed") + kNotWritten},
    {"the Controller Bindings window's Apply", false, false,
     [](SettingsWrites& t) {
       t.in_window(kControlsWindowClass, VK_F5, [](HWND w) { harness::click_now(GetDlgItem(w, 3304)); });
     },
     std::wstring(L"Control settings changed") + kNotWritten},
    {"the Audio Settings window's OK", false, false, audio_ok, std::wstring(L"Audio settings kept") + kNotWritten},
    {"the Audio Settings window's OK with a game", true, false, audio_ok,
     std::wstring(L"Audio settings applied") + kNotWritten},
    {"a ROM chosen with Browse", false, false,
     [](SettingsWrites& t) {
       harness::answer_open_file({t.path(L"Rom\\game.sfc")});
       harness::choose_menu_item(kCmdBrowseRom);
       harness::pump();
     },
     std::wstring(L"The ROM's path is kept") + kNotWritten},
    {"a snapshot saved to another slot", true, false,
     [](SettingsWrites& t) {
       t.in_window(kSnapshotWindowClass, VK_F2, [](HWND) { harness::press_keys({'3'}); });
     },
     L""},  // checked by its end below
    {"an option the game changes", true, true,
     [](SettingsWrites&) {
       host_set_bottom_screen(current_host, 0);
       harness::run_until([] { return false; }, 200);
     },
     std::wstring(L"The game's options are kept") + kNotWritten},
};

void SettingsWrites::run_every_write(Block block) {
  for (const Write& w : kWrites) {
    SCOPED_TRACE(w.name);
    const std::string before = start_blocked(block, w.game);
    if (w.game) {
      load_and_play();
      if (::testing::Test::HasFatalFailure()) return;
    }
    harness::clear_message_boxes();
    w.act(*this);
    const std::wstring status = w.game && !w.per_frame && !message_boxes().empty() ? message_boxes()[0].status
                                                                                      : text_of(control(1007));
    if (w.status.empty()) {
      EXPECT_NE(status.find(L".scsnap Snapshot slot 3 stays the current slot for this run only; settings.ini could not "
                            L"be written."),
                std::wstring::npos)
          << std::string(status.begin(), status.end());
    } else {
      EXPECT_EQ(status, w.status);
    }
    if (!w.game || w.per_frame) {
      EXPECT_TRUE(message_boxes().empty()) << "the status line says it";
    } else {
      // Play resumes over the status line: a box says it.
      ASSERT_EQ(message_boxes().size(), 1u);
      EXPECT_EQ(message_boxes()[0].owner, g_main_window);
      EXPECT_EQ(message_boxes()[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
      if (!w.status.empty()) {
        EXPECT_EQ(message_boxes()[0].text, w.status);
      } else {
        EXPECT_EQ(message_boxes()[0].text,
                  std::wstring(L"Snapshot slot 3 stays the current slot") + kNotWritten);
      }
      harness::clear_message_boxes();
    }
    EXPECT_EQ(read_file(dir.path() / "settings.ini"), before);
    if (!w.game) picture(g_main_window, (std::string("settings-write-") + std::to_string(&w - kWrites)).c_str());

    // The exit says in a box what the run could not keep.
    harness::click_close_box(g_main_window);
    harness::pump();
    ASSERT_EQ(message_boxes().size(), 1u);
    EXPECT_EQ(message_boxes()[0].text.rfind(L"The settings of this run could not be saved.\r\n\r\nsettings.ini: could not "
                                            L"be written; the settings changed in this run are lost.",
                                            0),
              0u)
        << std::string(message_boxes()[0].text.begin(), message_boxes()[0].text.end());
    EXPECT_EQ(message_boxes()[0].owner, nullptr);
    EXPECT_EQ(read_file(dir.path() / "settings.ini"), before);
    TearDown();
    SetUp();
  }
}

TEST_F(SettingsWrites, EveryWriteOfAFileHeldByAReaderThatDeniesWritingSaysItFailed) { run_every_write(kHeld); }

TEST_F(SettingsWrites, EveryWriteOfAReadOnlyFileSaysItFailed) { run_every_write(kReadOnly); }

// settings.ini could not be read at start-up: a change says so without hiding that warning, and
// the exit, which was told at start-up already, adds no box.
TEST_F(SettingsWrites, AWriteAfterAnUnreadableStartKeepsTheStartUpWarning) {
  write("settings.ini", kSettings);
  HeldFile held(path(L"settings.ini"), kHoldUntilReleased);
  ASSERT_TRUE(held.holding());
  ASSERT_EQ(start(), 1);
  ASSERT_EQ(settings_unreadable, 1u);
  harness::click_now(control(1022));
  EXPECT_EQ(text_of(control(1007)),
            L"Auto-Run enabled for this run only. settings.ini could not be read; settings will not be saved this time.");
  picture(g_main_window, "settings-unreadable-auto-run");
  held.release();
  harness::clear_message_boxes();
  harness::click_close_box(g_main_window);
  harness::pump();
  EXPECT_TRUE(message_boxes().empty());
  EXPECT_EQ(read_file(dir.path() / "settings.ini"), kSettings);
}

// A player's comment block makes settings.ini, in UTF-8, larger than half of what a start reads:
// the program's UTF-16 of it would pass that, so each write is refused with the size it would
// have had, the exit says so in its box, and the file stays as it was for the next start.
TEST_F(SettingsWrites, AWriteThatWouldPassWhatAStartReadsIsRefusedWithItsSize) {
  std::string notes = kSettings;
  while (notes.size() < 593000) notes += "; " + std::string(70, '-') + "\r\n";
  write("settings.ini", notes);
  ASSERT_EQ(start(), 1);
  EXPECT_EQ(settings_unreadable, 0u);
  harness::click_now(control(1022));
  const uint64_t refused = profile_refused_size(utf16(g_settings_path));
  ASSERT_GT(refused, kSettingsFileMaxBytes);
  char16_t size[32];
  text16_format_count(size, 32, refused);
  const std::wstring said = std::wstring(L"settings.ini would be ") + wide(size) +
                            L" bytes, more than the 1,048,576 that a start reads";
  EXPECT_EQ(text_of(control(1007)), L"Auto-Run enabled for this run only; " + said + L", so it was not written.");
  picture(g_main_window, "settings-write-too-large");
  harness::clear_message_boxes();
  harness::click_close_box(g_main_window);
  harness::pump();
  ASSERT_EQ(message_boxes().size(), 1u);
  // The exit writes the sound settings too.
  const uint64_t at_exit = profile_refused_size(utf16(g_settings_path));
  ASSERT_GT(at_exit, refused);
  text16_format_count(size, 32, at_exit);
  const std::wstring box = L"The settings of this run could not be saved.\r\n\r\nsettings.ini: not written, since it "
                           L"would be " + std::wstring(wide(size)) +
                           L" bytes, more than the 1,048,576 that a start reads; the settings changed in this run are "
                           L"lost.";
  EXPECT_EQ(message_boxes()[0].text.rfind(box, 0), 0u) << std::string(message_boxes()[0].text.begin(),
                                                                      message_boxes()[0].text.end());
  EXPECT_EQ(read_file(dir.path() / "settings.ini"), notes);
}

// A program that takes settings.ini right after the start-up check (as on-close scanners do)
// never gives the run its defaults, and so the exit never writes them over the player's file.
TEST_F(SettingsWrites, AFileTakenRightAfterTheCheckIsNeverReplacedByTheDefaults) {
  // The player's own settings.ini, as the program writes it whole.
  write("settings.ini", "[General]\r\nWelcomeShown=1\r\nIntegerScale=3\r\nFullScreenOnPlay=1\r\n[Audio]\r\n"
                        "VolumePercent=77\r\n");
  ASSERT_EQ(start(), 1);
  harness::click_close_box(g_main_window);
  harness::pump();
  TearDown();
  const std::string players = read_file(dir.path() / "settings.ini");
  ASSERT_EQ(players.substr(0, 2), "\xFF\xFE");

  const DWORD holds[] = {50, 100, 200, 400, 800};
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    SetUp();
    const std::wstring file = path(L"settings.ini");
    std::unique_ptr<HeldFile> taken;
    harness::after_settings_check([&] {
      taken = std::make_unique<HeldFile>(file, holds[run % 5]);
      EXPECT_TRUE(taken->holding());
    });
    ASSERT_EQ(start(), 1);
    EXPECT_EQ(g_frontend_settings.integer_scale, 3u);
    EXPECT_EQ(g_frontend_settings.full_screen_on_play, 1u);
    EXPECT_EQ(g_audio_settings.volume_percent, 77);
    EXPECT_EQ(settings_unreadable, 0u);
    EXPECT_EQ(g_welcome_window, nullptr) << "the first-run Welcome does not open again";
    EXPECT_EQ(harness::check_state(control(1020)), BST_CHECKED);
    if (taken) taken->release(10000);
    harness::clear_message_boxes();
    harness::click_close_box(g_main_window);
    harness::pump();
    EXPECT_TRUE(message_boxes().empty());
    EXPECT_EQ(read_file(dir.path() / "settings.ini"), players);
    TearDown();
  }
  SetUp();
}

}  // namespace
