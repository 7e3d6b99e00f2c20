/*
 * Drives the launcher's real windows from tests by sending keyboard and mouse input through
 * Windows, and stands in for the calls the front end makes through its launcher_ seams. A test
 * queues answers and failures in namespace globals, and the seam functions at the end consume them
 * and record what they were asked. FrontendTest::SetUp clears those queues, while TearDown closes
 * the main window, drains messages and then resets the front end's globals, in that order. Some
 * input helpers only queue events, so a message loop such as run_until must run before their
 * effect shows. Loader threads read a few of the globals too, which is why several of them are
 * atomic.
 */
#include "window_harness.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <thread>

#include "host/game_host.h"
#include "host/player_files.h"
#include "launcher/frame_loop.h"
#include "launcher/frontend.h"
#include "launcher/launcher_seams.h"
#include "launcher/presentation.h"
#include "launcher/option_persist.h"
#include "launcher/profile_store.h"
#include "launcher/save_reports.h"
#include "launcher/snapshot_window.h"
#include "launcher/startup.h"
#include "png_write.h"
#include "testing/synthetic_cartridge.h"
#include "window_picture.h"

namespace harness {
namespace {

std::wstring g_module_file_name;
std::vector<MessageBoxCall> g_boxes;
// Taken from the front, one for each box; once the list is empty, first_button decides the answer.
std::vector<int> g_answers;
// Keyed by the timer id that SetTimer returned in after(), which is how run_action finds its
// action.
std::map<UINT_PTR, std::function<void()>> g_actions;
std::vector<std::wstring> g_open_answers;
std::vector<OpenFileCall> g_open_calls;
// Milliseconds that every host creation sleeps first. It is not used up by a call, so it holds
// until changed or until the next SetUp.
std::atomic<DWORD> g_host_create_delay{0};
// Not atomic, and launcher_host_create reads it on the thread that calls it, so set it before a
// load starts.
std::function<void()> g_before_host_create;
// Failures queued for the next call of a seam; the loader's are read on its thread after the
// UI thread queued them.
std::atomic<bool> g_fail_host_create{false};
// Written before g_fail_host_create is set, so a thread that sees the flag also sees the whole
// reason.
std::string g_host_create_reason;
bool g_fail_reset = false;
std::string g_reset_reason;
bool g_fail_thread = false;
// Holds the `what` of the loader allocation to fail, or -1 when no failure is queued.
std::atomic<int> g_fail_alloc{-1};
// Every loader thread the seam made that may still run.
std::vector<HANDLE> g_loader_threads;
// Used once: it is dropped after the first successful read-back that it changes.
std::function<void(PlayerProfileSummary*)> g_change_read_back;
// Unlike the queued failures, this stays set and runs at every settings check until SetUp clears
// it.
std::function<void()> g_after_settings_check;

// Gives the id of the leftmost button for the box type, so an unanswered box behaves as if its
// first button had been pressed. MB_OK falls to the default.
int first_button(UINT flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return IDOK;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
  }
}

void CALLBACK run_action(HWND, UINT, UINT_PTR id, DWORD) {
  // A SetTimer timer repeats until it is killed, and killing it before the action keeps it from
  // firing again while the action pumps messages.
  KillTimer(nullptr, id);
  auto it = g_actions.find(id);
  if (it == g_actions.end()) return;
  // The action leaves the map before it runs, because it may call after() and so change g_actions
  // under a live iterator.
  std::function<void()> action = std::move(it->second);
  g_actions.erase(it);
  action();
}

// Puts every front-end global back to its state at process start.
void reset_frontend() {
  // Windows refuses to unregister a class that still has windows, so the windows must be gone by
  // now. Without this step the next start in the same process would find the names already
  // registered.
  for (const wchar_t* name : {kMainWindowClass, kAudioSettingsClass, kSnapshotWindowClass, kInformationWindowClass,
                              kWelcomeWindowClass, L"VantorixExperimental60FPSNotice"}) {
    UnregisterClassW(name, GetModuleHandleW(nullptr));
  }
  // The timer handle must be closed before g_frame_pacer is cleared below, or the handle would be
  // lost.
  if (g_frame_pacer.timer) {
    CancelWaitableTimer(g_frame_pacer.timer);
    CloseHandle(g_frame_pacer.timer);
  }
  // The loader has to finish before the host is destroyed and the load globals are zeroed, since
  // it runs alongside this thread.
  if (g_loader_thread) {
    WaitForSingleObject(g_loader_thread, INFINITE);
    CloseHandle(g_loader_thread);
  }
  // Waits on the harness's own duplicate handles, so it also covers loader threads whose handle
  // the front end has already closed.
  EXPECT_TRUE(loader_threads_ended(10000)) << "a loader thread outlives its test";
  if (current_host) host_destroy(current_host);
  g_instance = nullptr;
  g_main_window = nullptr;
  g_main_menu = nullptr;
  for (HWND& h : g_toolbar) h = nullptr;
  g_welcome_window = g_info_window = nullptr;
  current_host = nullptr;
  rom_load_set(0);
  rom_load_stop = 0;
  g_loader_thread = nullptr;
  game_paused = 1;
  startup_pending = rom_found_at_startup = welcome_save_failed = close_pending = closing = 0;
  settings_unreadable = 0;
  profile_close_all();
  options_persist_reset();
  forget_logged_refusals();
  settings_written_at_exit = settings_failed_at_exit = 0;
  play_layout_active = 0;
  borderless_active = 0;
  fps_stats_clear(&g_fps_stats);
  loaded_snapshot_slot = -1;
  g_gamepad_word = 0;
  time_trial_saves_allowed = 0;
  g_time_trial_retry = {};
  for (wchar_t* p : {g_program_folder, g_rom_folder, g_saves_folder, g_data_folder, g_time_trial_path, g_settings_path}) {
    p[0] = 0;
  }
  g_player_settings_path[0] = 0;
  g_frontend_settings = {};
  g_audio_settings = {};
  audio_out_close(&g_audio_output);
  g_keypad = {};
  gamepad_shutdown(&g_gamepad);
  g_frame_pacer = {};
}

}  // namespace

