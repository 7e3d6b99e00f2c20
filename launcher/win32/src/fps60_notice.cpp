// The Experimental 60 FPS notice: one sentence and Close, shown modally over the main window
// with a message loop of its own.
#include "launcher/frontend.h"
#include "launcher/info_layout.h"
#include "launcher/info_texts.h"
#include "launcher/info_windows.h"
#include "launcher/main_window.h"

namespace {

constexpr wchar_t kNoticeClass[] = L"VantorixExperimental60FPSNotice";

int register_notice_class() {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = fps60_notice_wnd_proc;
  wc.hInstance = g_instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = kNoticeClass;
  return RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? 1 : 0;
}

void give_back_main_window() {
  if (!g_main_window) return;
  EnableWindow(g_main_window, TRUE);
  SetActiveWindow(g_main_window);
}

}  // namespace

int show_fps60_notice() {
  if (!register_notice_class()) return 0;
  RECT outer = {};
  if (g_main_window) GetWindowRect(g_main_window, &outer);
  const Rect32 main_rect = {outer.left, outer.top, outer.right, outer.bottom};
  int32_t x = 0, y = 0;
  fps60_notice_origin(&main_rect, &x, &y);
  HWND notice = CreateWindowExW(WS_EX_DLGMODALFRAME, kNoticeClass, L"Experimental 60 FPS", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                x, y, kFps60NoticeWidth, kFps60NoticeHeight, g_main_window, nullptr, g_instance, nullptr);
  if (!notice) return 0;
  if (g_main_window) EnableWindow(g_main_window, FALSE);
  ShowWindow(notice, SW_SHOW);
  UpdateWindow(notice);
  SetFocus(GetDlgItem(notice, IDOK));

  MSG msg = {};
  BOOL got;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
    if (!dialog_navigate(notice, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (!IsWindow(notice)) {
      give_back_main_window();
      return 1;
    }
  }
  if (IsWindow(notice)) DestroyWindow(notice);
  give_back_main_window();
  if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
  return 1;
}

LRESULT CALLBACK fps60_notice_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  switch (message) {
    case WM_CREATE: {
      HINSTANCE instance = reinterpret_cast<const CREATESTRUCTW*>(param)->hInstance;
      HWND text = CreateWindowExW(0, L"STATIC", wide(kFps60NoticeText), WS_CHILD | WS_VISIBLE | SS_CENTER, 20, 22, 400,
                                  58, window, nullptr, instance, nullptr);
      HWND close = CreateWindowExW(0, L"BUTTON", L"Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 180,
                                   104, 80, 28, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), instance,
                                   nullptr);
      set_default_gui_font(text);
      set_default_gui_font(close);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_COMMAND:
      if (LOWORD(word) != IDOK && LOWORD(word) != IDCANCEL) break;
      DestroyWindow(window);
      return 0;
  }
  return tool_window_default(window, message, word, param);
}
