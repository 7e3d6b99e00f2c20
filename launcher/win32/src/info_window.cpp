// The Information window: a caption, a read-only text and Close; modeless, one at a time. It
// serves the About command and the failure stop's report.
#include "launcher/frontend.h"
#include "launcher/info_layout.h"
#include "launcher/info_windows.h"
#include "launcher/main_window.h"
#include "launcher/startup.h"

namespace {

// The window's creation parameter. The text is the caller's, not a copy.
struct InfoWindowState {
  const wchar_t* text;
  HWND text_box;
  HWND close;
};

// The one window's state. Its user data points here, so this is cleared only when no window is
// left to use it: before a new one is made, after a failed creation and on destruction.
InfoWindowState g_info_state = {};
HWND g_info_focus = nullptr;  // had the focus when the window opened

// With ES_MULTILINE and no ES_AUTOHSCROLL, long lines wrap at the box's width, so a vertical
// scroll bar is enough.
constexpr DWORD kTextStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE;

void move(HWND control, const ControlPlace& p) {
  if (control) MoveWindow(control, p.x, p.y, p.width, p.height, TRUE);
}

// Also gives the controls their first size, as they are created with none. The state may be null,
// since WM_SIZE passes on whatever state_of finds. A client rectangle starts at 0,0, so right and
// bottom are its width and height.
void info_window_layout(HWND window, const InfoWindowState* state) {
  RECT client;
  if (!state || !GetClientRect(window, &client)) return;
  ControlPlace text, close;
  info_window_places(client.right, client.bottom, &text, &close);
  move(state->text_box, text);
  move(state->close, close);
}

InfoWindowState* state_of(HWND window) {
  return reinterpret_cast<InfoWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void create_controls(HWND window, InfoWindowState* state) {
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  state->text_box = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", state->text ? state->text : L"", kTextStyle, 0, 0, 0, 0,
                                    window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kInfoTextId)), instance, nullptr);
  state->close = CreateWindowExW(0, L"BUTTON", L"&Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0,
                                 0, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kInfoCloseId)), instance, nullptr);
  set_default_gui_font(state->text_box);
  set_default_gui_font(state->close);
  info_window_layout(window, state);
  if (state->text_box) NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, state->text_box, OBJID_CLIENT, CHILDID_SELF);
  focus_with_event(state->text_box);
}

}  // namespace

void open_info_window(const wchar_t* title, const wchar_t* text, int width, int height) {
  // An open window is only restored and raised: the new title, text and size are not applied to
  // it. A caller that wants other contents destroys the window first, as show_about does.
  HWND window = g_info_window && IsWindow(g_info_window) ? g_info_window : nullptr;
  if (window) {
    if (IsIconic(window) || IsZoomed(window)) ShowWindow(window, SW_RESTORE);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  } else {
    g_info_state = {};
    // Taken before the creation, because create_controls moves the focus to the text box.
    g_info_focus = GetFocus();
    g_info_state.text = text;
    // WM_NCCREATE and WM_CREATE run inside this call, so the state must hold the text by now.
    // g_info_window is not set yet, so a WM_DESTROY from a failed creation skips its cleanup, and
    // the branch below does it instead.
    window = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kInformationWindowClass, title,
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, CW_USEDEFAULT, CW_USEDEFAULT, width,
                             height, g_main_window, nullptr, g_instance, &g_info_state);
    if (!window) {
      g_info_state = {};
      g_info_focus = nullptr;
      return;
    }
    g_info_window = window;
    SetWindowTextW(window, title);
    center_window_on_owner(window, g_main_window);
    ShowWindow(window, SW_SHOWNORMAL);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetActiveWindow(window);
  }
  SetForegroundWindow(window);
  if (g_info_state.text_box) SetFocus(g_info_state.text_box);
}

LRESULT CALLBACK info_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  switch (message) {
    case WM_NCCREATE:
      // Stored at WM_NCCREATE so that WM_CREATE and WM_SIZE find it. The message then goes on to
      // the default handling, since an answer of zero here would stop the creation.
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(param)->lpCreateParams));
      break;
    case WM_CREATE:
      if (InfoWindowState* state = state_of(window)) create_controls(window, state);
      return 0;
    case WM_GETMINMAXINFO: {
      // Room for a line of text and the Close button.
      MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(param);
      info->ptMinTrackSize.x = kInfoMinWidth;
      info->ptMinTrackSize.y = kInfoMinHeight;
      return 0;
    }
    case WM_SIZE:
      info_window_layout(window, state_of(window));
      return 0;
    case WM_KEYDOWN:
      if (word != VK_ESCAPE) break;
      DestroyWindow(window);
      return 0;
    case WM_COMMAND:
      if (LOWORD(word) != kInfoCloseId) break;
      DestroyWindow(window);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      if (window == g_info_window) {
        // The globals are cleared before the focus moves, so whatever runs during the focus change
        // finds no Information window. The saved handle is copied first for that reason.
        g_info_window = nullptr;
        g_info_state = {};
        HWND focus = g_info_focus;
        g_info_focus = nullptr;
        restore_main_focus(focus);
      }
      return 0;
  }
  return tool_window_default(window, message, word, param);
}
