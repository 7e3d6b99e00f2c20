// Sizes and control places of the Information, Welcome and 60 FPS notice windows.
#pragma once
#include <cstdint>

#include "launcher/geometry.h"

// A control's place: left, top, width, height.
struct ControlPlace {
  int32_t x, y, width, height;
};

// The Welcome window's outer size: 820 x 720, kept 32 inside a known work area larger than
// 352 x 392 (each side on its own). `work_area` may be null.
void welcome_window_size(const Rect32* work_area, int32_t* width, int32_t* height);

// The Information window's smallest outer size.
constexpr int32_t kInfoMinWidth = 360;
constexpr int32_t kInfoMinHeight = 240;
// The Information window's text box and Close button in a W x H client area.
void info_window_places(int32_t width, int32_t height, ControlPlace* text, ControlPlace* close);

// The Welcome window's title, text box and Close button in a W x H client area.
void welcome_places(int32_t width, int32_t height, ControlPlace* title, ControlPlace* text, ControlPlace* close);

// The notice's outer size and its top-left corner centred on the main window's outer
// rectangle (halves truncated toward zero).
constexpr int32_t kFps60NoticeWidth = 456;
constexpr int32_t kFps60NoticeHeight = 178;
void fps60_notice_origin(const Rect32* main_window, int32_t* x, int32_t* y);
