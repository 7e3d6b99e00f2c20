// The windowed path end to end: a real top-level window, a 32-bit picture painted with
// StretchDIBits, one pixel read back from the window, and a clean close.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 224;
// The window procedure has a fixed signature, so the picture reaches it through this pointer. It
// must be set before the window can paint and stay valid until the window is gone, because
// paint_picture does not check it.
std::vector<uint32_t>* g_picture = nullptr;

// Doubles the picture: pixel (x, y) covers client pixels 2x to 2x + 1 and 2y to 2y + 1.
void paint_picture(HDC dc) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  StretchDIBits(dc, 0, 0, kWidth * 2, kHeight * 2, 0, 0, kWidth, kHeight, g_picture->data(), &info,
                DIB_RGB_COLORS, SRCCOPY);
}

LRESULT CALLBACK test_wnd_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint validates the update region; without it Windows would keep sending WM_PAINT.
      HDC dc = BeginPaint(hwnd, &ps);
      paint_picture(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(WindowHarness, PaintsA32BitPictureAndReadsAPixelBack) {
  std::vector<uint32_t> picture(kWidth * kHeight, 0xFF000000u);
  for (int y = 100; y < 124; ++y)
    for (int x = 60; x < 90; ++x) picture[y * kWidth + x] = 0x00FF8040u;  // R=FF G=80 B=40
  g_picture = &picture;

  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = test_wnd_proc;
  wc.hInstance = inst;
  wc.lpszClassName = L"VantorixHarnessWindow";
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  ASSERT_NE(RegisterClassW(&wc), 0);

  RECT r = {0, 0, kWidth * 2, kHeight * 2};
  // Grows the rectangle by the frame so the client area keeps 512 x 448. Left and top turn
  // negative, hence the differences below.
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Launcher", WS_OVERLAPPEDWINDOW, 0, 0,
                              r.right - r.left, r.bottom - r.top, nullptr, nullptr, inst, nullptr);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);

  // Paint directly as well, so the read-back does not depend on expose timing.
  HDC dc = GetDC(hwnd);
  ASSERT_NE(dc, nullptr);
  paint_picture(dc);
  // GDI may batch drawing calls, so they are completed before the pixels are read.
  GdiFlush();
  // Client (150, 220) is picture pixel (75, 110), inside the coloured block of columns 60 to 89
  // and rows 100 to 123. Client (10, 10) is picture (5, 5), which is black.
  const COLORREF inside = GetPixel(dc, 75 * 2, 110 * 2);
  const COLORREF outside = GetPixel(dc, 10, 10);
  ReleaseDC(hwnd, dc);

  EXPECT_EQ(GetRValue(inside), 0xFF);
  EXPECT_EQ(GetGValue(inside), 0x80);
  EXPECT_EQ(GetBValue(inside), 0x40);
  EXPECT_EQ(outside & 0xFFFFFFu, 0u);

  // WM_DESTROY is handled inside this call, so WM_QUIT is already pending when the loop starts and
  // the loop cannot wait forever.
  DestroyWindow(hwnd);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);  // ends at WM_QUIT
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_FALSE(IsWindow(hwnd));
  // A class can be unregistered only after its windows are destroyed.
  UnregisterClassW(wc.lpszClassName, inst);
  g_picture = nullptr;
}

}  // namespace
