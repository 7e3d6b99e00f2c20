// The Wine window-test harness: the front end in this process on a temporary program folder,
// with routines that read what its windows show and drive them with real messages.
//
// The harness answers the front end's seams: the program's file is "<folder>\Launcher.exe" of
// the fixture's temporary folder, and every message box is recorded and answered from a queue
// (the box type's first button when the queue is empty). Tests link it with the synthetic
// cartridge's digest and fake surfaces (harness_host_from_synthetic_cartridge).
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

struct GameHost;
struct PlayerProfileSummary;

namespace harness {

// The program's file the front end sees; empty makes its name unreadable.
void set_module_file_name(const std::wstring& path);

struct MessageBoxCall {
  HWND owner;
  std::wstring text;
  std::wstring caption;
  UINT flags;
  std::wstring status;  // the status line while the box was up
  bool browse_enabled;  // the Browse/Run button's state then
};
// Every box shown so far, in order.
const std::vector<MessageBoxCall>& message_boxes();
void clear_message_boxes();
// The next boxes are answered with these buttons, in order.
void answer_message_boxes(std::initializer_list<int> buttons);

// Open-file dialogs, answered in order with these paths ("" cancels); cancelled when none is
// queued. Every dialog shown so far, with what the front end asked for.
void answer_open_file(std::initializer_list<std::wstring> paths);
struct OpenFileCall {
  HWND owner;
  std::wstring filter;  // the filter's strings joined with '|'
  std::wstring initial_folder;
  std::wstring file;  // the file buffer's text when the dialog opened
  DWORD flags;
};
const std::vector<OpenFileCall>& open_file_calls();

// The ROM loader thread's host creation first sleeps this long (0: not at all).
void set_host_create_delay(DWORD ms);
// Runs `action` on the loader thread just before it creates a game host (null: nothing).
void before_host_create(std::function<void()> action);
// The next host creation fails with this reason (it may be empty) without making a host.
void fail_next_host_create(const std::string& reason);
// The next Reset's host_reset fails with this reason (it may be empty).
void fail_next_reset(const std::string& reason);
// The next creation of a loader thread fails.
void fail_next_loader_thread();
// True when every loader thread made so far has ended, waiting at most `ms` milliseconds.
bool loader_threads_ended(DWORD ms);
// The next loader allocation of this kind (kLoaderAllocPath, ...) fails.
void fail_next_loader_alloc(uint32_t what);
// The Profile window's next read-back of a saved slot is changed by `change` after it was read
// (as a disk that kept something else would give it).
void change_next_profile_read_back(std::function<void(PlayerProfileSummary*)> change);

// Runs `action` right after the start-up check has read settings.ini (null: nothing).
void after_settings_check(std::function<void()> action);

// Controls and windows.
HWND control(int id);  // a child of the main window
std::wstring text_of(HWND window);
RECT rect_in_parent(HWND window);  // the window's rectangle in its parent's client coordinates
LONG style_of(HWND window);
LONG ex_style_of(HWND window);
std::wstring class_of(HWND window);
bool enabled(HWND window);
bool visible(HWND window);
int check_state(HWND button);  // BST_CHECKED, BST_UNCHECKED, ...
int windows_of_class(const wchar_t* name);  // the visible top-level windows of this thread of the class

// The mnemonic letter of a text ("Se&ttings" gives 'T'), 0 when it has none.
wchar_t mnemonic_of(const std::wstring& text);
// The mnemonic letters of the window's buttons and labels (group boxes and check boxes
// included), in child order.
std::wstring mnemonics(HWND window);

// Menus: the text of an item by position, and its state flags by command.
std::wstring menu_text(HMENU menu, UINT position);
UINT menu_state(UINT command);  // MF_GRAYED, MF_CHECKED, ... of the main menu

// Keys as the keyboard sends them, through the system's input queue (SendInput): the window
// with the focus of the foreground window gets them once a message loop runs (pump()).
void key_down(UINT key);  // a second key_down without key_up is an auto-repeat
void key_up(UINT key);
// Every key of the chord down in order, then up in reverse order: press_keys({VK_F6}),
// press_keys({VK_SHIFT, VK_TAB}).
void press_keys(std::initializer_list<UINT> keys);
// Types the text: each character on the keyboard layout as its key (with Shift when the layout
// needs it), any other as the keyboard's Unicode input (KEYEVENTF_UNICODE), as an input method
// sends it.
void type_text(const std::wstring& text);
// Alt+key: press_keys({VK_MENU, key}).
void type_alt_key(UINT key);
// A left click at the centre of the window, as the mouse sends it (SendInput), whatever the
// window's state: a disabled control under it gets nothing.
void click(HWND window);
// The input messages in the queue (keys, the characters they make, the mouse) translated and
// dispatched now, as a message loop does; other messages stay for the loop that runs.
void deliver_input();
// A click on a control as a player clicks it, delivered at once: the control must be one a
// player can click (visible and enabled, in an enabled window), else the test fails and nothing
// is sent.
void click_now(HWND control);
// A combo box's entry chosen as a player chooses it: a click drops the list, Home and Down keys
// move to the entry, Enter takes it (the box tells its window of each change).
void choose_entry(HWND combo, int index);
// An edit's text replaced as a player replaces it: a click in the field, Home, Shift+End,
// Delete, then the new text typed; delivered at once.
void retype(HWND edit, const std::wstring& text);
// A click on the window's close box (the caption's X), delivered at once.
void click_close_box(HWND window);
// A click on the window's maximise box (beside the close box), delivered at once.
void click_maximise_box(HWND window);
// A main-menu command chosen as a player chooses it: a click on its popup's name in the menu
// bar, the Down key to the item, Enter. A greyed item fails the test and nothing is sent. The
// input is sent; pump() delivers it.
void choose_menu_item(UINT command);
// Delivers every queued message through the front end's routing; true when WM_QUIT came.
bool pump();
// Runs the front end's own loop, frame-timer ticks and queued messages, until `done` answers
// true (checked between wakes) or `ms` milliseconds pass; the last answer of `done`.
bool run_until(const std::function<bool()>& done, DWORD ms);
// Runs `action` once on this thread after `ms` milliseconds, from whichever message loop is
// running then (also a modal window's own loop).
void after(UINT ms, std::function<void()> action);

// What the screen shows of a window's client area: width x height pixels 0x00RRGGBB.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFFu; }
};
Picture capture_client(HWND window);
// What the screen shows in the window's rectangle (frame included), with whatever is over it.
Picture capture_screen_of(HWND window);
// What a window shows wrong, one line each, empty when nothing: a visible control outside the
// client area; a label's, button's, check box's or group box's text that does not fit in the
// control's own font (a label that wraps measured a tenth wider, so that its lines have room
// in the wider fonts of other systems); a label or check box not on the window's background
// (its class brush, the button face when it has none).
std::vector<std::string> look_faults(HWND window);
// Writes the picture as a PNG file (for looking at it); true on success.
bool save_png(const Picture& picture, const std::string& utf8_path);

// Every key the front end writes to settings.ini, as section and key.
std::vector<std::pair<std::wstring, std::wstring>> settings_keys();
// The keys of settings.ini at `ini_path` that are missing, "Section/Key" each.
std::vector<std::wstring> missing_settings_keys(const std::wstring& ini_path);

// A game host from the synthetic cartridge, for installing as current_host; null on failure.
GameHost* host_from_synthetic_cartridge();

// A test with the front end started on a temporary program folder. Prepare files with
// write() before start(); TearDown closes the main window as a user would and resets the
// front end, so several tests can run in one process.
class FrontendTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // frontend_start on the folder, then pump(); the start-up result.
  int start();
  // A file of the program folder ("settings.ini", "Rom\\a.sfc"), folders created as needed.
  void write(const std::string& name, const std::string& bytes);
  std::wstring path(const std::wstring& name) const;
  // settings.ini's keys, read through the profile functions (fallback "<missing>").
  std::wstring ini(const wchar_t* section, const wchar_t* key) const;

  TempDir dir;
};

}  // namespace harness
