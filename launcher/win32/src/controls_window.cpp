// The Controller Bindings window: creation, the refresh for the chosen device, the commands
// (device, presets, Apply with the duplicate check, Cancel) and the key and gamepad captures
// that the portable capture rules decide (launcher/controls_capture.h).
#include "launcher/controls_window.h"

#include <cwchar>
#include <iterator>

#include "launcher/frontend.h"
#include "launcher/launcher_seams.h"
#include "launcher/main_window.h"

namespace {

// Lets the user reassign keys and gamepad controls on a working copy that reaches the caller only
// through Apply. Creation builds the head, one line per binding and the tail, and controls_refresh
// then shows the half that belongs to the chosen device. A click on a row starts a capture; key
// messages from the runner or timer ticks feed the capture rules, and perform carries out each
// step they return. Row ids are a base plus the row, so 3203 is the key button of row 3, and fewer
// than 101 rows fit before kIdDevice. All state lives in the ToolWindowState behind the window.
constexpr int kIdKeyButton = 3200;     // + row
constexpr int kIdDevice = 3300;
constexpr int kIdStandard = 3301;
constexpr int kIdClassic = 3302;
constexpr int kIdGamepadLayout = 3303;
constexpr int kIdApply = 3304;
constexpr int kIdCancel = 3305;
constexpr int kIdStatus = 3306;
constexpr int kIdChangeButton = 3400;  // + row
constexpr UINT_PTR kCaptureTimer = 1;
// The gamepad is polled, as it sends the window no messages; 16 ms is roughly 60 polls a second.
constexpr UINT kCaptureTimerMs = 16;
constexpr int kRowTop = 129;
// Row r starts at 129 + 28 * r. With twelve rows the last starts at 437 and its button ends at
// 462, just above the Defaults box at 472; more rows would need the tail moved down.
constexpr int kRowPitch = 28;

constexpr DWORD kGroup = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE;
// Names and status lines may contain an &, which a static control would otherwise turn into an
// underline.
constexpr DWORD kText = WS_CHILD | WS_VISIBLE | SS_NOPREFIX;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDefault = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kCombo = WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST;

const wchar_t kDuplicateText[] =
    L"Each SNES control needs a different assigned input. Change the highlighted duplicate before applying.";

// A control of the creation table; `slot` names its handle in ControlsHandles, when kept.
struct ControlSpec {
  const wchar_t* window_class;
  DWORD style;
  int id;
  const wchar_t* text;
  int x, y, width, height;
  // Null for controls that are never touched again or are found by id, such as Apply.
  HWND ControlsHandles::*slot;
};

// The device label stands directly before the combo box so that its mnemonic, Alt+I, leads there.
const ControlSpec kHead[] = {
    {L"BUTTON", kGroup, 0, L"Active input", 14, 12, 712, 84, nullptr},
    {L"STATIC", kLabel, 0, L"&Input device:", 30, 39, 125, 22, nullptr},
    {L"COMBOBOX", kCombo, kIdDevice, L"", 158, 35, 190, 160, &ControlsHandles::device},
    {L"STATIC", kText, kIdStatus, L"", 30, 65, 675, 20, &ControlsHandles::status},
    {L"STATIC", kLabel, 0, L"SNES control", 24, 108, 122, 22, nullptr},
    {L"STATIC", kLabel, 0, L"Assigned input", 158, 108, 260, 22, &ControlsHandles::assigned_header},
    {L"STATIC", kLabel, 0, L"Change assignment", 438, 108, 190, 22, &ControlsHandles::change_header},
};

// Created after the rows, which puts the presets, Apply and Cancel last in tab order. The keyboard
// and gamepad controls share the same space, for instance the presets at y 495, so
// controls_refresh must never show both sets.
const ControlSpec kTail[] = {
    {L"BUTTON", kGroup & ~WS_VISIBLE, 0, L"Changing keyboard keys", 438, 129, 288, 112, &ControlsHandles::keyboard_group},
    {L"STATIC", kLabel & ~WS_VISIBLE, 0,
     L"Choose the current-key button beside a control, then press the replacement key. Escape cancels. Choose Apply "
     L"to save all changes.",
     454, 151, 252, 70, &ControlsHandles::keyboard_help},
    {L"BUTTON", kGroup, 0, L"Defaults", 14, 472, 350, 84, nullptr},
    {L"BUTTON", kButton, kIdStandard, L"Standard keyboard", 30, 495, 150, 30, &ControlsHandles::standard_preset},
    {L"BUTTON", kButton, kIdClassic, L"Classic keyboard", 192, 495, 150, 30, &ControlsHandles::classic_preset},
    {L"BUTTON", kButton, kIdGamepadLayout, L"SNES gamepad layout", 95, 495, 190, 30, &ControlsHandles::gamepad_preset},
    {L"BUTTON", kGroup & ~WS_VISIBLE, 0, L"Gamepad behavior", 380, 472, 346, 84, &ControlsHandles::gamepad_group},
    {L"STATIC", kLabel & ~WS_VISIBLE, 0,
     L"Choose Change, release held controls, then press the new button or direction. Escape cancels capture. "
     L"Keyboard resumes if the gamepad disconnects.",
     396, 490, 318, 58, &ControlsHandles::gamepad_help},
    {L"BUTTON", kDefault, kIdApply, L"Apply", 552, 566, 82, 32, nullptr},
    {L"BUTTON", kButton, kIdCancel, L"Cancel", 644, 566, 82, 32, nullptr},
};

HWND create_control(HWND window, const wchar_t* window_class, DWORD style, int id, const wchar_t* text, int x, int y,
                    int width, int height) {
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  HWND control = CreateWindowExW(0, window_class, text, style, x, y, width, height, window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  set_default_gui_font(control);
  return control;
}

void create_specs(HWND window, ControlsHandles* handles, const ControlSpec* specs, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ControlSpec& c = specs[i];
    HWND control = create_control(window, c.window_class, c.style, c.id, c.text, c.x, c.y, c.width, c.height);
    if (c.slot) handles->*c.slot = control;
  }
}

// Makes both variants of each row, with the gamepad one hidden. The key button and the gamepad
// text take the same place, and their texts stay empty until controls_refresh fills them.
void create_rows(HWND window, ControlsHandles* handles) {
  for (int r = 0; r < static_cast<int>(kBindingCount); ++r) {
    const int y = kRowTop + kRowPitch * r;
    const wchar_t* name = wide(controls_row_name(r));
    wchar_t change[96];
    swprintf(change, 96, L"Change %ls...", name);
    ControlsRowHandles& row = handles->rows[r];
    row.name = create_control(window, L"STATIC", kLabel, 0, name, 24, y + 5, 122, 22);
    row.key_button = create_control(window, L"BUTTON", kButton, kIdKeyButton + r, L"", 158, y, 260, 25);
    row.gamepad_text = create_control(window, L"STATIC", (kText & ~WS_VISIBLE) | SS_CENTERIMAGE, 0, L"", 158, y + 1,
                                      260, 24);
    row.change_button =
        create_control(window, L"BUTTON", kButton & ~WS_VISIBLE, kIdChangeButton + r, change, 438, y, 190, 25);
  }
}

void create_controls(HWND window, ToolWindowState* state) {
  ControlsHandles* handles = &state->controls;
  create_specs(window, handles, kHead, std::size(kHead));
  create_rows(window, handles);
  create_specs(window, handles, kTail, std::size(kTail));
  SendMessageW(handles->device, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Keyboard"));
  SendMessageW(handles->device, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Gamepad (USB / Bluetooth)"));
  // The index doubles as the stored source, 0 for the keyboard and 1 for the gamepad, so the two
  // strings above must be added in this order.
  SendMessageW(handles->device, CB_SETCURSEL, state->working.source, 0);
  SendMessageW(window, DM_SETDEFID, kIdApply, 0);
}

GamepadState* gamepad_of(const ToolWindowState* state) { return static_cast<GamepadState*>(state->extra); }

uint32_t chosen_device(const ToolWindowState* state) {
  // No selection counts as the keyboard, so the result is always 0 or 1.
  return SendMessageW(state->controls.device, CB_GETCURSEL, 0, 0) == 1 ? 1 : 0;
}

void show(HWND control, int on) { ShowWindow(control, on ? SW_SHOW : SW_HIDE); }
void enable(HWND control, int on) { enable_keeping_focus(control, on, GetParent(control)); }

void set_status(ToolWindowState* state, const wchar_t* text) {
  SetWindowTextW(state->controls.status, text);
  // Tells screen readers that the status changed, since the focus is elsewhere, usually on a row's
  // button.
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, state->controls.status, OBJID_CLIENT, CHILDID_SELF);
}

void enable_apply(HWND window, int on) { enable(GetDlgItem(window, kIdApply), on); }

void focus_row(const ToolWindowState* state, uint32_t focus, int32_t row) {
  // The capture rules may name no row; a value outside the table leaves the focus alone.
  if (row < 0 || row >= static_cast<int32_t>(kBindingCount)) return;
  const ControlsRowHandles& r = state->controls.rows[row];
  if (focus == kCaptureFocusKeyButton) SetFocus(r.key_button);
  else if (focus == kCaptureFocusChangeButton) SetFocus(r.change_button);
}

// The controls a starting capture disables (the rest keep their state until it ends).
void disable_for_capture(HWND window, ToolWindowState* state, int keyboard, int32_t row) {
  ControlsHandles& c = state->controls;
  for (const ControlsRowHandles& r : c.rows) enable(keyboard ? r.key_button : r.change_button, 0);
  if (keyboard) {
    // The loop above disabled the whole column; the row being captured is enabled again because it
    // shows the prompt and holds the focus.
    enable(c.rows[row].key_button, 1);
    SetWindowTextW(c.rows[row].key_button, L"Press a key...");
    enable(c.standard_preset, 0);
    enable(c.classic_preset, 0);
  } else {
    enable(c.gamepad_preset, 0);
  }
  enable(c.device, 0);
  // Apply stays off until the capture ends, so no half-finished assignment can be copied to the
  // caller.
  enable_apply(window, 0);
}

// Carries out what the capture rules decided.
void perform(HWND window, ToolWindowState* state, const CaptureStep& step, int keyboard) {
  if (step.timer == kCaptureTimerStart) SetTimer(window, kCaptureTimer, kCaptureTimerMs, nullptr);
  if (step.timer == kCaptureTimerStop) KillTimer(window, kCaptureTimer);
  // Here, keyboard tells which column to lock; callers pass 1 for key captures and 0 for gamepad
  // captures.
  if (step.started) disable_for_capture(window, state, keyboard, step.row);
  wchar_t name[kControlsNameSize] = {};
  if (step.assign == kCaptureAssignKey) {
    state->working.action[step.row] = step.value;
    // The name is needed only for the status text below; it stays empty when the step assigns
    // nothing.
    controls_key_name(step.value, name, kControlsKeyNameSize);
  } else if (step.assign == kCaptureAssignGamepad) {
    state->working.gamepad_action[step.row] = step.value;
    gamepad_control_name(gamepad_of(state), step.value, utf16(name), kControlsNameSize);
  }
  if (step.ended) {
    enable_apply(window, 1);
    // Also removes the "Press a key..." prompt, even after a cancelled capture, by writing the
    // assigned names again.
    controls_refresh(state);
  }
  focus_row(state, step.focus, step.focus_row);
  if (step.status != kCaptureStatusNone) {
    char16_t text[kControlsStatusSize];
    controls_capture_status(step.status, step.row, utf16(name), text, kControlsStatusSize);
    set_status(state, wide(text));
  }
}

// Highlights the row's label (none for -1), so that the duplicate message points at it.
void highlight_row(ToolWindowState* state, int32_t row) {
  // Both the old and the new row are repainted, so the colour leaves one label and appears on the
  // other. The colours themselves are chosen in WM_CTLCOLORSTATIC, which reads duplicate_row while
  // painting.
  const int32_t before = state->duplicate_row;
  state->duplicate_row = row;
  for (int32_t r : {before, row}) {
    if (r >= 0) InvalidateRect(state->controls.rows[r].name, nullptr, TRUE);
  }
}

// The refusal of Apply: the later row of the pair highlighted while the box is up, then focused.
void refuse_duplicate(HWND window, ToolWindowState* state, int32_t later, HWND focus) {
  highlight_row(state, later);
  // Paints at once, so the highlight is already visible when the message box opens.
  UpdateWindow(window);
  launcher_message_box(window, kDuplicateText, L"Controls", MB_OK | MB_ICONWARNING);
  SetFocus(focus);
}

// Copies the working settings to the caller only if no input is used twice. Gamepad assignments
// are checked just when the gamepad is chosen, while the keys are checked in either case. Any
// duplicate keeps the window open and the caller's record unchanged.
void apply(HWND window, ToolWindowState* state) {
  FrontendSettings& w = state->working;
  w.source = chosen_device(state);
  int32_t first = 0, later = 0;
  if (w.source == 1 && controls_first_duplicate(w.gamepad_action, &first, &later)) {
    refuse_duplicate(window, state, later, state->controls.rows[later].change_button);
    return;
  }
  // The keys are checked with the gamepad chosen too: the next load would reset all twelve.
  if (controls_first_duplicate(w.action, &first, &later)) {
    // The key buttons are hidden in gamepad mode, so the window first switches to the keyboard to
    // make the duplicate visible and able to take the focus. CB_SETCURSEL sends no change
    // notification, which is why source and the display are updated by hand. The refresh must come
    // before refuse_duplicate, since it clears the highlight.
    if (w.source == 1) {
      SendMessageW(state->controls.device, CB_SETCURSEL, 0, 0);
      w.source = 0;
      controls_refresh(state);
    }
    refuse_duplicate(window, state, later, state->controls.rows[later].key_button);
    return;
  }
  w.source_present = 1;
  *state->target = w;
  // The state belongs to the runner and outlives the window, so this flag can still be read as the
  // result after DestroyWindow.
  state->applied = 1;
  DestroyWindow(window);
}

void command(HWND window, ToolWindowState* state, int id, int code) {
  CaptureStep step;
  if (id >= kIdKeyButton && id < kIdKeyButton + static_cast<int>(kBindingCount)) {
    // The row is the distance from the base id: 3205 - 3200 = 5. The rules may decline to start,
    // and then nothing changes.
    if (capture_start_keyboard(&state->capture, id - kIdKeyButton, &step)) perform(window, state, step, 1);
    return;
  }
  if (id >= kIdChangeButton && id < kIdChangeButton + static_cast<int>(kBindingCount)) {
    const uint32_t connected = static_cast<uint32_t>(gamepad_connected(gamepad_of(state)));
    if (capture_start_gamepad(&state->capture, id - kIdChangeButton, connected, &step)) perform(window, state, step, 0);
    return;
  }
  switch (id) {
    case kIdDevice:
      // A combo box also reports opening, closing and focus changes; only a new selection matters
      // here.
      if (code != CBN_SELCHANGE) return;
      state->working.source = chosen_device(state);
      controls_refresh(state);
      return;
    case kIdStandard:
    case kIdClassic:
      // Presets overwrite the working copy alone, so Cancel still undoes them.
      controls_apply_preset(state->working.action, id == kIdClassic ? 1 : 0);
      controls_refresh(state);
      return;
    case kIdGamepadLayout:
      gamepad_default_bindings(state->working.gamepad_action);
      controls_refresh(state);
      return;
    case kIdApply: apply(window, state); return;
    case kIdCancel:
      KillTimer(window, kCaptureTimer);
      DestroyWindow(window);
      return;
  }
}

void tick(HWND window, ToolWindowState* state) {
  // A timer message already queued is still delivered after KillTimer, so a tick may arrive when
  // the capture is over.
  if (state->capture.gamepad_row < 0) {
    KillTimer(window, kCaptureTimer);
    return;
  }
  GamepadState* pad = gamepad_of(state);
  const uint32_t code = gamepad_capture_control(pad);
  const uint32_t connected = static_cast<uint32_t>(gamepad_connected(pad));
  CaptureStep step;
  // Most ticks need no action; perform runs only when the rules report a step.
  if (capture_tick(&state->capture, code, connected, &step)) perform(window, state, step, 0);
}

}  // namespace

void controls_key_name(uint32_t key, wchar_t* out, size_t capacity) {
  if (!out || capacity == 0) return;
  // GetKeyNameTextW expects the layout of a key message's lParam: the scan code in bits 16 to 23
  // and the extended flag in bit 24. Left arrow has scan code 0x4B, giving 0x004B0000, and
  // 0x014B0000 with the flag. Without the flag the same code names the 4 of the number pad.
  LONG param = static_cast<LONG>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC) << 16);
  if (controls_key_is_extended(key)) param |= 1L << 24;
  const int length = capacity > 1 ? GetKeyNameTextW(param, out, static_cast<int>(capacity)) : 0;
  // Keys for which Windows has no name, and buffers with room for the terminator only, go through
  // the text made from the key code.
  if (length <= 0) controls_key_code_text(key, utf16(out), capacity);
}

