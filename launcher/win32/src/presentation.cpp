// Presentation: the picture painted straight from the host's buffer, the launcher and play
// layouts (maximised or borderless over the monitor) and the pause on focus loss.
#include "launcher/presentation.h"

#include "host/game_host.h"
#include "launcher/audio_settings_window.h"
#include "launcher/frame_loop.h"
#include "launcher/frontend.h"
#include "launcher/main_window.h"
#include "launcher/picture_area.h"

uint32_t play_layout_active = 0;
uint32_t borderless_active = 0;

namespace {

LONG saved_style = 0;
LONG saved_ex_style = 0;
WINDOWPLACEMENT saved_placement = {};
RECT saved_rect = {};  // the window's rectangle then, its maximised one when it was maximised

const wchar_t kPlaceholder[] = L"Browse for the exact Vantorix (USA) NTSC ROM and choose Run.";

// The toolbar's controls in the order they are shown and hidden; the path field never shows.
constexpr uint32_t kShownControls[] = {kIdBrowseRun, kIdPlay,       kIdReset,   kIdControls, kIdAudio,     kIdProfile,
                                       kIdLeaderboard, kIdSettings, kIdFullScreen, kIdAutoRun, kIdFps60, kIdStatusLine};

// 1 when the picture was stretched onto the client area.
int paint_picture(HDC dc, const RECT& client, const uint32_t* pixels) {
  const uint32_t width = host_frame_width(current_host);
  Rect32 r;
  if (!picture_rect(client.right, client.bottom, play_layout_active, g_frontend_settings.integer_scale, width, &r)) {
    return 0;
  }
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -kPictureHeight;  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetStretchBltMode(dc, COLORONCOLOR);
  const int lines = StretchDIBits(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, static_cast<int>(width),
                                  kPictureHeight, pixels, &info, DIB_RGB_COLORS, SRCCOPY);
  if (lines != 0 && lines != static_cast<int>(GDI_ERROR)) {
    fps_stats_presented(&g_fps_stats, static_cast<uint32_t>(host_frame_number(current_host)));
  }
  return 1;
}

}  // namespace

void paint_frame(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  const uint32_t* pixels = current_host ? host_framebuffer(current_host) : nullptr;
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (!play_layout_active) {
    // The toolbar's band in the colour its buttons and labels are drawn on.
    RECT band = {0, 0, client.right, kToolbarHeight < client.bottom ? kToolbarHeight : client.bottom};
    FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
  }
  if (!pixels || !paint_picture(dc, client, pixels)) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    const HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const Rect32 t = placeholder_rect(client.right, client.bottom, play_layout_active);
    RECT text = {t.left, t.top, t.right, t.bottom};
    DrawTextW(dc, kPlaceholder, -1, &text, DT_WORDBREAK);
    SelectObject(dc, font);
  }
  EndPaint(window, &ps);
}

