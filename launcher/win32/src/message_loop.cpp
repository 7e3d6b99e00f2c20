// The message loop: frame ticks between batches of at most 32 messages, and the routing of
// each queued message.
#include "launcher/frame_loop.h"
#include "launcher/frontend.h"
#include "launcher/info_windows.h"
#include "launcher/main_window.h"
#include "launcher/startup.h"

namespace {

constexpr DWORD kWakeMask = QS_ALLINPUT | QS_TOUCH | QS_POINTER;  // 0x1CFF
// Platforms that refuse the touch and pointer bits get the plain input mask.
constexpr DWORD kPlainWakeMask = 0x04FF;
constexpr int kMessagesPerWake = 32;

int is_for(HWND window, HWND target) {
  return window && IsWindow(window) && target && (target == window || IsChild(window, target));
}

// Tab, Enter and Escape of the Welcome window; 1 when the message was taken.
int route_welcome_key(const MSG* msg) {
  if (msg->message != WM_KEYDOWN) return 0;
  HWND close = GetDlgItem(g_welcome_window, kWelcomeCloseId);
  switch (msg->wParam) {
    case VK_TAB: {
      HWND text = FindWindowExW(g_welcome_window, nullptr, L"EDIT", nullptr);
      HWND target = close && GetFocus() != close ? close : text;
      if (target) focus_with_event(target);
      return 1;
    }
    case VK_RETURN:
      SendMessageW(g_welcome_window, WM_COMMAND, MAKEWPARAM(kWelcomeCloseId, BN_CLICKED), reinterpret_cast<LPARAM>(close));
      return 1;
    case VK_ESCAPE:
      DestroyWindow(g_welcome_window);
      return 1;
  }
  return 0;
}

int is_main_window_key(WPARAM key) { return key == kKeyEscape || (key >= kKeyF1 && key <= kKeyF8); }

// With no window holding the focus the active window gets its keys in the system form; without
// Alt held (bit 29 clear) Escape and F1 to F8 are taken as plain keys. Alt+F4 stays a system key.
void plain_form_of_system_key(MSG* msg) {
  if ((msg->message != WM_SYSKEYDOWN && msg->message != WM_SYSKEYUP) || (msg->lParam & (1L << 29)) ||
      !is_main_window_key(msg->wParam)) {
    return;
  }
  msg->message = msg->message == WM_SYSKEYDOWN ? WM_KEYDOWN : WM_KEYUP;
}

}  // namespace

void route_queued_message(MSG* msg) {
  plain_form_of_system_key(msg);
  const int key_down = msg->message == WM_KEYDOWN;
  // F1 to F8 reach the main window's commands from the Welcome and Information windows too, as
  // the shortcut lists that they show say.
  if (key_down && msg->wParam >= kKeyF1 && msg->wParam <= kKeyF8) {
    SendMessageW(g_main_window, msg->message, msg->wParam, msg->lParam);
    return;
  }
  if (is_for(g_welcome_window, msg->hwnd)) {
    if (route_welcome_key(msg) || dialog_navigate(g_welcome_window, msg)) return;
  }
  if (is_for(g_info_window, msg->hwnd)) {
    if (key_down && msg->wParam == VK_ESCAPE) {
      DestroyWindow(g_info_window);
      return;
    }
    if (dialog_navigate(g_info_window, msg)) return;
  }
  if (key_down || msg->message == WM_KEYUP) {
    const MainKeyState state = main_key_state(msg->wParam);
    if (main_keys_forwarded(key_down, static_cast<uint32_t>(msg->wParam), &state)) {
      SendMessageW(g_main_window, msg->message, msg->wParam, msg->lParam);
      return;
    }
  }
  // The toolbar's mnemonics take Alt: a plain letter (a game key pressed while paused) never
  // presses a toolbar button.
  if (msg->message == WM_CHAR || !dialog_navigate(g_main_window, msg)) {
    TranslateMessage(msg);
    DispatchMessageW(msg);
  }
}

int frontend_message_loop_with(MessageWaitFn wait) {
  HANDLE timer = g_frame_pacer.timer;
  DWORD mask = kWakeMask;
  int exit_code = 1;
  for (int first = 1;; first = 0) {
    const DWORD result = wait(1, &timer, INFINITE, mask, MWMO_INPUTAVAILABLE);
    if (result == WAIT_FAILED && first && GetLastError() == ERROR_INVALID_PARAMETER) {
      mask = kPlainWakeMask;  // retried once
      continue;
    }
    if (result == WAIT_OBJECT_0) {
      frame_timer_tick();
      continue;
    }
    if (result != WAIT_OBJECT_0 + 1) break;
    for (int i = 0; i < kMessagesPerWake; ++i) {
      MSG msg;
      if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) break;
      if (msg.message == WM_QUIT) {
        exit_code = static_cast<int>(msg.wParam);
        goto done;
      }
      route_queued_message(&msg);
    }
  }
done:
  if (timer) {
    CancelWaitableTimer(timer);
    CloseHandle(timer);
  }
  g_frame_pacer.timer = nullptr;
  return exit_code;
}

int frontend_message_loop() { return frontend_message_loop_with(MsgWaitForMultipleObjectsEx); }
