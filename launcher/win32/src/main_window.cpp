// The main window procedure: the toolbar, its layout, the keys, the close and the destruction.
#include "host/game_host.h"
#include "launcher/audio_settings_window.h"
#include "launcher/failure_stop.h"
#include "launcher/frontend.h"
#include "launcher/info_windows.h"
#include "launcher/main_commands.h"
#include "launcher/main_window.h"
#include "launcher/modal_loops.h"
#include "launcher/presentation.h"
#include "launcher/profile_store.h"
#include "launcher/rom_loading.h"
#include "launcher/save_report.h"
#include "launcher/save_reports.h"
#include "launcher/screenshots.h"
#include "launcher/snapshot_window.h"
#include "launcher/startup.h"

namespace {

constexpr int kMinTrackWidth = 1020;
constexpr int kMinTrackHeight = 580;

DWORD control_style(uint32_t kind) {
  switch (kind) {
    case kToolbarDefaultButton: return WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
    case kToolbarButton: return WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    case kToolbarCheckBox: return WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    case kToolbarPathField: return WS_CHILD | ES_AUTOHSCROLL;
    default: return WS_CHILD | WS_VISIBLE | SS_NOPREFIX;
  }
}

const wchar_t* control_class(uint32_t kind) {
  if (kind == kToolbarPathField) return L"EDIT";
  if (kind == kToolbarStatusLine) return L"STATIC";
  return L"BUTTON";
}

void create_toolbar(HWND window) {
  for (uint32_t i = 0; i < kToolbarCount; ++i) {
    const ToolbarControl& c = kToolbarControls[i];
    g_toolbar[i] = CreateWindowExW(0, control_class(c.kind), wide(c.text), control_style(c.kind), c.x, c.y, c.width,
                                   c.height, window, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(c.id)), g_instance,
                                   nullptr);
    set_default_gui_font(g_toolbar[i]);
  }
  for (uint32_t id : {kIdFullScreen, kIdAutoRun}) {
    if (HWND box = toolbar_window(id)) SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  update_controls();
}

void layout_toolbar(int client_width) {
  for (uint32_t i = 0; i < kToolbarCount; ++i) {
    const ToolbarControl& c = kToolbarControls[i];
    if (c.kind == kToolbarPathField || !g_toolbar[i]) continue;
    const Rect32 r = toolbar_place(&c, client_width);
    MoveWindow(g_toolbar[i], r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

// 1 when the key was handled.
int key_down(WPARAM key, LPARAM param) {
  const MainKeyState s = main_key_state(key);
  const uint32_t repeat = (static_cast<uint32_t>(param) >> 30) & 1;
  switch (main_key_down_action(static_cast<uint32_t>(key), repeat, &s)) {
    case kMainKeyIgnored: return 1;
    case kMainKeyPlayPause: play_or_pause(); return 1;
    case kMainKeyWelcome: open_welcome_window(0); return 1;
    case kMainKeySaveWindow: open_snapshot_window(1); return 1;
    case kMainKeyLoadWindow: open_snapshot_window(0); return 1;
    case kMainKeySettings: open_settings(); return 1;
    case kMainKeyControls: open_controller_bindings(); return 1;
    case kMainKeyAudio: open_audio_settings(); return 1;
    case kMainKeyRun: start_rom_load(); return 1;
    case kMainKeyCapture: capture_game_frame(); return 1;
    case kMainKeySnapshotSave: quick_save_snapshot(); return 1;
    case kMainKeySnapshotLoad: quick_load_snapshot(); return 1;
    case kMainKeyPress:
      keypad_press(&g_keypad, s.bound_bit, joypad_opposite_bits(s.bound_bit), repeat);
      return 1;
  }
  return 0;
}

// While a modal window, a box or the open-file dialog runs its loop, input that reaches this
// window (another program gave it the foreground) runs nothing: no key, no command of the
// toolbar or the menu, and the menu bar does not open by Alt or F10 (nor Alt+F4 close).
int refused_under_modal(UINT message, WPARAM word) {
  if (!modal_loops) return 0;
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_COMMAND:
      return 1;
    case WM_SYSCOMMAND:
      return (word & 0xFFF0) == SC_KEYMENU || (word & 0xFFF0) == SC_MOUSEMENU;
  }
  return 0;
}

int key_up(WPARAM key) {
  const MainKeyState s = main_key_state(key);
  if (!main_keys_to_game(&s)) return 0;
  keypad_release(&g_keypad, s.bound_bit);
  return 1;
}

constexpr UINT_PTR kCloseWaitTimer = 1;

// When a close during a load stops waiting for the loader (GetTickCount64).
ULONGLONG close_wait_end = 0;

void close_now(HWND window) {
  closing = 1;
  save_settings_at_exit();
  DestroyWindow(window);
}

// A close during a load stops the loader and waits for its result a short while only: a read
// that never returns (a stalled network share) does not keep the program open. A second close
// meanwhile changes nothing.
void close_requested(HWND window) {
  if (rom_load_active()) {
    if (close_pending) return;
    close_pending = 1;
    stop_rom_load();
    close_wait_end = GetTickCount64() + kLoaderStopWaitMs;
    set_status(L"Stopping the ROM load, then closing...");
    update_controls();
    SetTimer(window, kCloseWaitTimer, kLoaderStopWaitMs, nullptr);
    return;
  }
  close_now(window);
}

// The loader's wait at destruction: what is left of a close's wait, else the whole wait.
DWORD loader_wait_left() {
  if (!close_pending) return kLoaderStopWaitMs;
  const ULONGLONG now = GetTickCount64();
  return now < close_wait_end ? static_cast<DWORD>(close_wait_end - now) : 0;
}

void close_wait_ended(HWND window) {
  KillTimer(window, kCloseWaitTimer);
  if (close_pending && rom_load_active()) close_now(window);
}

void destroyed() {
  save_settings_at_exit();
  if (g_frame_pacer.timer) CancelWaitableTimer(g_frame_pacer.timer);
  launcher_audio_stop();
  finish_rom_loader(g_main_window, loader_wait_left());
  LastSaveReport report;
  retire_installed_game(&report);
  report.settings_failed = settings_failed_at_exit;
  report.settings_too_large = settings_failed_at_exit ? profile_refused_size(utf16(g_settings_path)) : 0;
  report_lost_last_save(&report, 1);
  gamepad_shutdown(&g_gamepad);
  PostQuitMessage(0);
}

}  // namespace

MainKeyState main_key_state(WPARAM key) {
  MainKeyState s = {};
  s.host_installed = current_host ? 1 : 0;
  s.game_paused = game_paused;
  s.main_has_focus = static_cast<uint32_t>(main_window_has_focus());
  s.keyboard_active = static_cast<uint32_t>(keyboard_input_active());
  s.bound_bit = settings_key_to_joypad_bit(&g_frontend_settings, static_cast<uint32_t>(key));
  return s;
}

HWND toolbar_window(uint32_t id) {
  for (uint32_t i = 0; i < kToolbarCount; ++i) {
    if (kToolbarControls[i].id == id) return g_toolbar[i];
  }
  return nullptr;
}

LRESULT CALLBACK main_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param) {
  if (refused_under_modal(message, word)) return 0;
  switch (message) {
    case WM_CREATE:
      g_main_window = window;
      create_toolbar(window);
      return 0;
    case WM_SIZE:
      if (!play_layout_active) layout_toolbar(LOWORD(param));
      // Nothing erases the picture area, so a resize repaints it whole.
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_GETMINMAXINFO: {
      MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(param);
      info->ptMinTrackSize.x = kMinTrackWidth;
      info->ptMinTrackSize.y = kMinTrackHeight;
      return 0;
    }
    case WM_PAINT:
      paint_frame(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_KILLFOCUS:
      main_window_focus_lost();
      return 0;
    case WM_ACTIVATE:
      if (main_window_activated(word)) return 0;
      break;
    case WM_ENABLE:
      if (word) install_waiting_load();  // a load that finished under a modal window
      return 0;
    case WM_COMMAND:
      if (main_command(LOWORD(word), param)) return 0;
      break;
    case WM_KEYDOWN:
      if (key_down(word, param)) return 0;
      break;
    case WM_KEYUP:
      if (key_up(word)) return 0;
      break;
    case WM_GETOBJECT:
      if (current_host && !game_paused) return 0;
      break;
    case WM_CLOSE:
      close_requested(window);
      return 0;
    case WM_TIMER:
      if (word != kCloseWaitTimer) break;
      close_wait_ended(window);
      return 0;
    case WM_ENDSESSION:
      if (word) save_settings_at_exit();
      return 0;
    case WM_DESTROY:
      destroyed();
      return 0;
    case WM_NCDESTROY:
      g_main_window = nullptr;
      for (HWND& control : g_toolbar) control = nullptr;
      break;
    case kMsgLoaderResult:
      install_loader_result(reinterpret_cast<LoaderResult*>(param));
      return 0;
    case kMsgStartupContinue:
      startup_continue();
      return 0;
  }
  return DefWindowProcW(window, message, word, param);
}
