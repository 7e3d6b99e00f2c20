// Routines every window of the front end shares: focus, centring, dialog navigation, fonts and
// the status line.
#include "launcher/frontend.h"
#include "launcher/info_windows.h"
#include "launcher/main_window.h"
#include "platform/utf.h"

namespace {

constexpr size_t kStatusUtf8Units = 512;

Rect32 rect32(const RECT& r) { return Rect32{r.left, r.top, r.right, r.bottom}; }

int is_self_or_child(HWND window, HWND other) { return other && (other == window || IsChild(window, other)); }

// Tab between the Information window's text box and its Close button.
int info_tab_target(HWND window, HWND focus, int back, HWND* target) {
  HWND text = GetDlgItem(window, kInfoTextId);
  HWND close = GetDlgItem(window, kInfoCloseId);
  if (!text || !close) return 0;
  if (focus == text) *target = close;
  else if (focus == close) *target = text;
  else *target = back ? text : close;
  return 1;
}

}  // namespace

int keyboard_input_active() {
  return g_frontend_settings.source != 0 && gamepad_connected(&g_gamepad) ? 0 : 1;
}

int main_window_has_focus() {
  if (!g_main_window || !IsWindow(g_main_window) || GetForegroundWindow() != g_main_window) return 0;
  return is_self_or_child(g_main_window, GetFocus());
}

void center_window_on_owner(HWND window, HWND owner) {
  RECT r;
  if (!window || !GetWindowRect(window, &r)) return;
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  RECT reference = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner && IsWindow(owner)) GetWindowRect(owner, &reference);
  const Rect32 ref = rect32(reference);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  HMONITOR handle = MonitorFromWindow(owner ? owner : window, MONITOR_DEFAULTTONEAREST);
  Rect32 work = {};
  const int has_work = handle && GetMonitorInfoW(handle, &monitor);
  if (has_work) work = rect32(monitor.rcWork);
  int32_t x = 0, y = 0;
  center_in_reference(w, h, &ref, has_work ? &work : nullptr, &x, &y);
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void focus_with_event(HWND window) {
  if (!window) return;
  SetFocus(window);
  NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, CHILDID_SELF);
}

void enable_keeping_focus(HWND control, int on, HWND holder) {
  if (!control) return;
  if (!on && GetFocus() == control) focus_with_event(holder);
  EnableWindow(control, on ? TRUE : FALSE);
}

int focus_return_usable(HWND window, HWND owner) {
  if (!window || !owner || !IsWindow(window) || !IsWindowEnabled(window) || !IsWindowVisible(window)) return 0;
  HWND root = GetAncestor(window, GA_ROOT);
  return root == owner || GetWindow(root, GW_OWNER) == owner;
}

void give_focus_back(HWND window, HWND owner) {
  HWND target = focus_return_usable(window, owner) ? window : owner;
  HWND root = GetAncestor(target, GA_ROOT);
  SetForegroundWindow(root);
  SetActiveWindow(root);
  focus_with_event(target);
}

void restore_main_focus(HWND window) {
  if (closing || !g_main_window || !IsWindow(g_main_window)) return;
  give_focus_back(window, g_main_window);
}

int dialog_navigate(HWND window, const MSG* message) {
  if (!window || !message) return 0;
  if (message->message != WM_KEYDOWN || message->wParam != VK_TAB) return dialog_message(window, message);
  if (!IsWindow(window) || !IsWindowVisible(window) || !IsWindowEnabled(window)) return 0;
  const int back = GetKeyState(VK_SHIFT) < 0;
  HWND focus = GetFocus();
  HWND target = nullptr;
  if (window == g_info_window) {
    if (!info_tab_target(window, focus, back, &target)) return 0;
  } else {
    if (!is_self_or_child(window, focus)) return 0;
    target = GetNextDlgTabItem(window, focus == window ? nullptr : focus, back);
  }
  if (!target || target == focus) return 0;
  SetFocus(target);
  show_default_button(window);
  return 1;
}

int dropped_list_key(const MSG* message) {
  if (message->message != WM_KEYDOWN || (message->wParam != VK_ESCAPE && message->wParam != VK_RETURN)) return 0;
  // The focus is the box itself, or the edit inside a box that has one.
  HWND focus = GetFocus();
  HWND combo = nullptr;
  for (HWND w : {focus, focus ? GetParent(focus) : nullptr}) {
    wchar_t name[16] = {};
    if (w && GetClassNameW(w, name, 16) && _wcsicmp(name, L"ComboBox") == 0) combo = w;
  }
  if (!combo || !SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) return 0;
  TranslateMessage(message);
  DispatchMessageW(message);
  return 1;
}

