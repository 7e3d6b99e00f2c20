// The one runner of the launcher's modal windows: the pause of a running game and its resume,
// the owner disabled, the first focus, the window's message loop, the report when the window
// cannot be made, and the owner and its focus given back afterwards. A window that keeps no loop
// of its own (the Welcome window, which lets the start-up go on while it is open) takes the
// opening and the close halves alone.
#pragma once
#include <windows.h>

#include <cstdint>

#include "launcher/main_window.h"

// Where the focus goes when the window has closed.
enum ModalFocusReturn : uint32_t {
  kModalFocusMain = 0,   // restore_main_focus(remembered), when the game stays paused
  kModalFocusOwner,      // give_focus_back(remembered, owner) straight after closing, before `closed`
  kModalFocusPlain,      // the owner activated at once; SetFocus(remembered) when the game stays paused
  kModalFocusActivate,   // the owner activated at once, nothing remembered
};

enum ModalWindowFlags : uint32_t {
  kModalCentre = 1u << 0,             // centred on the owner after creation
  kModalShow = 1u << 1,               // shown after creation
  kModalPaint = 1u << 2,              // painted once after showing
  kModalNoFirstFocus = 1u << 3,       // the window sets its own focus
  kModalOwnerAlwaysEnabled = 1u << 4, // the owner is enabled after closing even when it was not before
  kModalRememberAfterPause = 1u << 5, // the focus to return to is taken after the pause
  kModalUpdateWhenKept = 1u << 6,     // update_controls() when the game stays paused
  kModalRaise = 1u << 7,              // shown normal on top, activated and brought to the foreground
};

// Handed to `closed` after the window is gone and the owner is enabled.
struct ModalClosed {
  int paused;   // the runner paused the game for this window
  int resume;   // set by `closed`: resume although the runner did not pause
  int handled;  // set by `closed`: it has taken over the resume and the focus
};

struct ModalWindowSpec {
  HWND owner;
  const wchar_t* pause_text;        // status while a running game is paused for the window; null: no pause
  const wchar_t* failure_text;      // message box when the window cannot be made; null: none
  HWND (*create)(HWND owner, void* context);
  HWND (*first_focus)(HWND window, void* context);  // null: the first tab stop
  ModalKeyFilter filter;            // keys taken before navigation; null: none
  ModalKeyFilter navigate;          // dialog navigation; null: dialog_navigate
  void (*closed)(ModalClosed* closed, void* context);  // null: nothing
  void* context;
  const wchar_t* kept_paused_text;  // status when the game stays paused after closing; null: none
  ModalFocusReturn focus_return;
  uint32_t flags;
};

// One window between its opening and its close.
struct ModalSession {
  HWND window;
  HWND remembered;        // the focus to give back
  int paused;             // the opening paused a running game
  int owner_was_enabled;
};

// Runs one modal window to its end; 1 when it was made, else 0 (the pause undone, the failure
// reported). A WM_QUIT seen by its loop is posted again on return.
int run_modal_window(const ModalWindowSpec& spec);

// The opening: the pause, the window made, centred and shown, the owner disabled, the first
// focus. 1 when the window was made; else 0, the pause undone and the failure reported.
int modal_window_open(const ModalWindowSpec& spec, ModalSession* session);
// The close, once the window is gone or in its WM_DESTROY: the owner enabled, the focus given
// back, `closed`, then the resume or the kept pause's status. While the main window closes,
// nothing is enabled, focused or resumed.
void modal_window_close(const ModalWindowSpec& spec, ModalSession* session);
