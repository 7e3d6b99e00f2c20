// The Experimental 60 FPS notice: one sentence and Close, shown modally over the main window
// with a message loop of its own.
#include "launcher/modal_window.h"
#include "launcher/frontend.h"
#include "launcher/info_layout.h"
#include "launcher/info_texts.h"
#include "launcher/info_windows.h"
#include "launcher/main_window.h"

namespace {

constexpr wchar_t kNoticeClass[] = L"VantorixExperimental60FPSNotice";

// Runs each time the notice is shown; from the second time on the class already exists, which
// counts as success.
int register_notice_class() {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = fps60_notice_wnd_proc;
  wc.hInstance = g_instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  // Windows takes a system colour plus one as a class brush, so no brush has to be created or
  // freed.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = kNoticeClass;
  return RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? 1 : 0;
}

// Without an owner the rectangle stays all zero and the origin is worked out from that. The window
// is created without WS_VISIBLE, so creation alone does not show it.
HWND create_notice(HWND owner, void*) {
  RECT outer = {};
  if (owner) GetWindowRect(owner, &outer);
  const Rect32 main_rect = {outer.left, outer.top, outer.right, outer.bottom};
  int32_t x = 0, y = 0;
  fps60_notice_origin(&main_rect, &x, &y);
  return CreateWindowExW(WS_EX_DLGMODALFRAME, kNoticeClass, L"Experimental 60 FPS", WS_POPUP | WS_CAPTION | WS_SYSMENU, x,
                         y, kFps60NoticeWidth, kFps60NoticeHeight, owner, nullptr, g_instance, nullptr);
}

// Finds the Close button by the IDOK id that WM_CREATE gave it.
HWND notice_close(HWND window, void*) { return GetDlgItem(window, IDOK); }

}  // namespace

// Returns 0 when the class cannot be registered, otherwise what the modal loop returns.
int show_fps60_notice() {
  if (!register_notice_class()) return 0;
  // The caller pauses the game for the whole change of the setting.
  ModalWindowSpec spec = {};
  spec.owner = g_main_window;
  spec.create = create_notice;
  spec.first_focus = notice_close;
  spec.focus_return = kModalFocusActivate;
  spec.flags = kModalShow | kModalPaint | kModalOwnerAlwaysEnabled;
  return run_modal_window(spec);
}

LRESULT CALLBACK fps60_notice_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  switch (message) {
    case WM_CREATE: {
      HINSTANCE instance = reinterpret_cast<const CREATESTRUCTW*>(param)->hInstance;
      // Text and button share a centre line: 20 + 400 / 2 and 180 + 80 / 2 both give 220.
      HWND text = CreateWindowExW(0, L"STATIC", wide(kFps60NoticeText), WS_CHILD | WS_VISIBLE | SS_CENTER, 20, 22, 400,
                                  58, window, nullptr, instance, nullptr);
      // The IDOK id ties three things together: a click arrives as WM_COMMAND with IDOK,
      // notice_close looks the button up by it, and DM_SETDEFID names it as the default.
      HWND close = CreateWindowExW(0, L"BUTTON", L"Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 180,
                                   104, 80, 28, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), instance,
                                   nullptr);
      set_default_gui_font(text);
      set_default_gui_font(close);
      // This message comes back to this same procedure and, having no case here, goes on to
      // tool_window_default.
      SendMessageW(window, DM_SETDEFID, IDOK, 0);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_COMMAND:
      // IDCANCEL is what the dialog keyboard handling of Windows sends for Escape, so it closes
      // the notice like the button. Other commands go to the default handling.
      if (LOWORD(word) != IDOK && LOWORD(word) != IDCANCEL) break;
      DestroyWindow(window);
      return 0;
  }
  return tool_window_default(window, message, word, param);
}
