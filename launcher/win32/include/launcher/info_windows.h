// The Information, Welcome and Experimental 60 FPS notice windows.
#pragma once
#include <windows.h>

// Opens the Information window, or raises the open one. `text` must outlive the window.
void open_info_window(const wchar_t* title, const wchar_t* text, int width, int height);
LRESULT CALLBACK info_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param);
// Opens the Welcome window (marking WelcomeShown on close when `mark_shown`), or raises it.
void open_welcome_window(int mark_shown);
LRESULT CALLBACK welcome_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param);
// Shows the notice modally; 1 when it was shown and closed, 0 when it could not be shown.
int show_fps60_notice();
LRESULT CALLBACK fps60_notice_wnd_proc(HWND window, UINT message, WPARAM word, LPARAM param);

// Identifiers the message loop routes.
constexpr int kWelcomeCloseId = 5400;
constexpr int kInfoTextId = 5300;
constexpr int kInfoCloseId = 5301;
