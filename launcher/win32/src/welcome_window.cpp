// The Welcome window: the release notes and the shortcuts. It keeps no message loop of its own
// (the start-up goes on when it closes), but opens and closes through the modal runner's halves:
// the main window disabled and a running game paused while it is open; on the first run its
// closing stores WelcomeShown and lets the start-up continue.
#include "launcher/frontend.h"
#include "launcher/info_layout.h"
#include "launcher/info_texts.h"
#include "launcher/info_windows.h"
#include "launcher/main_window.h"
#include "launcher/modal_window.h"
#include "launcher/presentation.h"
#include "launcher/startup.h"

namespace {

// The window's creation parameter.
struct WelcomeWindowState {
  HWND title;
  HWND text_box;
  HWND close;
  HFONT title_font;
  HFONT body_font;
};

// Static rather than local because modal_window_open returns while the window is still up, and the
// window keeps this address in GWLP_USERDATA until it is gone. One instance is enough, since
// open_welcome_window raises an existing window instead of making a second.
WelcomeWindowState g_welcome_state = {};
ModalSession g_welcome_session = {};
int32_t g_mark_shown = 0;  // this opening stores WelcomeShown on close

constexpr DWORD kTextStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE;

// Null until WM_NCCREATE has stored the creation parameter.
WelcomeWindowState* state_of(HWND window) {
  return reinterpret_cast<WelcomeWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void move(HWND control, const ControlPlace& p) {
  if (control) MoveWindow(control, p.x, p.y, p.width, p.height, TRUE);
}

// Also runs when some controls are missing: move skips null handles, which is what they are before
// creation and after destroyed has cleared them.
void welcome_layout(HWND window, const WelcomeWindowState* state) {
  RECT client;
  if (!state || !GetClientRect(window, &client)) return;
  ControlPlace title, text, close;
  welcome_places(client.right, client.bottom, &title, &text, &close);
  move(state->title, title);
  move(state->text_box, text);
  move(state->close, close);
}

void set_font(HWND control, HFONT font) {
  if (control && font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

// The negative height asks for character height without internal leading, which is what a point
// size measures. For 10 points at 96 dpi, MulDiv(10, 96, 72) gives 13, so the height passed is
// -13; at 144 dpi it is -20.
HFONT segoe(int points, int resolution, int weight) {
  return CreateFontW(-MulDiv(points, resolution, 72), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
}

// For a child window the menu argument carries the control id, which comes back in the low word of
// WM_COMMAND.
HWND child(HWND window, DWORD ex_style, const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h,
           int id) {
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  return CreateWindowExW(ex_style, cls, text, style, x, y, w, h, window,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

// WM_CREATE: fonts and controls; 0 when the text box or Close could not be made.
int create_controls(HWND window, WelcomeWindowState* state) {
  // Stands when no device context can be had, so the fonts still get a usable size.
  int resolution = 96;
  if (HDC dc = GetDC(window)) {
    resolution = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);
  }
  state->title_font = segoe(19, resolution, FW_SEMIBOLD);
  state->body_font = segoe(10, resolution, FW_NORMAL);

  // The positions given here and below are provisional; welcome_layout replaces them once all
  // three controls exist.
  state->title = child(window, 0, L"STATIC", L"Welcome", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 24, 16, 760, 34, 0);
  set_font(state->title, state->title_font);
  state->text_box = child(window, WS_EX_CLIENTEDGE, L"EDIT", wide(kWelcomeText), kTextStyle, 20, 56, 780, 554, 0);
  set_font(state->text_box, state->body_font);
  if (state->text_box) {
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, state->text_box, OBJID_CLIENT, CHILDID_SELF);
    // Puts the caret at the start with nothing selected.
    SendMessageW(state->text_box, EM_SETSEL, 0, 0);
  }
  RECT client = {};
  GetClientRect(window, &client);
  state->close = child(window, 0, L"BUTTON", L"&Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                       (client.right - 120) / 2, client.bottom - 48, 120, 34, kWelcomeCloseId);
  set_font(state->close, state->body_font);
  welcome_layout(window, state);
  // A missing title is tolerated. Returning 0 makes WM_CREATE answer -1, which cancels the
  // window's creation.
  if (!state->text_box || !state->close) return 0;
  focus_with_event(state->text_box);
  return 1;
}

// Posting lets the handler that is running now return before the start-up goes on. The direct call
// is the fallback when there is no main window or the post fails, so the start-up is not left
// waiting.
void continue_startup() {
  if (!g_main_window || !PostMessageW(g_main_window, kMsgStartupContinue, 0, 0)) startup_continue();
}

HWND create_welcome(HWND owner, void* context) {
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  HMONITOR handle = owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST) : nullptr;
  Rect32 work = {};
  const int has_work = handle && GetMonitorInfoW(handle, &monitor);
  if (has_work) work = {monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom};
  int32_t width = 0, height = 0;
  // Without an owner, or when the monitor query fails, the size is worked out with no work area.
  welcome_window_size(has_work ? &work : nullptr, &width, &height);
  // The global is assigned only after CreateWindowExW returns, so it does not yet name the window
  // while WM_NCCREATE and WM_CREATE run. The context travels on as the creation parameter.
  g_welcome_window = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kWelcomeWindowClass, L"Welcome",
                                     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, CW_USEDEFAULT, CW_USEDEFAULT,
                                     width, height, owner, nullptr, g_instance, context);
  return g_welcome_window;
}

// Focus starts in the text, while Close is still drawn as the default button.
HWND welcome_first_focus(HWND, void* context) {
  WelcomeWindowState* state = static_cast<WelcomeWindowState*>(context);
  if (state->close) SendMessageW(state->close, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  return state->text_box;
}

// Built afresh for both opening and closing, so the two halves work from the same values.
ModalWindowSpec welcome_spec() {
  ModalWindowSpec spec = {};
  spec.owner = g_main_window;
  spec.pause_text = L"Paused while Welcome is open.";
  spec.create = create_welcome;
  spec.first_focus = welcome_first_focus;
  spec.context = &g_welcome_state;
  spec.focus_return = kModalFocusMain;
  spec.flags = kModalCentre | kModalRaise;
  return spec;
}

// The flag is cleared first, so one opening stores at most once. The setting must be 1 before the
// save, which writes from this structure; a failed save puts it back to 0 and records the failure.
void store_welcome_shown() {
  if (!g_mark_shown) return;
  g_mark_shown = 0;
  g_frontend_settings.welcome_shown = 1;
  if (!settings_frontend_save(&g_frontend_settings, utf16(g_settings_path))) {
    g_frontend_settings.welcome_shown = 0;
    welcome_save_failed = 1;
  }
}

void destroyed(HWND window, WelcomeWindowState* state) {
  if (state) {
    if (state->title_font) DeleteObject(state->title_font);
    if (state->body_font) DeleteObject(state->body_font);
    state->title = state->text_box = state->close = nullptr;
    state->title_font = state->body_font = nullptr;
  }
  // A window that was never published in g_welcome_window, such as one destroyed during creation,
  // stops here; open_welcome_window handles that failure itself.
  if (window != g_welcome_window) return;
  // During WM_DESTROY the handle still passes IsWindow, so it is cleared before the later steps;
  // otherwise open_welcome_window, called from one of them, would raise a dying window.
  g_welcome_window = nullptr;
  store_welcome_shown();
  modal_window_close(welcome_spec(), &g_welcome_session);
  // Comes last, after the setting is stored and the modal session closed.
  if (startup_pending && !closing && g_main_window && IsWindow(g_main_window)) continue_startup();
}

}  // namespace

// When the window is already open, this only restores, raises and focuses it; mark_shown is then
// ignored and the earlier opening's choice stands.
void open_welcome_window(int mark_shown) {
  if (g_welcome_window && IsWindow(g_welcome_window)) {
    HWND window = g_welcome_window;
    if (IsIconic(window) || IsZoomed(window)) ShowWindow(window, SW_RESTORE);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(window);
    if (g_welcome_state.text_box) SetFocus(g_welcome_state.text_box);
    return;
  }
  if (g_info_window && IsWindow(g_info_window)) DestroyWindow(g_info_window);

  // Both must be set before modal_window_open, as creation fills the state with handles and fonts.
  g_welcome_state = {};
  g_mark_shown = mark_shown ? 1 : 0;
  if (modal_window_open(welcome_spec(), &g_welcome_session)) return;
  // The window did not open, so nothing may be recorded as shown, and a pending start-up is
  // continued here because no closing will do it.
  g_mark_shown = 0;
  if (startup_pending) continue_startup();
}

LRESULT CALLBACK welcome_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(param)->lpCreateParams));
      // The default handling must still run: its nonzero result is what lets creation proceed.
      break;
    case WM_CREATE: {
      WelcomeWindowState* state = state_of(window);
      return state && create_controls(window, state) ? 0 : -1;
    }
    case WM_SIZE:
      welcome_layout(window, state_of(window));
      return 0;
    case WM_GETMINMAXINFO: {
      MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(param);
      // Limits for the whole window, frame and caption included, not for the client area.
      info->ptMinTrackSize.x = 480;
      info->ptMinTrackSize.y = 360;
      return 0;
    }
    // Key messages go to the control with the focus, so this case sees Escape only when the window
    // itself receives it.
    case WM_KEYDOWN:
      if (word != VK_ESCAPE) break;
      DestroyWindow(window);
      return 0;
    case WM_COMMAND:
      if (LOWORD(word) != kWelcomeCloseId) break;
      DestroyWindow(window);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    // Escape, Close and the caption's close box all end in DestroyWindow, so clean-up, storing and
    // continuing the start-up happen here once, whichever way the window was closed.
    case WM_DESTROY:
      destroyed(window, state_of(window));
      return 0;
  }
  // Supplies the dialog behaviour a plain window class lacks: the default button id, WM_NEXTDLGCTL
  // focus moves and the background of the read-only text.
  return tool_window_default(window, message, word, param);
}
