// The main window: its procedure, menu and commands, and the window routines every window of
// the front end shares (focus, centring, dialog navigation, fonts, the status line).
#pragma once
#include <windows.h>

#include <cstdint>

#include "launcher/main_keys.h"

// Status texts of the Experimental 60 FPS notice command.
constexpr wchar_t kFps60NoticeFailed[] = L"The Experimental 60 FPS notice could not be opened.";

LRESULT CALLBACK main_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param);
// The menu bar: "&File", then "&Settings".
HMENU build_main_menu();
// What the key decisions need to know about a key now.
MainKeyState main_key_state(WPARAM key);
// The toolbar control with the identifier, or null.
HWND toolbar_window(uint32_t id);

void update_controls();
void set_experimental_60fps(int on);
void open_settings();
void open_controller_bindings();
void save_settings_at_exit();
int keyboard_input_active();
int main_window_has_focus();
void center_window_on_owner(HWND window, HWND owner);
// Brings the main window forward and focuses `window` when it is usable (focus_return_usable),
// else the main window.
void restore_main_focus(HWND window);
// 1 when `window` can take the focus back after a modal window of `owner`: it exists, is
// enabled and visible, and lies in the owner or in a window the owner owns (the Welcome or
// Information window, from which F1 to F8 open the tool windows).
int focus_return_usable(HWND window, HWND owner);
// Makes the top-level window of `window` (or of `owner`, when `window` is not usable) the
// foreground and active window and gives it the focus, announced.
void give_focus_back(HWND window, HWND owner);
int dialog_navigate(HWND window, const MSG* message);
// A modal window's own key routing ahead of dialog navigation; 1 when it took the message.
using ModalKeyFilter = int (*)(HWND window, const MSG* message);
// The filter that closes the window on Escape (the key's target may be any of its controls).
int modal_escape_closes(HWND window, const MSG* message);
// Escape or Enter while the focused combo box shows its list goes to the box, which closes the
// list, ahead of any window's own keys (as in a dialog box); 1 when it took the message.
int dropped_list_key(const MSG* message);
void set_default_gui_font(HWND control);
// DefWindowProcW for the tool windows, which are not dialog boxes, with the dialog messages that
// IsDialogMessageW sends them: WM_NEXTDLGCTL, so that a label's mnemonic moves the focus on to
// the control after the label; DM_SETDEFID, which gives the window its own default button by
// identifier; and DM_GETDEFID, so that Enter presses the push button with the focus or else that
// default button, whatever the focus moves have done to the buttons' styles. Labels, check boxes
// and read-only edits take the window's background (WM_CTLCOLORSTATIC).
LRESULT tool_window_default(HWND window, UINT message, WPARAM word, LPARAM param);
// Gives the default frame to the button Enter presses now: the push button with the focus, else
// the window's own default button (a window without one is left as it is).
void show_default_button(HWND window);
// IsDialogMessageW; after a dialog key (Tab, an arrow, a mnemonic) the default frame is shown
// where Enter goes. 1 when the message was taken.
int dialog_message(HWND window, const MSG* message);

// Shows a text in the status line and announces it (null shows an empty line).
void set_status(const wchar_t* text);
// The same for UTF-8 text, converted into at most 512 units; invalid text shows an empty line.
void set_status_utf8(const char* text);
// Puts the keyboard focus on a window and announces it.
void focus_with_event(HWND window);
// Enables or disables a control. A control that holds the focus hands it to `holder` (its
// window) before it is disabled: a focus left on no window sends the keys in their system form,
// which no key routing takes.
void enable_keeping_focus(HWND control, int on, HWND holder);
