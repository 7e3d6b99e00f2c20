/*
 * Computes sizes and positions for the welcome window, the information window and the 60 FPS
 * notice. Output pointers may be null, in which case that result is skipped.
 */
#include "launcher/info_layout.h"

namespace {

constexpr int32_t kWelcomeWidth = 820;
constexpr int32_t kWelcomeHeight = 720;
constexpr int32_t kWorkMargin = 32;

int32_t larger(int32_t a, int32_t b) { return a > b ? a : b; }

}  // namespace

void welcome_window_size(const Rect32* work_area, int32_t* width, int32_t* height) {
  int32_t w = kWelcomeWidth, h = kWelcomeHeight;
  if (work_area) {
    // Widened to 64 bits so that edges far apart cannot overflow the subtraction.
    const int64_t work_w = static_cast<int64_t>(work_area->right) - work_area->left;
    const int64_t work_h = static_cast<int64_t>(work_area->bottom) - work_area->top;
    // A work width of 800 gives 768, leaving the margin free. At 352 or less the default width
    // stays, which also covers an empty work area.
    if (work_w > 352 && work_w - kWorkMargin < w) w = static_cast<int32_t>(work_w - kWorkMargin);
    if (work_h > 392 && work_h - kWorkMargin < h) h = static_cast<int32_t>(work_h - kWorkMargin);
  }
  if (width) *width = w;
  if (height) *height = h;
}

void info_window_places(int32_t width, int32_t height, ControlPlace* text, ControlPlace* close) {
  // The text ends at height - 62 and the button starts at height - 48, leaving 14 between them.
  if (text) *text = {16, 16, width - 32, height - 78};
  if (close) *close = {width / 2 - 58, height - 48, 116, 32};
}

void welcome_places(int32_t width, int32_t height, ControlPlace* title, ControlPlace* text, ControlPlace* close) {
  if (title) *title = {24, 16, width > 48 ? width - 48 : width, 34};
  // The lower limits keep the text area from getting a zero or negative size in a tiny window. At
  // 820 by 720 it is 780 by 594.
  if (text) *text = {20, 56, larger(120, width - 40), larger(100, height - 126)};
  if (close) *close = {larger(0, (width - 120) / 2), height > 48 ? height - 48 : 0, 120, 34};
}

void fps60_notice_origin(const Rect32* main_window, int32_t* x, int32_t* y) {
  // Without a main window the notice is centred on the point 0, 0.
  Rect32 r = main_window ? *main_window : Rect32{0, 0, 0, 0};
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (x) *x = r.left + (w - kFps60NoticeWidth) / 2;
  if (y) *y = r.top + (h - kFps60NoticeHeight) / 2;
}
