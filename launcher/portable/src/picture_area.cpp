/*
 * Places the game picture inside the client area, below a toolbar strip that the play layout does
 * not have. All rectangles are in client pixels, and both functions take their top edge from
 * picture_area_top, so the strip is decided in one place.
 */
#include "launcher/picture_area.h"

int32_t picture_area_top(uint32_t play_layout) { return play_layout ? 0 : kToolbarHeight; }

int picture_rect(int32_t client_width, int32_t client_height, uint32_t play_layout, uint32_t integer_scale,
                 uint32_t source_width, Rect32* out) {
  const int32_t top = picture_area_top(play_layout);
  const int64_t aw = client_width;
  const int64_t ah = static_cast<int64_t>(client_height) - top;
  if (!out || ah <= 0 || source_width == 0) return 0;
  const int64_t sw = source_width;
  int64_t w = 0, h = 0;
  // A scale outside 1 to 4 means the largest centred 4:3 picture. With 1920 by 1080 free, 3 * 1920
  // / 4 = 1440 is too high, so the height becomes 1080, the width 1440 and x 240.
  if (integer_scale < 1 || integer_scale > 4) {
    w = aw;
    h = 3 * aw / 4;
    if (h > ah) {
      h = ah;
      w = 4 * ah / 3;
    }
  } else {
    // The scale steps down until both sides fit, but stops at 1, so the test below still has to
    // shrink a picture that is too big even then.
    int64_t s = integer_scale;
    while (s > 1 && (s * sw > aw || s * kPictureHeight > ah)) --s;
    w = s * sw;
    h = s * kPictureHeight;
    if (w > aw || h > ah) {
      w = aw;
      h = aw * kPictureHeight / sw;
      if (h > ah) {
        h = ah;
        w = ah * sw / kPictureHeight;
      }
    }
  }
  const int64_t x = (aw - w) / 2;
  const int64_t y = top + (ah - h) / 2;
  *out = Rect32{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + w),
                static_cast<int32_t>(y + h)};
  return 1;
}

Rect32 placeholder_rect(int32_t client_width, int32_t client_height, uint32_t play_layout) {
  const int32_t top = picture_area_top(play_layout);
  return Rect32{24, top + 24, client_width - 24, client_height};
}