void set_module_file_name(const std::wstring& path) { g_module_file_name = path; }

const std::vector<MessageBoxCall>& message_boxes() { return g_boxes; }
void clear_message_boxes() { g_boxes.clear(); }
// Replaces any answers still queued instead of adding to them.
void answer_message_boxes(std::initializer_list<int> buttons) { g_answers.assign(buttons.begin(), buttons.end()); }

// An empty path in the list stands for a cancelled dialog.
void answer_open_file(std::initializer_list<std::wstring> paths) { g_open_answers.assign(paths.begin(), paths.end()); }
const std::vector<OpenFileCall>& open_file_calls() { return g_open_calls; }
void set_host_create_delay(DWORD ms) { g_host_create_delay = ms; }
void before_host_create(std::function<void()> action) { g_before_host_create = std::move(action); }
void fail_next_host_create(const std::string& reason) {
  g_host_create_reason = reason;
  g_fail_host_create = true;
}
void fail_next_reset(const std::string& reason) {
  g_reset_reason = reason;
  g_fail_reset = true;
}
void fail_next_loader_thread() { g_fail_thread = true; }

// All threads share one deadline: with 10000 ms, if the first wait takes 3000, the next gets at
// most 7000. On a timeout the handles not yet waited for stay in the list, so a later call can
// carry on.
bool loader_threads_ended(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (!g_loader_threads.empty()) {
    const ULONGLONG now = GetTickCount64();
    // The subtraction is unsigned, so past the deadline it would wrap to a huge wait. Zero still
    // tests the thread once without blocking.
    const DWORD left = now < end ? static_cast<DWORD>(end - now) : 0;
    if (WaitForSingleObject(g_loader_threads.back(), left) != WAIT_OBJECT_0) return false;
    CloseHandle(g_loader_threads.back());
    g_loader_threads.pop_back();
  }
  return true;
}
void fail_next_loader_alloc(uint32_t what) { g_fail_alloc = static_cast<int>(what); }
void change_next_profile_read_back(std::function<void(PlayerProfileSummary*)> change) {
  g_change_read_back = std::move(change);
}
void after_settings_check(std::function<void()> action) { g_after_settings_check = std::move(action); }

HWND control(int id) { return g_main_window ? GetDlgItem(g_main_window, id) : nullptr; }

// Counts only visible top-level windows of the calling thread, so call it on the thread that owns
// the front end's windows. The class name must match in case as well.
int windows_of_class(const wchar_t* name) {
  struct Count {
    const wchar_t* name;
    int n;
  } count = {name, 0};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM param) -> BOOL {
        Count* c = reinterpret_cast<Count*>(param);
        if (IsWindowVisible(window) && class_of(window) == c->name) ++c->n;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count.n;
}

std::wstring text_of(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  // The reported length may be larger than the real text, so the string is cut to the number of
  // characters actually copied.
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

RECT rect_in_parent(HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  // A RECT is laid out as two POINTs, so both corners are converted in one call. For a window
  // without a parent the result stays in screen coordinates.
  MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

LONG style_of(HWND window) { return GetWindowLongW(window, GWL_STYLE); }
LONG ex_style_of(HWND window) { return GetWindowLongW(window, GWL_EXSTYLE); }

std::wstring class_of(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

bool enabled(HWND window) { return IsWindowEnabled(window) != 0; }
bool visible(HWND window) { return IsWindowVisible(window) != 0; }
int check_state(HWND button) { return static_cast<int>(SendMessageW(button, BM_GETCHECK, 0, 0)); }

// Returns the letter after the first single ampersand in upper case, or 0 if there is none. For
// "Save && &Exit" the pair is skipped and the result is 'E'. An ampersand at the very end is
// ignored.
wchar_t mnemonic_of(const std::wstring& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != L'&') continue;
    if (text[i + 1] != L'&') return static_cast<wchar_t>(towupper(text[i + 1]));
    ++i;  // "&&" is a plain ampersand
  }
  return 0;
}

// Collects the letters of the direct children in z-order and keeps duplicates, so a caller can
// spot two controls that share one. A static with SS_NOPREFIX shows its ampersands literally and
// has no mnemonic.
std::wstring mnemonics(HWND window) {
  std::wstring letters;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const std::wstring name = class_of(c);
    const bool label = _wcsicmp(name.c_str(), L"Static") == 0 && !(style_of(c) & SS_NOPREFIX);
    if (!label && _wcsicmp(name.c_str(), L"Button") != 0) continue;
    if (const wchar_t m = mnemonic_of(text_of(c))) letters += m;
  }
  return letters;
}

