// Presentation and play mode: painting the picture, launcher and play modes.
#pragma once
#include <windows.h>

#include <cstdint>

// 1 while the toolbar, status line and menu are hidden for playing.
extern uint32_t play_layout_active;
// 1 while the window is a borderless popup over its monitor.
extern uint32_t borderless_active;

// The main window's WM_PAINT.
void paint_frame(HWND window);
// Pauses and shows the launcher layout; `text` (may be null) goes to the status line.
void enter_launcher_mode(const wchar_t* text);
// Resumes the game and shows the play layout; nothing without a game.
void enter_play_mode();
// Pauses a running game with `text` (enter_launcher_mode); 1 when it did, so the caller resumes it
// with resume_if.
int pause_running_game(const wchar_t* text);
void resume_if(int paused);
// Shows (1) or hides (0) the toolbar's buttons, check boxes and the status line.
void show_toolbar(int show);
// The main window's WM_KILLFOCUS.
void main_window_focus_lost();
// The main window's WM_ACTIVATE: after a pause on focus loss, the player's return puts the focus
// on the Play button; 1 when it did (else the default handling focuses the window).
int main_window_activated(WPARAM word);