int modal_escape_closes(HWND window, const MSG* message) {
  if (message->message != WM_KEYDOWN || message->wParam != VK_ESCAPE) return 0;
  DestroyWindow(window);
  return 1;
}

namespace {

int is_push_button(HWND control) {
  wchar_t name[16] = {};
  GetClassNameW(control, name, 16);
  const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  return _wcsicmp(name, L"Button") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

// The window's own default button, as DM_SETDEFID gave it (0: none). It is kept apart from the
// buttons' styles, which the platform's dialog keys change as the focus moves.
constexpr wchar_t kDefaultIdProperty[] = L"VantorixDefaultId";

int fixed_default_id(HWND window) {
  return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(window, kDefaultIdProperty)));
}

// The button Enter presses: the push button with the focus, as a dialog box makes it the
// default, else the window's own default button; 0 when there is none.
int default_button_id(HWND window) {
  HWND focus = GetFocus();
  if (focus && IsChild(window, focus) && is_push_button(focus)) return GetDlgCtrlID(focus);
  return fixed_default_id(window);
}

LRESULT default_button(HWND window) {
  const int id = default_button_id(window);
  return id ? MAKELRESULT(id, DC_HASDEFID) : 0;
}

// WM_CTLCOLORSTATIC: labels, check boxes and read-only edits drawn on the window's own
// background (a system colour or a solid brush of its class), not on the button face.
LRESULT own_background(HWND window, HDC dc) {
  const LONG_PTR background = GetClassLongPtrW(window, GCLP_HBRBACKGROUND);
  HBRUSH brush = nullptr;
  COLORREF colour = 0;
  if (background > 0 && background <= COLOR_MENUBAR + 1) {
    colour = GetSysColor(static_cast<int>(background - 1));
    brush = GetSysColorBrush(static_cast<int>(background - 1));
  } else if (background) {
    LOGBRUSH solid = {};
    if (!GetObjectW(reinterpret_cast<HBRUSH>(background), sizeof solid, &solid) || solid.lbStyle != BS_SOLID) return 0;
    colour = solid.lbColor;
    brush = reinterpret_cast<HBRUSH>(background);
  }
  if (!brush) return 0;
  SetBkColor(dc, colour);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return reinterpret_cast<LRESULT>(brush);
}

}  // namespace

void show_default_button(HWND window) {
  if (!window || !fixed_default_id(window)) return;
  const int id = default_button_id(window);
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!is_push_button(c)) continue;
    const LONG style = GetDlgCtrlID(c) == id ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    if ((GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK) != style) SendMessageW(c, BM_SETSTYLE, style, TRUE);
  }
}

int dialog_message(HWND window, const MSG* message) {
  if (!IsDialogMessageW(window, const_cast<MSG*>(message))) return 0;
  // The dialog keys move the focus and restyle the buttons on the way.
  const UINT m = message->message;
  if ((m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_SYSCHAR) && IsWindow(window)) show_default_button(window);
  return 1;
}

LRESULT tool_window_default(HWND window, UINT message, WPARAM word, LPARAM param) {
  if (message == DM_GETDEFID) return default_button(window);
  if (message == DM_SETDEFID) {
    SetPropW(window, kDefaultIdProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(LOWORD(word))));
    show_default_button(window);
    return TRUE;
  }
  if (message == WM_NCDESTROY) RemovePropW(window, kDefaultIdProperty);
  if (message == WM_CTLCOLORSTATIC) {
    if (const LRESULT brush = own_background(window, reinterpret_cast<HDC>(word))) return brush;
    return DefWindowProcW(window, message, word, param);
  }
  if (message != WM_NEXTDLGCTL) return DefWindowProcW(window, message, word, param);
  // As a dialog box does: the given control, or the next (previous) tab stop after the focus;
  // an edit's text is selected.
  HWND target = LOWORD(param) ? reinterpret_cast<HWND>(word) : GetNextDlgTabItem(window, GetFocus(), word != 0);
  if (!target || !IsChild(window, target)) return 0;
  SetFocus(target);
  if (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(target, EM_SETSEL, 0, -1);
  return 0;
}

void set_default_gui_font(HWND control) {
  if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
}

void set_status(const wchar_t* text) {
  HWND status = toolbar_window(kIdStatusLine);
  if (!status) return;
  SetWindowTextW(status, text ? text : L"");
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, status, OBJID_CLIENT, CHILDID_SELF);
}

void set_status_utf8(const char* text) {
  char16_t converted[kStatusUtf8Units];
  if (!text || !utf8_to_utf16(text, converted, kStatusUtf8Units, nullptr)) converted[0] = 0;
  set_status(wide(converted));
}