std::wstring menu_text(HMENU menu, UINT position) {
  wchar_t text[256] = {};
  GetMenuStringW(menu, position, text, 256, MF_BYPOSITION);
  return text;
}

// Yields (UINT)-1 when the menu has no such command, which would look like every state bit being
// set.
UINT menu_state(UINT command) { return GetMenuState(g_main_menu, command, MF_BYCOMMAND); }

namespace {

// SendInput feeds the system's input stream, so the key goes to whichever window has the focus
// when it is processed, not to one named here.
void send_key(UINT key, bool down) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = static_cast<WORD>(key);
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  switch (key) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END:
    case VK_PRIOR: case VK_NEXT: case VK_INSERT: case VK_DELETE:
      // Without this flag these keys arrive as their numeric keypad twins, which NumLock and Shift
      // treat differently.
      input.ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
      break;
  }
  if (!down) input.ki.dwFlags |= KEYEVENTF_KEYUP;
  EXPECT_EQ(SendInput(1, &input, sizeof input), 1u) << "key " << key;
}

}  // namespace

void key_down(UINT key) { send_key(key, true); }
void key_up(UINT key) { send_key(key, false); }

// Presses in the order given and releases in reverse, so {VK_SHIFT, VK_END} holds Shift for the
// whole of the End stroke.
void press_keys(std::initializer_list<UINT> keys) {
  for (UINT key : keys) send_key(key, true);
  for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) send_key(*it, false);
}

void type_text(const std::wstring& text) {
  for (wchar_t c : text) {
    // The low byte is the virtual key and bit 0 of the high byte means Shift. On a US layout 'A'
    // gives 0x0141, so Shift is held around key 0x41. A result of -1 means the layout has no key
    // for the character, which is then sent as a Unicode event below.
    const SHORT key = VkKeyScanW(c);
    if (key != -1) {
      if (HIBYTE(key) & 1) press_keys({VK_SHIFT, LOBYTE(key)});
      else press_keys({LOBYTE(key)});
      continue;
    }
    INPUT inputs[2] = {};
    for (int i = 0; i < 2; ++i) {
      inputs[i].type = INPUT_KEYBOARD;
      inputs[i].ki.wScan = c;
      inputs[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
    }
    EXPECT_EQ(SendInput(2, inputs, sizeof(INPUT)), 2u);
  }
}

void type_alt_key(UINT key) { press_keys({VK_MENU, key}); }

namespace {

// Characters outside ASCII become '?', so failure messages stay readable in any console code page.
std::string narrow_text(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// A left click near the centre of the screen rectangle. Clicks fall by turns left and right of
// the centre, further apart than a double click's reach, so two clicks in a row on one control
// (or on the menu bar) are two clicks and never a double click.
void click_at(const RECT& r) {
  static bool right_of_centre = false;
  right_of_centre = !right_of_centre;
  // With a double-click width of 4 the reach is 3, so on a rectangle from 100 to 200 successive
  // clicks land at 153 and 147. On a narrow control `half` is the smaller and keeps the click
  // inside it.
  const int reach = GetSystemMetrics(SM_CXDOUBLECLK) / 2 + 1;
  const int half = (r.right - r.left) / 2 - 1;
  const int shift = std::max(0, std::min(reach, half));
  const int x = (r.left + r.right) / 2 + (right_of_centre ? shift : -shift);
  const int y = (r.top + r.bottom) / 2;
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT inputs[3] = {};
  for (INPUT& input : inputs) {
    input.type = INPUT_MOUSE;
    // Absolute mouse input uses a 0 to 65535 scale over the primary screen. At a width of 1920,
    // pixel 0 maps to 0 and pixel 1919 to 65535.
    input.mi.dx = (x * 65535 + width / 2) / (width - 1);
    input.mi.dy = (y * 65535 + height / 2) / (height - 1);
  }
  inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  EXPECT_EQ(SendInput(3, inputs, sizeof(INPUT)), 3u);
}

// 1 when a player can click the control: it and every window above it shown and enabled.
bool clickable(HWND control, std::string* why) {
  // GA_PARENT follows parents but not owners, so a disabled owner does not make a dialog's control
  // unclickable. `why` is written only when the result is false.
  for (HWND w = control; w; w = GetAncestor(w, GA_PARENT)) {
    if (w == GetDesktopWindow()) break;
    if (!IsWindowVisible(w) || !IsWindowEnabled(w)) {
      *why = narrow_text(class_of(w)) + " \"" + narrow_text(text_of(w)) + "\" (" + std::to_string(GetDlgCtrlID(w)) +
             (IsWindowVisible(w) ? ") is disabled" : ") is hidden");
      return false;
    }
  }
  return true;
}

}  // namespace

// Only queues the click and does not check that the window can take it; click_now does both that
// check and the delivery.
void click(HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  click_at(r);
}

// Handles queued keyboard and mouse messages only, leaving posted messages, timers and painting
// for the next real loop. Messages go straight to DispatchMessageW and not through
// route_queued_message, as they do in pump.
void deliver_input() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT)) {
    if (m.message == WM_QUIT) {  // left for the loop that runs
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
    MSG c;
    // TranslateMessage posts characters as separate messages, which the input-only filter above
    // would leave behind, so they are drained after each key to keep typed text in order. Two
    // ranges are used because WM_SYSKEYDOWN and WM_SYSKEYUP lie between them and must still go
    // through TranslateMessage.
    while (PeekMessageW(&c, nullptr, WM_CHAR, WM_DEADCHAR, PM_REMOVE) ||
           PeekMessageW(&c, nullptr, WM_SYSCHAR, WM_SYSDEADCHAR, PM_REMOVE)) {
      if (c.message == WM_QUIT) {  // this Wine gives the quit message whatever the range asked
        PostQuitMessage(static_cast<int>(c.wParam));
        return;
      }
      DispatchMessageW(&c);
    }
  }
}

