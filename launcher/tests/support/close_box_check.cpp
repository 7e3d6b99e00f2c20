// close_box_check TITLE PICTURE.png
// Waits for the visible top-level window with the title (two minutes at most: a fresh prefix
// boots first), reads what the screen shows of the close box at the right end of its caption,
// saves the window's picture as PICTURE.png (to look at) and closes the window as a user would
// (WM_CLOSE). Exit code 0 when the close box shows the cross of the symbol face the caption
// buttons are drawn in; 1 when it shows anything else, such as the letter "r" of a text face
// drawn in its place, with the glyph as seen; 2 when no window appeared or it could not be read.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "png_write.h"
#include "window_picture.h"

namespace {

struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> p;
  uint32_t at(int x, int y) const { return p[static_cast<size_t>(y) * width + x] & 0xFFFFFFu; }
};

bool capture(const RECT& r, Pixels* out) {
  out->width = r.right - r.left;
  out->height = r.bottom - r.top;
  return copy_screen(r, &out->p);
}

int luminance(uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); }

// How much darker than the button face each pixel inside the face's own rectangle is, zero
// elsewhere. The face is the largest connected stretch of the face colour (the frame beside the
// box may have the colour too); its rectangle lies within the button's edges.
struct Ink {
  int width = 0, height = 0;
  std::vector<int> v;
  int at(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
};

Ink ink_of(const Pixels& box, uint32_t face) {
  const int w = box.width, h = box.height;
  std::vector<int> part(static_cast<size_t>(w) * h, -1);
  int best = -1, best_size = 0, parts = 0;
  RECT best_rect = {};
  for (int start = 0; start < w * h; ++start) {
    if (part[start] >= 0 || box.at(start % w, start / w) != face) continue;
    RECT r = {w, h, -1, -1};
    int size = 0;
    std::vector<int> todo = {start};
    part[start] = parts;
    while (!todo.empty()) {
      const int i = todo.back();
      todo.pop_back();
      const int x = i % w, y = i / w;
      ++size;
      r.left = x < r.left ? x : r.left;
      r.right = x > r.right ? x : r.right;
      r.top = y < r.top ? y : r.top;
      r.bottom = y > r.bottom ? y : r.bottom;
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
        const int j = n[1] * w + n[0];
        if (part[j] < 0 && box.at(n[0], n[1]) == face) {
          part[j] = parts;
          todo.push_back(j);
        }
      }
    }
    if (size > best_size) best = parts, best_size = size, best_rect = r;
    ++parts;
  }
  Ink ink;
  ink.width = w;
  ink.height = h;
  ink.v.assign(static_cast<size_t>(w) * h, 0);
  for (int y = best_rect.top; best >= 0 && y <= best_rect.bottom; ++y) {
    for (int x = best_rect.left; x <= best_rect.right; ++x) {
      const int d = luminance(face) - luminance(box.at(x, y));
      ink.v[static_cast<size_t>(y) * w + x] = d > 0 ? d : 0;
    }
  }
  return ink;
}

// The glyph as seen, one text row per pixel row: '#' dark, '+' grey, '.' the face.
std::string drawing(const Ink& ink) {
  std::string s;
  for (int y = 0; y < ink.height; ++y) {
    for (int x = 0; x < ink.width; ++x) s += ink.at(x, y) > 300 ? '#' : ink.at(x, y) > 60 ? '+' : '.';
    s += '\n';
  }
  return s;
}

// The cross: ink in each quarter of the glyph's rectangle, and its left half the mirror of its
// right half. A letter (the "r" of a text face) leaves a quarter empty and is not symmetric.
bool is_cross(const Ink& ink, std::string* why) {
  int left = ink.width, top = ink.height, right = -1, bottom = -1;
  long total = 0;
  for (int y = 0; y < ink.height; ++y) {
    for (int x = 0; x < ink.width; ++x) {
      if (ink.at(x, y) <= 60) continue;
      left = x < left ? x : left;
      right = x > right ? x : right;
      top = y < top ? y : top;
      bottom = y > bottom ? y : bottom;
      total += ink.at(x, y);
    }
  }
  if (right < 0) {
    *why = "nothing is drawn";
    return false;
  }
  long quarter[4] = {}, asymmetry = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const int v = ink.at(x, y);
      asymmetry += std::abs(v - ink.at(left + right - x, y));
      const int dx = 2 * x - (left + right), dy = 2 * y - (top + bottom);
      if (dx != 0 && dy != 0) quarter[(dx > 0) + 2 * (dy > 0)] += v;
    }
  }
  for (long q : quarter) {
    if (q < total / 10) {
      *why = "a quarter of the glyph is empty";
      return false;
    }
  }
  if (asymmetry > total / 4) {
    *why = "the glyph is not symmetric";
    return false;
  }
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: close_box_check TITLE PICTURE.png\n");
    return 2;
  }
  const ULONGLONG end = GetTickCount64() + 120000;
  HWND window = wait_for_window(argv[1], end);
  if (!window) {
    std::fprintf(stderr, "close_box_check: no window titled \"%ls\" appeared\n", argv[1]);
    return 2;
  }
  wait_for_input_idle(window, end);
  SetForegroundWindow(window);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(1500);  // the window's own thread repaints

  TITLEBARINFO bar = {};
  bar.cbSize = sizeof bar;
  RECT frame;
  Pixels whole, box;
  const bool read = GetTitleBarInfo(window, &bar) && !(bar.rgstate[5] & STATE_SYSTEM_INVISIBLE) &&
                    GetWindowRect(window, &frame) && capture(frame, &whole);
  RECT close = bar.rcTitleBar;
  close.left = close.right - GetSystemMetrics(SM_CXSIZE);
  const bool boxed = read && capture(close, &box);
  char path[MAX_PATH * 4];
  if (read && WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, path, sizeof path, nullptr, nullptr)) {
    png_write_file(path, whole.p.data(), static_cast<uint32_t>(whole.width), static_cast<uint32_t>(whole.height),
                   static_cast<uint32_t>(whole.width));
  }
  PostMessageW(window, WM_CLOSE, 0, 0);
  if (!boxed) {
    std::fprintf(stderr, "close_box_check: the window's caption could not be read\n");
    return 2;
  }
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const Ink ink = ink_of(box, static_cast<uint32_t>(GetRValue(face)) << 16 | GetGValue(face) << 8 | GetBValue(face));
  std::string why;
  if (!is_cross(ink, &why)) {
    std::fprintf(stderr, "close_box_check: the close box shows no cross (%s):\n%s", why.c_str(), drawing(ink).c_str());
    return 1;
  }
  std::printf("close_box_check: the close box shows its cross:\n%s", drawing(ink).c_str());
  return 0;
}
