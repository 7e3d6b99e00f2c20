// The modal runner of the tool windows: class, creation over a working copy, centring, the
// owner disabled, the window's own message loop with the routing of keys to a capture in
// progress, and the owner and its focus restored afterwards.
#include "launcher/tool_window.h"

#include "launcher/main_window.h"

namespace {

void register_tool_class(HINSTANCE instance, const wchar_t* class_name, WNDPROC procedure) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = class_name;
  RegisterClassW(&wc);  // fails harmlessly when an earlier run registered it
}

// 1 when the message was a key-down taken by the capture in progress or by Escape.
int route_tool_key(HWND window, const ToolWindowState* state, const MSG* msg) {
  if (msg->message != WM_KEYDOWN) return 0;
  const int escape = msg->wParam == VK_ESCAPE;
  if (state->capture.gamepad_row >= 0 && escape) {
    SendMessageW(window, kMsgGamepadCaptureEscape, 0, 0);
    return 1;
  }
  if (state->capture.keyboard_row >= 0) {
    if (escape) SendMessageW(window, kMsgKeyCaptureEscape, 0, 0);
    else SendMessageW(window, kMsgKeyCaptureKey, msg->wParam, 0);
    return 1;
  }
  if (escape) {
    DestroyWindow(window);
    return 1;
  }
  return 0;
}

}  // namespace

ToolWindowState* tool_window_state(HWND window) {
  return reinterpret_cast<ToolWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void tool_window_store_state(HWND window, LPARAM create_param) {
  const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(create_param);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create ? create->lpCreateParams : nullptr));
}

int run_modal_tool_window(HWND owner, HINSTANCE instance, const wchar_t* class_name, const wchar_t* title,
                          WNDPROC procedure, int width, int height, FrontendSettings* settings, void* extra) {
  if (!settings) return 0;
  HWND remembered = GetFocus();
  register_tool_class(instance, class_name, procedure);

  ToolWindowState state = {};
  state.working = *settings;
  state.target = settings;
  state.owner = owner;
  state.extra = extra;
  capture_reset(&state.capture);
  state.duplicate_row = -1;

  HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, class_name, title,
                                WS_OVERLAPPED | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
                                width, height, owner, nullptr, instance, &state);
  if (!window) return 0;
  SetWindowTextW(window, title);
  center_window_on_owner(window, owner);

  const int owner_was_enabled = owner && IsWindowEnabled(owner);
  if (owner) EnableWindow(owner, FALSE);
  if (HWND first = GetNextDlgTabItem(window, nullptr, FALSE)) SetFocus(first);

  int quit = 0;
  WPARAM exit_code = 0;
  while (IsWindow(window)) {
    MSG msg;
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      quit = 1;
      exit_code = msg.wParam;
      break;
    }
    if (route_tool_key(window, &state, &msg)) continue;
    if (!IsDialogMessageW(window, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // The window's state lives in this frame: never leave the window behind.
  if (IsWindow(window)) DestroyWindow(window);

  if (owner_was_enabled) EnableWindow(owner, TRUE);
  if (owner && IsWindow(owner)) give_focus_back(remembered, owner);
  if (quit) PostQuitMessage(static_cast<int>(exit_code));
  return state.applied;
}
