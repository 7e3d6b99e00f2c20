/*
 * Works out from a few inputs which launcher controls and menu items are enabled or checked; null
 * inputs leave everything off.
 */
#include "launcher/control_states.h"

ControlStates control_states(const ControlInputs* in) {
  ControlStates s = {};
  if (!in) return s;
  const uint32_t idle = in->loading ? 0 : 1;
  const uint32_t game = in->host_installed ? 1 : 0;
  s.browse_run = idle && !game;
  s.browse_run_says_run = in->path_selected ? 1 : 0;
  s.play = idle && game;
  s.reset = idle && game;
  s.controls = 1;
  s.tool_buttons = idle;
  s.check_boxes = idle;
  s.fps60_box_checked = in->fps60 ? 1 : 0;
  s.menu_fps60 = idle;
  s.menu_fps60_checked = s.fps60_box_checked;
  s.menu_browse = idle && !game;
  // Running from the menu needs a selected path, while the browse_run button stays enabled without
  // one.
  s.menu_run = idle && in->path_selected && !game;
  s.menu_reset = idle && game;
  s.menu_play = idle && game;
  s.menu_tools = idle;
  s.menu_full_screen_checked = in->full_screen_box ? 1 : 0;
  s.menu_auto_run_checked = in->auto_run_box ? 1 : 0;
  return s;
}
