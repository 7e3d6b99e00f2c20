// Geometry of the main window: the toolbar's controls and their places, the picture area's
// top, and the centring of a window on its owner inside the monitor's work area.
#pragma once
#include <cstdint>

struct Rect32 {
  int32_t left, top, right, bottom;
};

// Kinds of toolbar control.
constexpr uint32_t kToolbarDefaultButton = 0;
constexpr uint32_t kToolbarButton = 1;
constexpr uint32_t kToolbarCheckBox = 2;
constexpr uint32_t kToolbarPathField = 3;  // hidden edit holding the selected image's path
constexpr uint32_t kToolbarStatusLine = 4;

struct ToolbarControl {
  uint32_t id;
  uint32_t kind;
  const char16_t* text;
  int32_t x, y, width, height;
};

// The thirteen controls in creation order.
constexpr uint32_t kToolbarCount = 13;
extern const ToolbarControl kToolbarControls[kToolbarCount];

// Identifiers of the toolbar controls (each sends its own command).
constexpr uint32_t kIdBrowseRun = 1001;
constexpr uint32_t kIdPlay = 1003;
constexpr uint32_t kIdReset = 1018;
constexpr uint32_t kIdAudio = 1005;
constexpr uint32_t kIdProfile = 1090;
constexpr uint32_t kIdLeaderboard = 1091;
constexpr uint32_t kIdSettings = 1012;
constexpr uint32_t kIdControls = 1004;
constexpr uint32_t kIdFullScreen = 1020;
constexpr uint32_t kIdAutoRun = 1022;
constexpr uint32_t kIdFps60 = 1092;
constexpr uint32_t kIdPathField = 1006;
constexpr uint32_t kIdStatusLine = 1007;

// The picture area starts this far below the client top while the toolbar is shown.
constexpr int32_t kToolbarHeight = 80;

// The table entry of an identifier, or null.
const ToolbarControl* toolbar_control(uint32_t id);
// A control's place in the launcher layout for a client width: the table's, except the Auto-Run
// box (82 wide when the client is narrower than 821) and the status line (x 12 to width - 12).
Rect32 toolbar_place(const ToolbarControl* control, int32_t client_width);

// The first main window's place: cut to the work area's size, then moved inside it, so a
// 1,024 x 820 window on a 1,024 x 768 screen neither runs under the taskbar nor off the screen.
Rect32 fit_in_work_area(const Rect32* window, const Rect32* work_area);

// Top-left corner for a w x h window centred on `reference` (halves truncated toward zero),
// then kept inside `work_area` when given: left and top edges first, the right and bottom
// edges last, so they win for a window larger than the work area.
void center_in_reference(int32_t w, int32_t h, const Rect32* reference, const Rect32* work_area, int32_t* x,
                         int32_t* y);
