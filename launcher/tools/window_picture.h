// What a device context shows of a rectangle, as 32-bit pixels, and the waits for another
// program's window before it is read (Windows only).
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

// Copies width x height pixels from (x, y) of `source` into `pixels` (0x00RRGGBB, rows from
// the top); false when the copy failed.
bool copy_pixels(HDC source, int x, int y, int width, int height, std::vector<uint32_t>* pixels);
// What the screen shows in `r`, as copy_pixels gives it.
bool copy_screen(const RECT& r, std::vector<uint32_t>* pixels);
// The visible top-level window with the title once it shows; null when none did before `end`
// (GetTickCount64).
HWND wait_for_window(const wchar_t* title, ULONGLONG end);
// Waits until the window's program waits for input (its start-up done), at most until `end`.
void wait_for_input_idle(HWND window, ULONGLONG end);
