// Stand-in for presentation and play mode: a black client area with the hint shown while no
// game runs; the modes only switch the pause flag.
#include "launcher/presentation.h"

#include "launcher/frontend.h"

uint32_t play_layout_active = 0;

void paint_frame(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT text = {24, kToolbarHeight + 24, client.right - 24, client.bottom};
  DrawTextW(dc, L"Browse for the exact Vantorix (USA) NTSC ROM and choose Run.", -1, &text, DT_WORDBREAK);
  EndPaint(window, &ps);
}

void enter_launcher_mode(const wchar_t*) { game_paused = 1; }

void enter_play_mode() {
  if (current_host) game_paused = 0;
}

void show_toolbar(int) {}
void main_window_focus_lost() {}
