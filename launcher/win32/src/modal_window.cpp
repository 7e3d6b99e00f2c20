// The runner every modal window of the launcher opens through.
#include "launcher/modal_window.h"

#include "launcher/frontend.h"
#include "launcher/launcher_seams.h"
#include "launcher/modal_loops.h"
#include "launcher/presentation.h"

namespace {

// A key for the disabled owner or one of its controls, which another program gave the
// foreground: the system sends a disabled window none, and it goes nowhere here either. The
// owner runs no command under the window, and the window takes no key that was not its own.
int key_for_owner(HWND owner, const MSG& msg) {
  // WM_KEYFIRST to WM_KEYLAST also spans the character and system key messages, so Alt
  // combinations for the owner are dropped too.
  return owner && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.hwnd &&
         (msg.hwnd == owner || IsChild(owner, msg.hwnd));
}

// Returns 1 only when WM_QUIT ended the loop, and only then writes exit_code. A destroyed window
// and a failed GetMessageW both give 0.
int loop(HWND window, HWND owner, ModalKeyFilter filter, ModalKeyFilter navigate, int* exit_code) {
  const ModalLoop counted;
  MSG msg;
  // Tested again after each message, so a handler that destroys the window ends the loop.
  while (IsWindow(window)) {
    // The null window filter fetches messages for the whole thread, so the main window still gets
    // its paints and timers while this loop runs.
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) return 0;
    if (got == 0) {
      *exit_code = static_cast<int>(msg.wParam);
      return 1;
    }
    if (key_for_owner(owner, msg) || dropped_list_key(&msg)) continue;
    if (filter && filter(window, &msg)) continue;
    // Comes before TranslateMessage, so a key taken here or by the filter produces no character
    // message.
    if (navigate(window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

}  // namespace

// On failure the owner has not been disabled yet and a game paused here runs again, so the caller
// has nothing to close.
int modal_window_open(const ModalWindowSpec& spec, ModalSession* session) {
  *session = {};
  HWND owner = spec.owner;
  const int after_pause = (spec.flags & kModalRememberAfterPause) != 0;
  // Pausing moves the focus to the Play button, so the focus is normally read before it;
  // kModalRememberAfterPause reads it afterwards instead.
  session->remembered = after_pause ? nullptr : GetFocus();
  // Stays 0 when the game was already paused, so closing the window does not resume a game the
  // player had paused.
  session->paused = spec.pause_text ? pause_running_game(spec.pause_text) : 0;
  if (after_pause) session->remembered = GetFocus();

  HWND window = spec.create(owner, spec.context);
  if (!window) {
    if (spec.failure_text) launcher_message_box(owner, spec.failure_text, kProductName, MB_OK | MB_ICONERROR);
    resume_if(session->paused);
    session->paused = 0;
    return 0;
  }
  session->window = window;
  if (spec.flags & kModalCentre) center_window_on_owner(window, owner);
  // Must be read before the next line disables the owner, or the earlier state is lost.
  session->owner_was_enabled = owner && IsWindowEnabled(owner);
  if (owner) EnableWindow(owner, FALSE);
  if (spec.flags & kModalShow) ShowWindow(window, SW_SHOW);
  if (spec.flags & kModalRaise) {
    ShowWindow(window, SW_SHOWNORMAL);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetActiveWindow(window);
    SetForegroundWindow(window);
  }
  if (spec.flags & kModalPaint) UpdateWindow(window);
  if (spec.first_focus) {
    focus_with_event(spec.first_focus(window, spec.context));
  } else if (!(spec.flags & kModalNoFirstFocus)) {
    focus_with_event(GetNextDlgTabItem(window, nullptr, FALSE));
  }
  return 1;
}

// Expects the window to be gone already: it restores the owner, runs the closed callback, and then
// either resumes the game or leaves it paused.
void modal_window_close(const ModalWindowSpec& spec, ModalSession* session) {
  HWND owner = spec.owner;
  const int owner_kept = owner && IsWindow(owner) && !closing;
  if (owner_kept) {
    if (session->owner_was_enabled || (spec.flags & kModalOwnerAlwaysEnabled)) EnableWindow(owner, TRUE);
    switch (spec.focus_return) {
      case kModalFocusOwner: give_focus_back(session->remembered, owner); break;
      case kModalFocusPlain:
      case kModalFocusActivate: SetActiveWindow(owner); break;
      case kModalFocusMain: break;
    }
  }

  ModalClosed closed = {};
  closed.paused = session->paused;
  // Runs before the resume decision, because the callback can set handled to skip both outcomes,
  // or resume to start play even when this session paused nothing.
  if (spec.closed) spec.closed(&closed, spec.context);
  if (!closed.handled && !closing) {
    HWND remembered = session->remembered;
    if ((session->paused || closed.resume) && current_host) {
      enter_play_mode();
    } else {
      if (spec.kept_paused_text) set_status(spec.kept_paused_text);
      if (spec.flags & kModalUpdateWhenKept) update_controls();
      if (spec.focus_return == kModalFocusMain) restore_main_focus(remembered);
      if (spec.focus_return == kModalFocusPlain && remembered && IsWindow(remembered)) SetFocus(remembered);
    }
  }
  *session = {};
}

int run_modal_window(const ModalWindowSpec& spec) {
  ModalSession session;
  if (!modal_window_open(spec, &session)) return 0;
  int exit_code = 0;
  const int quit =
      loop(session.window, spec.owner, spec.filter, spec.navigate ? spec.navigate : dialog_navigate, &exit_code);
  // The window's state lives in the caller's frame: never leave the window behind.
  if (IsWindow(session.window)) DestroyWindow(session.window);
  modal_window_close(spec, &session);
  // The inner loop removed WM_QUIT from the queue. Posting it again lets the outer loop end with
  // the same exit code.
  if (quit) PostQuitMessage(exit_code);
  return 1;
}
