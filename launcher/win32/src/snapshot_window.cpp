// The Save Snapshot and Load Snapshot window: five slot buttons with their labels, a status
// text and Close, run modally over the disabled main window with its own message loop.
#include <cwchar>

#include "launcher/modal_window.h"
#include "launcher/frontend.h"
#include "launcher/launcher_seams.h"
#include "launcher/main_window.h"
#include "launcher/presentation.h"
#include "launcher/snapshot_window.h"
#include "launcher/startup.h"

namespace {

// open_snapshot_window keeps the window's state on its stack and passes it through the modal
// runner to create_snapshot, from where WM_NCCREATE stores it in the window. A nonzero mode means
// saving, zero means loading, and the same controls serve both. A click or a digit key ends in
// slot_command, which closes the window on success and otherwise shows the reason in it. After
// closing, snapshot_closed asks for the game to resume if a snapshot was loaded.
constexpr size_t kStatusCopySize = 4256;
// The two colours must keep matching the words "green" and "red" in kLoadInstructions.
constexpr COLORREF kLoadedColour = RGB(0, 120, 35);
constexpr COLORREF kNotLoadedColour = RGB(190, 0, 0);
constexpr wchar_t kSaveInstructions[] =
    L"Choose a numbered slot to save the current paused game. Snapshots are stored in the Saves folder beside "
    L"Launcher.exe.";
constexpr wchar_t kLoadInstructions[] =
    L"Choose a numbered slot to load. Green means currently loaded; red means not loaded. Empty slots are disabled.";

// Null until WM_NCCREATE has stored the pointer, so messages that come earlier must cope without a
// state.
SnapshotWindowState* state_of(HWND window) {
  return reinterpret_cast<SnapshotWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

const wchar_t* title_of(int32_t mode) { return mode ? L"Save Snapshot" : L"Load Snapshot"; }

// Made with no size or position; snapshot_window_layout places it afterwards.
HWND child(HWND window, const wchar_t* window_class, const wchar_t* text, DWORD style, int id) {
  HWND h = CreateWindowExW(0, window_class, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_instance, nullptr);
  set_default_gui_font(h);
  return h;
}

void create_controls(HWND window, SnapshotWindowState* state) {
  SetWindowTextW(window, title_of(state->mode));
  state->instructions =
      child(window, L"STATIC", state->mode ? kSaveInstructions : kLoadInstructions, SS_LEFT, kSnapshotInstructionsId);
  for (int n = 0; n < kSnapshotSlotCount; ++n) {
    wchar_t text[8];
    // The ampersand makes the digit the button's Alt key, so the first button reads "1" and
    // answers to Alt+1.
    swprintf(text, 8, L"&%d", n + 1);
    // Ids run on from the base: slot 3 has n = 2 and the base id plus 2. WM_COMMAND and
    // label_colour turn ids back into slots by the same rule, so the ranges must stay unbroken.
    state->buttons[n] = child(window, L"BUTTON", text, WS_TABSTOP | BS_PUSHBUTTON, kSnapshotSlotButtonId + n);
    state->labels[n] = child(window, L"STATIC", L"", SS_CENTERIMAGE, kSnapshotSlotLabelId + n);
  }
  state->status = child(window, L"STATIC", L"No snapshot action has been performed.", SS_CENTERIMAGE, kSnapshotStatusId);
  state->close = child(window, L"BUTTON", L"&Close", WS_TABSTOP | BS_DEFPUSHBUTTON, kSnapshotCloseId);
  SendMessageW(window, DM_SETDEFID, kSnapshotCloseId, 0);
  snapshot_window_layout(window, state);
  snapshot_window_refresh(window, state);
  // The clamp keeps the index below within the button array, whatever number the settings hold.
  const int32_t slot = snapshot_slot_clamp(g_frontend_settings.snapshot_slot);
  SetFocus(state->buttons[slot - 1]);
}

// A slot button: save or load; the window closes on success and shows the reason otherwise.
void slot_command(HWND window, SnapshotWindowState* state, int slot) {
  const int ok = state->mode ? save_snapshot_slot(slot) : load_snapshot_slot(slot);
  if (ok) {
    // Set before the window goes, for snapshot_closed to read afterwards.
    if (!state->mode) state->loaded_in_window = 1;
    DestroyWindow(window);
    return;
  }
  // The slot's file may have changed or vanished since the labels were written, so they are read
  // again after a failure.
  snapshot_window_refresh(window, state);
  wchar_t text[kStatusCopySize] = L"";
  // The save and load functions report only to the main window's status line, so the reason is
  // copied from there. Without that line the text stays empty.
  if (HWND status = toolbar_window(kIdStatusLine)) GetWindowTextW(status, text, kStatusCopySize);
  SetWindowTextW(state->status, text);
  // Tells screen readers about the new text, as the focus does not move to it.
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, state->status, OBJID_CLIENT, CHILDID_SELF);
}

// The load mode's label colours; 0 for default handling.
LRESULT label_colour(const SnapshotWindowState* state, HDC dc, HWND control) {
  // Colours show which slot is loaded and so belong to load mode alone; save mode keeps the
  // default ones.
  if (!state || state->mode) return 0;
  const int id = GetDlgCtrlID(control);
  if (id < kSnapshotSlotLabelId || id >= kSnapshotSlotLabelId + kSnapshotSlotCount) return 0;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, id - kSnapshotSlotLabelId + 1 == loaded_snapshot_slot ? kLoadedColour : kNotLoadedColour);
  // A system brush, which belongs to Windows and must not be deleted. Being nonzero, it also tells
  // the window procedure that the colours were set here.
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

void move(HWND control, const Rect32& r) {
  if (control) MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// Escape closes the window; Tab moves to the next item from the focus, or to the first one
// when the focus is outside the window.
int snapshot_key(HWND window, const MSG* msg) {
  if (modal_escape_closes(window, msg)) return 1;
  // Returning 0 leaves the message to the runner's normal handling.
  if (msg->message != WM_KEYDOWN || msg->wParam != VK_TAB) return 0;
  HWND focus = GetFocus();
  const int inside = focus && (focus == window || IsChild(window, focus));
  // A null start gives the first item, or the last one when Shift is held. GetKeyState is negative
  // while the key is down.
  HWND next = GetNextDlgTabItem(window, inside && focus != window ? focus : nullptr, GetKeyState(VK_SHIFT) < 0);
  if (!next) return 0;
  SetFocus(next);
  return 1;
}

}  // namespace

void snapshot_window_layout(HWND window, const SnapshotWindowState* state) {
  if (!window || !state) return;
  RECT client = {};
  GetClientRect(window, &client);
  const SnapshotLayout layout = snapshot_layout(client.right - client.left, client.bottom - client.top);
  move(state->instructions, layout.instructions);
  for (int n = 0; n < kSnapshotSlotCount; ++n) {
    move(state->buttons[n], layout.buttons[n]);
    move(state->labels[n], layout.labels[n]);
  }
  move(state->status, layout.status);
  move(state->close, layout.close);
}

// Looks at the slot files anew, so it can be called whenever they may have changed. It expects the
// controls to have been created.
void snapshot_window_refresh(HWND window, const SnapshotWindowState* state) {
  if (!window || !state) return;
  for (int n = 0; n < kSnapshotSlotCount; ++n) {
    const int slot = n + 1;
    wchar_t text[kSnapshotLabelSize];
    snapshot_slot_label(slot, state->mode ? 0 : 1, text, kSnapshotLabelSize);
    SetWindowTextW(state->labels[n], text);
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, state->labels[n], OBJID_CLIENT, CHILDID_SELF);
    // Saving can fill an empty slot, so save mode enables each button; load mode enables only
    // slots whose file exists.
    enable_keeping_focus(state->buttons[n], state->mode || snapshot_slot_exists(slot) ? 1 : 0, window);
    InvalidateRect(state->labels[n], nullptr, TRUE);
  }
  InvalidateRect(window, nullptr, TRUE);
}