// Fails the test instead of clicking when the control is missing, hidden or disabled, or when a
// window above it is.
void click_now(HWND control) {
  std::string why;
  if (!control || !clickable(control, &why)) {
    ADD_FAILURE() << "a player cannot click it: " << (control ? why : "no control");
    return;
  }
  click(control);
  deliver_input();
}

// The click opens the list, Home goes to entry 0 and each Down moves one on, so index 2 takes
// Home, Down, Down, Return. The index counts from 0.
void choose_entry(HWND combo, int index) {
  click_now(combo);
  press_keys({VK_HOME});
  for (int i = 0; i < index; ++i) press_keys({VK_DOWN});
  press_keys({VK_RETURN});
  deliver_input();
}

void retype(HWND edit, const std::wstring& text) {
  click_now(edit);
  press_keys({VK_HOME});
  // Shift+End from the start selects the whole line, so the Delete that follows empties a
  // single-line edit before the new text is typed.
  press_keys({VK_SHIFT, VK_END});
  press_keys({VK_DELETE});
  type_text(text);
  deliver_input();
}

namespace {

// A click on a button of the window's caption: `from_right` 0 is the close box at its right end,
// 1 the one beside it; `state` is the button's index in TITLEBARINFO.
void click_caption_button(HWND window, int from_right, int state, const char* what) {
  std::string why;
  if (!window || !clickable(window, &why)) {
    ADD_FAILURE() << "a player cannot click its " << what << ": " << (window ? why : "no window");
    return;
  }
  TITLEBARINFO bar = {};
  bar.cbSize = sizeof bar;
  // A window without that button, or with it greyed, fails here; otherwise the click would land on
  // bare caption.
  if (!GetTitleBarInfo(window, &bar) || (bar.rgstate[state] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE))) {
    ADD_FAILURE() << "the window shows no " << what;
    return;
  }
  // The box is worked out from the right end of the caption: with the right edge at 800 and a
  // button width of 36, from_right 1 gives 728 to 764.
  const int size = GetSystemMetrics(SM_CXSIZE);
  RECT box = bar.rcTitleBar;
  box.right -= from_right * size;
  box.left = box.right - size;
  click_at(box);
  deliver_input();
}

}  // namespace

// In TITLEBARINFO, index 5 is the close button and index 3 the maximise button.
void click_close_box(HWND window) { click_caption_button(window, 0, 5, "close box"); }

void click_maximise_box(HWND window) { click_caption_button(window, 1, 3, "maximise box"); }

// Opens the popup with a click and walks to the item with Down keys. It returns with that input
// still queued, so the caller must run a message loop; the menu's own modal loop then takes the
// keys. Only items directly in a popup of the bar are found, not those in nested submenus.
void choose_menu_item(UINT command) {
  HMENU bar = g_main_menu;
  if (!bar || GetMenu(g_main_window) != bar) {
    ADD_FAILURE() << "the menu bar is not shown for command " << command;
    return;
  }
  for (int p = 0; p < GetMenuItemCount(bar); ++p) {
    HMENU popup = GetSubMenu(bar, p);
    int downs = 0;
    for (int i = 0; popup && i < GetMenuItemCount(popup); ++i) {
      MENUITEMINFOW info = {};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE;
      GetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &info);
      // Down skips separators but stops on greyed items, so only separators are left out of the
      // count. In a popup of Open, separator, Exit, the last item takes two Downs.
      if (info.fType & MFT_SEPARATOR) continue;
      ++downs;
      if (info.wID != command) continue;
      if (info.fState & MFS_GRAYED) {
        ADD_FAILURE() << "a player cannot choose the greyed command " << command;
        return;
      }
      RECT r = {};
      if (!GetMenuItemRect(g_main_window, bar, static_cast<UINT>(p), &r)) {
        ADD_FAILURE() << "no place of the menu bar's popup " << p;
        return;
      }
      click_at(r);
      for (int d = 0; d < downs; ++d) press_keys({VK_DOWN});
      press_keys({VK_RETURN});
      return;
    }
  }
  ADD_FAILURE() << "no menu item has the command " << command;
}

