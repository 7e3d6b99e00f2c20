/*
 * Holds the toolbar's fixed layout and the arithmetic that sizes and positions windows. Controls
 * are looked up by id and placed by toolbar_place, which adapts two of them to the client width.
 * The other two functions work on plain rectangles, one keeping a window inside a work area and
 * one centring it on a reference.
 */
#include "launcher/geometry.h"

// Columns are id, kind, text, x, y, width and height. The letter after & is the access key; those
// in use are all different, so a new label needs an unused one.
const ToolbarControl kToolbarControls[kToolbarCount] = {
    {kIdBrowseRun, kToolbarDefaultButton, u"&Browse", 8, 8, 92, 30},
    {kIdPlay, kToolbarButton, u"&Play", 106, 8, 72, 30},
    {kIdReset, kToolbarButton, u"R&eset", 184, 8, 66, 30},
    {kIdAudio, kToolbarButton, u"&Audio", 256, 8, 66, 30},
    {kIdProfile, kToolbarButton, u"Prof&ile", 328, 8, 72, 30},
    {kIdLeaderboard, kToolbarButton, u"&Leaderboard", 406, 8, 104, 30},
    {kIdSettings, kToolbarButton, u"Se&ttings", 516, 8, 82, 30},
    {kIdControls, kToolbarButton, u"&Controls", 604, 8, 62, 30},
    {kIdFullScreen, kToolbarCheckBox, u"F&ull screen", 676, 10, 112, 26},
    {kIdAutoRun, kToolbarCheckBox, u"Aut&o-Run", 798, 10, 88, 26},
    {kIdFps60, kToolbarCheckBox, u"60 FPS", 894, 10, 94, 26},
    {kIdPathField, kToolbarPathField, u"", 0, 0, 1, 1},
    {kIdStatusLine, kToolbarStatusLine, u"Browse for the required Vantorix ROM.", 12, 48, 1000, 24},
};

const ToolbarControl* toolbar_control(uint32_t id) {
  for (const ToolbarControl& c : kToolbarControls) {
    if (c.id == id) return &c;
  }
  // Null for an unknown id can go straight to toolbar_place, which answers with an empty
  // rectangle.
  return nullptr;
}

Rect32 toolbar_place(const ToolbarControl* c, int32_t client_width) {
  if (!c) return Rect32{0, 0, 0, 0};
  int32_t width = c->width;
  if (c->id == kIdAutoRun && client_width < 821) width = 82;
  // The line starts at x 12, so taking off 24 leaves 12 on both sides: a client width of 1024
  // gives 12 to 1012.
  if (c->id == kIdStatusLine) width = client_width - 24;
  return Rect32{c->x, c->y, c->x + width, c->y + c->height};
}

Rect32 fit_in_work_area(const Rect32* window, const Rect32* work) {
  if (!window) return Rect32{};
  if (!work) return *window;
  // The size is cut down first, so the moves that follow can always fit it. In a work area from 0
  // to 1000, a window from 900 to 1300 keeps its width of 400 and moves to 600.
  int32_t w = window->right - window->left, h = window->bottom - window->top;
  if (w > work->right - work->left) w = work->right - work->left;
  if (h > work->bottom - work->top) h = work->bottom - work->top;
  int32_t left = window->left, top = window->top;
  if (left + w > work->right) left = work->right - w;
  if (top + h > work->bottom) top = work->bottom - h;
  if (left < work->left) left = work->left;
  if (top < work->top) top = work->top;
  return Rect32{left, top, left + w, top + h};
}

void center_in_reference(int32_t w, int32_t h, const Rect32* reference, const Rect32* work_area, int32_t* x,
                         int32_t* y) {
  if (!reference || !x || !y) return;
  // For a reference from 100 to 900 and a width of 300, left is 100 + (800 - 300) / 2 = 350.
  int32_t left = reference->left + (reference->right - reference->left - w) / 2;
  int32_t top = reference->top + (reference->bottom - reference->top - h) / 2;
  if (work_area) {
    if (left < work_area->left) left = work_area->left;
    if (top < work_area->top) top = work_area->top;
    if (left + w > work_area->right) left = work_area->right - w;
    if (top + h > work_area->bottom) top = work_area->bottom - h;
  }
  *x = left;
  *y = top;
}
