// A front end started on a temporary folder with the synthetic cartridge in Rom (its power-on
// instruction sets a known backdrop colour, the next one spins), with the status line's texts
// recorded and routines that drive a modal window from a ModalScript.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/bus.h"
#include "harness/window_harness.h"
#include "host/game_host.h"
#include "launcher/frontend.h"
#include "launcher/rom_loading.h"
#include "launcher/startup.h"
#include "modal_script.h"
#include "testing/fake_surfaces.h"
#include "testing/synthetic_cartridge.h"

namespace game_window {

constexpr ContextKey kPowerOn = fake_key(1, 1, 1, 0x00, 0x8000);
constexpr ContextKey kSpin = fake_key(1, 1, 1, 0x00, 0x8001);
constexpr uint16_t kBackdrop = 0x121F;  // BGR555: red 31, green 16, blue 4

inline int set_backdrop(StaticCore* core) {
  if (!bus_write8(core, 0x002121, 0) || !bus_write8(core, 0x002122, kBackdrop & 0xFF) ||
      !bus_write8(core, 0x002122, kBackdrop >> 8) || !bus_write8(core, 0x002100, 0x0F)) {
    return 0;
  }
  return fake_retire(core, 0x8001);
}

inline std::vector<std::wstring>& status_texts() {
  static std::vector<std::wstring> texts;
  return texts;
}
inline WNDPROC& status_proc() {
  static WNDPROC proc = nullptr;
  return proc;
}
inline LRESULT CALLBACK recording_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  if (message == WM_SETTEXT && param) status_texts().emplace_back(reinterpret_cast<const wchar_t*>(param));
  return CallWindowProcW(status_proc(), window, message, word, param);
}

}  // namespace game_window

class GameWindowTest : public harness::FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    fake_surfaces_reset();
    fake_case(kFakeRomWide, game_window::kPowerOn, game_window::set_backdrop, 4);
    fake_case(kFakeRomWide, game_window::kSpin, fake_spin, 4);
    game_window::status_texts().clear();
  }
  void TearDown() override {
    FrontendTest::TearDown();
    game_window::status_proc() = nullptr;
  }
  // Starts over the extra settings lines (after WelcomeShown in section General), with the
  // synthetic cartridge in Rom when `image` is set.
  void start_with(const std::string& settings = "", bool image = true) {
    write("settings.ini", "[General]\r\nWelcomeShown=1\r\n" + settings);
    if (image) {
      const std::vector<uint8_t> bytes = synthetic_cartridge();
      write("Rom\\game.sfc", std::string(bytes.begin(), bytes.end()));
    }
    ASSERT_EQ(start(), 1);
    SetForegroundWindow(g_main_window);
    harness::pump();
    game_window::status_proc() = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        harness::control(1007), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(game_window::recording_proc)));
  }
  // Run, then the loop until the game has played a few frames.
  void load_and_play() {
    harness::click_now(harness::control(1001));
    harness::pump();
    ASSERT_TRUE(harness::run_until([] { return rom_load_active() == 0 && !g_loader_thread; }, 10000));
    ASSERT_NE(current_host, nullptr) << harness::text_of(harness::control(1007));
    ASSERT_TRUE(harness::run_until([] { return host_frame_number(current_host) >= 5; }, 5000));
  }
  bool saw_status(const std::wstring& text) const {
    for (const auto& t : game_window::status_texts())
      if (t == text) return true;
    return false;
  }

  // Presses the key (SendInput) and delivers the queue until it is empty, running whatever
  // window the key opens. The quit message's code, or -1 when none came.
  int press(UINT key) {
    harness::press_keys({key});
    int exit_code = -1;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        exit_code = static_cast<int>(msg.wParam);
        continue;
      }
      route_queued_message(&msg);
    }
    return exit_code;
  }
  static HWND item(HWND window, int id) { return GetDlgItem(window, id); }
  // A click on the control as a player clicks it, delivered at once.
  static void click(HWND window, int id) { harness::click_now(item(window, id)); }
  // The key pressed and released as the keyboard sends it, to the window with the focus.
  static void key(UINT vk) { harness::press_keys({vk}); }
  static int selection(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }
  static std::wstring entry(HWND combo, int index) {
    wchar_t text[256] = {};
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
  }
  static std::vector<HWND> children(HWND window) {
    std::vector<HWND> list;
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) list.push_back(c);
    return list;
  }
  // Saves a picture of the window's client area as NAME.png in VANTORIX_PICTURE_DIR, when set.
  static harness::Picture picture(HWND window, const char* name) {
    harness::Picture p = harness::capture_client(window);
    if (const char* folder = std::getenv("VANTORIX_PICTURE_DIR")) {
      EXPECT_TRUE(harness::save_png(p, std::string(folder) + "/" + name + ".png"));
    }
    return p;
  }
};