LRESULT CALLBACK snapshot_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  SnapshotWindowState* state = state_of(window);
  switch (message) {
    case WM_NCCREATE: {
      const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(param);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create ? create->lpCreateParams : nullptr));
      break;
    }
    case WM_CREATE:
      // Returning -1 cancels the creation, and CreateWindowExW then gives null.
      if (!state) return -1;
      create_controls(window, state);
      return 0;
    case WM_SIZE:
      snapshot_window_layout(window, state);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_KEYDOWN:
      if (word == VK_ESCAPE) {
        DestroyWindow(window);
        return 0;
      }
      if (word >= '1' && word <= '5') {
        // A digit takes the same path as a click: '3' gives the base id plus 2, which is slot 3.
        // The button's disabled state is not asked here; load_snapshot_slot itself turns an empty
        // slot away.
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(kSnapshotSlotButtonId + (word - '1'), BN_CLICKED), 0);
        return 0;
      }
      break;
    case WM_COMMAND: {
      const int id = LOWORD(word);
      if (state && id >= kSnapshotSlotButtonId && id < kSnapshotSlotButtonId + kSnapshotSlotCount) {
        // Subtracting one less than the base makes the slot count from 1, so the base id itself
        // gives slot 1.
        slot_command(window, state, id - (kSnapshotSlotButtonId - 1));
        return 0;
      }
      if (id == kSnapshotCloseId) {
        DestroyWindow(window);
        return 0;
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      // Zero means the control is not a slot label in load mode, and the default colours apply.
      if (LRESULT brush = label_colour(state, reinterpret_cast<HDC>(word), reinterpret_cast<HWND>(param))) return brush;
      break;
  }
  return tool_window_default(window, message, word, param);
}

