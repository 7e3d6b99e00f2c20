// The tool windows over the modal runner: class, creation over a working copy, and the routing
// of keys to a capture in progress.
#include "launcher/tool_window.h"

#include "launcher/main_window.h"
#include "launcher/modal_window.h"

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

namespace {

// One run's creation parameters and record, for the modal runner's callbacks.
struct ToolRun {
  ToolWindowState state;
  HINSTANCE instance;
  const wchar_t* class_name;
  const wchar_t* title;
  int width, height;
  void (*applied)();
};

HWND create_tool(HWND owner, void* context) {
  ToolRun* run = static_cast<ToolRun*>(context);
  HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, run->class_name, run->title,
                                WS_OVERLAPPED | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
                                run->width, run->height, owner, nullptr, run->instance, &run->state);
  if (window) SetWindowTextW(window, run->title);
  return window;
}

// The window's own state (its creation parameter), so a nested run routes to its own capture.
int tool_key(HWND window, const MSG* msg) {
  const ToolWindowState* state = tool_window_state(window);
  return state ? route_tool_key(window, state, msg) : 0;
}

void tool_closed(ModalClosed*, void* context) {
  ToolRun* run = static_cast<ToolRun*>(context);
  if (run->state.applied && run->applied) run->applied();
}

}  // namespace

int run_modal_tool_window(HWND owner, HINSTANCE instance, const wchar_t* class_name, const wchar_t* title,
                          WNDPROC procedure, int width, int height, FrontendSettings* settings, void* extra,
                          const wchar_t* pause_text, void (*applied)()) {
  if (!settings) return 0;
  register_tool_class(instance, class_name, procedure);

  ToolRun run = {};
  run.state.working = *settings;
  run.state.target = settings;
  run.state.owner = owner;
  run.state.extra = extra;
  capture_reset(&run.state.capture);
  run.state.duplicate_row = -1;
  run.instance = instance;
  run.class_name = class_name;
  run.title = title;
  run.width = width;
  run.height = height;
  run.applied = applied;

  ModalWindowSpec spec = {};
  spec.owner = owner;
  spec.pause_text = pause_text;
  spec.create = create_tool;
  spec.filter = tool_key;
  spec.navigate = dialog_message;
  spec.closed = tool_closed;
  spec.context = &run;
  spec.focus_return = kModalFocusOwner;
  spec.flags = kModalCentre | kModalRememberAfterPause;
  run_modal_window(spec);
  return run.state.applied;
}