// Brings every control in line with the working copy, the chosen device, the connection and a
// running capture. Call it after changing any of these; it reads the device from the combo box and
// not from working.source.
void controls_refresh(ToolWindowState* state) {
  if (!state) return;
  highlight_row(state, -1);  // a change ends the duplicate's highlight
  ControlsHandles& c = state->controls;
  GamepadState* pad = gamepad_of(state);
  const int gamepad_mode = chosen_device(state) == 1;
  const int connected = gamepad_connected(pad);
  const int key_capture = state->capture.keyboard_row >= 0;
  const int pad_capture = state->capture.gamepad_row >= 0;

  SetWindowTextW(c.assigned_header, gamepad_mode ? L"Assigned input" : L"Current key - choose to change");
  for (HWND h : {c.change_header, c.gamepad_group, c.gamepad_help, c.gamepad_preset}) show(h, gamepad_mode);
  for (HWND h : {c.keyboard_group, c.keyboard_help, c.standard_preset, c.classic_preset}) show(h, !gamepad_mode);
  for (uint32_t r = 0; r < kBindingCount; ++r) {
    const ControlsRowHandles& row = c.rows[r];
    show(row.key_button, !gamepad_mode);
    show(row.gamepad_text, gamepad_mode);
    show(row.change_button, gamepad_mode);
    wchar_t name[kControlsNameSize];
    if (gamepad_mode) {
      gamepad_control_name(pad, state->working.gamepad_action[r], utf16(name), kControlsNameSize);
      SetWindowTextW(row.gamepad_text, name);
      // Without a connected gamepad there is nothing to capture from, so Change is off, although
      // the assignments remain visible.
      enable(row.change_button, connected && !pad_capture);
    } else {
      controls_key_name(state->working.action[r], name, kControlsNameSize);
      SetWindowTextW(row.key_button, name);
      enable(row.key_button, !key_capture);
    }
  }
  enable(c.standard_preset, !gamepad_mode && !key_capture);
  enable(c.classic_preset, !gamepad_mode && !key_capture);
  enable(c.gamepad_preset, gamepad_mode && !pad_capture);
  enable(c.device, !key_capture && !pad_capture);
  // The idle text would overwrite the instructions of a capture that is still running.
  if (key_capture || pad_capture) return;
  char16_t status[kControlsStatusSize];
  controls_idle_status(static_cast<uint32_t>(gamepad_mode), static_cast<uint32_t>(connected), gamepad_display_name(pad),
                       status, kControlsStatusSize);
  set_status(state, wide(status));
}