namespace {

HWND create_snapshot(HWND owner, void* context) {
  const SnapshotWindowState* state = static_cast<SnapshotWindowState*>(context);
  // The state travels as the creation parameter, which WM_NCCREATE picks up. WS_EX_CONTROLPARENT
  // lets Tab move among the child controls.
  return CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kSnapshotWindowClass, title_of(state->mode),
                         WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 720, 480, owner,
                         nullptr, g_instance, context);
}

// A snapshot loaded in the window runs, even when the game was paused before.
void snapshot_closed(ModalClosed* closed, void* context) {
  if (static_cast<SnapshotWindowState*>(context)->loaded_in_window) closed->resume = 1;
}

}  // namespace

void open_snapshot_window(int save_mode) {
  // The slot functions rely on a current host, so the window does not open without one.
  if (!current_host) {
    set_status(L"Load and run the ROM before using snapshots.");
    MessageBeep(MB_ICONWARNING);
    return;
  }
  if (!ensure_directory_tree(g_saves_folder)) {
    launcher_message_box(g_main_window, L"The Saves folder could not be created beside Launcher.exe.", kProductName,
                         MB_OK | MB_ICONERROR);
    return;
  }
  // The window's state lives here: the runner destroys the window before returning.
  SnapshotWindowState state = {};
  state.mode = save_mode ? 1 : 0;
  // Read before the runner pauses the game, so it records whether the game was running when the
  // window was asked for.
  state.resume_on_close = game_paused ? 0 : 1;
  ModalWindowSpec spec = {};
  spec.owner = g_main_window;
  spec.pause_text = L"Paused while the Snapshot window is open.";
  spec.create = create_snapshot;
  spec.filter = snapshot_key;
  spec.closed = snapshot_closed;
  // Points to this function's own variable, which stays valid because run_modal_window returns
  // only after the window is gone.
  spec.context = &state;
  spec.kept_paused_text = L"Snapshot window closed. The game remains paused.";
  spec.focus_return = kModalFocusMain;
  spec.flags = kModalCentre | kModalNoFirstFocus | kModalOwnerAlwaysEnabled | kModalUpdateWhenKept;
  run_modal_window(spec);
}