// Empties the queue without waiting and goes on past WM_QUIT. That message is consumed, so the
// return value is the only sign of it.
bool pump() {
  bool quit = false;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit = true;
      continue;
    }
    route_queued_message(&msg);
  }
  return quit;
}

// Checks `done` before the deadline, so a condition that already holds succeeds even with ms at 0.
// Returns false on a timeout, and after a quit message `done` has the last word.
bool run_until(const std::function<bool()>& done, DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= end) return false;
    // Read afresh on each pass, because the front end may create or close the timer while messages
    // are handled.
    HANDLE timer = g_frame_pacer.timer;
    // The wait lasts at most 5 ms, so `done` is polled even when nothing arrives.
    // MWMO_INPUTAVAILABLE makes it return for messages that were already seen but not removed.
    const DWORD woke = MsgWaitForMultipleObjectsEx(timer ? 1 : 0, &timer, 5, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (timer && woke == WAIT_OBJECT_0) {
      frame_timer_tick();
      continue;
    }
    if (pump()) return done();
  }
}

// A one-shot delay on the calling thread. The action runs only when that thread dispatches timer
// messages, so a thread that never pumps never runs it.
void after(UINT ms, std::function<void()> action) {
  const UINT_PTR id = SetTimer(nullptr, 0, ms, run_action);
  if (id) g_actions[id] = std::move(action);
}

Picture capture_client(HWND window) {
  Picture picture;
  RECT client;
  if (!GetClientRect(window, &client)) return picture;
  // Repaints the window and its children at once, so the pixels show the current state and not
  // what was last drawn. On failure the picture comes back empty, with zero width.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  HDC dc = GetDC(window);
  if (copy_pixels(dc, 0, 0, client.right, client.bottom, &picture.pixels)) {
    picture.width = client.right;
    picture.height = client.bottom;
  } else {
    picture.pixels.clear();
  }
  ReleaseDC(window, dc);
  return picture;
}

// Takes the whole window rectangle, frame and caption included. It asks for no repaint, so the
// window must have painted before the call.
Picture capture_screen_of(HWND window) {
  Picture picture;
  RECT r;
  if (!GetWindowRect(window, &r)) return picture;
  if (copy_screen(r, &picture.pixels)) {
    picture.width = r.right - r.left;
    picture.height = r.bottom - r.top;
  } else {
    picture.pixels.clear();
  }
  return picture;
}

namespace {

// A COLORREF keeps red in the lowest byte while the result keeps it in the highest: 0x0000FF, pure
// red, becomes 0xFF0000.
uint32_t rgb(COLORREF c) { return static_cast<uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c); }

uint32_t background_of(HWND window) {
  const LONG_PTR brush = GetClassLongPtrW(window, GCLP_HBRBACKGROUND);
  // A class background may be a system colour index plus one instead of a brush handle: 16 means
  // COLOR_BTNFACE, which is 15.
  if (brush > 0 && brush <= COLOR_MENUBAR + 1) return rgb(GetSysColor(static_cast<int>(brush - 1)));
  LOGBRUSH solid = {};
  if (brush && GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof solid, &solid)) return rgb(solid.lbColor);
  return rgb(GetSysColor(COLOR_BTNFACE));
}

// The most frequent colour in the rectangle of the picture.
uint32_t main_colour(const Picture& p, const RECT& r) {
  // The rectangle is clipped to the picture, so a control that sticks out is counted by its
  // visible part. On a tie the numerically lowest colour wins, and an empty area gives 0.
  std::map<uint32_t, int> counts;
  for (int y = std::max(0L, r.top); y < std::min<LONG>(r.bottom, p.height); ++y) {
    for (int x = std::max(0L, r.left); x < std::min<LONG>(r.right, p.width); ++x) ++counts[p.at(x, y)];
  }
  uint32_t best = 0;
  int most = -1;
  for (const auto& [colour, n] : counts) {
    if (n > most) best = colour, most = n;
  }
  return best;
}

}  // namespace

