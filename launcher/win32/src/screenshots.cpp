// Screenshots: the command, the copy of the game frame, and the capture of the borderless
// window through a DIB section; the file itself is written by write_bmp24.
#include "launcher/screenshots.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "host/game_host.h"
#include "launcher/frame_loop.h"
#include "launcher/frontend.h"
#include "launcher/main_window.h"
#include "launcher/presentation.h"
#include "launcher/screenshot_file.h"
#include "launcher/startup.h"
#include "launcher/text16.h"

namespace {

// With the height below and 4 bytes a pixel, a frame copy is 256 * 224 * 4 = 229,376 bytes; the
// host's framebuffer must hold at least that much.
constexpr int kFrameWidth = 256;
constexpr int kFrameHeight = 224;
constexpr size_t kStatusSize = 4192;

// The fields are filled by position, and SYSTEMTIME's day of the week is left out.
ScreenshotTime local_time() {
  SYSTEMTIME t = {};
  GetLocalTime(&t);
  return ScreenshotTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

// The Screenshots folder beside the program, created when missing; 1 when it exists.
int screenshots_folder(wchar_t* folder) {
  path_join(utf16(folder), kFrontendPathSize, utf16(g_program_folder), u"Screenshots");
  return ensure_directory_tree(folder);
}

// A null `out` or zero capacity means the caller does not want the path.
void copy_out(wchar_t* out, size_t capacity, const wchar_t* path) {
  if (out && capacity) text16_copy(utf16(out), capacity, utf16(path));
}

// The client area of the main window, copied into a 32-bit top-down DIB section, written as
// the BMP at `name` (built once the bitmap holds the picture). Every GDI object is released.
int write_client_capture(HWND window, int width, int height, wchar_t* name) {
  // Each GDI object is made only if the one before it exists, so a failure falls through to the
  // cleanup below, which tests each handle by itself.
  int ok = 0;
  HDC window_dc = GetDC(window);
  HDC memory_dc = window_dc ? CreateCompatibleDC(window_dc) : nullptr;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // The pixels at `bits` belong to the bitmap and vanish with DeleteObject, so the file is written
  // before the cleanup.
  HBITMAP bitmap = memory_dc ? CreateDIBSection(memory_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  HGDIOBJ previous = bitmap ? SelectObject(memory_dc, bitmap) : nullptr;
  if (previous && previous != HGDI_ERROR && bits &&
      BitBlt(memory_dc, 0, 0, width, height, window_dc, 0, 0, SRCCOPY)) {
    // GDI may batch drawing calls; without the flush, `bits` could be read before the BitBlt has
    // reached it.
    GdiFlush();
    wchar_t folder[kFrontendPathSize];
    if (screenshots_folder(folder)) {
      const ScreenshotTime t = local_time();
      // A fullscreen capture does not need a game; without one the name gets frame 0.
      const uint32_t frame = current_host ? static_cast<uint32_t>(host_frame_number(current_host)) : 0;
      screenshot_fullscreen_name(utf16(name), kFrontendPathSize, utf16(folder), width, height, frame, &t);
      // Rows of 32-bit pixels need no padding, so the stride is width * 4: 1920 pixels give 7,680
      // bytes.
      ok = write_bmp24(utf16(name), static_cast<const uint32_t*>(bits), width, height, width * 4);
    }
  }
  // The order matters: a bitmap still selected into a device context cannot be deleted, so the
  // previous object goes back first, then the bitmap, the memory context and the window's context
  // are let go.
  if (previous && previous != HGDI_ERROR) SelectObject(memory_dc, previous);
  if (bitmap) DeleteObject(bitmap);
  if (memory_dc) DeleteDC(memory_dc);
  if (window_dc) ReleaseDC(window, window_dc);
  return ok;
}

}  // namespace

// Returns 0 with an empty `out_path` when there is no game, no picture, no memory, no folder or
// the write fails. The path is filled in only after a successful write.
int save_frame_bmp(wchar_t* out_path, size_t capacity) {
  copy_out(out_path, capacity, L"");
  const uint32_t* picture = current_host ? host_framebuffer(current_host) : nullptr;
  if (!picture) return 0;
  const size_t bytes = static_cast<size_t>(kFrameWidth) * kFrameHeight * 4;
  uint32_t* copy = static_cast<uint32_t*>(std::malloc(bytes));
  if (!copy) return 0;
  // From here the file work reads this private copy, not the host's framebuffer.
  std::memcpy(copy, picture, bytes);
  wchar_t folder[kFrontendPathSize];
  wchar_t name[kFrontendPathSize] = {};
  int ok = screenshots_folder(folder);
  if (ok) {
    const ScreenshotTime t = local_time();
    const uint32_t frame = static_cast<uint32_t>(host_frame_number(current_host));
    screenshot_frame_name(utf16(name), kFrontendPathSize, utf16(folder), frame, &t);
    ok = write_bmp24(utf16(name), copy, kFrameWidth, kFrameHeight, kFrameWidth * 4);
  }
  std::free(copy);
  if (ok) copy_out(out_path, capacity, name);
  return ok;
}

// Copies what the window shows, at its client size, unlike save_frame_bmp, which stores the 256 by
// 224 game frame. It refuses unless borderless mode is active.
int save_fullscreen_bmp(wchar_t* out_path, size_t capacity) {
  copy_out(out_path, capacity, L"");
  HWND window = g_main_window;
  RECT client = {};
  if (!window || !IsWindow(window) || !borderless_active || !GetClientRect(window, &client)) return 0;
  const int width = client.right - client.left, height = client.bottom - client.top;
  // A minimised window, for example, has an empty client area, from which no bitmap can be made.
  if (width <= 0 || height <= 0) return 0;
  // Paints any pending update region at once, so the capture does not pick up a stale picture.
  UpdateWindow(window);
  GdiFlush();
  wchar_t name[kFrontendPathSize] = {};
  if (!write_client_capture(window, width, height, name)) return 0;
  copy_out(out_path, capacity, name);
  return 1;
}

// Both save functions run on the calling thread, so sound is paused around them and the outcome
// goes to the status line.
void capture_game_frame() {
  const uint32_t frame = current_host ? static_cast<uint32_t>(host_frame_number(current_host)) : 0;
  // True only when this call is the one to pause the sound; a paused game or closed output is thus
  // not resumed by mistake afterwards.
  const int paused_sound = current_host && !game_paused && audio_out_is_open(&g_audio_output);
  if (paused_sound) audio_out_pause(&g_audio_output);
  const int full_screen = borderless_active != 0;
  wchar_t path[kFrontendPathSize] = {};
  const int ok = full_screen ? save_fullscreen_bmp(path, kFrontendPathSize) : save_frame_bmp(path, kFrontendPathSize);
  if (paused_sound) {
    audio_out_resume(&g_audio_output);
    // Frame timing starts afresh after the time spent writing the file.
    frame_timer_reset();
  }
  wchar_t text[kStatusSize];
  if (ok) {
    swprintf(text, kStatusSize, full_screen ? L"Fullscreen screenshot saved at frame %u: %ls" : L"Screenshot saved at frame %u: %ls",
             frame, path);
    // Keeps the text terminated even if the message fills the buffer.
    text[kStatusSize - 1] = 0;
  } else {
    text16_copy(utf16(text), kStatusSize,
                full_screen ? u"Unable to save the fullscreen screenshot." : u"Unable to save the current game-frame screenshot.");
  }
  set_status(text);
}