namespace {

// A show command that shows the window the same way without activating it.
UINT quiet_show_command(UINT command) {
  switch (command) {
    case SW_SHOWMINIMIZED: return SW_SHOWMINNOACTIVE;
    case SW_SHOWMAXIMIZED: return SW_SHOWNA;  // the size is put back apart
    default: return SW_SHOWNOACTIVATE;
  }
}

// The placement taken when play began. With `activate` 0 the window is not activated, so the
// foreground stays where the player put it.
void put_back_placement(HWND window, int activate) {
  if (activate) {
    SetWindowPlacement(window, &saved_placement);
    return;
  }
  WINDOWPLACEMENT quiet = saved_placement;
  quiet.showCmd = quiet_show_command(saved_placement.showCmd);
  SetWindowPlacement(window, &quiet);
  if (saved_placement.showCmd == SW_SHOWMAXIMIZED) {
    const RECT& r = saved_rect;
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
}

// 1 while the Play button is to get the focus when the player comes back to the window.
int focus_play_on_return = 0;

void show_launcher(const wchar_t* text, int activate) {
  audio_out_pause(&g_audio_output);
  game_paused = 1;
  keypad_clear(&g_keypad);
  g_gamepad_word = 0;
  focus_play_on_return = 0;
  HWND window = g_main_window;
  if (play_layout_active && window) {
    if (borderless_active) {
      SetWindowLongW(window, GWL_STYLE, saved_style);
      SetWindowLongW(window, GWL_EXSTYLE, saved_ex_style);
      SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      borderless_active = 0;
    }
    put_back_placement(window, activate);
    SetMenu(window, g_main_menu);
    show_toolbar(1);
    play_layout_active = 0;
    DrawMenuBar(window);
    InvalidateRect(window, nullptr, TRUE);
  }
  if (window) SetWindowTextW(window, kMainTitle);
  if (text) set_status(text);
  update_controls();
  // Under the Welcome window (F7 from it) the focus stays where it is. Focusing a control of an
  // inactive window would activate it: the focus then waits for the player's return.
  if (!window || !IsWindowEnabled(window)) return;
  if (activate) focus_with_event(toolbar_window(kIdPlay));
  else focus_play_on_return = 1;
}

}  // namespace

void enter_launcher_mode(const wchar_t* text) { show_launcher(text, 1); }

int pause_running_game(const wchar_t* text) {
  if (!current_host || game_paused) return 0;
  enter_launcher_mode(text);
  return 1;
}

void resume_if(int paused) {
  if (paused && current_host) enter_play_mode();
}

void enter_play_mode() {
  if (!current_host) return;
  game_paused = 0;
  focus_play_on_return = 0;
  fps_stats_resume(&g_fps_stats, static_cast<uint32_t>(host_frame_number(current_host)));
  update_window_title();
  keypad_clear(&g_keypad);
  g_gamepad_word = 0;
  audio_out_resume(&g_audio_output);
  frame_timer_reset();
  if (audio_out_is_open(&g_audio_output)) {
    set_status(L"Vantorix is running.");
  } else if (!g_audio_settings.enabled) {
    set_status(L"Running generated static code. Audio output is disabled in Audio Settings.");
  } else {
    // Enabled but not open: the restart's own failure stays the text.
    set_status(launcher_audio_failure()[0] ? launcher_audio_failure() : L"Unable to start audio output.");
  }
  update_controls();
  HWND window = g_main_window;
  if (!play_layout_active && window) {
    saved_style = GetWindowLongW(window, GWL_STYLE);
    saved_ex_style = GetWindowLongW(window, GWL_EXSTYLE);
    saved_placement = {};
    saved_placement.length = sizeof saved_placement;
    GetWindowPlacement(window, &saved_placement);
    GetWindowRect(window, &saved_rect);
    show_toolbar(0);
    SetMenu(window, nullptr);
    play_layout_active = 1;
    HWND box = toolbar_window(kIdFullScreen);
    if (box && SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED) {
      MONITORINFO monitor = {};
      monitor.cbSize = sizeof monitor;
      HMONITOR handle = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
      if (handle && GetMonitorInfoW(handle, &monitor)) {
        SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
        SetWindowLongW(window, GWL_EXSTYLE, saved_ex_style & ~WS_EX_WINDOWEDGE);
        const RECT& m = monitor.rcMonitor;
        SetWindowPos(window, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                     SWP_SHOWWINDOW | SWP_FRAMECHANGED);
        borderless_active = 1;
      }
    } else {
      ShowWindow(window, SW_MAXIMIZE);
    }
    InvalidateRect(window, nullptr, TRUE);
  }
  restore_main_focus(nullptr);
}

void show_toolbar(int show) {
  for (uint32_t id : kShownControls) {
    if (HWND control = toolbar_window(id)) ShowWindow(control, show ? SW_SHOW : SW_HIDE);
  }
}

void main_window_focus_lost() {
  keypad_clear(&g_keypad);
  g_gamepad_word = 0;
  if (g_frontend_settings.pause_on_focus_loss && current_host && !game_paused) {
    // Lost to another window: the launcher comes back behind it, without taking it back.
    const int still_active = g_main_window && GetActiveWindow() == g_main_window;
    show_launcher(L"Paused because the launcher lost keyboard focus.", still_active);
  }
}

int main_window_activated(WPARAM word) {
  if (LOWORD(word) == WA_INACTIVE || HIWORD(word) || !focus_play_on_return) return 0;
  focus_play_on_return = 0;
  HWND play = toolbar_window(kIdPlay);
  if (!play || !IsWindowVisible(play) || !IsWindowEnabled(play)) return 0;
  focus_with_event(play);
  return 1;
}