// Checks every visible direct child for its place in the client area and, for statics and buttons,
// for text that fits. Statics and check-style buttons must also sit on the window's background
// colour. An empty result means no fault was found.
std::vector<std::string> look_faults(HWND window) {
  std::vector<std::string> faults;
  RECT client = {};
  GetClientRect(window, &client);
  const Picture picture = capture_client(window);
  const uint32_t background = background_of(window);
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    const std::wstring name = class_of(c);
    const std::wstring text = text_of(c);
    const LONG style = style_of(c);
    const std::string what =
        narrow_text(name) + " \"" + narrow_text(text) + "\" (" + std::to_string(GetDlgCtrlID(c)) + ")";
    const RECT r = rect_in_parent(c);
    if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom) {
      faults.push_back(what + " lies outside the client area");
    }
    // Static types above SS_LEFTNOWORDWRAP, such as owner-drawn and bitmap ones, drop out here and
    // get only the position check.
    const bool is_static = _wcsicmp(name.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) <= SS_LEFTNOWORDWRAP;
    const bool is_button = _wcsicmp(name.c_str(), L"Button") == 0;
    const LONG type = style & BS_TYPEMASK;
    const bool push = is_button && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
    const bool group = is_button && type == BS_GROUPBOX;
    const bool box = is_button && !push && !group;
    if (!is_static && !is_button) continue;

    RECT inside = {};
    GetClientRect(c, &inside);
    if (!text.empty()) {
      HDC dc = GetDC(c);
      HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(c, WM_GETFONT, 0, 0));
      // A fresh DC holds the system font, so the control's own must be selected or the measurement
      // would be wrong. A null WM_GETFONT means the control uses the system font.
      const HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
      const UINT prefix = is_static && (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
      // A text that wraps is measured a tenth wider, so that a wider font still finds room
      // for its lines.
      const bool wraps = is_static && (style & SS_TYPEMASK) <= SS_RIGHT && !(style & SS_CENTERIMAGE);
      // An inside width of 220 is measured at 200. DT_CALCRECT then grows the height with the
      // lines, and the width only if one word is wider than that.
      RECT need = {0, 0, wraps ? inside.right * 10 / 11 : 0, 0};
      DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | prefix | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
      SelectObject(dc, old);
      ReleaseDC(c, dc);
      // Room a button needs beyond its text: a push button with 60 pixels of text is taken to need
      // 68. Wrapped text gets no such addition.
      const int frame = push ? 8 : box ? GetSystemMetrics(SM_CXMENUCHECK) + 6 : group ? 16 : 0;
      const int width = wraps ? need.right : need.right + frame;
      if (width > inside.right || need.bottom > inside.bottom) {
        faults.push_back(what + " needs " + std::to_string(width) + " x " + std::to_string(need.bottom) + " of " +
                         std::to_string(inside.right) + " x " + std::to_string(inside.bottom));
      }
    }
    // Relies on the background covering more pixels than the text, so the most frequent colour is
    // the one behind the letters.
    if ((is_static || box) && !picture.pixels.empty() && main_colour(picture, r) != background) {
      char colours[64];
      std::snprintf(colours, sizeof colours, " shows %06X on %06X", main_colour(picture, r), background);
      faults.push_back(what + colours);
    }
  }
  return faults;
}

bool save_png(const Picture& picture, const std::string& utf8_path) {
  if (picture.pixels.empty()) return false;
  return png_write_file(utf8_path.c_str(), picture.pixels.data(), static_cast<uint32_t>(picture.width),
                        static_cast<uint32_t>(picture.height), static_cast<uint32_t>(picture.width)) == 1;
}

// The section and key names expected in a fully written settings file; missing_settings_keys
// reports those that are absent. A new setting must be added here to be checked.
std::vector<std::pair<std::wstring, std::wstring>> settings_keys() {
  std::vector<std::pair<std::wstring, std::wstring>> keys;
  for (const wchar_t* key : {L"Experimental60FPS", L"Experimental60FPSNoticeShown", L"BottomScreen", L"ExtraCPUDrivers",
                             L"CenterScreen", L"IntegerScale", L"PauseOnFocusLoss", L"AutoRunOnLoad", L"FullScreenOnPlay",
                             L"ShowFpsCounter", L"NtscFrameLock", L"SnapshotSlot", L"WelcomeShown"}) {
    keys.emplace_back(L"General", key);
  }
  keys.emplace_back(L"Input", L"Source");
  for (int i = 0; i < 12; ++i) {
    keys.emplace_back(L"Input", L"Action" + std::to_wstring(i));
    keys.emplace_back(L"Input", L"GamepadAction" + std::to_wstring(i));
  }
  for (const wchar_t* key : {L"Enabled", L"VolumePercent", L"LatencyEnabled", L"LatencyMs", L"OutputSampleRate",
                             L"ResamplerMode", L"SafetyBufferMs", L"RingBufferMs", L"DriftCorrectionEnabled",
                             L"DriftToleranceMs", L"MaxRateAdjustmentPpm", L"AveragingFrames",
                             L"IntegralCorrectionEnabled", L"RecoveryEnabled", L"RecoveryThresholdMs",
                             L"RealignOnUnderrun", L"ClearOnPause", L"ResumeFadeMs", L"DeviceName"}) {
    keys.emplace_back(L"Audio", key);
  }
  return keys;
}

