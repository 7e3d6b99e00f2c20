// window_capture TITLE OUT.png [--close] [--timeout SECONDS]
// Waits for a visible top-level window with the title, lets it paint, saves what the screen
// shows of it (frame, menu and client area) as a PNG file and, with --close, asks it to close
// as a user would (WM_CLOSE). It waits for the window's program to take input first, so a window
// it owns that opens with it (the first-run Welcome window over the launcher) is open, stays in
// front and is in the picture too. Exit code 0 when the picture was saved.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "png_write.h"
#include "window_picture.h"

namespace {

struct Owned {
  HWND owner;
  RECT bounds;  // the owner's rectangle grown over its visible owned windows
  HWND front;   // the topmost of them, null when none
};

BOOL CALLBACK add_owned(HWND window, LPARAM param) {
  Owned* owned = reinterpret_cast<Owned*>(param);
  if (GetWindow(window, GW_OWNER) != owned->owner || !IsWindowVisible(window)) return TRUE;
  RECT r;
  if (GetWindowRect(window, &r)) UnionRect(&owned->bounds, &owned->bounds, &r);
  if (!owned->front) owned->front = window;  // the enumeration runs from the top of the z-order
  return TRUE;
}

// The window and its visible owned windows; the top owned window is brought in front.
bool bring_forward(HWND window, RECT* bounds) {
  Owned owned = {window, {}, nullptr};
  if (!GetWindowRect(window, &owned.bounds)) return false;
  EnumWindows(add_owned, reinterpret_cast<LPARAM>(&owned));
  // The owned window alone: bringing the owner forward first can stack it over its owned window.
  SetForegroundWindow(owned.front ? owned.front : window);
  *bounds = owned.bounds;
  return true;
}

// What the screen shows in the rectangle, 0x00RRGGBB rows from the top.
bool capture(const RECT& r, std::vector<uint32_t>* pixels, int* width, int* height) {
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  return copy_screen(r, pixels);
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
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  HWND window = wait_for_window(argv[1], end);
  if (!window) {
    std::fprintf(stderr, "window_capture: no window titled \"%ls\" appeared\n", argv[1]);
    return 1;
  }
  wait_for_input_idle(window, end);
  Sleep(500);  // an owned window that opens with the window shows too
  RECT bounds;
  if (!bring_forward(window, &bounds)) {
    std::fprintf(stderr, "window_capture: the window went away\n");
    return 1;
  }
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(1500);  // the windows' own thread repaints

  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  char path[MAX_PATH * 4];
  const bool converted = WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, path, sizeof path, nullptr, nullptr) != 0;
  const bool saved = converted && capture(bounds, &pixels, &width, &height) &&
                     png_write_file(path, pixels.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                    static_cast<uint32_t>(width));
  if (!saved) std::fprintf(stderr, "window_capture: the picture could not be saved\n");
  if (close) PostMessageW(window, WM_CLOSE, 0, 0);
  return saved ? 0 : 2;
}
