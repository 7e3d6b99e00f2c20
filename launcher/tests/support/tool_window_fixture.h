// A front end started on a temporary folder, with routines for driving one of its modal tool
// windows from a ModalScript: find the window, click, choose, press keys, read the controls.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "harness/window_harness.h"
#include "launcher/frontend.h"
#include "launcher/startup.h"
#include "launcher/tool_window.h"
#include "modal_script.h"
#include "standin_control.h"

class ToolWindowTest : public harness::FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    standin::reset();
  }
  // Starts the front end over `settings` (after the WelcomeShown line of section General).
  void start_with(const std::string& settings = "") {
    write("settings.ini", "[General]\r\nWelcomeShown=1\r\n" + settings);
    ASSERT_EQ(start(), 1);
    SetForegroundWindow(g_main_window);
    harness::pump();
  }

  // A script for a window of `window_class`.
  static ModalScript script(const wchar_t* window_class) { return ModalScript(window_class); }

  // Presses the key (SendInput) and delivers the queue until it is empty, running whatever
  // window the key opens. The quit message's code, or -1 when none came.
  int press(UINT key) {
    harness::press_keys({key});
    return deliver();
  }
  // Chooses the main menu's command as a player does and delivers the queue (the quit code or -1).
  int choose(UINT command) {
    harness::choose_menu_item(command);
    return deliver();
  }
  // Delivers the queue until it is empty, running whatever window the input in it opens. The
  // quit message's code, or -1 when none came.
  int deliver() {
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
  // Chooses a combo box entry as a player does (a click, then the keys).
  static void choose(HWND window, int id, int index) { harness::choose_entry(item(window, id), index); }
  // The key pressed and released as the keyboard sends it, to the window with the focus.
  static void key(UINT vk) { harness::press_keys({vk}); }
  static int selection(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }
  static std::wstring entry(HWND combo, int index) {
    wchar_t text[256] = {};
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
  }
  static ToolWindowState* state_of(HWND window) { return tool_window_state(window); }

  // The child windows in creation order.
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
  // Pixels in the rectangle that differ from `background`.
  static int painted(const harness::Picture& p, RECT r, uint32_t background) {
    int n = 0;
    for (int y = r.top; y < r.bottom && y < p.height; ++y) {
      for (int x = r.left; x < r.right && x < p.width; ++x) n += p.at(x, y) != background;
    }
    return n;
  }
  static uint32_t window_colour() {
    const COLORREF c = GetSysColor(COLOR_WINDOW);
    return static_cast<uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
  }
};