std::vector<std::wstring> missing_settings_keys(const std::wstring& ini_path) {
  std::vector<std::wstring> missing;
  for (const auto& [section, key] : settings_keys()) {
    wchar_t value[64];
    // The default text tells an absent key from one that is present but empty, which would both
    // read as an empty string otherwise.
    GetPrivateProfileStringW(section.c_str(), key.c_str(), L"<missing>", value, 64, ini_path.c_str());
    if (std::wstring(value) == L"<missing>") missing.push_back(section + L"/" + key);
  }
  return missing;
}

// Returns null on failure and drops the reason. The host belongs to the caller; TearDown destroys
// it only if it has become current_host.
GameHost* host_from_synthetic_cartridge() {
  const std::vector<uint8_t> image = synthetic_cartridge();
  GameHost* host = nullptr;
  char reason[256] = {};
  return host_create(&host, image.data(), image.size(), reason, sizeof reason) ? host : nullptr;
}

// Clears what an earlier test may have left queued, so no answer or failure leaks into this one.
// The launcher's reported path is placed inside this test's own folder.
void FrontendTest::SetUp() {
  g_boxes.clear();
  g_answers.clear();
  g_open_answers.clear();
  g_open_calls.clear();
  g_host_create_delay = 0;
  g_before_host_create = nullptr;
  g_fail_host_create = false;
  g_fail_reset = g_fail_thread = false;
  g_fail_alloc = -1;
  g_change_read_back = nullptr;
  g_after_settings_check = nullptr;
  set_module_file_name(path(L"Launcher.exe"));
}

void FrontendTest::TearDown() {
  if (g_main_window) {
    rom_load_set(0);
    SendMessageW(g_main_window, WM_CLOSE, 0, 0);
  }
  // Pumps up to 100 times, a millisecond apart, until the quit message is taken; left in the
  // queue, it would end the next test's loop at once.
  for (int i = 0; i < 100 && !pump(); ++i) Sleep(1);
  reset_frontend();
}

int FrontendTest::start() {
  const int started = frontend_start(GetModuleHandleW(nullptr));
  // Handles the messages that startup left in the queue before the test looks at the windows.
  pump();
  return started;
}

void FrontendTest::write(const std::string& name, const std::string& bytes) {
  const std::filesystem::path file = dir.path() / name;
  // Lets `name` contain subfolders, which need not exist yet.
  std::filesystem::create_directories(file.parent_path());
  ASSERT_TRUE(write_file(file, bytes)) << name;
}

std::wstring FrontendTest::path(const std::wstring& name) const { return dir.path().wstring() + L"\\" + name; }

std::wstring FrontendTest::ini(const wchar_t* section, const wchar_t* key) const {
  wchar_t value[1024];
  GetPrivateProfileStringW(section, key, L"<missing>", value, 1024, path(L"settings.ini").c_str());
  return value;
}

}  // namespace harness

// The front end's seams, answered by the harness.
DWORD launcher_module_file_name(wchar_t* out, DWORD capacity) {
  if (!out || capacity == 0) return 0;
  const std::wstring& name = harness::g_module_file_name;
  // Follows GetModuleFileNameW: a name of 5 characters with capacity 6 returns 5 and fits, but
  // with capacity 5 it also returns 5, which equals the capacity and so signals truncation, and
  // only 4 characters are kept before the terminator.
  const DWORD n = static_cast<DWORD>(name.size() < capacity ? name.size() : capacity);
  name.copy(out, n);
  if (n < capacity) out[n] = 0;
  else out[capacity - 1] = 0;
  return n;
}

namespace harness {
namespace {

// With VANTORIX_BOX_SHOTS set to a folder, every box is also shown for real, saved as
// box-NN.png there once it has painted, and closed.
void show_and_save_box(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags, const char* folder) {
  static int count = 0;
  // `count` starts at 0, so the first file is box-01.png; the zero is dropped from the tenth on.
  const std::string file = std::string(folder) + "/box-" + (count < 9 ? "0" : "") + std::to_string(count + 1) + ".png";
  ++count;
  const DWORD thread = GetCurrentThreadId();
  // MessageBoxW blocks this thread until the box closes, so a second thread has to find, capture
  // and close it. It looks every 50 ms for about ten seconds, among this thread's visible windows
  // of the dialog class #32770.
  std::thread saver([thread, file] {
    for (int i = 0; i < 200; ++i) {
      Sleep(50);
      HWND box = nullptr;
      EnumThreadWindows(
          thread,
          [](HWND w, LPARAM found) {
            wchar_t name[16] = {};
            GetClassNameW(w, name, 16);
            if (std::wstring(name) != L"#32770" || !IsWindowVisible(w)) return TRUE;
            *reinterpret_cast<HWND*>(found) = w;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&box));
      if (!box) continue;
      Sleep(500);  // painted
      const Picture p = capture_screen_of(box);
      if (p.width > 0) save_png(p, file);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      PostMessageW(box, WM_CLOSE, 0, 0);
      return;
    }
  });
  MessageBoxW(owner, text, caption, flags);
  // A std::thread must be joined before it is destroyed, or the process is terminated.
  saver.join();
}

}  // namespace
}  // namespace harness