LRESULT CALLBACK controls_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  if (message == WM_NCCREATE) {
    // Comes before the lookup below, which would find no state yet.
    tool_window_store_state(window, param);
    return tool_window_default(window, message, word, param);
  }
  ToolWindowState* state = tool_window_state(window);
  // Messages sent before WM_NCCREATE find no state and get the default handling.
  if (!state) return tool_window_default(window, message, word, param);
  CaptureStep step;
  switch (message) {
    case WM_CREATE:
      SetWindowTextW(window, L"Vantorix Controller Bindings");
      create_controls(window, state);
      controls_refresh(state);
      return 0;
    case WM_COMMAND: command(window, state, LOWORD(word), HIWORD(word)); return 0;
    case WM_TIMER:
      if (word == kCaptureTimer) {
        tick(window, state);
        return 0;
      }
      break;
    case kMsgKeyCaptureKey:
      // step is filled in by the capture rules and is used only when they return nonzero.
      if (capture_key(&state->capture, static_cast<uint32_t>(word), &step)) perform(window, state, step, 1);
      return 0;
    case kMsgKeyCaptureEscape:
      if (capture_key_escape(&state->capture, &step)) perform(window, state, step, 1);
      return 0;
    case kMsgGamepadCaptureEscape:
      if (capture_gamepad_escape(&state->capture, &step)) perform(window, state, step, 0);
      return 0;
    case WM_CLOSE:
      KillTimer(window, kCaptureTimer);
      DestroyWindow(window);
      return 0;
    // Covers the ways out that do not stop the timer themselves, such as Apply; killing a timer
    // that is not running does no harm.
    case WM_DESTROY: KillTimer(window, kCaptureTimer); return 0;
    case WM_CTLCOLORSTATIC:
      // wParam is the device context and lParam the label about to be painted; only the label of
      // the duplicate row gets the highlight colours.
      if (state->duplicate_row >= 0 &&
          reinterpret_cast<HWND>(param) == state->controls.rows[state->duplicate_row].name) {
        HDC dc = reinterpret_cast<HDC>(word);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        // The brush fills the area around the text in the same colour as SetBkColor does behind
        // it. It is a system brush, so it must not be deleted.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_HIGHLIGHT));
      }
      break;
  }
  return tool_window_default(window, message, word, param);
}

int run_controls_window(HWND owner, HINSTANCE instance, FrontendSettings* settings, GamepadState* gamepad,
                        const wchar_t* pause_text, void (*applied)()) {
  // The gamepad travels as the runner's extra pointer, which gamepad_of casts back; the two must
  // agree on the type.
  return run_modal_tool_window(owner, instance, kControlsWindowClass, L"Vantorix Controller Bindings",
                               controls_wnd_proc, 760, 640, settings, gamepad, pause_text, applied);
}
