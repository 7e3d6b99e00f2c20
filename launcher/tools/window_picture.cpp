/*
 * Reads pixels by copying them into a memory bitmap whose bits the program can address, and polls
 * for another program's window until it can be read. Both waits take the same absolute end time,
 * so a caller can pass one deadline through them and the total stays bounded.
 */
#include "window_picture.h"

bool copy_pixels(HDC source, int x, int y, int width, int height, std::vector<uint32_t>* pixels) {
  if (!source || !pixels || width <= 0 || height <= 0) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC memory = CreateCompatibleDC(source);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = memory && bitmap && bits;
  if (ok) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY) != 0;
    // The bitmap's memory is read directly, so pending GDI drawing must be finished first.
    GdiFlush();
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    pixels->assign(p, p + static_cast<size_t>(width) * height);
    // A bitmap still selected into a device context cannot be deleted, so the old one goes back
    // first.
    SelectObject(memory, old);
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  return ok;
}

bool copy_screen(const RECT& r, std::vector<uint32_t>* pixels) {
  HDC screen = GetDC(nullptr);
  const bool ok = copy_pixels(screen, r.left, r.top, r.right - r.left, r.bottom - r.top, pixels);
  ReleaseDC(nullptr, screen);
  return ok;
}

HWND wait_for_window(const wchar_t* title, ULONGLONG end) {
  for (;;) {
    HWND window = FindWindowW(nullptr, title);
    if (window && IsWindowVisible(window)) return window;
    // Checked after the search, so even a deadline already past allows one try.
    if (GetTickCount64() >= end) return nullptr;
    Sleep(100);
  }
}

void wait_for_input_idle(HWND window, ULONGLONG end) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, process_id);
  if (!process) return;
  const ULONGLONG now = GetTickCount64();
  // The comparison keeps the unsigned difference from wrapping to a huge wait when the deadline
  // has passed.
  WaitForInputIdle(process, now < end ? static_cast<DWORD>(end - now) : 0);
  CloseHandle(process);
}
