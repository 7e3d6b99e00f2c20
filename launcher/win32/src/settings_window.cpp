// The Settings window: the general and display options of FrontendSettings, applied to the
// caller's record (and the main window's Full screen box) only by Apply.
#include "launcher/settings_window.h"

#include <cwchar>

#include "launcher/geometry.h"
#include "launcher/main_window.h"

namespace {

// Two tables drive the window: one places the controls, the other ties each check box to a
// settings field. The window's state arrives with WM_NCCREATE, and WM_CREATE then fills the
// controls from its working copy. The controls hold the edits until Apply reads them back into
// that copy, copies it to the caller's record and destroys the window. Close and WM_CLOSE destroy
// the window without reading anything back.
constexpr int kIdScale = 3101;
constexpr int kIdPauseOnFocusLoss = 3102;
constexpr int kIdAutoRun = 3103;
constexpr int kIdApply = 3108;
constexpr int kIdClose = 3109;
constexpr int kIdFullScreenOnPlay = 3110;
constexpr int kIdShowFps = 3111;
constexpr int kIdNtscLock = 3112;
// Entry 0 is the automatic choice and entries 1 to 4 are the integer factors, so the list index is
// itself the value kept in integer_scale.
constexpr int kScaleEntries = 5;

constexpr DWORD kGroup = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
// BS_AUTOCHECKBOX makes a box toggle itself, which is why WM_COMMAND has no case for the check
// boxes.
constexpr DWORD kCheck = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE;
constexpr DWORD kCombo = WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST;
constexpr DWORD kDefault = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

struct SettingsControl {
  const wchar_t* window_class;
  DWORD style;
  int id;  // 0 for none
  const wchar_t* text;
  int x, y, width, height;
};

// Rows are created in this order, which is also the order Tab follows. The combo box's height of
// 160 includes its opened list. A new check box needs a row here and one in kCheckFields.
const SettingsControl kControls[] = {
    {L"BUTTON", kGroup, 0, L"General", 14, 12, 512, 112},
    {L"BUTTON", kCheck, kIdAutoRun, L"Start a valid ROM automatically when the launcher opens", 32, 42, 455, 24},
    {L"BUTTON", kCheck, kIdPauseOnFocusLoss, L"Pause the game when the app loses keyboard focus", 32, 76, 455, 24},
    {L"BUTTON", kGroup, 0, L"Display", 14, 134, 512, 172},
    {L"STATIC", kLabel, 0, L"Game image scale:", 32, 166, 150, 22},
    {L"COMBOBOX", kCombo, kIdScale, L"", 190, 162, 180, 160},
    {L"BUTTON", kCheck, kIdFullScreenOnPlay, L"Use full screen when Play starts", 32, 202, 320, 24},
    {L"BUTTON", kCheck, kIdShowFps, L"Show live FPS counter in the game title bar", 32, 234, 390, 24},
    {L"BUTTON", kCheck, kIdNtscLock, L"Lock game speed to natural NTSC (60.0988 FPS)", 32, 266, 410, 24},
    {L"BUTTON", kDefault, kIdApply, L"Apply", 350, 324, 80, 30},
    {L"BUTTON", kButton, kIdClose, L"Close", 440, 324, 80, 30},
};

// The check boxes and the field each one shows.
struct CheckField {
  int id;
  // A pointer to member lets one loop fill the boxes and another read them back, whichever field
  // is meant.
  uint32_t FrontendSettings::*field;
};
const CheckField kCheckFields[] = {
    {kIdAutoRun, &FrontendSettings::auto_run_on_load},
    {kIdPauseOnFocusLoss, &FrontendSettings::pause_on_focus_loss},
    {kIdFullScreenOnPlay, &FrontendSettings::full_screen_on_play},
    {kIdShowFps, &FrontendSettings::show_fps_counter},
    {kIdNtscLock, &FrontendSettings::ntsc_frame_lock},
};

void create_controls(HWND window, const FrontendSettings& working) {
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  for (const SettingsControl& c : kControls) {
    // For a child window the menu argument carries the control's id, which GetDlgItem and
    // WM_COMMAND use later.
    HWND control = CreateWindowExW(0, c.window_class, c.text, c.style, c.x, c.y, c.width, c.height, window,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
    set_default_gui_font(control);
  }
  HWND scale = GetDlgItem(window, kIdScale);
  SendMessageW(scale, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Automatic (fit window)"));
  // Factors 1 to 4 follow the automatic entry, so "3x integer scale" lands at index 3. The combo
  // box has no sorting style, which keeps index and factor equal.
  for (int factor = 1; factor < kScaleEntries; ++factor) {
    wchar_t entry[32];
    swprintf(entry, 32, L"%dx integer scale", factor);
    SendMessageW(scale, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  }
  // An index outside the list leaves nothing selected, and apply then keeps the stored value.
  SendMessageW(scale, CB_SETCURSEL, working.integer_scale, 0);
  SendMessageW(window, DM_SETDEFID, kIdApply, 0);
  for (const CheckField& f : kCheckFields) {
    SendDlgItemMessageW(window, f.id, BM_SETCHECK, working.*f.field ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

// The working copy is completed before it is copied to the target, and the state is used for the
// last time before DestroyWindow.
void apply(HWND window, ToolWindowState* state) {
  const LRESULT scale = SendDlgItemMessageW(window, kIdScale, CB_GETCURSEL, 0, 0);
  // With no selection CB_GETCURSEL gives CB_ERR, which is -1, so the range test leaves
  // integer_scale as it was.
  if (scale >= 0 && scale < kScaleEntries) state->working.integer_scale = static_cast<uint32_t>(scale);
  for (const CheckField& f : kCheckFields) {
    state->working.*f.field = SendDlgItemMessageW(window, f.id, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  }
  if (state->owner) {
    SendDlgItemMessageW(state->owner, static_cast<int>(kIdFullScreen), BM_SETCHECK,
                        state->working.full_screen_on_play ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  *state->target = state->working;
  // Set before DestroyWindow, so it already holds while the window's destruction is handled.
  state->applied = 1;
  DestroyWindow(window);
}

}  // namespace

LRESULT CALLBACK settings_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  switch (message) {
    // This comes before WM_CREATE, which needs the stored state. It breaks rather than returns,
    // because the default handling has to let the creation go on.
    case WM_NCCREATE: tool_window_store_state(window, param); break;
    case WM_CREATE:
      if (ToolWindowState* state = tool_window_state(window)) {
        SetWindowTextW(window, L"Vantorix Settings");
        create_controls(window, state->working);
      }
      return 0;
    case WM_COMMAND: {
      ToolWindowState* state = tool_window_state(window);
      if (!state) break;
      if (LOWORD(word) == kIdApply) {
        apply(window, state);
        return 0;
      }
      if (LOWORD(word) == kIdClose) {
        DestroyWindow(window);
        return 0;
      }
      break;
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
  }
  return tool_window_default(window, message, word, param);
}

int run_settings_window(HWND owner, HINSTANCE instance, FrontendSettings* settings, const wchar_t* pause_text,
                        void (*applied)()) {
  return run_modal_tool_window(owner, instance, kSettingsWindowClass, L"Vantorix Settings", settings_wnd_proc, 560,
                               414, settings, nullptr, pause_text, applied);
}