int launcher_message_box(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags) {
  // The real box is only for the picture; its result is dropped, and the answer still comes from
  // the queue below.
  if (const char* folder = std::getenv("VANTORIX_BOX_SHOTS")) harness::show_and_save_box(owner, text, caption, flags, folder);
  HWND browse = harness::control(kIdBrowseRun);
  // Also records the status line and whether the browse button is enabled, as they stand while the
  // box is up, so tests can check what the player sees behind it.
  harness::g_boxes.push_back({owner, text ? text : L"", caption ? caption : L"", flags,
                              harness::text_of(harness::control(kIdStatusLine)), browse && IsWindowEnabled(browse)});
  if (harness::g_answers.empty()) return harness::first_button(flags);
  const int answer = harness::g_answers.front();
  harness::g_answers.erase(harness::g_answers.begin());
  return answer;
}

BOOL launcher_open_file_dialog(OPENFILENAMEW* dialog) {
  harness::OpenFileCall call = {dialog->hwndOwner, L"", dialog->lpstrInitialDir ? dialog->lpstrInitialDir : L"",
                                dialog->lpstrFile ? dialog->lpstrFile : L"", dialog->Flags};
  // The filter is a run of zero-terminated strings ended by an empty one. "ROM\0*.rom\0\0" is
  // recorded as "ROM|*.rom".
  for (const wchar_t* f = dialog->lpstrFilter; f && *f; f += wcslen(f) + 1) {
    if (!call.filter.empty()) call.filter += L"|";
    call.filter += f;
  }
  harness::g_open_calls.push_back(call);
  if (harness::g_open_answers.empty()) return FALSE;
  const std::wstring answer = harness::g_open_answers.front();
  harness::g_open_answers.erase(harness::g_open_answers.begin());
  // An empty answer, or one that leaves no room for the terminator, returns FALSE like a cancel.
  // It has been taken from the queue by then.
  if (answer.empty() || answer.size() >= dialog->nMaxFile) return FALSE;
  wcscpy(dialog->lpstrFile, answer.c_str());
  return TRUE;
}

int launcher_host_create(GameHost** out_host, const uint8_t* rom, size_t size, char* reason, size_t capacity) {
  if (const DWORD delay = harness::g_host_create_delay.load()) Sleep(delay);
  if (harness::g_before_host_create) harness::g_before_host_create();
  // exchange takes the queued failure and clears it in one step, so exactly one call fails. The
  // delay and the hook have already run by this point, even for a call that fails.
  if (harness::g_fail_host_create.exchange(false)) {
    std::snprintf(reason, capacity, "%s", harness::g_host_create_reason.c_str());
    return 0;
  }
  return host_create(out_host, rom, size, reason, capacity);
}

int launcher_host_reset(GameHost* host, char* reason, size_t capacity) {
  if (harness::g_fail_reset) {
    harness::g_fail_reset = false;
    std::snprintf(reason, capacity, "%s", harness::g_reset_reason.c_str());
    return 0;
  }
  return host_reset(host, reason, capacity);
}

HANDLE launcher_create_thread(LPTHREAD_START_ROUTINE entry, void* parameter) {
  // Returns null without starting a thread, just as CreateThread does when it fails, and only once
  // for each request.
  if (harness::g_fail_thread) {
    harness::g_fail_thread = false;
    return nullptr;
  }
  HANDLE thread = CreateThread(nullptr, 0, entry, parameter, 0, nullptr);
  HANDLE kept = nullptr;
  // The duplicate stays valid after the front end closes its own handle, so loader_threads_ended
  // can still wait on the thread. SYNCHRONIZE is the only right a wait needs.
  if (thread && DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &kept, SYNCHRONIZE, FALSE, 0)) {
    harness::g_loader_threads.push_back(kept);
  }
  return thread;
}

int launcher_profile_read_back(const char* player_path, uint32_t slot, PlayerProfileSummary* summary) {
  const int read = player_settings_get_profile_slot(player_path, slot, summary);
  // A failed read leaves the change queued for the next one that succeeds.
  if (read && harness::g_change_read_back) {
    harness::g_change_read_back(summary);
    harness::g_change_read_back = nullptr;
  }
  return read;
}

void launcher_settings_checked(const wchar_t*) {
  if (harness::g_after_settings_check) harness::g_after_settings_check();
}

void* launcher_loader_alloc(uint32_t what, size_t count, size_t size) {
  int expected = static_cast<int>(what);
  // Fails only when the queued kind matches, and clears the request in the same step. With 2
  // queued, a call for 1 allocates normally, and the next call for 2 returns null and sets it back
  // to -1.
  if (harness::g_fail_alloc.compare_exchange_strong(expected, -1)) return nullptr;
  return std::calloc(count, size);
}
