// window_capture TITLE OUT.png [--close] [--timeout SECONDS]
// Waits for a visible top-level window with the title, lets it paint, saves what the screen
// shows of it (frame, menu and client area) as a PNG file and, with --close, asks it to close
// as a user would (WM_CLOSE). Exit code 0 when the picture was saved.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "png_write.h"
#include "window_picture.h"

namespace {

HWND wait_for_window(const wchar_t* title, DWORD timeout_ms) {
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  for (;;) {
    HWND window = FindWindowW(nullptr, title);
    if (window && IsWindowVisible(window)) return window;
    if (GetTickCount64() >= end) return nullptr;
    Sleep(100);
  }
}

// The window's pixels as the screen shows them, 0x00RRGGBB rows from the top.
bool capture(HWND window, std::vector<uint32_t>* pixels, int* width, int* height) {
  RECT r;
  if (!GetWindowRect(window, &r)) return false;
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  const bool ok = copy_pixels(screen, r.left, r.top, *width, *height, pixels);
  ReleaseDC(nullptr, screen);
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_capture TITLE OUT.png [--close] [--timeout SECONDS]\n");
    return 2;
  }
  bool close = false;
  DWORD timeout_ms = 60000;
  for (int i = 3; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--close") == 0) close = true;
    else if (std::wcscmp(argv[i], L"--timeout") == 0 && i + 1 < argc) timeout_ms = 1000 * std::wcstoul(argv[++i], nullptr, 10);
  }
  HWND window = wait_for_window(argv[1], timeout_ms);
  if (!window) {
    std::fprintf(stderr, "window_capture: no window titled \"%ls\" appeared\n", argv[1]);
    return 1;
  }
  SetForegroundWindow(window);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(1500);  // the window's own thread repaints

  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  char path[MAX_PATH * 4];
  const bool converted = WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, path, sizeof path, nullptr, nullptr) != 0;
  const bool saved = converted && capture(window, &pixels, &width, &height) &&
                     png_write_file(path, pixels.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                    static_cast<uint32_t>(width));
  if (!saved) std::fprintf(stderr, "window_capture: the picture could not be saved\n");
  if (close) PostMessageW(window, WM_CLOSE, 0, 0);
  return saved ? 0 : 2;
}
